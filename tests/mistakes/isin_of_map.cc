// A module's mistake, isin of a key and a map: its first error line names the fix.
// expect: isin(k, m) tests a set, a list or a text; a map's keys are dom(m): isin(k, dom(m))
#include "core/KVT_typs.h"

bool f(const KVTMap<int, int>& m)
{
#ifdef KVT_FIXED
    return isin(1, dom(m));
#else
    return isin(1, m);
#endif
}
