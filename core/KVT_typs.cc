// The runtime's umbrella body: compiling this one unit builds the whole runtime.
#include "core/KVT_typs.h"

#include "core/KVT_comp.cc"
#include "core/KVT_gdb.cc"
#include "core/KVT_list.cc"
#include "core/KVT_map.cc"
#include "core/KVT_prod.cc"
#include "core/KVT_set.cc"
#include "core/KVT_text.cc"
#include "core/core_KVT.cc"
#include "core/core_io.cc"
#include "core/core_list.cc"
#include "core/core_set.cc"
