// Tests of a module's own operators and functions beside the runtime's: where the runtime has one of its
// own beyond the core contract, a module's non-template with the same parameters is chosen, silently.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "core/KVT_hints.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;

// A module's own operators and functions, at namespace scope as the module
// declares them.
// Each counts its calls and answers differently from the runtime's: two
// items differ only in their first field, texts only in their length, and so
// on, so that a result tells which operator ran.
int own_calls = 0;

bool operator!=(const Item& a, const Item& b)
{
    ++own_calls;
    return a.KVT_f1 != b.KVT_f1;
}
bool operator!=(const KVT_string& a, const KVT_string& b)
{
    ++own_calls;
    return a.KVT_f1.size() != b.KVT_f1.size();
}
bool operator!=(const KVT_char& a, const KVT_char& b)
{
    ++own_calls;
    return (a.KVT_f1 | 0x20) != (b.KVT_f1 | 0x20);
}
bool operator!=(const KVTList<Item>& a, const KVTList<Item>& b)
{
    ++own_calls;
    return len(a) != len(b);
}
bool operator!=(const KVTSet<Item>& a, const KVTSet<Item>& b)
{
    ++own_calls;
    return a.count != b.count;
}
bool operator==(const KVTSet<Item>& a, const KVTSet<Item>& b)
{
    ++own_calls;
    return a.count == b.count;
}
bool operator<(const KVTSet<Item>& a, const KVTSet<Item>& b)
{
    ++own_calls;
    return a.count < b.count;
}
KVTSet<Item> operator+(const KVTSet<Item>& a, const KVTSet<Item>&)
{
    ++own_calls;
    return a;
}
bool operator!=(const core_list& a, const core_list& b)
{
    ++own_calls;
    return a.operator!() != b.operator!();
}
// The module's own functions of a standard string and of a text, and of a
// record with a text field and one with a standard string field: a literal
// reaches a text only through a standard string, so it takes the first of each.
const char* KVT_mk_Label_fun() { return "mk_Label"; }
typedef KVTProduct3<int, std::string, int, KVT_mk_Label_fun> Label;
const char* named(const std::string&) { return "standard string"; }
const char* named(const KVT_string&) { return "text"; }
const char* filed(const Item&) { return "item"; }
const char* filed(const Label&) { return "label"; }

// The module's own set operators for sets of items: each answers with an
// empty set or a made-up item, and leaves its operands alone.
// By value on purpose: the pointer forms that take the element by value.
bool heavy(Item i) { return i.KVT_f3 > 10; } // NOLINT(performance-unnecessary-value-param)
int weight(Item i) { return i.KVT_f3; } // NOLINT(performance-unnecessary-value-param)
KVTSet<Item> filter(bool (*)(Item), const KVTSet<Item>&)
{
    ++own_calls;
    return {};
}
KVTSet<int> image(int (*)(Item), const KVTSet<Item>&)
{
    ++own_calls;
    return {};
}
Item choose(const KVTSet<Item>&)
{
    ++own_calls;
    return Item(0, std::string("own"), 0);
}
KVTSet<Item> dunion(const KVTSet<KVTSet<Item>>&)
{
    ++own_calls;
    return {};
}
KVTSet<Item> dinter(const KVTSet<KVTSet<Item>>&)
{
    ++own_calls;
    return {};
}
KVTSet<KVTSet<Item>> power(const KVTSet<Item>&)
{
    ++own_calls;
    return {};
}
KVTSet<Item>& operator+=(KVTSet<Item>& a, const KVTSet<Item>&)
{
    ++own_calls;
    return a;
}
KVTSet<Item>& operator*=(KVTSet<Item>& a, const KVTSet<Item>&)
{
    ++own_calls;
    return a;
}
KVTSet<Item>& operator%=(KVTSet<Item>& a, const KVTSet<Item>&)
{
    ++own_calls;
    return a;
}

// The module's own index set holds 0 to n - 1.
KVTSet<int> KVT_index_set(int n)
{
    ++own_calls;
    KVTSet<int> s;
    for (int i = 0; i < n; ++i) {
        s.insert(i);
    }
    return s;
}

