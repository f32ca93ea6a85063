// A module's mistake, existst with the text first: its first error line names the fix.
// expect: existst(t, p): the predicate comes first, existst(p, t)
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return existst([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#else
    return existst(t, [](const KVT_char& c) { return c.KVT_f1 == 'a'; });
#endif
}
