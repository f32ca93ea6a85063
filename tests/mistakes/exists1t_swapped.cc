// A module's mistake, exists1t with the text first: its first error line names the fix.
// expect: exists1t(t, p): the predicate comes first, exists1t(p, t)
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return exists1t([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#else
    return exists1t(t, [](const KVT_char& c) { return c.KVT_f1 == 'a'; });
#endif
}
