// A module's mistake, alls with the list first and a lambda: its first error line names the fix.
// expect: alls(c, p): the predicate comes first, alls(p, c)
#include "core/KVT_typs.h"

bool f(const KVTList<int>& l, int limit)
{
#ifdef KVT_FIXED
    return alls([limit](int x) { return x < limit; }, l);
#else
    return alls(l, [limit](int x) { return x < limit; });
#endif
}