// The module's own list operators of the same names: each returns the list
// as it was, or false.
KVTList<int> filter(bool (*)(int), const KVTList<int>& l)
{
    ++own_calls;
    return l;
}
KVTList<int> image(int (*)(int), const KVTList<int>& l)
{
    ++own_calls;
    return l;
}
KVTList<int> subseq(const KVTList<int>& l, int, int)
{
    ++own_calls;
    return l;
}
KVTList<int> update(const KVTList<int>& l, int, const int&)
{
    ++own_calls;
    return l;
}
bool exists1(bool (*)(int), const KVTList<int>&)
{
    ++own_calls;
    return false;
}
// The module's own operators of maps of items, each answering with its first
// operand or an empty map, and the predicates they are called with.
using ItemMap = KVTMap<int, Item>;
using ItemPair = std::pair<const int, Item>;
bool costly(const ItemPair& p) { return p.second.KVT_f3 > 10; }
// By value on purpose: the pointer form that takes the pair by value.
bool costly_copy(ItemPair p) // NOLINT(performance-unnecessary-value-param)
{
    return p.second.KVT_f3 > 10;
}
ItemMap filter(bool (*)(const ItemPair&), const ItemMap& m)
{
    ++own_calls;
    return m;
}
bool alls(bool (*)(ItemPair), const ItemMap&)
{
    ++own_calls;
    return false;
}
bool exists(bool (*)(const ItemPair&), const ItemMap&)
{
    ++own_calls;
    return false;
}
bool exists1(bool (*)(ItemPair), const ItemMap&)
{
    ++own_calls;
    return false;
}
ItemMap munion(const ItemMap& m, const ItemMap&)
{
    ++own_calls;
    return m;
}
KVTMap<Item, int> inverse(const ItemMap&)
{
    ++own_calls;
    return {};
}
ItemMap comp(const ItemMap&, const KVTMap<int, int>&)
{
    ++own_calls;
    return {};
}
ItemMap restrict_rng_to(const ItemMap& m, const KVTSet<Item>&)
{
    ++own_calls;
    return m;
}
ItemMap restrict_rng_by(const ItemMap& m, const KVTSet<Item>&)
{
    ++own_calls;
    return m;
}
// The module's own functions of names the runtime gives hints for (a list's
// card, a set's len, a text's card, a set before its element, a list before
// its predicate), and of a type the module's list converts to: each is what
// the module's calls mean, for a type derived from its parameter's too.
int card(const KVTList<Item>& l)
{
    ++own_calls;
    return -len(l);
}
int len(const KVTSet<Item>& s)
{
    ++own_calls;
    return -s.count;
}
int card(const KVT_string& t)
{
    ++own_calls;
    return -len(t);
}
bool isin(const KVTSet<Item>& s, const Item& x)
{
    ++own_calls;
    return !s.contains(x);
}
bool alls(const KVTList<Item>& l, bool (*)(const Item&))
{
    ++own_calls;
    return len(l) > 5;
}
// A tally made from a list of numbers: its length.
struct Tally {
    // cppcheck-suppress noExplicitConstructor
    Tally(const KVTList<int>& l) : n(len(l)) {} // NOLINT(google-explicit-constructor)
    int n;
};
int card(const Tally& t)
{
    ++own_calls;
    return 10 * t.n;
}

// A type of the module's declared ahead, and its functions of hinted names,
// called while it is still incomplete.
struct Later;
int len(const Later& x);
bool alls(const Later& x, int k);
bool isin(const Later& x, const Later& y);
int measured(const Later& x) { return len(x) + (alls(x, 1) ? 1 : 0) + (isin(x, x) ? 1 : 0); }
struct Later {
    int n;
};
int len(const Later& x)
{
    ++own_calls;
    return x.n;
}
bool alls(const Later& x, int k)
{
    ++own_calls;
    return x.n > k;
}
bool isin(const Later& x, const Later& y)
{
    ++own_calls;
    return x.n == y.n;
}

