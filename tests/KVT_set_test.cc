// Tests of typed sets: the typed node, membership by value, the reference algebra, `alls` and index sets.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"

namespace {

class TypedSetTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::reset(); }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

TEST_F(TypedSetTest, NodeCopyIsADistinctNodeWithAnEqualElement)
{
    KVTSetNode<Counted> n(Counted(5));
    core_sn* c = n.cp();
    EXPECT_NE(c, &n);
    EXPECT_NE(c->id(), n.id());
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(static_cast<KVTSetNode<Counted>*>(c)->hd.v, 5);
    Counted::reset();
    EXPECT_TRUE(n.eq(c));
    EXPECT_TRUE(c->eq(&n));
    EXPECT_EQ(Counted::compares, 2);
    EXPECT_EQ(Counted::live, 2);
    c->del();
    EXPECT_EQ(Counted::live, 1);

    KVTSetNode<int> six(6);
    EXPECT_FALSE(KVTSetNode<int>(5).eq(&six));
}

TEST_F(TypedSetTest, InsertAndContainsByValue)
{
    KVTSet<int> s;
    EXPECT_FALSE(s.contains(5));
    s.insert(5);
    s.insert(5);
    EXPECT_EQ(values(s), Ints{5});
    EXPECT_TRUE(s.contains(5));
    EXPECT_FALSE(s.contains(6));

    KVTSet<Counted> c;
    EXPECT_FALSE(c.contains(Counted(1)));
    EXPECT_EQ(Counted::compares, 0);
    c.insert(Counted(1));
    c.insert(Counted(2));
    Counted::reset();
    EXPECT_TRUE(c.contains(Counted(1)));
    EXPECT_EQ(Counted::compares, 2);
    EXPECT_EQ(Counted::live, 2);
}

const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;

// Whether `s.insert(a)` compiles for an argument of type A.
template <class S, class A, class = void>
struct inserts : std::false_type {
};
template <class S, class A>
struct inserts<S, A, std::void_t<decltype(std::declval<S&>().insert(std::declval<A>()))>> : std::true_type {
};
static_assert(!inserts<KVTSet<KVT_char>, std::nullptr_t>::value, "no value is made from nullptr");
static_assert(inserts<KVTSet<KVT_char>, core_sn*>::value && inserts<KVTSet<int>, KVTSetNode<int>*>::value);

// 0 and {} are values, never null nodes: the node form takes node pointers alone.
TEST_F(TypedSetTest, ZeroAndAnEmptyBraceInsertTheValueTheyMake)
{
    KVTSet<KVT_char> chars{'a', 'b'};
    chars.insert(0);
    chars.insert({});
    EXPECT_EQ(chars.count, 3);
    EXPECT_TRUE(chars.contains(KVT_char(0)));
    EXPECT_EQ(KVT_to_string(*chars.begin()), std::string("'") + '\0' + "'");

    KVTSet<Item> items;
    items.insert({});
    items.insert(Item());
    items.insert({2, KVT_string("bolt"), 40});
    EXPECT_EQ(items.count, 2);
    EXPECT_TRUE(items.contains(Item(0, std::string(), 0)));

    KVTSet<int> ints;
    ints.insert(0);
    ints.insert(new KVTSetNode<int>(0));
    core_sn* node = new KVTSetNode<int>(7);
    ints.insert(node);
    EXPECT_EQ(values(ints), (Ints{7, 0}));
}

TEST_F(TypedSetTest, ReferenceFormsAgreeWithTheCore)
{
    const KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    const KVTSet<Counted> y = enumerating<Counted>({4, 2, 5});
    const KVTSet<Counted> x2 = enumerating<Counted>({3, 1, 2});
    EXPECT_TRUE(x == x2);
    EXPECT_FALSE(x == y);
    EXPECT_TRUE(x <= x2);
    EXPECT_FALSE(x < x2);
    const KVTSet<Counted> two = enumerating<Counted>({2});
    EXPECT_TRUE(two < x);
    EXPECT_TRUE(two <= y);

    const KVTSet<Counted> i = x * y;
    const KVTSet<Counted> u = x + y;
    const KVTSet<Counted> d = x % y;
    EXPECT_EQ(values(i), Ints{2});
    EXPECT_EQ(values(u), (Ints{5, 4, 1, 2, 3}));
    EXPECT_EQ(values(d), (Ints{1, 3}));
    EXPECT_EQ(values(x), (Ints{1, 2, 3}));
    EXPECT_EQ(values(y), (Ints{4, 2, 5}));
}

std::vector<int> seen;

bool not_two(int v)
{
    seen.push_back(v);
    return v != 2;
}

bool is_seven(int v)
{
    seen.push_back(v);
    return v == 7;
}

