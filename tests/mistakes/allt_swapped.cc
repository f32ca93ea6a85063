// A module's mistake, allt with the text first: its first error line names the fix.
// expect: allt(t, p): the predicate comes first, allt(p, t)
#include "core/KVT_typs.h"

bool is_a(const KVT_char& c) { return c.KVT_f1 == 'a'; }

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return allt(is_a, t);
#else
    return allt(t, is_a);
#endif
}