namespace {

const char* KVT_mk_Part_fun() { return "mk_Part"; }
// A record type derived from a record, without operators of its own.
struct Part : KVTProduct3<int, KVT_string, int, KVT_mk_Part_fun> {
    Part(int n, const char* name)
        : KVTProduct3<int, KVT_string, int, KVT_mk_Part_fun>(n, std::string(name), 0)
    {
    }
};

// A list type derived from the list of records, without operators of its own.
struct Crate : KVTList<Item> {
    using KVTList<Item>::KVTList;
};

class OwnOverloadsTest : public ::testing::Test {
protected:
    void SetUp() override { own_calls = 0; }
};

TEST_F(OwnOverloadsTest, TheModulesOwnOperatorsAndFunctionsAreChosen)
{
    const Item bolt(1, std::string("bolt"), 40);
    const Item bolt_renamed(1, std::string("nut"), 7);
    const KVTList<Item> one{bolt};
    const KVTList<Item> other{bolt_renamed};
    const KVTSet<Item> s{bolt};
    const KVTSet<Item> t{bolt_renamed};
    const KVTList<int> l{1, 2};
    const KVTList<int> m{3, 4};

    const struct Case {
        const char* what;
        bool got;
        bool expected;
    } cases[] = {
        {"records: only the first field", bolt != bolt_renamed, false},
        {"texts: only the length", KVT_string("ab") != KVT_string("cd"), false},
        {"characters: either case", KVT_char('a') != KVT_char('A'), false},
        {"lists of records: only the length", one != other, false},
        {"sets of records: only the count", s != t, false},
        {"set equality: only the count", s == t, true},
        {"set order: only the count", s < t, false},
        {"the list core: only the length", static_cast<const core_list&>(l) != m, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.got, k.expected) << k.what;
    }
    EXPECT_EQ(own_calls, 8);
    EXPECT_EQ((s + t).count, 1);
    EXPECT_EQ(KVT_to_string(KVT_index_set(2)), "{1,0}");
    EXPECT_EQ(own_calls, 10);
}

TEST_F(OwnOverloadsTest, TheModulesOwnSetOperatorsAreChosen)
{
    const Item bolt(1, std::string("bolt"), 40);
    const Item nut(2, std::string("nut"), 7);
    KVTSet<Item> s{bolt, nut};
    const KVTSet<Item> t{nut};
    const KVTSet<KVTSet<Item>> ss{s, t};
    own_calls = 0;

    EXPECT_EQ(filter(heavy, s).count, 0);
    EXPECT_EQ(image(weight, s).count, 0);
    EXPECT_EQ(choose(s).KVT_f1, 0);
    EXPECT_EQ(dunion(ss).count, 0);
    EXPECT_EQ(dinter(ss).count, 0);
    EXPECT_EQ(power(s).count, 0);
    s += t;
    s *= t;
    s %= t;
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(own_calls, 9);

    // Sets of other elements have the runtime's.
    own_calls = 0;
    KVTSet<int> weights = KVT_ops::image(weight, s);
    EXPECT_EQ(KVT_to_string(weights), "{40,7}");
    weights %= {7};
    EXPECT_EQ(choose(weights), 40);
    EXPECT_EQ(power(weights).count, 2);
    EXPECT_EQ(own_calls, 0);
}

TEST_F(OwnOverloadsTest, ALiteralTakesTheStandardStringOverload)
{
    static_assert(!std::is_convertible<const char*, KVT_string>::value);
    static_assert(!std::is_convertible<const char(&)[2], KVT_string>::value);
    static_assert(std::is_convertible<std::string, KVT_string>::value);
    EXPECT_STREQ(named("x"), "standard string");
    EXPECT_STREQ(named(KVT_string("x")), "text");
    EXPECT_STREQ(filed({1, "x", 2}), "label");
    EXPECT_STREQ(filed(Item(1, "x", 2)), "item");
    EXPECT_EQ(KVT_to_string(Item(1, "x", 2)), "mk_Item(1,\"x\",2)");
}

bool is_bolt(const Item& i) { return i.KVT_f1 == 1; }

// A hint of the runtime's is never chosen over a function of the module's:
// not for a derived type, which reaches the module's through a conversion to
// its base, nor for an argument that reaches it through a conversion of the
// module's own.
TEST_F(OwnOverloadsTest, TheModulesOwnFunctionsOfHintedNamesAreChosen)
{
    const Item bolt(1, std::string("bolt"), 40);
    const KVTList<Item> l{bolt, bolt};
    const Crate crate{bolt};
    const KVTSet<Item> s{bolt};

    const struct Case {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"card of the module's list", card(l), -2},
        {"card of a list type derived from it", card(crate), -1},
        {"len of the module's set", len(s), -1},
        {"card of a text", card(KVT_string("abc")), -3},
        {"isin, the set first", isin(s, bolt), 0},
        {"alls, the list first", alls(l, is_bolt), 0},
        {"alls, a derived list first", alls(crate, is_bolt), 0},
        {"card through the module's conversion", card(KVTList<int>{1, 2}), 20},
        {"len, alls and isin of a type incomplete where they are called", measured(Later{5}), 7},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.got, k.expected) << k.what;
    }
    EXPECT_EQ(own_calls, 11);
}

// Where the module has no operator of its own, the runtime's is there: for
// other element types, for a record type or a list type derived from one the
// module has an operator for (which would take a conversion to the base), and
// for the core's pointer forms. The runtime's own calls keep the runtime's
// functions.
TEST_F(OwnOverloadsTest, TheRuntimesOperatorsServeWhereTheModuleHasNone)
{
    const KVTList<int> l{1, 2};
    const KVTList<int> m{1, 3};
    const KVTSet<int> s{1, 2};
    KVTSet<int> t{2, 1};
    const KVTSet<KVT_string> texts{KVT_string("a")};
    const KVTSet<KVT_string> other_texts{KVT_string("b")};

    EXPECT_TRUE(l != m);
    EXPECT_FALSE(s != t);
    EXPECT_TRUE(s == t);
    EXPECT_FALSE(s < t);
    EXPECT_FALSE(s != &t);
    EXPECT_EQ(KVT_to_string(s + KVTSet<int>{3}), "{3,2,1}");
    EXPECT_TRUE(texts != other_texts);
    EXPECT_TRUE(Part(1, "bolt") != Part(1, "nut"));
    EXPECT_FALSE(Part(1, "bolt") != Part(1, "bolt"));
    const Item bolt(1, std::string("bolt"), 40);
    const Item nut(1, std::string("nut"), 7);
    EXPECT_TRUE(Crate{bolt} != Crate{nut});
    EXPECT_FALSE(Crate{bolt} != Crate{bolt});
    EXPECT_EQ(KVT_to_string(inds(m)), "{2,1}");
    EXPECT_EQ(KVT_to_string(KVT_index_set<>(2)), "{2,1}");
    EXPECT_EQ(own_calls, 0);
}

