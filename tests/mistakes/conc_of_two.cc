// A module's mistake, conc of two lists: its first error line names the fix.
// expect: conc(l1, l2) takes one list of lists, conc(ll); two lists join with l1 + l2
#include "core/KVT_typs.h"

KVTList<int> f(const KVTList<int>& l1, const KVTList<int>& l2)
{
#ifdef KVT_FIXED
    return l1 + l2;
#else
    return conc(l1, l2);
#endif
}
