// A module's mistake, exists1 with the set first: its first error line names the fix.
// expect: exists1(c, p): the predicate comes first, exists1(p, c)
#include "core/KVT_typs.h"

bool f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return exists1([](int x) { return x > 2; }, s);
#else
    return exists1(s, [](int x) { return x > 2; });
#endif
}
