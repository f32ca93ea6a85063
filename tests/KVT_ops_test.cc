// Everyday operations on lists, sets and texts, the quantifiers' stopping order, and the order of characters,
// texts, lists and records.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "builders.h"
#include "core/KVT_typs.h"
#include "counted.h"
#include "fatal.h"

namespace {

const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;

// The values of a list or set in iteration order.
template <class Range>
Ints in_order(const Range& r)
{
    Ints v;
    for (const auto& x : r) {
        v.push_back(value_of(x));
    }
    return v;
}

TEST(KVTOps, SizesAndEmptiness)
{
    const KVTSet<int> none;
    const KVTSet<int> three{1, 2, 3};
    EXPECT_EQ(card(none), 0);
    EXPECT_EQ(card(three), 3);
    EXPECT_EQ(three.size(), 3U);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(three.empty());
    EXPECT_TRUE(KVTList<int>().empty());
    EXPECT_FALSE(KVTList<int>{0}.empty());
}

TEST(KVTOps, ElemsInsertsInListOrder)
{
    EXPECT_EQ(KVT_to_string(elems(KVTList<int>{1, 2, 1, 3})), "{3,2,1}");
    EXPECT_EQ(KVT_to_string(elems(KVTList<int>{})), "{}");
    // The text forms are untouched: a text still gives its set of characters.
    static_assert(std::is_same<decltype(elems(KVT_string())), KVTSet<KVT_char>>::value);
    EXPECT_EQ(KVT_to_string(elems(KVT_string("aba"))), "{'b','a'}");
}

// Membership compares with the element type's == from the first element on and stops at the first match.
TEST(KVTOps, MembershipStopsAtTheFirstMatch)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3, 2});
    const KVTSet<Counted> s = enumerating<Counted>({3, 2, 1});
    const struct {
        int x;
        bool in;
        int compares;
    } cases[] = {{1, true, 1}, {2, true, 2}, {3, true, 3}, {4, false, 4}};
    for (const auto& c : cases) {
        Counted::reset();
        EXPECT_EQ(isin(Counted(c.x), l), c.in) << c.x;
        EXPECT_EQ(Counted::compares, c.compares) << c.x;
    }
    for (const auto& c : cases) {
        Counted::reset();
        EXPECT_EQ(isin(Counted(c.x), s), c.in) << c.x;
        EXPECT_EQ(Counted::compares, c.in ? 4 - c.x : 3) << c.x;
    }
    // The element converts to the container's type, as in a call of a plain function.
    EXPECT_TRUE(isin(3, KVTList<long>{1L, 3L}));
    EXPECT_TRUE(isin('a', KVTSet<KVT_char>{'a'}));
    EXPECT_TRUE(isin('a', KVT_string("cat")));
    EXPECT_FALSE(isin(KVT_char('z'), KVT_string("cat")));
}

TEST(KVTOps, ReverseMakesNewNodesAndLeavesTheList)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3});
    Counted::reset();
    const KVTList<Counted> r = reverse(l);
    EXPECT_EQ(in_order(r), (Ints{3, 2, 1}));
    EXPECT_EQ(in_order(l), (Ints{1, 2, 3}));
    EXPECT_EQ(in_order(reverse(KVTList<Counted>())), Ints{});
}

