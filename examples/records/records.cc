// An example module against the installed runtime: stock records kept in a list, newest first, and printed.
#include <iostream>

#include "core/KVT_typs.h"

// Built as one unit, the module compiles the runtime's body itself; otherwise
// it links the runtime library.
#ifdef RECORDS_ONE_UNIT
#include "core/KVT_typs.cc"
#endif

const char* KVT_mk_Item_fun() { return "mk_Item"; }

typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;
typedef KVTList<Item> Stock;

Item mk_Item(int code, const char* name, int quantity) { return Item(code, KVT_string(name), quantity); }

int main()
{
    const Stock empty;
    const Stock one(mk_Item(1, "bolt", 40), empty);
    const Stock two(mk_Item(2, "nut", 120), one);
    const Stock three(mk_Item(3, "washer", 250), two);

    std::cout << KVT_to_string(three) << "\n";
    std::cout << len(three) << " items, newest " << KVT_to_string(hd(three)) << "\n";
    std::cout << KVT_to_string(tl_n(three, 2) + three) << "\n";
    std::cout << KVT_bool_to_string(tl_n(three, 1) == two) << "\n";
    return 0;
}
