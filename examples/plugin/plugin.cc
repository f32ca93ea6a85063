// A plugin built against the installed runtime: a shared module whose entry point prints a few values.
#include <iostream>

#include "core/KVT_typs.h"

const char* KVT_mk_Part_fun() { return "mk_Part"; }

typedef KVTProduct3<int, KVT_string, int, KVT_mk_Part_fun> Part;

// The host finds this by name with dlsym.
extern "C" void kvt_plugin_run()
{
    const KVTList<int> none;
    const KVTList<int> list(1, KVTList<int>(2, KVTList<int>(3, none)));
    std::cout << KVT_to_string(list) << "\n";
    const KVTList<Part> parts(Part(7, KVT_string("gear"), 2), KVTList<Part>());
    std::cout << KVT_to_string(parts + parts) << "\n";
    std::cout << len(list) << " elements, the second " << KVT_to_string(list[2]) << "\n";
}
