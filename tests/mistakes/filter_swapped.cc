// A module's mistake, filter with the set first: its first error line names the fix.
// expect: filter(c, p): the predicate comes first, filter(p, c)
#include "core/KVT_typs.h"

void f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    static_cast<void>(s);
#else
    filter(s, [](int x) { return x > 2; });
#endif
}
