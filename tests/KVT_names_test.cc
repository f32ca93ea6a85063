// Tests of KVT_ops: a module's globals named like the runtime's additions compile, and calls find those.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "core/KVT_hints.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

// Checks at compile time and at run time that a module may define globals with the runtime
// operators' names while both stay usable. The functions in report and report_maps call the
// operators unqualified, and the same names are then declared as global variables, templates and
// functions. The tests run those earlier functions, use the globals themselves, and reach the
// runtime again through KVT_ops. The order of declaration matters: with a variable such as card
// already in view, ordinary lookup would find it, argument-dependent lookup would be switched off,
// and the unqualified calls would not compile.
const char* KVT_mk_Entry_fun() { return "mk_Entry"; }
typedef KVTProduct2<int, KVTList<int>, KVT_mk_Entry_fun> Entry;

// Adds nothing to its base, so a call with a Shelf can reach KVT_ops only because
// argument-dependent lookup also searches the namespaces tied to base classes.
struct Shelf : KVTSet<int> {};
struct Stock : KVTMap<int, KVT_string> {};

// Calls written before the module's globals below, so that ordinary lookup
// finds nothing of those names: each reaches the runtime's through its
// argument's type alone, a derived type's too.
namespace report {

// Packs three counts into decimal digits so that one comparison checks them all: sizes 3, 2 and 2
// give 322. The digits stay separate only while the last two counts are below 10.
int sizes(const KVTSet<int>& s, const Shelf& sh, const Stock& st)
{
    return card(s) * 100 + card(sh) * 10 + card(st);
}
std::string backwards(const KVTList<int>& l) { return KVT_to_string(reverse(l)); }
std::string joined(const KVTList<KVTList<int>>& ll) { return KVT_to_string(conc(ll)); }
bool some_even(const KVTSet<int>& s)
{
    return exists([](int x) { return x % 2 == 0; }, s);
}
bool one_even(const Shelf& s)
{
    return exists1([](int x) { return x % 2 == 0; }, s);
}
std::string keys(const Stock& m) { return KVT_to_string(dom(m)); }
std::string values(const Stock& m) { return KVT_to_string(rng(m)); }
// The second map wins where both have a key: with 2 bound to "b" in m and to "c" in n, the result
// binds 2 to "c". The name override is special only after a member function's declarator, so it
// can name a function here.
std::string put_over(const Stock& m, const KVTMap<int, KVT_string>& n)
{
    return KVT_to_string(override(m, n));
}
// restrict_to keeps the keys found in s, while restrict_by in the next function removes them; with
// s = {1}, the stock splits into key 1 here and key 2 there.
std::string kept(const Stock& m, const KVTSet<int>& s) { return KVT_to_string(restrict_to(m, s)); }
std::string dropped(const Stock& m, const KVTSet<int>& s) { return KVT_to_string(restrict_by(m, s)); }
std::string odds(const Shelf& s)
{
    return KVT_to_string(filter([](int x) { return x % 2 != 0; }, s));
}
std::string doubled(const KVTSet<int>& s)
{
    return KVT_to_string(image([](int x) { return 2 * x; }, s));
}
int picked(const Shelf& s) { return choose(s); }
std::string joined_sets(const KVTSet<KVTSet<int>>& ss) { return KVT_to_string(dunion(ss)); }
std::string common(const KVTSet<KVTSet<int>>& ss) { return KVT_to_string(dinter(ss)); }
int subsets(const Shelf& s) { return power(s).count; }
std::string kept_odd(const KVTList<int>& l)
{
    return KVT_to_string(filter([](int x) { return x % 2 != 0; }, l));
}
std::string doubled(const KVTList<int>& l)
{
    return KVT_to_string(image([](int x) { return 2 * x; }, l));
}
// Positions count from 1 and both ends are included, so a list of three asks for 2 to 2 and yields
// its second element. With two elements the range is 2 to 1, which gives an empty list.
std::string middle(const KVTList<int>& l) { return KVT_to_string(subseq(l, 2, len(l) - 1)); }
// Needs a list with at least one element, because update stops the program when the position does
// not exist.
std::string first_zero(const KVTList<int>& l) { return KVT_to_string(update(l, 1, 0)); }
bool one_odd(const KVTList<int>& l)
{
    return exists1([](int x) { return x % 2 != 0; }, l);
}

} // namespace report

