// Tests of typed sets: the typed node, membership by value, the reference algebra and its in-place forms,
// `alls`, index sets, and the set operators filter, image, choose, dunion, dinter and power.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "fatal.h"

namespace {

using SetTest = CountedTest;

// The element counters show what the node does: each eq makes one element comparison whichever
// side it is called on, and cp makes one more live element that del destroys together with its
// node.
TEST_F(SetTest, NodeCopyIsADistinctNodeWithAnEqualElement)
{
    KVTSetNode<Counted> n(Counted(5));
    core_sn* c = n.cp();
    EXPECT_NE(c, &n);
    EXPECT_NE(c->id(), n.id());
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(static_cast<KVTSetNode<Counted>*>(c)->hd.v, 5);
    // The reset clears the comparison count but leaves the live count running. That is why the two
    // elements made before it, one in n and one in the copy, still show up as 2 below.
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

// A duplicate insert leaves one element. The second half counts comparisons to pin down how
// contains searches a small set of a type without a hash.
TEST_F(SetTest, InsertAndContainsByValue)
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
    // An empty set answers without comparing anything.
    EXPECT_EQ(Counted::compares, 0);
    c.insert(Counted(1));
    c.insert(Counted(2));
    Counted::reset();
    EXPECT_TRUE(c.contains(Counted(1)));
    // New elements go to the front, so c enumerates 2, 1. The search for 1 meets 2 first and then
    // 1, which makes two comparisons. The temporary argument is gone by the next line, leaving the
    // two stored elements live.
    EXPECT_EQ(Counted::compares, 2);
    EXPECT_EQ(Counted::live, 2);
}

const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;

// Whether `s.insert(a)` compiles for an argument of type A.
template <class S, class A, class = void>
struct inserts : std::false_type {
};
// Chosen when the insert call is well formed. Otherwise substitution fails quietly and the primary
// template's false_type remains, so a call that must not compile can be tested without breaking
// the build.
template <class S, class A>
struct inserts<S, A, std::void_t<decltype(std::declval<S&>().insert(std::declval<A>()))>> : std::true_type {
};
static_assert(!inserts<KVTSet<KVT_char>, std::nullptr_t>::value, "no value is made from nullptr");
// Pointers to the base node and to the typed node must both stay accepted, or the node form could
// no longer be called with either.
static_assert(inserts<KVTSet<KVT_char>, core_sn*>::value && inserts<KVTSet<int>, KVTSetNode<int>*>::value);

// 0 and {} are values, never null nodes: the node form takes node pointers alone.
TEST_F(SetTest, ZeroAndAnEmptyBraceInsertTheValueTheyMake)
{
    KVTSet<KVT_char> chars{'a', 'b'};
    // A literal 0 is also a null pointer constant, so overload resolution has to prefer the
    // element type here. Both this call and the one with empty braces make KVT_char(0), and the
    // second is a duplicate, which gives 3 elements and not 4.
    chars.insert(0);
    chars.insert({});
    EXPECT_EQ(chars.count, 3);
    EXPECT_TRUE(chars.contains(KVT_char(0)));
    // The zero character was inserted last and so comes first. The expected text is joined from
    // pieces because a plain C string would end at the embedded zero.
    EXPECT_EQ(KVT_to_string(*chars.begin()), std::string("'") + '\0' + "'");

    KVTSet<Item> items;
    // Empty braces and Item() make equal values, with 0, an empty string and 0 as fields, so the
    // two calls add one element between them.
    items.insert({});
    items.insert(Item());
    items.insert({2, KVT_string("bolt"), 40});
    EXPECT_EQ(items.count, 2);
    EXPECT_TRUE(items.contains(Item(0, std::string(), 0)));

    KVTSet<int> ints;
    ints.insert(0);
    // The value 0 is already present, so this node adds no element, while the node holding 7 goes
    // to the front. The test deletes neither node after handing it over.
    ints.insert(new KVTSetNode<int>(0));
    core_sn* node = new KVTSetNode<int>(7);
    ints.insert(node);
    EXPECT_EQ(values(ints), (Ints{7, 0}));
}

// Pins the orders that later tests rely on. Intersection and difference keep the left operand's
// order. Union starts from the left operand and puts each missing right element in front as it is
// met: with 1, 2, 3 and 4, 2, 5, first 4 and then 5 goes in front, giving 5, 4, 1, 2, 3.
TEST_F(SetTest, ReferenceFormsAgreeWithTheCore)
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

// The predicates are passed as plain function pointers and can carry no state, so they log their
// calls here. It has to be cleared before each case, or calls from the previous one would be
// counted again.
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

TEST_F(SetTest, AllsTestsInEnumerationOrderAndStopsAtFirstFalse)
{
    struct Case {
        Ints set;
        bool (*pred)(int);
        bool result;
        Ints calls;
    };
    // The calls column shows the early stop: for 3, 2, 1 the predicate accepts 3 and rejects 2,
    // and 1 is never tested. An empty set gives true without any call.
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

TEST_F(SetTest, AllsOverAnotherElementType)
{
    const KVTSet<Counted> s = enumerating<Counted>({1, 2});
    EXPECT_TRUE(alls(positive_counted, s));
    const KVTSet<Counted> t = enumerating<Counted>({1, -2, 3});
    EXPECT_FALSE(alls(positive_counted, t));
}

// An upper bound of zero or less gives an empty set, down to INT_MIN. For a positive n the result
// has the same order as inserting 1 up to n, since the last insertion is enumerated first.
TEST_F(SetTest, IndexSetEnumeratesFromTheHighestIndex)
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

// Elements are written in enumeration order, separated by commas without spaces, and sets inside
// sets are written the same way. Reals show six significant digits with trailing zeros kept, so
// 2.0 becomes 2.00000 and 0.5 becomes 0.500000.
TEST_F(SetTest, TextFormInEnumerationOrder)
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
TEST_F(SetTest, OneElementOperandsAndComparisonsBothWays)
{
    struct Case {
        Ints x, y;
        Ints intersection, sum, difference;
        bool eq, le, lt;
    };
    // In the first row, 1 and 3 are missing from the left set {2}. Going in front one after the
    // other they give 3, 1, 2. The row of two equal sets separates the comparisons: le holds and
    // lt does not.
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
        // With a pointer on the right, the operators return a newly allocated core_set that the
        // caller owns, hence the unique_ptr around each result.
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
        // A pointer on the right stands for the set it points to, so these compare elements and
        // not addresses, and must agree with the reference forms above.
        EXPECT_EQ(x == &y, c.eq) << at;
        EXPECT_EQ(x != &y, !c.eq) << at;
        EXPECT_EQ(x <= &y, c.le) << at;
        EXPECT_EQ(x < &y, c.lt) << at;
    }
}

// The integers a, a + 1, ..., b - 1.
Ints from_to(int a, int b)
{
    Ints r;
    for (int i = a; i < b; ++i) {
        r.push_back(i);
    }
    return r;
}

// The integers a, a - 1, ..., b.
Ints downward(int a, int b)
{
    Ints r;
    // Unlike from_to, this includes its end: downward(19, 0) has 20 elements, while from_to(0, 20)
    // stops at 19.
    for (int i = a; i >= b; --i) {
        r.push_back(i);
    }
    return r;
}

// The first argument is taken by value, so it can be extended and returned without changing the
// caller's vector.
Ints joined(Ints a, const Ints& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Looks each of `vs` up twice, so that the lookups outnumber the elements and
// a debug build checks an index against the chain; how many were present_twice.
template <class T>
int present_twice(const KVTSet<T>& s, const Ints& vs)
{
    // Both rounds add to one total, which is halved at the end. The values in vs must be distinct
    // for the result to be comparable with a set's count, because a repeated value would be
    // counted again.
    int found = 0;
    for (int round = 0; round < 2; ++round) {
        for (int v : vs) {
            found += s.contains(T(v)) ? 1 : 0;
        }
    }
    return found / 2;
}

// Pairs of sets in enumeration order for the algebra, with sets of 16 or more
// (which an element with a hash searches through an index), a union that
// grows a small set past that size, and a trim that shrinks a large one
// below it.
struct AlgebraCase {
    Ints x, y;
};
// Some rows overlap, some are disjoint and some have an empty side. The row of 1, 2 with 0 to 19
// is the union that grows to 20 elements, and the row of 0 to 19 with 19, 3, 7 is the one whose
// intersection shrinks to 3.
const AlgebraCase algebra_cases[] = {
    {{}, {}},
    {{1, 2, 3}, {}},
    {{}, {4, 2, 5}},
    {{1, 2, 3}, {4, 2, 5}},
    {{1, 2, 3, 4}, {4, 2}},
    {{1, 2, 3}, {3, 1, 2}},
    {from_to(0, 20), from_to(10, 30)},
    {from_to(0, 40), {39, 5, 100}},
    {{1, 2}, from_to(0, 20)},
    {from_to(0, 20), {19, 3, 7}},
    {from_to(0, 24), from_to(100, 130)},
};

// Each test runs once for an element type without a hash and once for one with a hash, so plain
// searching and index searching must give the same sets in the same order.
template <class T>
class SetInPlaceAlgebraTest : public SetTest {
};
using CountedElements = ::testing::Types<Counted, HashedCounted>;
TYPED_TEST_SUITE(SetInPlaceAlgebraTest, CountedElements, TypeIndexName);

// `s op= t` leaves the set and order of `s = s op t`. `+=` copies the
// elements of t that s lacks and nothing of s, which the by-value form
// copies whole; `*=` and `%=` copy nothing.
TYPED_TEST(SetInPlaceAlgebraTest, GiveTheByValueSetsInTheSameOrderCopyingOnlyNewElements)
{
    using T = TypeParam;
    for (const AlgebraCase& c : algebra_cases) {
        const KVTSet<T> x = enumerating<T>(c.x);
        const KVTSet<T> y = enumerating<T>(c.y);
        const std::string at = KVT_to_string(x) + " and " + KVT_to_string(y);
        // Holds every value that can occur in any result below. Looking all of them up also asks
        // for elements that an operator removed, so an index that still listed one would push the
        // number found above the count.
        const Ints all = values(x + y);

        Counted::reset();
        const KVTSet<T> sum = x + y;
        const int new_elements = sum.count - x.count;
        // The by-value union copies all of its result, for example 5 elements for 1, 2, 3 and 4,
        // 2, 5. The in-place form below copies just the 2 new ones.
        EXPECT_EQ(Counted::copies, sum.count) << at;
        KVTSet<T> s = x;
        Counted::reset();
        s += y;
        EXPECT_EQ(Counted::copies, new_elements) << at;
        EXPECT_EQ(values(s), values(sum)) << at;
        EXPECT_EQ(present_twice(s, all), sum.count) << at;

        const KVTSet<T> common = x * y;
        s = x;
        // Assigning x copies elements, so the counter is cleared after the assignment and before
        // the operator being measured.
        Counted::reset();
        s *= y;
        EXPECT_EQ(Counted::copies, 0) << at;
        EXPECT_EQ(values(s), values(common)) << at;
        EXPECT_EQ(present_twice(s, all), common.count) << at;

        const KVTSet<T> rest = x % y;
        s = x;
        Counted::reset();
        s %= y;
        EXPECT_EQ(Counted::copies, 0) << at;
        EXPECT_EQ(values(s), values(rest)) << at;
        EXPECT_EQ(present_twice(s, all), rest.count) << at;

        // A set searched through its index before the change, too.
        s = x;
        EXPECT_EQ(present_twice(s, all), x.count) << at;
        s += y;
        // Adding y and then removing x leaves the elements of y that x lacks, in the order the
        // union gave them. Both changes follow a lookup, so an index built before them has to be
        // kept in step or dropped.
        s %= x;
        EXPECT_EQ(values(s), values(sum % x)) << at;
        EXPECT_EQ(present_twice(s, all), sum.count - x.count) << at;
        EXPECT_EQ(values(y), c.y) << at;
    }
}

TYPED_TEST(SetInPlaceAlgebraTest, ASetAppliedToItself)
{
    using T = TypeParam;
    for (const Ints& vs : {Ints{}, Ints{3, 1, 2}, from_to(0, 20)}) {
        KVTSet<T> s = enumerating<T>(vs);
        // Through this reference both operands are one object, so each operator reads the very set
        // it is changing.
        const KVTSet<T>& same = s;
        Counted::reset();
        s += same;
        s *= same;
        EXPECT_EQ(Counted::copies, 0);
        EXPECT_EQ(values(s), vs);
        EXPECT_EQ(present_twice(s, vs), s.count);
        // Removing a set from itself empties it. No other set of this element type exists here, so
        // the live count must fall to 0.
        s %= same;
        EXPECT_EQ(values(s), Ints{});
        EXPECT_EQ(Counted::live, 0);
    }
}

// A set type derived from KVTSet<int> with no members of its own. The tests use it to see which
// operations keep the derived type and which return the plain KVTSet<int>.
struct Tray : KVTSet<int> {
    using KVTSet<int>::KVTSet;
};

// The operators return their left operand, keep its type, and take braces on
// the right, as the by-value forms do.
TEST_F(SetTest, InPlaceOperatorsReturnTheirLeftOperand)
{
    Tray b{1, 2};
    // b enumerates 2, 1 because the list is inserted left to right. The braces enumerate 4, 3, so
    // adding them gives 3, 4, 2, 1, and the intersection keeps 3, 1. Chaining compiles with a Tray
    // reference on the left because += returns the derived type.
    Tray& r = (b += {3, 4}) *= Tray{1, 3, 5};
    EXPECT_EQ(&r, &b);
    EXPECT_EQ(values(b), (Ints{3, 1}));
    EXPECT_EQ(&(b %= {1}), &b);
    EXPECT_EQ(values(b), Ints{3});
    static_assert(std::is_same<decltype(b += b), Tray&>::value);
    static_assert(std::is_same<decltype(std::declval<KVTSet<int>&>() %= b), KVTSet<int>&>::value);
}

// Whether `x += y` compiles for operands of types X and Y.
template <class X, class Y, class = void>
struct adds_in_place : std::false_type {
};
// The type X carries the value category: a reference type makes declval yield an lvalue, and a
// plain type makes it yield a temporary. The assertions below use this to tell a named set from a
// temporary one.
template <class X, class Y>
struct adds_in_place<X, Y, std::void_t<decltype(std::declval<X>() += std::declval<Y>())>> : std::true_type {
};
static_assert(adds_in_place<KVTSet<int>&, const KVTSet<int>&>::value);
static_assert(!adds_in_place<const KVTSet<int>&, const KVTSet<int>&>::value, "a constant set stays as it is");
static_assert(!adds_in_place<KVTSet<int>, const KVTSet<int>&>::value, "a temporary is no left operand");
static_assert(!adds_in_place<KVTSet<int>&, const KVTSet<long>&>::value, "sets of one element type only");

// A copy-only element with a hash, whose large sets keep an index.
struct HashedCopyOnly : CopyOnly {
    using CopyOnly::CopyOnly;
};

} // namespace

// A specialization of std::hash cannot be declared inside the unnamed namespace, so that namespace
// is closed before this and opened again after it. It also has to come before the first use of a
// set of this type, which would otherwise see no usable hash.
template <>
struct std::hash<HashedCopyOnly> {
    // Hashes the same member v that the tests read as the element's value, so two elements with
    // the same v get the same hash.
    std::size_t operator()(const HashedCopyOnly& c) const noexcept { return std::hash<int>{}(c.v); }
};

namespace {

template <class T>
Ints copy_only_values(const KVTSet<T>& s)
{
    Ints r;
    // Iterates by reference, so reading the values makes no copy that would be counted or could
    // throw.
    for (const T& e : s) {
        r.push_back(e.v);
    }
    return r;
}

template <class T>
class SetFailingUnionTest : public ::testing::Test {
protected:
    void SetUp() override { CopyOnly::reset(); }
    void TearDown() override
    {
        CopyOnly::reset();
        // By this point the test body's local sets are destroyed, so a live element here is one
        // that a failed or completed operation left behind.
        EXPECT_EQ(CopyOnly::live, 0);
    }
};
using CopyOnlyElements = ::testing::Types<CopyOnly, HashedCopyOnly>;
TYPED_TEST_SUITE(SetFailingUnionTest, CopyOnlyElements, TypeIndexName);

// A copy that fails in `+=` leaves the left set as it was, its index too, and
// nothing alive that it made.
TYPED_TEST(SetFailingUnionTest, AFailedCopyLeavesTheLeftSetUnchanged)
{
    using T = TypeParam;
    for (const AlgebraCase& c : {AlgebraCase{{1, 2, 3}, {4, 2, 5}},
             AlgebraCase{from_to(0, 20), from_to(15, 25)}, AlgebraCase{{1, 2}, from_to(0, 20)}}) {
        KVTSet<T> x;
        // Inserting in reverse makes the enumeration follow the listed order, since the last
        // insertion comes first.
        for (auto v = c.x.rbegin(); v != c.x.rend(); ++v) {
            x.insert(T(*v));
        }
        KVTSet<T> y;
        for (auto v = c.y.rbegin(); v != c.y.rend(); ++v) {
            y.insert(T(*v));
        }
        const Ints before = copy_only_values(x);
        const int new_elements = (y % x).count;
        const int live = CopyOnly::live;
        int copies = 0;
        // Each turn lets the copy fail one step later, until += completes and leaves the loop. For
        // 1, 2, 3 and 4, 2, 5 there are two new elements, so the first two attempts throw and the
        // third succeeds. Every attempt starts from the same x, which works only because a failed
        // one leaves x unchanged.
        for (int fail = 1;; ++fail) {
            CopyOnly::reset();
            CopyOnly::fail_at = fail;
            try {
                x += y;
                copies = CopyOnly::copies;
                break;
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(copy_only_values(x), before) << fail;
            // The nodes built before the failing copy must be gone again. The count was taken with
            // x and y already built, so it must match exactly.
            EXPECT_EQ(CopyOnly::live, live) << fail;
            for (int v : c.x) {
                // The lookup is made twice for the same reason as in present_twice: together the
                // lookups outnumber the elements of the set.
                EXPECT_TRUE(x.contains(T(v))) << v;
                EXPECT_TRUE(x.contains(T(v))) << v;
            }
        }
        CopyOnly::reset();
        EXPECT_EQ(copies, new_elements);
    }
}

// The predicates and functions note each element they are seen_by_op.
Ints seen_by_op;

bool odd_value(int v)
{
    seen_by_op.push_back(v);
    // Compares with 0 and not with 1, because the remainder of a negative odd number is -1.
    return v % 2 != 0;
}
int halved(int v)
{
    seen_by_op.push_back(v);
    return v / 2;
}
// Leaves no trace in seen_by_op, so an empty log after mapping a set of longs shows that this
// overload ran and not the int one.
int halved(long v) { return static_cast<int>(v / 2); }
KVT_string xs_of_length(int v)
{
    seen_by_op.push_back(v);
    return KVT_string(std::string(static_cast<std::size_t>(v), 'x'));
}

TEST_F(SetTest, FilterKeepsTheSetsOrderAndCopiesOnlyWhatItKeeps)
{
    struct Case {
        Ints set;
        Ints kept;
    };
    const Case cases[] = {
        {{}, {}},
        {{2, 4}, {}},
        {{3, 2, 1}, {3, 1}},
        {{1, 3, 5}, {1, 3, 5}},
        {from_to(0, 20), {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
    };
    for (const Case& c : cases) {
        const std::string at = ::testing::PrintToString(c.set);
        const KVTSet<int> s = enumerating<int>(c.set);
        seen_by_op.clear();
        EXPECT_EQ(values(KVT_ops::filter(odd_value, s)), c.kept) << at;
        EXPECT_EQ(seen_by_op, c.set) << at;

        const KVTSet<HashedCounted> h = enumerating<HashedCounted>(c.set);
        Counted::reset();
        int calls = 0;
        // The lambda takes its argument by reference, so every copy counted is made by filter
        // itself, one for each element kept.
        const KVTSet<HashedCounted> kept = filter(
            [&calls](const HashedCounted& e) {
                ++calls;
                return e.v % 2 != 0;
            },
            h);
        EXPECT_EQ(Counted::copies, kept.count) << at;
        EXPECT_EQ(calls, h.count) << at;
        EXPECT_EQ(values(kept), c.kept) << at;
        // The lookups cover the whole source set, so the dropped elements are asked for as well
        // and must not be found.
        EXPECT_EQ(present_twice(kept, c.set), kept.count) << at;
    }
    const Tray b{1, 2, 3};
    // Filtering a derived set gives the plain set type, not Tray.
    static_assert(std::is_same<decltype(filter(odd_value, b)), KVTSet<int>>::value);
    EXPECT_EQ(values(filter(odd_value, b)), (Ints{3, 1}));
}

// The images are inserted as the source is enumerated, so the result comes out in reverse: 2, 4, 6
// inserts 1, 2, 3 and enumerates 3, 2, 1. An image that is already present changes nothing.
TEST_F(SetTest, ImageInsertsEachImageInTheSetsOrder)
{
    struct Case {
        Ints set;
        Ints halves; // in enumeration order
    };
    const Case cases[] = {
        {{}, {}},
        {{6}, {3}},
        {{2, 4, 6}, {3, 2, 1}},
        // 3 and 2 both halve to 1: the first insertion stays, after 0.
        {{3, 1, 2, 0}, {0, 1}},
        {{4, 1, 5, 0}, {0, 2}},
        {from_to(0, 40), downward(19, 0)},
    };
    for (const Case& c : cases) {
        const std::string at = ::testing::PrintToString(c.set);
        const KVTSet<int> s = enumerating<int>(c.set);
        const Ints& expected = c.halves;
        seen_by_op.clear();
        // halved names two functions, so the result type is given explicitly and the set's element
        // type settles which one is meant.
        const KVTSet<int> by_pointer = KVT_ops::image<int>(halved, s);
        EXPECT_EQ(values(by_pointer), expected) << at;
        EXPECT_EQ(seen_by_op, c.set) << at;
        EXPECT_EQ(values(image([](int v) { return v / 2; }, s)), expected) << at;
        EXPECT_EQ(present_twice(by_pointer, c.halves), by_pointer.count) << at;
    }
    // The overload taking the set's element type is the one used.
    KVTSet<long> longs;
    longs.insert(9L);
    seen_by_op.clear();
    EXPECT_EQ(values(KVT_ops::image<int>(halved, longs)), Ints{4});
    EXPECT_EQ(seen_by_op, Ints{});
    const KVTSet<int> s{1, 2, 3};
    const auto lengths = image(xs_of_length, s);
    static_assert(std::is_same<decltype(lengths), const KVTSet<KVT_string>>::value);
    // s enumerates 3, 2, 1, so the longest string is inserted first and the shortest last, which
    // puts the shortest in front.
    EXPECT_EQ(KVT_to_string(lengths), "{\"x\",\"xx\",\"xxx\"}");
    const auto singletons = image([](const int& v) { return KVTSet<int>{v}; }, s);
    EXPECT_EQ(KVT_to_string(singletons), "{{1},{2},{3}}");
    // The function returns a constant reference, yet the result is a set of plain int. The array
    // is static so that the reference outlives the call. The tray enumerates 3, 2, 1, giving 1, 0,
    // 1, and the second 1 is a duplicate, so the result enumerates 0, 1.
    const auto parities = image(
        [](int v) -> const int& {
            static const int parity[2] = {0, 1};
            return parity[v % 2];
        },
        Tray{1, 2, 3});
    static_assert(std::is_same<decltype(parities), const KVTSet<int>>::value);
    EXPECT_EQ(values(parities), (Ints{0, 1}));
}

// The chosen element depends on the order of insertion, not on its size. It is returned as a
// single copy and found without any comparison, copying a set keeps the choice, and a new element
// takes the front place.
TEST_F(SetTest, ChooseTakesTheFirstElementOfTheEnumeration)
{
    KVTSet<Counted> s = enumerating<Counted>({3, 1, 2});
    Counted::reset();
    EXPECT_EQ(choose(s).v, 3);
    EXPECT_EQ(Counted::compares, 0);
    EXPECT_EQ(Counted::copies, 1);
    const KVTSet<Counted> copy = s;
    EXPECT_EQ(choose(copy).v, 3);
    s.insert(Counted(7));
    EXPECT_EQ(choose(s).v, 7);
    const KVTSet<HashedCounted> large = enumerating<HashedCounted>(from_to(5, 30));
    EXPECT_EQ(present_twice(large, {5}), 1);
    EXPECT_EQ(choose(KVTSet<HashedCounted>(large)).v, 5);
    EXPECT_EQ(choose(Tray{1, 2}), 2);
}

// A set of sets whose members enumerate `members` in turn.
template <class T>
KVTSet<KVTSet<T>> sets_enumerating(const std::vector<Ints>& members)
{
    KVTSet<KVTSet<T>> ss;
    // Goes through the members backwards for the same reason that enumerating does: the last one
    // inserted is enumerated first.
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
        ss.insert(enumerating<T>(*m));
    }
    return ss;
}

// The distributed forms agree with folding the by-value algebra over the
// members in enumeration order, and copy only the elements of the result.
TEST_F(SetTest, DistributedUnionAndIntersectionFoldTheMembersInOrder)
{
    struct Case {
        std::vector<Ints> members;
        Ints sum, common;
    };
    // Intersections keep the order of the first member, so 4, 3, 2, 1 with 2, 4 and 1, 2, 4, 9
    // gives 4, 2. Unions put each new element in front as it is met, so 1, 2, 3 followed by 4, 2,
    // 5 gives 5, 4, 3, 2, 1.
    const Case cases[] = {
        {{{}}, {}, {}},
        // One member's elements inserted in turn enumerate backwards.
        {{{3, 1, 2}}, {2, 1, 3}, {3, 1, 2}},
        {{{1, 2, 3}, {4, 2, 5}}, {5, 4, 3, 2, 1}, {2}},
        {{{1, 2}, {}, {2, 3}}, {3, 2, 1}, {}},
        {{{4, 3, 2, 1}, {2, 4}, {1, 2, 4, 9}}, {9, 1, 2, 3, 4}, {4, 2}},
        {{from_to(0, 20), from_to(10, 30), {15, 11, 40}}, joined({40}, downward(29, 0)), {11, 15}},
    };
    for (const Case& c : cases) {
        const KVTSet<KVTSet<HashedCounted>> ss = sets_enumerating<HashedCounted>(c.members);
        const std::string at = KVT_to_string(ss);
        KVTSet<HashedCounted> sum;
        // The fold has to start from a member, since an empty start would make every intersection
        // empty. Meeting that first member again in the loop changes nothing. choose needs a
        // non-empty set, and each case has at least one member.
        KVTSet<HashedCounted> common = choose(ss);
        for (const KVTSet<HashedCounted>& m : ss) {
            sum = sum + m;
            common = common * m;
        }
        EXPECT_EQ(values(sum), c.sum) << at;
        EXPECT_EQ(values(common), c.common) << at;

        Counted::reset();
        const KVTSet<HashedCounted> u = dunion(ss);
        // An element found in several members is copied once, for the first of them.
        EXPECT_EQ(Counted::copies, u.count) << at;
        EXPECT_EQ(values(u), values(sum)) << at;
        Counted::reset();
        const KVTSet<HashedCounted> i = dinter(ss);
        EXPECT_EQ(Counted::copies, i.count) << at;
        EXPECT_EQ(values(i), c.common) << at;
        EXPECT_EQ(present_twice(u, values(u)), u.count) << at;
    }
    // The union of no sets is the empty set, whereas the intersection of no sets is a fatal error,
    // as the last test shows.
    EXPECT_EQ(values(dunion(KVTSet<KVTSet<int>>())), Ints{});
    const KVTSet<Tray> bags{Tray{1, 2}, Tray{2, 3}};
    // The second tray was inserted last and is met first, as 3, 2. The other one then adds 1 in
    // front, giving 1, 2, 3.
    EXPECT_EQ(values(dunion(bags)), (Ints{1, 2, 3}));
    EXPECT_EQ(values(dinter(bags)), Ints{2});
}

// Each element's search ends at the first member that lacks it.
TEST_F(SetTest, DistributedIntersectionStopsAtTheFirstMemberLackingAnElement)
{
    const KVTSet<KVTSet<Counted>> ss = sets_enumerating<Counted>({{1, 2}, {3}, {1, 2, 4}});
    // The counts below hold only if {1, 2} is the first member, so the test stops here if it is
    // not.
    ASSERT_EQ(values(choose(ss)), (Ints{1, 2}));
    Counted::reset();
    EXPECT_EQ(values(dinter(ss)), Ints{});
    // 1 and 2 are each compared once with the 3 of the second member and dropped there. Searching
    // the third member as well would raise the count.
    EXPECT_EQ(Counted::compares, 2);
    EXPECT_EQ(Counted::copies, 0);
}

// Subsets are numbered by masks in which bit i stands for the element at position i of the
// enumeration, and they are inserted from mask 0 upwards. For 1, 2 the masks 0 to 3 give {}, {1},
// {2} and {1,2}, which then enumerate from the full set down to the empty one.
TEST_F(SetTest, PowerSetInsertsTheSubsetsInCountingOrder)
{
    EXPECT_EQ(KVT_to_string(power(KVTSet<int>())), "{{}}");
    EXPECT_EQ(KVT_to_string(power(KVTSet<int>{7})), "{{7},{}}");
    EXPECT_EQ(KVT_to_string(power(enumerating<int>({1, 2}))), "{{1,2},{2},{1},{}}");
    EXPECT_EQ(
        KVT_to_string(power(enumerating<int>({3, 1, 2}))), "{{3,1,2},{1,2},{3,2},{2},{3,1},{1},{3},{}}");

    // Each element is copied into the half of the subsets that hold it.
    const KVTSet<HashedCounted> s = enumerating<HashedCounted>(from_to(0, 10));
    Counted::reset();
    const KVTSet<KVTSet<HashedCounted>> p = power(s);
    // Of the 1024 subsets of 10 elements, 512 hold a given element. There are no comparisons
    // because different masks give different subsets, so no duplicates need to be looked for.
    EXPECT_EQ(Counted::copies, 10 * 512);
    EXPECT_EQ(Counted::compares, 0);
    ASSERT_EQ(p.count, 1024);
    // The full set has mask 1023, which is 2 to the power 10 less 1, and comes first. Each further
    // subset has the next lower mask: 1022 lacks bit 0 and so holds 1 to 9.
    int mask = 1023;
    for (const KVTSet<HashedCounted>& sub : p) {
        Ints expected;
        for (int i = 0; i < 10; ++i) {
            if ((mask & (1 << i)) != 0) {
                expected.push_back(i);
            }
        }
        EXPECT_EQ(values(sub), expected) << mask;
        --mask;
    }
    // Membership goes by equality of sets, so the order 9, 0, 4 finds the subset that enumerates
    // 0, 4, 9.
    EXPECT_TRUE(p.contains(enumerating<HashedCounted>({9, 0, 4})));
    EXPECT_FALSE(p.contains(enumerating<HashedCounted>({10})));
    static_assert(std::is_same<decltype(power(Tray{})), KVTSet<KVTSet<int>>>::value);
}

TEST(SetDeathTest, ChooseDinterAndPowerReportWhatTheyCannotDo)
{
    EXPECT_FATAL_OUTPUT(choose(KVTSet<int>()), "Choose from empty set\n");
    EXPECT_FATAL_OUTPUT(choose(Tray{}), "Choose from empty set\n");
    EXPECT_FATAL_OUTPUT(dinter(KVTSet<KVTSet<int>>()), "Distributed intersection of empty set\n");
    // 31 elements have 2147483648 subsets, one more than a 32-bit int can count. power reports
    // this with the text of the whole set, in enumeration order, in the message.
    const KVTSet<int> large = KVT_index_set(31);
    EXPECT_FATAL_OUTPUT(power(large),
        "Power set of {31,30,29,28,27,26,25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1} "
        "too large\n");
}

} // namespace
