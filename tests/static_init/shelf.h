// The namespace-scope values that one unit of the static-initialisation module defines and the other fills.
#ifndef TESTS_STATIC_INIT_SHELF_H
#define TESTS_STATIC_INIT_SHELF_H

#include "core/KVT_typs.h"

extern KVTList<int> shelf;
extern KVTSet<int> marks;
extern core_list bare_list;
extern core_set bare_set;
extern KVTMap<int, int> prices;

#endif
