// A module's mistake, len of a set: its first error line names the fix.
// expect: len(s) is a list's or a text's length; a set's size is card(s)
#include "core/KVT_typs.h"

int f(const KVTSet<int>& s)
{
#ifdef KVT_FIXED
    return card(s);
#else
    return len(s);
#endif
}
