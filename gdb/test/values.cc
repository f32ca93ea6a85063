// A program for the gdb printers' test: main holds one value of each printed kind, then calls kvt_gdb_stop.
#include <initializer_list>
#include <string>

#include "core/KVT_typs.cc"
#include "core/KVT_typs.h"

const char* KVT_mk_P_fun() { return "mk_P"; }

typedef KVTProduct3<int, KVT_string, int, KVT_mk_P_fun> P;
typedef KVTProduct3<int, KVT_char, int, KVT_constructor_fun> Tuple;
typedef KVTList<P> Ps;

// The debugger stops here and prints the values in the frame of main, whose
// addresses it is given so that each counts as used.
void kvt_gdb_stop(std::initializer_list<const void*> values) { static_cast<void>(values); }

int main()
{
    const KVTList<int> none;
    const KVTList<int> list(31, KVTList<int>(32, KVTList<int>(33, none)));
    KVTSet<int> set;
    set.insert(41);
    set.insert(42);
    const KVTSet<int> no_set;
    const KVT_string text(std::string("tulip"));
    const KVT_string quoted(std::string("say \"hi\"\\"));
    const KVT_char ch('a');
    const KVT_char line_feed('\n');
    const KVT_char quote('\'');
    const KVT_char escape('\033');
    const P rec(1, KVT_string(std::string("x")), 2);
    const Ps records(P(2, KVT_string(std::string("nut")), 120), Ps(rec, Ps()));
    const Tuple tuple(7, KVT_char('?'), -7);
    KVTSet<KVT_char> chars;
    chars.insert(KVT_char('a'));
    chars.insert(KVT_char('b'));
    const KVTList<KVTList<int>> lists(list, KVTList<KVTList<int>>(none, KVTList<KVTList<int>>()));
    const KVTMap<int, int> map{{1, 10}, {2, 20}};
    const KVTMap<int, int> no_map;
    const KVTMap<KVT_string, KVTList<int>> map_of_lists{{KVT_string(std::string("x")), list}};
    const KVTList<KVTMap<int, int>> maps(map, KVTList<KVTMap<int, int>>(no_map, KVTList<KVTMap<int, int>>()));
    kvt_gdb_stop({&none, &list, &set, &no_set, &text, &quoted, &ch, &line_feed, &quote, &escape, &rec,
        &records, &tuple, &chars, &lists, &map, &no_map, &map_of_lists, &maps});
    return len(list) + len(text);
}
