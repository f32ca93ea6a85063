// A module's mistake, existst over a list: its first error line names the fix.
// expect: existst(p, c) is over a text; over a set, a list or a map it is exists(p, c)
#include "core/KVT_typs.h"

bool f(const KVTList<KVT_char>& l)
{
#ifdef KVT_FIXED
    return exists([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, l);
#else
    return existst([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, l);
#endif
}
