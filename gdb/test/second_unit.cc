// A second unit that carries the printers' section as well: linked with values.cc, the section keeps one entry.
#include "core/KVT_gdb.cc"