// conc copies every list but the last, in order, and shares the last.
TEST(KVTOps, ConcCopiesAllButTheLastList)
{
    const KVTList<Counted> a = list_of<Counted>({1, 2});
    const KVTList<Counted> b;
    const KVTList<Counted> c = list_of<Counted>({3, 4, 5});
    const KVTList<KVTList<Counted>> ll{a, b, c};
    Counted::reset();
    const KVTList<Counted> r = conc(ll);
    EXPECT_EQ(in_order(r), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(Counted::copies, 2);
    EXPECT_EQ(tl_n(r, 2).first, c.first);
    EXPECT_NE(r.first, a.first);

    Counted::reset();
    EXPECT_EQ(conc(KVTList<KVTList<Counted>>{c}).first, c.first);
    EXPECT_EQ(in_order(conc(KVTList<KVTList<Counted>>{c, b})), (Ints{3, 4, 5}));
    EXPECT_EQ(Counted::copies, 3);
    EXPECT_TRUE(conc(KVTList<KVTList<Counted>>()).empty());
}

TEST(KVTOps, EraseKeepsTheOrderOfTheRest)
{
    const struct {
        int v;
        bool there;
        Ints rest;
    } cases[] = {{4, true, {3, 2, 1}}, {2, true, {4, 3, 1}}, {1, true, {4, 3, 2}}, {7, false, {4, 3, 2, 1}}};
    for (const auto& c : cases) {
        KVTSet<Counted> s = enumerating<Counted>({4, 3, 2, 1});
        const int live = Counted::live;
        EXPECT_EQ(s.erase(Counted(c.v)), c.there) << c.v;
        EXPECT_EQ(in_order(s), c.rest) << c.v;
        EXPECT_EQ(card(s), static_cast<int>(c.rest.size()));
        EXPECT_EQ(Counted::live, live - (c.there ? 1 : 0));
    }
}

// The element to erase may be the one in the set itself.
TEST(KVTOps, EraseOfAnElementReachedThroughAnIterator)
{
    KVTSet<Counted> s = enumerating<Counted>({3, 2, 1});
    while (!s.empty()) {
        EXPECT_TRUE(s.erase(*s.begin()));
    }
    KVTSet<Counted> t = enumerating<Counted>({3, 2, 1});
    EXPECT_TRUE(t.erase(*std::next(t.begin(), 2)));
    EXPECT_EQ(in_order(t), (Ints{3, 2}));
}

// Each quantifier sees the elements in enumeration or list order and stops as soon as the result is known.
struct Seen {
    Ints order;

    // A predicate taking `Arg` that appends each element to `order`, then gives `test` of it.
    template <class Arg = int, class Test>
    auto logging(Test test)
    {
        return [this, test](Arg x) {
            order.push_back(x);
            return test(x);
        };
    }
};

TEST(KVTOps, QuantifiersVisitInOrderAndStopWhenKnown)
{
    const KVTSet<int> s{1, 2, 3, 4}; // enumerates 4, 3, 2, 1
    const KVTList<int> l{4, 3, 2, 1};
    const struct {
        const char* what;
        bool result;
        Ints seen;
        bool (*run)(Seen&);
    } cases[] = {
        {"exists over a set", true, {4, 3},
            [](Seen& w) {
                return exists(w.logging([](int x) { return x == 3; }), KVTSet<int>{1, 2, 3, 4});
            }},
        {"exists over a set, none", false, {4, 3, 2, 1},
            [](Seen& w) {
                return exists(w.logging([](int x) { return x > 9; }), KVTSet<int>{1, 2, 3, 4});
            }},
        {"exists1 stops at the second", false, {4, 3, 2},
            [](Seen& w) {
                return exists1(w.logging([](int x) { return x % 2 == 0; }), KVTSet<int>{1, 2, 3, 4});
            }},
        {"exists1 with one", true, {4, 3, 2, 1},
            [](Seen& w) {
                return exists1(w.logging([](int x) { return x == 2; }), KVTSet<int>{1, 2, 3, 4});
            }},
        {"alls over a list", false, {4, 3},
            [](Seen& w) {
                return alls(w.logging([](int x) { return x == 4; }), KVTList<int>{4, 3, 2, 1});
            }},
        {"alls over a list, all", true, {4, 3, 2, 1},
            [](Seen& w) {
                return alls(w.logging([](int x) { return x > 0; }), KVTList<int>{4, 3, 2, 1});
            }},
        {"exists over a list", true, {4, 3, 2},
            [](Seen& w) {
                return exists(w.logging<const int&>([](int x) { return x == 2; }), KVTList<int>{4, 3, 2, 1});
            }},
    };
    for (const auto& c : cases) {
        Seen w;
        EXPECT_EQ(c.run(w), c.result) << c.what;
        EXPECT_EQ(w.order, c.seen) << c.what;
    }
    // Empty containers decide without a call.
    int calls = 0;
    const auto count = [&calls](int) { return ++calls > 0; };
    EXPECT_FALSE(exists(count, KVTSet<int>()));
    EXPECT_FALSE(exists1(count, KVTSet<int>()));
    EXPECT_TRUE(alls(count, KVTList<int>()));
    EXPECT_FALSE(exists(count, KVTList<int>()));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(in_order(s), in_order(l));
}

bool even(int x) { return x % 2 == 0; }
bool even(long x) { return x % 2 == 0; }

TEST(KVTOps, QuantifiersTakeFunctionPointers)
{
    EXPECT_TRUE(exists(even, KVTSet<int>{1, 2}));
    EXPECT_TRUE(exists1(&even, KVTSet<int>{1, 2, 3}));
    EXPECT_FALSE(alls(even, KVTList<int>{2, 3}));
    EXPECT_TRUE(exists(even, KVTList<int>{3, 4}));
    EXPECT_TRUE(alls(even, KVTSet<int>{2, 4})); // the set form is unchanged
    // An overloaded name selects the overload that takes the element type.
    EXPECT_TRUE(exists(even, KVTList<long>{1L, 2L}));
    EXPECT_FALSE(exists1(even, KVTSet<long>{2L, 4L}));
}

// The callable is used in place, never copied.
TEST(KVTOps, QuantifiersUseTheCallableInPlace)
{
    struct Once {
        int calls = 0;
        Once() = default;
        Once(const Once&) = delete;
        bool operator()(int x)
        {
            ++calls;
            return x == 2;
        }
    } p;
    EXPECT_TRUE(exists(p, KVTList<int>{1, 2, 3}));
    EXPECT_EQ(p.calls, 2);
}

TEST(KVTOps, TextsFromLiteralsAndConcatenation)
{
    const KVT_string n("bolt");
    const Item i(1, "nut", 2);
    EXPECT_EQ(KVT_to_string(n), "\"bolt\"");
    EXPECT_EQ(KVT_to_string(i), "mk_Item(1,\"nut\",2)");
    const KVT_string a("ab");
    const KVT_string b("cd");
    EXPECT_EQ((a + b).KVT_f1, "abcd");
    EXPECT_EQ(a.KVT_f1, "ab");
    EXPECT_EQ((a + KVT_char('x')).KVT_f1, "abx");
    EXPECT_EQ((KVT_string() + KVT_string()).KVT_f1, "");
}

#ifndef NDEBUG
TEST(KVTOpsDeathTest, ATextFromANullPointerStopsWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* none = nullptr;
    EXPECT_DEATH(KVT_string{none}, "a text made from a null pointer");
}
#endif

// Each case: a < b, and whether b < a.
template <class T>
void expect_strict_order(const std::vector<std::pair<T, T>>& less)
{
    for (const auto& p : less) {
        EXPECT_TRUE(p.first < p.second) << KVT_to_string(p.first) << " < " << KVT_to_string(p.second);
        EXPECT_FALSE(p.second < p.first) << KVT_to_string(p.second) << " < " << KVT_to_string(p.first);
        EXPECT_FALSE(p.first < p.first) << KVT_to_string(p.first);
    }
}

TEST(KVTOps, OrderOfCharactersTextsListsAndRecords)
{
    expect_strict_order<KVT_char>({{'a', 'b'}, {'\0', 'a'}, {'a', '\xe9'}, {'Z', 'a'}});
    expect_strict_order<KVT_string>({{KVT_string(""), KVT_string("a")}, {KVT_string("ab"), KVT_string("abc")},
        {KVT_string("abc"), KVT_string("abd")}, {KVT_string("ab"), KVT_string("b")},
        {KVT_string("z"), KVT_string("\xe9")}});
    expect_strict_order<KVTList<int>>(
        {{{}, {0}}, {{1, 2}, {1, 2, 0}}, {{1, 2}, {1, 3}}, {{1, 9}, {2}}, {{-1}, {0}}});
    expect_strict_order<KVTList<KVT_string>>({{{"a"}, {"a", ""}}, {{"a", "b"}, {"b"}}});
    expect_strict_order<Item>({{Item(1, "z", 9), Item(2, "a", 0)}, {Item(1, "a", 9), Item(1, "b", 0)},
        {Item(1, "a", 1), Item(1, "a", 2)}});
    typedef KVTProduct1<KVT_string, KVT_constructor_fun> Name;
    typedef KVTProduct5<int, int, int, int, KVTList<int>, KVT_constructor_fun> Five;
    expect_strict_order<Name>({{Name(""), Name("a")}, {Name("a"), Name("b")}});
    expect_strict_order<Five>({{Five(1, 2, 3, 4, {}), Five(1, 2, 3, 4, {0})},
        {Five(0, 9, 9, 9, {9}), Five(1, 0, 0, 0, {})}, {Five(1, 2, 3, 4, {5}), Five(1, 2, 3, 5, {})}});
    // Lists that share their nodes are equal from the first shared node on.
    const KVTList<int> l{1, 2};
    const KVTList<int> m(1, tl_n(l, 1));
    EXPECT_FALSE(l < l);
    EXPECT_FALSE(l < m);
    EXPECT_FALSE(m < l);
}

TEST(KVTOps, RecordsTextsAndListsKeyMapsAndSets)
{
    std::map<Item, int> stock{{Item(2, "nut", 0), 2}, {Item(1, "washer", 0), 1}, {Item(1, "bolt", 0), 0}};
    Ints order;
    for (const auto& e : stock) {
        order.push_back(e.second);
    }
    EXPECT_EQ(order, (Ints{0, 1, 2}));
    const std::set<KVT_string> names{KVT_string("b"), KVT_string("a"), KVT_string("ab"), KVT_string("a")};
    EXPECT_EQ(names.size(), 3U);
    EXPECT_EQ(names.begin()->KVT_f1, "a");
    const std::set<KVTList<int>> lists{{2}, {1, 2}, {1}, {}};
    std::string forms;
    for (const auto& x : lists) {
        forms += KVT_to_string(x);
    }
    EXPECT_EQ(forms, "<..><.1.><.1,2.><.2.>");
}

TEST(KVTOps, SetsKeepTheProperSubsetOrder)
{
    const KVTSet<int> a{1};
    const KVTSet<int> b{1, 2};
    const KVTSet<int> c{3};
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < c);
    EXPECT_FALSE(c < a);
}

