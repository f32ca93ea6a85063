// A module's mistake, a set subscripted: its first error line names the fix.
// expect: s[i]: a set has no positions; test membership with isin(x, s), take an element with choose(s)
#include "core/KVT_typs.h"

bool f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return isin(2, s);
#else
    return s[2];
#endif
}
