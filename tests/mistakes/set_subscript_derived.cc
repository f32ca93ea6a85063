// A module's mistake, a derived set subscripted: its first error line names the fix.
// expect: s[i]: a set has no positions; test membership with isin(x, s), take an element with choose(s)
#include "core/KVT_typs.h"

struct Shelf : KVTSet<int> {};

int f(const Shelf& s)
{
#ifdef KVT_FIXED
    return card(s) + 1;
#else
    return s[1] + 1;
#endif
}