// A module's own non-template functions and operators are chosen before the runtime's templates.
const char* KVT_mk_Part_fun() { return "mk_Part"; }
typedef KVTProduct3<int, int, int, KVT_mk_Part_fun> Part;
int own_calls = 0;

} // namespace

bool operator<(const Part& a, const Part& b)
{
    ++own_calls;
    return a.KVT_f1 > b.KVT_f1; // highest first
}
bool isin(const int&, const KVTList<int>&)
{
    ++own_calls;
    return true;
}
KVT_string operator+(const KVT_string& a, const KVT_string&)
{
    ++own_calls;
    return a;
}

namespace {

TEST(KVTOps, AModulesOwnOverloadsWin)
{
    const std::set<Part> parts{Part(1, 0, 0), Part(3, 0, 0), Part(2, 0, 0)};
    EXPECT_EQ(parts.begin()->KVT_f1, 3);
    own_calls = 0;
    EXPECT_TRUE(isin(5, KVTList<int>()));
    EXPECT_EQ((KVT_string("a") + KVT_string("b")).KVT_f1, "a");
    EXPECT_EQ(own_calls, 2);
}

} // namespace

// The list operators: filter, image, subseq, update and exists1.
namespace {

// Each list-operator test ends with no element alive.
class ListOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::reset();
        CopyOnly::reset();
    }
    void TearDown() override
    {
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(CopyOnly::live, 0);
    }
};

