// The printers' test program as one unit that compiles the runtime's body itself.
#include "core/KVT_typs.cc"

#include "values.cc"
