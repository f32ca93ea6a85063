// A module's mistake, exists1t over a set: its first error line names the fix.
// expect: exists1t(p, c) is over a text; over a set, a list or a map it is exists1(p, c)
#include "core/KVT_typs.h"

bool f(const KVTSet<KVT_char>& s)
{
#ifdef KVT_FIXED
    return exists1([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, s);
#else
    return exists1t([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, s);
#endif
}
