// A module's mistake, card of a list: its first error line names the fix.
// expect: card(l) counts a set or a map; a list's length is len(l)
#include "core/KVT_typs.h"

int f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    return len(l);
#else
    return card(l);
#endif
}
