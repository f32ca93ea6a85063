// A program for the gdb printers' test: main holds one value of each printed kind, then calls kvt_gdb_stop.
//
// Linked with the runtime as a library, static or shared; one_unit.cc makes
// the same program as one unit that compiles the runtime's body itself.
#include <initializer_list>
#include <string>

#include "core/KVT_typs.h"

const char* KVT_mk_P_fun() { return "mk_P"; }

typedef KVTProduct3<int, KVT_string, int, KVT_mk_P_fun> P;
typedef KVTProduct3<int, KVT_char, int, KVT_constructor_fun> Tuple;
typedef KVTList<P> Ps;
const char* KVT_mk_W_fun() { return "mk_W"; }
typedef KVTProduct1<KVT_string, KVT_constructor_fun> One;
typedef KVTProduct8<int, int, int, int, int, int, int, bool, KVT_mk_W_fun> W;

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
    const One one(KVT_string(std::string("solo")));
    const W wide(1, 2, 3, 4, 5, 6, 7, true);
    KVTSet<KVT_char> chars;
    chars.insert(KVT_char('a'));
    chars.insert(KVT_char('b'));
    const KVTList<KVTList<int>> lists(list, KVTList<KVTList<int>>(none, KVTList<KVTList<int>>()));
    const KVTMap<int, int> map{{1, 10}, {2, 20}};
    const KVTMap<int, int> no_map;
    const KVTMap<KVT_string, KVTList<int>> map_of_lists{{KVT_string(std::string("x")), list}};
    const KVTList<KVTMap<int, int>> maps(map, KVTList<KVTMap<int, int>>(no_map, KVTList<KVTMap<int, int>>()));
    // Elements of other sizes and alignments, each in another place in its node.
    const KVTList<char> letters('x', KVTList<char>());
    const KVTList<double> reals(2.5, KVTList<double>());
    const KVTList<long double> wides(0.25L, KVTList<long double>());
    KVTSet<long double> wide_set;
    wide_set.insert(1.5L);
    // Every character code, and the program's own text form of each, which the
    // printers' forms are compared with.
    KVT_char codes[256];
    char code_forms[256][8] = {};
    int code_form_sizes[256] = {};
    for (int code = 0; code < 256; ++code) {
        codes[code] = KVT_char(static_cast<char>(code));
        const std::string form = KVT_to_string(codes[code]);
        code_form_sizes[code] = static_cast<int>(form.copy(code_forms[code], sizeof code_forms[code]));
    }
    kvt_gdb_stop({&none, &list, &set, &no_set, &text, &quoted, &ch, &line_feed, &quote, &escape, &rec,
        &records, &tuple, &one, &wide, &chars, &lists, &map, &no_map, &map_of_lists, &maps, &letters, &reals,
        &wides, &wide_set, codes, code_forms, code_form_sizes});
    return len(list) + len(text);
}
