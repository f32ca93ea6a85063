// A module's mistake, rng of a list: its first error line names the fix.
// expect: rng(l) is a map's values; a list's elements are elems(l)
#include "core/KVT_typs.h"

KVTSet<int> f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    return elems(l);
#else
    return rng(l);
#endif
}
