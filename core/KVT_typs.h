// The runtime's umbrella header: every facility of the value runtime.
#ifndef KVT_TYPS_H
#define KVT_TYPS_H

#include "core/KVT_comp.h"
#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_read.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_KVT.h"
#include "core/core_index.h"
#include "core/core_io.h"
#include "core/core_list.h"
#include "core/core_set.h"
// Last: the hints take the kinds that every header above defines.
#include "core/KVT_hints.h"

#endif
