// A module's mistake, exists with the list first: its first error line names the fix.
// expect: exists(c, p): the predicate comes first, exists(p, c)
#include "core/KVT_typs.h"

bool f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    return exists([](int x) { return x > 2; }, l);
#else
    return exists(l, [](int x) { return x > 2; });
#endif
}
