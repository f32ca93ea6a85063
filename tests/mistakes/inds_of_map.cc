// A module's mistake, inds of a map: its first error line names the fix.
// expect: inds(m) is a list's positions; a map's keys are dom(m)
#include "core/KVT_typs.h"

KVTSet<int> f(const KVTMap<int, int>& m)
{
#ifdef KVT_FIXED
    return dom(m);
#else
    return inds(m);
#endif
}
