// A module's mistake, choose of a list: its first error line names the fix.
// expect: choose(l) picks from a set; a list's first element is hd(l)
#include "core/KVT_typs.h"

int f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    return hd(l);
#else
    return choose(l);
#endif
}
