// A module's mistake, elems of a map: its first error line names the fix.
// expect: elems(m) is the set of a list's elements; a map's values are rng(m)
#include "core/KVT_typs.h"

KVTSet<int> f(const KVTMap<int, int>& m)
{
#ifdef KVT_FIXED
    return rng(m);
#else
    return elems(m);
#endif
}