// The nodes of `l` from position n on (none past the end).
template <class T>
const core_ln* from_position(const KVTList<T>& l, int n)
{
    const core_ln* p = l.first;
    for (int i = 1; p != nullptr && i < n; ++i) {
        p = p->next;
    }
    return p;
}

// filter applies the predicate once to each element in list order, copies the
// elements it keeps before its last rejection and shares the nodes after it.
TEST_F(ListOpsTest, FilterKeepsTheOrderAndSharesTheNodesAfterTheLastRejection)
{
    const struct {
        const char* what;
        Ints in;
        bool (*keep)(int);
        Ints out;
        int copies;
        int shared_from; // the position of `in` whose nodes the result shares from; 0 for none
    } cases[] = {
        {"odd", {1, 2, 3, 4, 5}, [](int x) { return x % 2 != 0; }, {1, 3, 5}, 2, 5},
        {"all", {1, 2, 3}, [](int) { return true; }, {1, 2, 3}, 0, 1},
        {"none", {1, 2, 3}, [](int) { return false; }, {}, 0, 0},
        {"a suffix", {1, 2, 3, 4}, [](int x) { return x > 2; }, {3, 4}, 0, 3},
        {"a prefix", {1, 2, 3, 4}, [](int x) { return x < 3; }, {1, 2}, 2, 0},
        {"all but the last", {1, 2, 3}, [](int x) { return x != 3; }, {1, 2}, 2, 0},
        {"the empty list", {}, [](int) { return true; }, {}, 0, 0},
        {"repeats", {2, 1, 2, 2}, [](int x) { return x == 2; }, {2, 2, 2}, 1, 3},
    };
    for (const auto& c : cases) {
        const KVTList<Counted> l = list_of<Counted>(c.in);
        Ints seen;
        Counted::reset();
        const KVTList<Counted> r = filter(
            [&](const Counted& x) {
                seen.push_back(x.v);
                return c.keep(x.v);
            },
            l);
        EXPECT_EQ(in_order(r), c.out) << c.what;
        EXPECT_EQ(seen, c.in) << c.what;
        EXPECT_EQ(Counted::copies, c.copies) << c.what;
        EXPECT_EQ(in_order(l), c.in) << c.what;
        const int copied
            = static_cast<int>(c.out.size()) - (c.shared_from == 0 ? 0 : len(l) - c.shared_from + 1);
        EXPECT_EQ(
            from_position(r, copied + 1), c.shared_from == 0 ? nullptr : from_position(l, c.shared_from))
            << c.what;
    }
}