bool positive(int x) { return x > 0; }
int negated(int x) { return -x; }

// The module's own list operators are chosen for the list type they take;
// for a callable that is no function pointer, for another element type and
// for a list type derived from that one, the runtime's serve.
TEST_F(OwnOverloadsTest, TheModulesOwnListOperatorsAreChosen)
{
    const KVTList<int> l{1, -2, 3};
    EXPECT_EQ(KVT_to_string(filter(positive, l)), "<.1,-2,3.>");
    EXPECT_EQ(KVT_to_string(image(negated, l)), "<.1,-2,3.>");
    EXPECT_EQ(KVT_to_string(subseq(l, 2, 2)), "<.1,-2,3.>");
    EXPECT_EQ(KVT_to_string(update(l, 1, 0)), "<.1,-2,3.>");
    EXPECT_FALSE(exists1(positive, KVTList<int>{1}));
    EXPECT_EQ(own_calls, 5);

    own_calls = 0;
    EXPECT_EQ(KVT_to_string(filter([](int x) { return x > 0; }, l)), "<.1,3.>");
    EXPECT_EQ(KVT_to_string(image([](int x) { return -x; }, l)), "<.-1,2,-3.>");
    EXPECT_EQ(KVT_to_string(filter(positive, KVTList<long>{1L, -2L})), "<.1.>");
    EXPECT_EQ(KVT_to_string(update(KVTList<long>{1L, 2L}, 1, 0)), "<.0,2.>");
    struct Tally : KVTList<int> {
        using KVTList<int>::KVTList;
    };
    const Tally t{1, -2, 3};
    EXPECT_EQ(KVT_to_string(filter(positive, t)), "<.1,3.>");
    EXPECT_EQ(KVT_to_string(image(negated, t)), "<.-1,2,-3.>");
    EXPECT_EQ(KVT_to_string(subseq(t, 2, 2)), "<.-2.>");
    EXPECT_EQ(KVT_to_string(update(t, 1, 0)), "<.0,-2,3.>");
    EXPECT_FALSE(exists1(positive, t));
    EXPECT_EQ(own_calls, 0);
}

TEST_F(OwnOverloadsTest, TheModulesOwnMapOperatorsAreChosenAndTheRuntimesServeOtherMaps)
{
    const Item bolt(1, std::string("bolt"), 40);
    const Item nut(2, std::string("nut"), 7);
    ItemMap m;
    m.put(1, bolt);
    m.put(2, nut);
    const KVTMap<int, int> pick{{5, 1}};
    const KVTSet<Item> bolts{bolt};

    EXPECT_EQ(filter(costly, m).size(), 2U);
    EXPECT_FALSE(alls(costly_copy, m));
    EXPECT_FALSE(exists(costly, m));
    EXPECT_FALSE(exists1(costly_copy, m));
    EXPECT_EQ(munion(m, ItemMap()).size(), 2U);
    EXPECT_TRUE(inverse(m).empty());
    EXPECT_TRUE(comp(m, pick).empty());
    EXPECT_EQ(restrict_rng_to(m, KVTSet<Item>()).size(), 2U);
    EXPECT_EQ(restrict_rng_by(m, bolts).size(), 2U);
    EXPECT_EQ(own_calls, 9);

    // The predicate forms the module has none for, and maps of other types,
    // take the runtime's.
    own_calls = 0;
    EXPECT_EQ(filter(costly_copy, m).size(), 1U);
    EXPECT_TRUE(alls([](const ItemPair& p) { return p.first > 0; }, m));
    EXPECT_TRUE(exists(costly_copy, m));
    EXPECT_TRUE(exists1(costly, m));
    const KVTMap<int, int> ints{{1, 5}, {2, 1}};
    EXPECT_EQ(KVT_to_string(munion(ints, pick)), "[5+>1,2+>1,1+>5]");
    EXPECT_EQ(KVT_to_string(comp(ints, pick)), "[5+>5]");
    EXPECT_EQ(KVT_to_string(restrict_rng_by(ints, {5})), "[2+>1]");
    EXPECT_EQ(own_calls, 0);
}

} // namespace