// The operators of maps, called before the module's globals as well.
namespace report_maps {

using Pair = std::pair<const int, KVT_string>;

std::string even(const Stock& m)
{
    return KVT_to_string(filter([](const Pair& p) { return p.first % 2 == 0; }, m));
}
bool all_named(const Stock& m)
{
    return alls([](const Pair& p) { return !p.second.KVT_f1.empty(); }, m);
}
bool some_b(const Stock& m)
{
    return exists([](const Pair& p) { return p.second.KVT_f1 == "b"; }, m);
}
bool one_odd(const Stock& m)
{
    return exists1([](const Pair& p) { return p.first % 2 != 0; }, m);
}
std::string merged(const Stock& m, const KVTMap<int, KVT_string>& n) { return KVT_to_string(munion(m, n)); }
std::string inverted(const Stock& m) { return KVT_to_string(inverse(m)); }
// The second map is applied first: n takes 7 to 2 and m takes 2 to "b", so the result takes 7 to
// "b".
std::string composed(const Stock& m, const KVTMap<int, int>& n) { return KVT_to_string(comp(m, n)); }
// Selects by value, unlike report::kept, which selects by key: s = {"b"} keeps the pair with key
// 2.
std::string valued(const Stock& m, const KVTSet<KVT_string>& s)
{
    return KVT_to_string(restrict_rng_to(m, s));
}
std::string unvalued(const Stock& m, const KVTSet<KVT_string>& s)
{
    return KVT_to_string(restrict_rng_by(m, s));
}

} // namespace report_maps

// The module's globals spelled like the operators of maps.
int munion = 0;
// A variable found by ordinary lookup stops the search through argument types, so below this point
// the runtime's operator has to be called as KVT_ops::inverse.
int inverse = 0;
// Both parameters share one T, so two maps of different types fail deduction and leave the call to
// the runtime's comp. Two ints fit and give back the first.
template <class T>
T comp(T x, T)
{
    return x;
}
std::string filter(const std::string& s) { return s + s; }
int restrict_rng_to(int n) { return n + 2; }
int restrict_rng_by(int n) { return n - 2; }

// A module's own globals spelled like the runtime's additions: variables, a
// function template over any type and plain functions, at global scope.
int card = 0;
int dom = 0;
int rng = 0;
int conc = 0;
bool exists = false;
template <class T>
T reverse(T x)
{
    return x;
}
template <class T>
T override(T, T y)
{
    return y;
}
int restrict_to(int n) { return n + 1; }
int restrict_by(int n) { return n - 1; }
// Takes a single int, so it cannot serve a call with a predicate and a container. Being a function
// and not a variable, it also leaves the search through argument types switched on.
int exists1(int n) { return n * 2; }
int choose = 0;
int dunion = 0;
template <class T>
T dinter(T x)
{
    return x;
}
int power(int n) { return n * n; }
template <class T>
T subseq(T x, T, T)
{
    return x;
}
int update(int n) { return n + 10; }
// Beside names that the runtime has hints of in KVT_ops: a variable, and
// templates over any container and anything second, as a hint for swapped
// arguments takes them.
template <class C, class P>
int filter(const C&, const P&)
{
    return 7;
}
// Returns a fixed number different from filter's 7, so a test can tell from the result which
// template was chosen.
template <class C, class F>
int image(const C&, const F&)
{
    return 8;
}

namespace {

// The empty base that carries the namespace adds no storage.
static_assert(sizeof(KVTList<int>) == sizeof(core_list), "a list is its core alone");
static_assert(sizeof(KVTSet<int>) == sizeof(core_set), "a set is its core alone");
static_assert(sizeof(Shelf) == sizeof(core_set), "a derived set is its core alone");
static_assert(sizeof(KVTMap<int, int>) == sizeof(core_set), "a map is its chain alone");
static_assert(sizeof(Entry) == sizeof(std::tuple<int, KVTList<int>>), "a record is its fields alone");
// A first field starts at its record's own address, and C++ forbids two empty bases of the same
// type at one address. If record and list shared one empty base type, the record would grow and
// this check would fail.
static_assert(sizeof(KVTProduct1<KVTList<int>, KVT_mk_Entry_fun>) == sizeof(KVTList<int>),
    "a record whose field is a list is the list alone");

// A new fixture is built for each test, so changes to the containers do not carry over. The
// module's globals do persist, which is why the tests assign the variables before reading them.
class KVTNamesTest : public ::testing::Test {
protected:
    KVTSet<int> s{1, 2, 3};
    Shelf shelf;
    Stock stock;
    KVTList<int> l{1, 2, 3};

