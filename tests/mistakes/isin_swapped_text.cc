// A module's mistake, isin with the text first: its first error line names the fix.
// expect: isin(c, x): the element comes first, isin(x, c)
#include "core/KVT_typs.h"

bool f(const KVT_string& t)
{
#ifdef KVT_FIXED
    return isin(KVT_char('a'), t);
#else
    return isin(t, KVT_char('a'));
#endif
}
