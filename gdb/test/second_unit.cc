// A second unit that also carries the printers' section: linked with values.cc, one entry remains.
#include "core/KVT_gdb.cc"
