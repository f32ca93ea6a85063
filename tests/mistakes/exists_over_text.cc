// A module's mistake, exists over a text: its first error line names the fix.
// expect: exists(p, t) is over a set, a list or a map; over a text it is existst(p, t)
#include "core/KVT_typs.h"

bool is_a(const KVT_char& c) { return c.KVT_f1 == 'a'; }

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return existst(is_a, t);
#else
    return exists(is_a, t);
#endif
}