bool odd(int x) { return x % 2 != 0; }
bool odd(long x) { return x % 2 != 0; }
int twice(int x) { return 2 * x; }
long twice(long x) { return 2 * x; }
KVT_string digits(int x) { return KVT_string(std::to_string(x)); }

TEST_F(ListOpsTest, FilterAndImageTakeFunctionPointers)
{
    EXPECT_EQ(KVT_to_string(filter(odd, KVTList<int>{1, 2, 3})), "<.1,3.>");
    EXPECT_EQ(KVT_to_string(filter(&odd, KVTList<long>{1L, 2L, 3L})), "<.1,3.>");
    static_assert(std::is_same<decltype(image(digits, KVTList<int>{})), KVTList<KVT_string>>::value);
    EXPECT_EQ(KVT_to_string(image(digits, KVTList<int>{1, 20})), "<.\"1\",\"20\".>");
    // An overloaded name takes the overload that takes the element type once the result type is named.
    EXPECT_EQ(KVT_to_string(KVT_ops::image<long>(twice, KVTList<long>{1L, 2L})), "<.2,4.>");
    EXPECT_EQ(KVT_to_string(KVT_ops::image<int>(twice, KVTList<int>{3})), "<.6.>");
}

// image applies the function once to each element in list order and holds
// the decayed results, each in a node of its own.
TEST_F(ListOpsTest, ImageMapsInOrderIntoNewNodes)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3});
    Ints seen;
    const auto plus_ten = [&seen](const Counted& x) {
        seen.push_back(x.v);
        return Counted(x.v + 10);
    };
    const KVTList<Counted> r = image(plus_ten, l);
    EXPECT_EQ(in_order(r), (Ints{11, 12, 13}));
    EXPECT_EQ(seen, (Ints{1, 2, 3}));
    EXPECT_EQ(in_order(image(plus_ten, KVTList<Counted>())), Ints{});
    EXPECT_EQ(seen.size(), 3U);

    // A function that returns a reference gives a list of copies.
    const Counted keep(7);
    const auto seven = [&keep](const Counted&) -> const Counted& { return keep; };
    static_assert(std::is_same<decltype(image(seven, l)), KVTList<Counted>>::value);
    const KVTList<Counted> sevens = image(seven, l);
    EXPECT_EQ(in_order(sevens), (Ints{7, 7, 7}));
    // Lists of another element type.
    const auto above_one = [](int x) { return x > 1; };
    static_assert(std::is_same<decltype(image(above_one, KVTList<int>{})), KVTList<bool>>::value);
    EXPECT_EQ(KVT_to_string(image(above_one, KVTList<int>{1, 2})), "<.false,true.>");
    EXPECT_EQ(KVT_to_string(image(
                  [](int x) {
                      return KVTList<int>{x, x};
                  },
                  KVTList<int>{1, 2})),
        "<.<.1,1.>,<.2,2.>.>");
}

