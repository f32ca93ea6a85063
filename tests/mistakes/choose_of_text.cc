// A module's mistake, choose of a text: its first error line names the fix.
// expect: choose(t) picks from a set; a text's first character that satisfies p is KVT_chooset(p, t)
#include "core/KVT_typs.h"

KVT_char f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return KVT_chooset([](const KVT_char&) { return true; }, t);
#else
    return choose(t);
#endif
}
