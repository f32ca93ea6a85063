// A module's mistake, isin with the set first: its first error line names the fix.
// expect: isin(c, x): the element comes first, isin(x, c)
#include "core/KVT_typs.h"

bool f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return isin(3, s);
#else
    return isin(s, 3);
#endif
}