    // The order of insertion shows in the expected results: 5 goes in last and is what choose
    // returns, and the stock's keys print as {2,1}.
    void SetUp() override
    {
        shelf.insert(4);
        shelf.insert(5);
        stock.put(1, KVT_string("a"));
        stock.put(2, KVT_string("b"));
    }
};

TEST_F(KVTNamesTest, TheModulesGlobalsAreTheirOwn)
{
    card = 3;
    dom = 4;
    rng = 5;
    conc = 6;
    exists = true;
    EXPECT_EQ(card + dom + rng + conc, 18);
    EXPECT_TRUE(exists);
    EXPECT_EQ(reverse(7), 7);
    EXPECT_EQ(reverse(std::string("ab")), "ab");
    EXPECT_EQ(override(1, 2), 2);
    // The terms are 2, 0 and 2.
    EXPECT_EQ(restrict_to(1) + restrict_by(1) + exists1(1), 4);
    choose = 1;
    dunion = 2;
    // The terms are 1, 2, 3 and 4, the last being 2 squared.
    EXPECT_EQ(choose + dunion + dinter(3) + power(2), 10);
    EXPECT_EQ(subseq(3, 1, 2), 3);
    EXPECT_EQ(update(1), 11);
    EXPECT_EQ(filter(l, 3), 7);
    // The container comes first and the predicate second, the reverse of the runtime's order, so
    // the module's template takes the call and the predicate is never run.
    EXPECT_EQ(filter(shelf, [](int x) { return x > 4; }), 7);
    EXPECT_EQ(image(stock, 3), 8);
    EXPECT_EQ(image(KVT_string("ab"), 'c'), 8);
    // A text's calls look in KVT_ops too, where nothing takes a text.
    EXPECT_EQ(reverse(KVT_string("ab")), KVT_string("ab"));
    EXPECT_EQ(override(KVT_string("a"), KVT_string("b")), KVT_string("b"));
}

TEST_F(KVTNamesTest, TheRuntimesAreFoundThroughTheArgumentsTypes)
{
    KVTList<KVTList<int>> ll{KVTList<int>{1}, KVTList<int>{2, 3}};
    KVTMap<int, KVT_string> other;
    other.put(2, KVT_string("c"));
    other.put(3, KVT_string("d"));
    const KVTSet<int> one{1};

    EXPECT_EQ(report::sizes(s, shelf, stock), 322);
    EXPECT_EQ(report::backwards(l), "<.3,2,1.>");
    EXPECT_EQ(report::joined(ll), "<.1,2,3.>");
    EXPECT_TRUE(report::some_even(s));
    EXPECT_TRUE(report::one_even(shelf));
    EXPECT_EQ(report::keys(stock), "{2,1}");
    EXPECT_EQ(report::values(stock), "{\"b\",\"a\"}");
    EXPECT_EQ(report::put_over(stock, other), "[3+>\"d\",2+>\"c\",1+>\"a\"]");
    EXPECT_EQ(report::kept(stock, one), "[1+>\"a\"]");
    EXPECT_EQ(report::dropped(stock, one), "[2+>\"b\"]");
    // The two inner sets overlap only in 3, so the union has four elements and the intersection
    // one.
    const KVTSet<KVTSet<int>> ss{s, KVTSet<int>{3, 4}};
    EXPECT_EQ(report::odds(shelf), "{5}");
    EXPECT_EQ(report::doubled(s), "{2,4,6}");
    EXPECT_EQ(report::picked(shelf), 5);
    EXPECT_EQ(report::joined_sets(ss), "{1,2,3,4}");
    EXPECT_EQ(report::common(ss), "{3}");
    EXPECT_EQ(report::subsets(shelf), 4);
    EXPECT_EQ(report::kept_odd(l), "<.1,3.>");
    EXPECT_EQ(report::doubled(l), "<.2,4,6.>");
    EXPECT_EQ(report::middle(l), "<.2.>");
    EXPECT_EQ(report::first_zero(l), "<.0,2,3.>");
    EXPECT_FALSE(report::one_odd(l));
}

TEST_F(KVTNamesTest, TheRuntimesAreCalledByTheirNamespaceBesideTheGlobals)
{
    EXPECT_EQ(KVT_ops::card(s), 3);
    EXPECT_EQ(KVT_ops::card(stock), 2);
    EXPECT_EQ(KVT_to_string(KVT_ops::reverse(l)), "<.3,2,1.>");
    EXPECT_FALSE(KVT_ops::exists1([](int x) { return x > 5; }, shelf));
    EXPECT_EQ(KVT_ops::dom(stock).count, 2);
    // Removing a map's whole domain from it must leave the empty map.
    EXPECT_EQ(KVT_to_string(KVT_ops::restrict_by(stock, KVT_ops::dom(stock))), "[]");
    EXPECT_EQ(KVT_ops::choose(shelf), 5);
    EXPECT_EQ(KVT_ops::power(s).count, 8);
    // With one inner set, union and intersection hold the same elements but print in opposite
    // orders. The comparisons are of text, so they fix the enumeration order as well as the
    // contents.
    const KVTSet<KVTSet<int>> ss{s};
    EXPECT_EQ(KVT_to_string(KVT_ops::dunion(ss)), "{1,2,3}");
    EXPECT_EQ(KVT_to_string(KVT_ops::dinter(ss)), "{3,2,1}");
    EXPECT_EQ(KVT_to_string(KVT_ops::filter([](int x) { return x > 1; }, l)), "<.2,3.>");
    // A list keeps repeated results, so three elements give three values even though two of them
    // are true.
    EXPECT_EQ(KVT_to_string(KVT_ops::image([](int x) { return x > 1; }, l)), "<.false,true,true.>");
    EXPECT_EQ(KVT_to_string(KVT_ops::subseq(l, 3, 3)), "<.3.>");
    EXPECT_EQ(KVT_to_string(KVT_ops::update(l, 3, 0)), "<.1,2,0.>");
    EXPECT_TRUE(KVT_ops::exists1([](int x) { return x > 2; }, l));
}

TEST_F(KVTNamesTest, TheMapOperatorsAreFoundBesideTheModulesGlobals)
{
    munion = 1;
    inverse = 2;
    EXPECT_EQ(munion + inverse, 3);
    EXPECT_EQ(comp(4, 5), 4);
    EXPECT_EQ(filter("ab"), "abab");
    // The terms are 3 and -1.
    EXPECT_EQ(restrict_rng_to(1) + restrict_rng_by(1), 2);

    // Its single key, 3, is not in the stock, so the merged map has all three pairs.
    KVTMap<int, KVT_string> other;
    other.put(3, KVT_string("c"));
    const KVTMap<int, int> pick{{7, 2}};
    const KVTSet<KVT_string> b{KVT_string("b")};
    EXPECT_EQ(report_maps::even(stock), "[2+>\"b\"]");
    EXPECT_TRUE(report_maps::all_named(stock));
    EXPECT_TRUE(report_maps::some_b(stock));
    EXPECT_TRUE(report_maps::one_odd(stock));
    EXPECT_EQ(report_maps::merged(stock, other), "[3+>\"c\",2+>\"b\",1+>\"a\"]");
    EXPECT_EQ(report_maps::inverted(stock), "[\"a\"+>1,\"b\"+>2]");
    EXPECT_EQ(report_maps::composed(stock, pick), "[7+>\"b\"]");
    EXPECT_EQ(report_maps::valued(stock, b), "[2+>\"b\"]");
    EXPECT_EQ(report_maps::unvalued(stock, b), "[1+>\"a\"]");

    // Called by their namespace, and found through the arguments' types
    // where the module's global is a template of another shape.
    EXPECT_EQ(KVT_ops::munion(stock, other).size(), 3U);
    EXPECT_EQ(KVT_ops::inverse(stock).size(), 2U);
    // Works unqualified because the global comp is a function template; the same call to munion or
    // inverse would find an int.
    EXPECT_EQ(KVT_to_string(comp(stock, pick)), "[7+>\"b\"]");
    EXPECT_EQ(KVT_ops::restrict_rng_by(stock, b).size(), 1U);
    EXPECT_TRUE(
        KVT_ops::exists1([](const std::pair<const int, KVT_string>& p) { return p.first == 1; }, stock));
}

} // namespace
