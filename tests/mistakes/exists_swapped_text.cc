// A module's mistake, exists with a text first: its first error line names the fix.
// expect: exists(t, p) over a text is existst(p, t), the predicate first
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return existst([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#else
    return exists(t, [](const KVT_char& c) { return c.KVT_f1 == 'a'; });
#endif
}
