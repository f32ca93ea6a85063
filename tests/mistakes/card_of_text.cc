// A module's mistake, card of a text: its first error line names the fix.
// expect: card(t) counts a set or a map; a text's length is len(t)
#include "core/KVT_typs.h"

int f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return len(t);
#else
    return card(t);
#endif
}
