// A module's mistake, dom of a list: its first error line names the fix.
// expect: dom(l) is a map's keys; a list's positions are inds(l)
#include "core/KVT_typs.h"

KVTSet<int> f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    return inds(l);
#else
    return dom(l);
#endif
}
