// A module's mistake, exists1 over a text: its first error line names the fix.
// expect: exists1(p, t) is over a set, a list or a map; over a text it is exists1t(p, t)
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return exists1t([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#else
    return exists1([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#endif
}
