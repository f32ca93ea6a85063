// A module's mistake, elems of a set: its first error line names the fix.
// expect: elems(s) is the set of a list's elements; a set is its own: use s itself
#include "core/KVT_typs.h"

KVTSet<int> f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return s;
#else
    return elems(s);
#endif
}
