// A module's mistake, alls with a text first: its first error line names the fix.
// expect: alls(t, p) over a text is allt(p, t), the predicate first
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return allt([](const KVT_char& c) { return c.KVT_f1 != ' '; }, t);
#else
    return alls(t, [](const KVT_char& c) { return c.KVT_f1 != ' '; });
#endif
}
