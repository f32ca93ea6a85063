// A module's mistake, alls with the set first: its first error line names the fix.
// expect: alls(c, p): the predicate comes first, alls(p, c)
#include "core/KVT_typs.h"

bool positive(int x) { return x > 0; }

bool f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return alls(positive, s);
#else
    return alls(s, positive);
#endif
}