// The comprehension [f(x) | x in l & p(x)]: p sees every element, f only those p keeps.
TEST_F(ListOpsTest, ComprehensionIsTheImageOfTheFilter)
{
    const KVTList<int> l{1, 2, 3, 4, 5, 6};
    Ints mapped;
    const auto square = [&mapped](int x) {
        mapped.push_back(x);
        return x * x;
    };
    EXPECT_EQ(KVT_to_string(image(square, filter([](int x) { return x % 3 != 0; }, l))), "<.1,4,16,25.>");
    EXPECT_EQ(mapped, (Ints{1, 2, 4, 5}));
}

// A failing predicate, function or copy leaves no element behind and the list as it was.
TEST_F(ListOpsTest, FailuresReleaseWhatWasMade)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3, 4});
    const int live = Counted::live;
    const auto throws_at_three = [](const Counted& x) {
        if (x.v == 3) {
            throw std::runtime_error("three");
        }
        return true;
    };
    EXPECT_THROW(filter(throws_at_three, l), std::runtime_error);
    EXPECT_EQ(Counted::live, live);
    EXPECT_THROW(image([&](const Counted& x) { return Counted(throws_at_three(x) ? x.v : 0); }, l),
        std::runtime_error);
    EXPECT_EQ(Counted::live, live);
    EXPECT_EQ(in_order(l), (Ints{1, 2, 3, 4}));

    // Copies fail part-way: each node's element is assigned once, and image's
    // function copies its argument too.
    const KVTList<CopyOnly> c{CopyOnly(1), CopyOnly(2), CopyOnly(3)};
    const int copy_live = CopyOnly::live;
    const struct {
        const char* what;
        int fail_at;
        std::function<void()> run;
    } cases[] = {
        {"filter, the second copy", 2, [&] { filter([](const CopyOnly& x) { return x.v != 3; }, c); }},
        {"image, the second element", 3, [&] { image([](const CopyOnly& x) { return x; }, c); }},
        {"subseq, the second copy", 2, [&] { subseq(c, 1, 2); }},
        {"update, the second copy", 2, [&] { update(c, 3, CopyOnly(9)); }},
        {"update, the new element", 3, [&] { update(c, 3, CopyOnly(9)); }},
    };
    for (const auto& k : cases) {
        CopyOnly::reset();
        CopyOnly::fail_at = k.fail_at;
        EXPECT_THROW(k.run(), std::runtime_error) << k.what;
        EXPECT_EQ(CopyOnly::live, copy_live) << k.what;
    }
    CopyOnly::reset();
    EXPECT_EQ(KVT_to_string(c), "<.$1,$2,$3.>");
}

