// Empty namespace-scope lists, sets and maps: constant-initialised, so no dynamic initialiser of this unit
// runs after another unit has filled them.
#include "shelf.h"

#if defined(__clang__)
#define KVT_CONSTANT_INIT [[clang::require_constant_initialization]]
#else
#define KVT_CONSTANT_INIT
#endif

KVT_CONSTANT_INIT KVTList<int> shelf;
KVT_CONSTANT_INIT KVTSet<int> marks;
KVT_CONSTANT_INIT core_list bare_list;
KVT_CONSTANT_INIT core_set bare_set;
KVT_CONSTANT_INIT KVTMap<int, int> prices;
