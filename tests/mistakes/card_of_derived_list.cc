// A module's mistake, card of a derived list in a namespace: its first error line names the fix.
// expect: card(l) counts a set or a map; a list's length is len(l)
#include "core/KVT_typs.h"

struct Account : KVTList<int> {};
namespace ledger {

int f(const Account& l)
{
#ifdef KVT_FIXED
    return len(l);
#else
    return card(l);
#endif
}

} // namespace ledger