// subseq gives the positions i to j that exist; when j reaches the end it shares the nodes from i.
TEST_F(ListOpsTest, SubseqTakesThePositionsThatExist)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3, 4, 5});
    const struct {
        int i, j;
        Ints out;
        bool shared;
    } cases[] = {
        {2, 4, {2, 3, 4}, false},
        {1, 1, {1}, false},
        {0, 2, {1, 2}, false},
        {-5, 1, {1}, false},
        {INT_MIN, 3, {1, 2, 3}, false},
        {3, 3, {3}, false},
        {5, 5, {5}, true},
        {2, 5, {2, 3, 4, 5}, true},
        {4, 9, {4, 5}, true},
        {1, INT_MAX, {1, 2, 3, 4, 5}, true},
        {INT_MIN, INT_MAX, {1, 2, 3, 4, 5}, true},
        {4, 2, {}, false},
        {3, 2, {}, false},
        {0, 0, {}, false},
        {INT_MIN, -1, {}, false},
        {6, 9, {}, false},
        {INT_MAX, INT_MAX, {}, false},
    };
    for (const auto& c : cases) {
        const std::string at = "subseq(l, " + std::to_string(c.i) + ", " + std::to_string(c.j) + ")";
        Counted::reset();
        const KVTList<Counted> r = subseq(l, c.i, c.j);
        EXPECT_EQ(in_order(r), c.out) << at;
        EXPECT_EQ(Counted::copies, c.shared ? 0 : static_cast<int>(c.out.size())) << at;
        if (c.shared) {
            EXPECT_EQ(r.first, from_position(l, c.i)) << at;
        }
    }
    EXPECT_TRUE(subseq(KVTList<Counted>(), 1, 1).empty());
    EXPECT_TRUE(subseq(KVTList<Counted>(), INT_MIN, INT_MAX).empty());
    EXPECT_EQ(in_order(l), (Ints{1, 2, 3, 4, 5}));
}

// update makes new nodes for positions 1 to i and shares the nodes after i.
TEST_F(ListOpsTest, UpdateCopiesUpToThePositionAndSharesTheTail)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3, 4});
    const struct {
        int i;
        Ints out;
    } cases[] = {
        {1, {9, 2, 3, 4}},
        {2, {1, 9, 3, 4}},
        {4, {1, 2, 3, 9}},
    };
    for (const auto& c : cases) {
        Counted::reset();
        const KVTList<Counted> r = update(l, c.i, Counted(9));
        EXPECT_EQ(in_order(r), c.out) << c.i;
        EXPECT_EQ(Counted::copies, c.i) << c.i;
        EXPECT_EQ(from_position(r, c.i + 1), from_position(l, c.i + 1)) << c.i;
        EXPECT_NE(from_position(r, c.i), from_position(l, c.i)) << c.i;
    }
    EXPECT_EQ(in_order(l), (Ints{1, 2, 3, 4}));
    // The new element may be one of the list's own.
    EXPECT_EQ(in_order(update(l, 1, *std::next(l.begin(), 3))), (Ints{4, 2, 3, 4}));
    // The element converts to the list's type, as in a call of a plain function.
    EXPECT_EQ(KVT_to_string(update(KVTList<long>{1L, 2L}, 2, 7)), "<.1,7.>");
}

