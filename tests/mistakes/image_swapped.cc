// A module's mistake, image with the list first: its first error line names the fix.
// expect: image(c, f): the function comes first, image(f, c)
#include "core/KVT_typs.h"

void f(const KVTList<int>& l)
{
#ifdef KVT_FIXED
    static_cast<void>(l);
#else
    image(l, [](int x) { return x * 2; });
#endif
}