TEST_F(TypedSetTest, AllsTestsInEnumerationOrderAndStopsAtFirstFalse)
{
    struct Case {
        Ints set;
        bool (*pred)(int);
        bool result;
        Ints calls;
    };
    const Case cases[] = {
        {{}, not_two, true, {}},
        {{3, 2, 1}, not_two, false, {3, 2}},
        {{3, 1}, not_two, true, {3, 1}},
        {{7}, is_seven, true, {7}},
        {{6}, is_seven, false, {6}},
        {{2, 7}, is_seven, false, {2}},
    };
    for (const Case& c : cases) {
        const KVTSet<int> s = enumerating<int>(c.set);
        seen.clear();
        EXPECT_EQ(alls(c.pred, s), c.result) << ::testing::PrintToString(c.set);
        EXPECT_EQ(seen, c.calls) << ::testing::PrintToString(c.set);
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): alls hands each element over by value
bool positive_counted(Counted c) { return c.v > 0; }

TEST_F(TypedSetTest, AllsOverAnotherElementType)
{
    const KVTSet<Counted> s = enumerating<Counted>({1, 2});
    EXPECT_TRUE(alls(positive_counted, s));
    const KVTSet<Counted> t = enumerating<Counted>({1, -2, 3});
    EXPECT_FALSE(alls(positive_counted, t));
}

TEST_F(TypedSetTest, IndexSetEnumeratesFromTheHighestIndex)
{
    for (int n : {INT_MIN, -1, 0}) {
        const KVTSet<int> s = KVT_index_set(n);
        EXPECT_EQ(s.first, nullptr) << n;
        EXPECT_EQ(s.count, 0) << n;
    }
    EXPECT_EQ(values(KVT_index_set(1)), Ints{1});

    const KVTSet<int> s = KVT_index_set(4);
    EXPECT_EQ(values(s), (Ints{4, 3, 2, 1}));
    KVTSet<int> inserted;
    for (int i = 1; i <= 4; ++i) {
        inserted.insert(i);
    }
    EXPECT_EQ(values(inserted), values(s));
    EXPECT_TRUE(s == inserted);
}

TEST_F(TypedSetTest, TextFormInEnumerationOrder)
{
    EXPECT_EQ(KVT_to_string(KVTSet<int>()), "{}");
    EXPECT_EQ(KVT_to_string(enumerating<int>({7})), "{7}");
    EXPECT_EQ(KVT_to_string(KVT_index_set(3)), "{3,2,1}");
    EXPECT_EQ(KVT_to_string(enumerating<Counted>({1, -2})), "{#1,#-2}");
    KVTSet<double> reals;
    reals.insert(0.5);
    reals.insert(2.0);
    EXPECT_EQ(KVT_to_string(reals), "{2.00000,0.500000}");
    KVTSet<KVTSet<int>> nested;
    nested.insert(KVTSet<int>());
    nested.insert(KVT_index_set(2));
    EXPECT_EQ(KVT_to_string(nested), "{{2,1},{}}");
}

// Each operation with a one-element operand on either side, and every
// comparison answering both ways, in the typed and the core forms.
TEST_F(TypedSetTest, OneElementOperandsAndComparisonsBothWays)
{
    struct Case {
        Ints x, y;
        Ints intersection, sum, difference;
        bool eq, le, lt;
    };
    const Case cases[] = {
        {{2}, {1, 2, 3}, {2}, {3, 1, 2}, {}, false, true, true},
        {{1, 2, 3}, {2}, {2}, {1, 2, 3}, {1, 3}, false, false, false},
        {{2}, {2}, {2}, {2}, {}, true, true, false},
        {{5}, {1, 2, 3}, {}, {3, 2, 1, 5}, {5}, false, false, false},
        {{1, 2, 3}, {5}, {}, {5, 1, 2, 3}, {1, 2, 3}, false, false, false},
        {{1, 2}, {3, 4, 5}, {}, {5, 4, 3, 1, 2}, {1, 2}, false, false, false},
    };
    for (const Case& c : cases) {
        KVTSet<Counted> x = enumerating<Counted>(c.x);
        KVTSet<Counted> y = enumerating<Counted>(c.y);
        const std::string at = KVT_to_string(x) + " and " + KVT_to_string(y);
        EXPECT_EQ(values(x * y), c.intersection) << at;
        EXPECT_EQ(values(x + y), c.sum) << at;
        EXPECT_EQ(values(x % y), c.difference) << at;
        const std::unique_ptr<core_set> i(x * &y);
        const std::unique_ptr<core_set> u(x + &y);
        const std::unique_ptr<core_set> d(x % &y);
        EXPECT_EQ(values<Counted>(*i), c.intersection) << at;
        EXPECT_EQ(values<Counted>(*u), c.sum) << at;
        EXPECT_EQ(values<Counted>(*d), c.difference) << at;
        EXPECT_EQ(x == y, c.eq) << at;
        EXPECT_EQ(x != y, !c.eq) << at;
        EXPECT_EQ(x <= y, c.le) << at;
        EXPECT_EQ(x < y, c.lt) << at;
        EXPECT_EQ(x == &y, c.eq) << at;
        EXPECT_EQ(x != &y, !c.eq) << at;
        EXPECT_EQ(x <= &y, c.le) << at;
        EXPECT_EQ(x < &y, c.lt) << at;
    }
}

} // namespace
