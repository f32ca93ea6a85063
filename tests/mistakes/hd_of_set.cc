// A module's mistake, hd of a set: its first error line names the fix.
// expect: hd(s) is a list's first element; a set's element is choose(s)
#include "core/KVT_typs.h"

int f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return *s.begin();
#else
    return hd(s);
#endif
}