TEST(ListOpsDeathTest, UpdateOutsideThePositionsIsFatal)
{
    const KVTList<int> empty;
    const KVTList<int> three{1, 2, 3};
    const KVTList<KVT_string> names{KVT_string("a")};
    const struct {
        const char* what;
        std::function<void()> run;
        const char* out;
    } cases[] = {
        {"empty at 1", [&] { (void)update(empty, 1, 0); }, "List <..> updated at non-index 1\n"},
        {"empty at 0", [&] { (void)update(empty, 0, 0); }, "List <..> updated at non-index 0\n"},
        {"three at 0", [&] { (void)update(three, 0, 9); }, "List <.1,2,3.> updated at non-index 0\n"},
        {"three at -1", [&] { (void)update(three, -1, 9); }, "List <.1,2,3.> updated at non-index -1\n"},
        {"three at 4", [&] { (void)update(three, 4, 9); }, "List <.1,2,3.> updated at non-index 4\n"},
        {"three at INT_MIN", [&] { (void)update(three, INT_MIN, 9); },
            "List <.1,2,3.> updated at non-index -2147483648\n"},
        {"three at INT_MAX", [&] { (void)update(three, INT_MAX, 9); },
            "List <.1,2,3.> updated at non-index 2147483647\n"},
        {"texts at 2", [&] { (void)update(names, 2, KVT_string("b")); },
            "List <.\"a\".> updated at non-index 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FATAL_OUTPUT(c.run(), c.out);
    }
}

// exists1 counts distinct values, as exists1t does: repeats of the one
// satisfying value count once, and the walk ends at the second distinct one.
TEST_F(ListOpsTest, Exists1CountsDistinctValuesAndStopsAtTheSecond)
{
    const struct {
        const char* what;
        Ints in;
        bool (*p)(int);
        bool result;
        Ints seen;
    } cases[] = {
        {"one value twice", {1, 1}, [](int x) { return x == 1; }, true, {1, 1}},
        {"one among others", {2, 1, 2}, [](int x) { return x == 1; }, true, {2, 1, 2}},
        {"none", {2, 3}, [](int x) { return x == 1; }, false, {2, 3}},
        {"always, one value", {5, 5, 5}, [](int) { return true; }, true, {5, 5, 5}},
        {"always, two values", {1, 2, 3}, [](int) { return true; }, false, {1, 2}},
        {"the second after repeats", {4, 4, 6, 4, 8}, [](int x) { return x % 2 == 0; }, false, {4, 4, 6}},
        {"the empty list", {}, [](int) { return true; }, false, {}},
    };
    for (const auto& c : cases) {
        const KVTList<Counted> l = list_of<Counted>(c.in);
        Ints seen;
        Counted::reset();
        EXPECT_EQ(exists1(
                      [&](const Counted& x) {
                          seen.push_back(x.v);
                          return c.p(x.v);
                      },
                      l),
            c.result)
            << c.what;
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_EQ(Counted::copies, 0) << c.what;
    }
    EXPECT_TRUE(exists1(odd, KVTList<int>{2, 3, 3}));
    EXPECT_FALSE(exists1(&odd, KVTList<long>{1L, 3L}));
}

// The predicate or function is used in place, never copied.
TEST_F(ListOpsTest, TheCallableIsUsedInPlace)
{
    struct Once {
        int calls = 0;
        Once() = default;
        Once(const Once&) = delete;
        int operator()(int x)
        {
            ++calls;
            return x % 2;
        }
    } f;
    const KVTList<int> l{1, 2, 3};
    EXPECT_EQ(KVT_to_string(filter(f, l)), "<.1,3.>");
    EXPECT_EQ(KVT_to_string(image(f, l)), "<.1,0,1.>");
    EXPECT_FALSE(exists1(f, l));
    EXPECT_EQ(f.calls, 9);
}

// A type derived from a list is served as its base, and the results are of the base type.
TEST_F(ListOpsTest, DerivedListsTakeTheOperators)
{
    struct Crate : KVTList<int> {
        using KVTList<int>::KVTList;
    };
    const Crate c{1, 2, 3};
    static_assert(std::is_same<decltype(filter(odd, c)), KVTList<int>>::value);
    EXPECT_EQ(KVT_to_string(filter(odd, c)), "<.1,3.>");
    EXPECT_EQ(KVT_to_string(image([](int x) { return 2 * x; }, c)), "<.2,4,6.>");
    EXPECT_EQ(KVT_to_string(subseq(c, 2, 2)), "<.2.>");
    EXPECT_EQ(KVT_to_string(update(c, 3, 0)), "<.1,2,0.>");
    EXPECT_TRUE(exists1([](int x) { return x > 2; }, c));
}

} // namespace
