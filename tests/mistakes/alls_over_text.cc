// A module's mistake, alls over a text: its first error line names the fix.
// expect: alls(p, t) is over a set, a list or a map; over a text it is allt(p, t)
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return allt([](const KVT_char& c) { return c.KVT_f1 != ' '; }, t);
#else
    return alls([](const KVT_char& c) { return c.KVT_f1 != ' '; }, t);
#endif
}
