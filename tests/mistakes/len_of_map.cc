// A module's mistake, len of a map: its first error line names the fix.
// expect: len(m) is a list's or a text's length; a map's size is card(m)
#include "core/KVT_typs.h"

int f(const KVTMap<int, int>& m)
{
#ifdef KVT_FIXED
    return card(m);
#else
    return len(m);
#endif
}
