// A module's mistake, allt over a set: its first error line names the fix.
// expect: allt(p, c) is over a text; over a set, a list or a map it is alls(p, c)
#include "core/KVT_typs.h"

bool f(const KVTSet<KVT_char>& s)
{
#ifdef KVT_FIXED
    return alls([](const KVT_char& c) { return c.KVT_f1 != ' '; }, s);
#else
    return allt([](const KVT_char& c) { return c.KVT_f1 != ' '; }, s);
#endif
}
