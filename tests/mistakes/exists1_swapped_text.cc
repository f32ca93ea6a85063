// A module's mistake, exists1 with a text first: its first error line names the fix.
// expect: exists1(t, p) over a text is exists1t(p, t), the predicate first
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return exists1t([](const KVT_char& c) { return c.KVT_f1 == 'a'; }, t);
#else
    return exists1(t, [](const KVT_char& c) { return c.KVT_f1 == 'a'; });
#endif
}
