// Tests of the set core: insertion, membership, comparisons, the algebra (by value and in place) and its
// orders, copies and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_set.h"
#include "counted.h"

namespace {

// Whether the element of `p` is in `s`, by value.
template <class T>
bool isin_values(const core_set& s, const core_sn* p)
{
    // The search compares plain extracted values, so neither the set's own membership nor the
    // element's == takes part in the answer.
    const Ints in = values<T>(s);
    return std::find(in.begin(), in.end(), value_of(static_cast<const KVTSetNode<T>*>(p)->hd)) != in.end();
}

// Compares addresses, not elements: two sets with equal elements in separate nodes give false, and
// so does an empty set on either side. Each set releases its own chain, so a node found in both
// would be released twice.
bool share_a_node(const core_set& a, const core_set& b)
{
    for (const core_sn* p = a.first; p != nullptr; p = p->next) {
        for (const core_sn* q = b.first; q != nullptr; q = q->next) {
            if (p == q) {
                return true;
            }
        }
    }
    return false;
}

// Every test ends with no element alive: sets release what they own.
using SetCoreTest = CountedTest;

// Each TYPED_TEST on this fixture runs once per type in ElementTypes, with TypeParam as the
// element type. The Counted run also exercises elements whose live instances are tracked, which
// int cannot show.
template <class T>
class SetCoreTypedTest : public SetCoreTest {
};

using ElementTypes = ::testing::Types<int, Counted>;
TYPED_TEST_SUITE(SetCoreTypedTest, ElementTypes, TypeIndexName);

TEST_F(SetCoreTest, InsertPutsEachNewElementFirst)
{
    KVTSet<Counted> s;
    for (int v : {1, 2, 3}) {
        s.insert(Counted(v));
    }
    EXPECT_EQ(values<Counted>(s), (Ints{3, 2, 1}));
    // One instance per node remains: the temporaries passed to insert are gone by now.
    EXPECT_EQ(Counted::live, 3);
}

TEST_F(SetCoreTest, InsertOfPresentElementKeepsSetAndReleasesOfferedNode)
{
    KVTSet<Counted> s = enumerating<Counted>({3, 2, 1});
    // Remembered so that a re-insertion that replaced the head node, or moved an element to the
    // front, would show even if the values stayed equal.
    const core_sn* first = s.first;
    for (int v : {3, 2, 1}) {
        s.insert(Counted(v));
        EXPECT_EQ(values<Counted>(s), (Ints{3, 2, 1})) << v;
        EXPECT_EQ(s.first, first);
        EXPECT_EQ(Counted::live, 3) << "offered node for " << v << " not released";
    }

    // The core form takes over a node that no chain holds.
    KVTSet<Counted> other = enumerating<Counted>({2, 7});
    // cp() makes a separate node, so `other` keeps its own chain. The copy of 2 is already present
    // in `s` and is released; the copy of 7 is linked first. That leaves 4 elements in `s` and 2
    // in `other`, the 6 counted below.
    s.insert(other.first->cp());
    s.insert(other.first->next->cp());
    EXPECT_EQ(values<Counted>(s), (Ints{7, 3, 2, 1}));
    EXPECT_EQ(Counted::live, 6);
}

TEST_F(SetCoreTest, MembershipWalksFromFirstAndStopsAtFirstMatch)
{
    KVTSet<Counted> empty;
    KVTSetNode<Counted> probe2(Counted(2));
    EXPECT_FALSE(empty[&probe2]);
    EXPECT_EQ(Counted::compares, 0);

    KVTSet<Counted> s = enumerating<Counted>({1, 2, 3});
    // Clears the comparison count, so that only the look-up below is measured and not the building
    // of the set.
    Counted::reset();
    EXPECT_TRUE(s[&probe2]);
    // The probe for 2 meets 1, then 2, and stops there without asking about 3. The absent 9
    // further down has to meet all three.
    EXPECT_EQ(Counted::compares, 2);

    KVTSetNode<Counted> probe9(Counted(9));
    Counted::reset();
    EXPECT_FALSE(s[&probe9]);
    EXPECT_EQ(Counted::compares, 3);
}

// An element whose == is not symmetric shows which node's `eq` is asked.
struct AtMost {
    int v;
    // Deliberately "at most" rather than equality, so a.eq(b) and b.eq(a) differ whenever the
    // values do.
    bool operator==(const AtMost& o) const { return v <= o.v; }
};

TEST_F(SetCoreTest, ProbeAndLeftOperandAskTheirOwnEq)
{
    KVTSet<AtMost> s;
    s.insert(AtMost{5});
    KVTSetNode<AtMost> low(AtMost{1});
    KVTSetNode<AtMost> high(AtMost{9});
    // The probe is the left operand. If the set's node were asked instead, 5 <= 1 would be false
    // and 9's look-up would turn true.
    EXPECT_TRUE(s[&low]); // 1 <= 5
    EXPECT_FALSE(s[&high]); // 9 <= 5

    KVTSet<AtMost> small;
    small.insert(AtMost{1});
    // Here the nodes of the set on which the method is called are the ones asked: 1 <= 5 holds,
    // while the reverse asks 5 <= 1. Both sets have one element, so their sizes cannot explain the
    // difference.
    EXPECT_TRUE(small.is_subset_of(s));
    EXPECT_FALSE(s.is_subset_of(small));
}

TYPED_TEST(SetCoreTypedTest, Comparisons)
{
    struct Case {
        Ints x, y;
        // Expected results of ==, <= and <, where <= is subset and < is proper subset. Order does
        // not matter: {1, 2, 3} and {3, 1, 2} are equal, so <= holds and < does not. {1, 3} and
        // {1, 2} have the same size but neither contains the other, so all three are false.
        bool eq, le, lt;
    };
    const Case cases[] = {
        {{}, {}, true, true, false},
        {{}, {1}, false, true, true},
        {{}, {3, 1, 2}, false, true, true},
        {{1}, {}, false, false, false},
        {{1, 2, 3}, {3, 1, 2}, true, true, false},
        {{2}, {1, 2}, false, true, true},
        {{1, 2}, {2}, false, false, false},
        {{1, 3}, {1, 2}, false, false, false},
        {{1, 3}, {1, 2, 4}, false, false, false},
    };
    for (const Case& c : cases) {
        KVTSet<TypeParam> x = enumerating<TypeParam>(c.x);
        KVTSet<TypeParam> y = enumerating<TypeParam>(c.y);
        const std::string at = ::testing::PrintToString(c.x) + " vs " + ::testing::PrintToString(c.y);
        EXPECT_EQ(x == &y, c.eq) << at;
        EXPECT_EQ(x <= &y, c.le) << at;
        EXPECT_EQ(x < &y, c.lt) << at;
        EXPECT_EQ(x.is_subset_of(y), c.le) << at;
        // Comparing must leave both operands with the same elements in the same enumeration order.
        EXPECT_EQ(values<TypeParam>(x), c.x) << at;
        EXPECT_EQ(values<TypeParam>(y), c.y) << at;
    }
}

TEST_F(SetCoreTest, CountsDecideBeforeAnyElementIsCompared)
{
    KVTSet<Counted> x = enumerating<Counted>({1, 2});
    KVTSet<Counted> y = enumerating<Counted>({1, 2, 3});
    Counted::reset();
    // Sizes 2 and 3 rule out equality in both directions, and the larger set cannot be a subset of
    // the smaller. A set is never a proper subset of one of its own size, which settles x < x.
    EXPECT_FALSE(x == &y);
    EXPECT_FALSE(y == &x);
    EXPECT_FALSE(y <= &x);
    EXPECT_FALSE(y < &x);
    EXPECT_FALSE(x < &x);
    EXPECT_EQ(Counted::compares, 0);

    // With 2 elements against 3 the sizes allow a proper subset, so now the elements have to be
    // looked at.
    EXPECT_TRUE(x < &y);
    EXPECT_GT(Counted::compares, 0);
}

TEST_F(SetCoreTest, SubsetTest)
{
    struct Case {
        Ints x, y;
        bool subset;
        // The exact number of == calls. For {2, 1} in {1, 2, 3}, 2 asks 1 and 2, then 1 asks 1,
        // which makes 3. For {1, 2} in {1}, each element asks once, which makes 2: unlike <=,
        // is_subset_of does not let the sizes decide first.
        int compares;
    };
    const Case cases[] = {
        {{}, {}, true, 0},
        {{}, {1, 2}, true, 0},
        {{1}, {}, false, 0},
        {{2, 1}, {1, 2, 3}, true, 3},
        {{9, 1}, {1, 2}, false, 2}, // stops at the first non-member
        {{1, 9}, {1, 2}, false, 3},
        // Each node asks y's nodes in order until one is equal, the last
        // node of either set as often as any other.
        {{1}, {1}, true, 1},
        {{2}, {1}, false, 1},
        {{1}, {1, 2}, true, 1},
        {{2}, {1, 2}, true, 2},
        {{3}, {1, 2}, false, 2},
        {{2, 1}, {1, 2}, true, 3},
        {{1, 2}, {1}, false, 2},
        {{1, 2}, {2}, false, 1},
    };
    for (const Case& c : cases) {
        KVTSet<Counted> x = enumerating<Counted>(c.x);
        KVTSet<Counted> y = enumerating<Counted>(c.y);
        Counted::reset();
        EXPECT_EQ(x.is_subset_of(y), c.subset) << ::testing::PrintToString(c.x);
        EXPECT_EQ(Counted::compares, c.compares) << ::testing::PrintToString(c.x);
    }
}

TYPED_TEST(SetCoreTypedTest, AlgebraResultsAndEnumerationOrders)
{
    struct Case {
        Ints x, y;
        // Intersection and difference keep x's order. The sum puts y's missing elements one by one
        // in front of x's, so they come out reversed: {1, 2, 3} with {4, 2, 5} prepends 4, skips
        // 2, prepends 5 and enumerates 5, 4, 1, 2, 3.
        Ints intersection, sum, difference;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {4, 2}, {2, 4}, {1, 2, 3, 4}, {1, 3}},
        {{1, 2, 3}, {4, 2, 5}, {2}, {5, 4, 1, 2, 3}, {1, 3}},
        {{1, 2, 3}, {7, 8}, {}, {8, 7, 1, 2, 3}, {1, 2, 3}},
        {{1, 2, 3}, {3, 1, 2}, {1, 2, 3}, {1, 2, 3}, {}},
        {{1, 2, 3, 4, 5}, {5, 3, 1}, {1, 3, 5}, {1, 2, 3, 4, 5}, {2, 4}},
        {{1, 2, 3, 4, 5}, {4, 2}, {2, 4}, {1, 2, 3, 4, 5}, {1, 3, 5}},
        {{}, {1, 2}, {}, {2, 1}, {}},
        {{1, 2}, {}, {}, {1, 2}, {1, 2}},
        {{}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        KVTSet<TypeParam> x = enumerating<TypeParam>(c.x);
        KVTSet<TypeParam> y = enumerating<TypeParam>(c.y);
        const std::string at = ::testing::PrintToString(c.x) + " and " + ::testing::PrintToString(c.y);
        {
            // The core forms hand over a new set that the caller deletes.
            const std::unique_ptr<core_set> i(x * &y);
            const std::unique_ptr<core_set> u(x + &y);
            const std::unique_ptr<core_set> d(x % &y);
            EXPECT_EQ(values<TypeParam>(*i), c.intersection) << at;
            EXPECT_EQ(values<TypeParam>(*u), c.sum) << at;
            EXPECT_EQ(values<TypeParam>(*d), c.difference) << at;
            // Results must own nodes of their own, since they are deleted here while x and y live
            // on.
            for (const core_set* r : {i.get(), u.get(), d.get()}) {
                EXPECT_FALSE(share_a_node(*r, x)) << at;
                EXPECT_FALSE(share_a_node(*r, y)) << at;
            }
        }
        // The in-place forms leave the same set, in the same order, keeping
        // the left set's nodes that stay.
        const struct {
            void (core_set::*op)(const core_set&);
            const Ints& result;
        } in_place[] = {
            {&core_set::intersect_with, c.intersection},
            {&core_set::unite_with, c.sum},
            {&core_set::subtract, c.difference},
        };
        for (const auto& f : in_place) {
            // Each operation changes its left set, so it gets a fresh copy of x and leaves x
            // intact for the next one.
            core_set s(x);
            std::vector<const core_sn*> nodes;
            for (const core_sn* p = s.first; p != nullptr; p = p->next) {
                nodes.push_back(p);
            }
            (s.*f.op)(y);
            EXPECT_EQ(values<TypeParam>(s), f.result) << at;
            EXPECT_FALSE(share_a_node(s, y)) << at;
            for (const core_sn* p = s.first; p != nullptr; p = p->next) {
                // A node survives exactly when its value came from x. Uniting {1, 2, 3} with {4,
                // 2, 5} must keep the nodes of 1, 2 and 3 and make new ones only for 4 and 5.
                const bool was_there = std::find(nodes.begin(), nodes.end(), p) != nodes.end();
                EXPECT_EQ(was_there, isin_values<TypeParam>(x, p)) << at;
            }
        }
        EXPECT_EQ(values<TypeParam>(x), c.x) << at;
        EXPECT_EQ(values<TypeParam>(y), c.y) << at;
    }
}

// A set given to its own in-place algebra: union and intersection keep it
// as it is, difference empties it.
TYPED_TEST(SetCoreTypedTest, InPlaceAlgebraWithItself)
{
    const Ints vs{3, 1, 2};
    core_set s(enumerating<TypeParam>(vs));
    const core_sn* first = s.first;
    s.unite_with(s);
    s.intersect_with(s);
    EXPECT_EQ(values<TypeParam>(s), vs);
    EXPECT_EQ(s.first, first);
    // The operand is the very chain being emptied, so subtract must not depend on the right set
    // staying intact while it releases nodes.
    s.subtract(s);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.first, nullptr);
}

TEST_F(SetCoreTest, UnionAndDifferenceWithEmptyRightGiveIndependentCopies)
{
    KVTSet<Counted> empty;
    KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    for (const char* op : {"+", "%"}) {
        KVTSet<Counted> c(op[0] == '+' ? x + empty : x % empty);
        EXPECT_EQ(values<Counted>(c), (Ints{1, 2, 3})) << op;
        EXPECT_FALSE(share_a_node(c, x)) << op;
        // Changes the copy in three ways: 4 goes first, the node after it (1) is removed, and the
        // head's value is overwritten, giving 40, 2, 3. None of it may show in x. The in-place
        // edit is not announced to the set, so nothing is looked up or inserted in `c` afterwards.
        c.insert(Counted(4));
        c.remove_next(c.first);
        static_cast<KVTSetNode<Counted>*>(c.first)->hd.v = 40;
        EXPECT_EQ(values<Counted>(x), (Ints{1, 2, 3})) << op;
    }
    EXPECT_EQ(Counted::live, 3);
}

TEST_F(SetCoreTest, Assign)
{
    KVTSet<Counted> x = enumerating<Counted>({1, 2});
    KVTSet<Counted> y = enumerating<Counted>({5, 6, 7});

    // The first argument is the target and the second the source. The target's two old elements
    // are released and three copied, so x and y hold 6 together.
    x.assign(&x, &y);
    EXPECT_EQ(values<Counted>(x), (Ints{5, 6, 7}));
    EXPECT_FALSE(share_a_node(x, y));
    EXPECT_EQ(Counted::live, 6);

    const core_sn* first = x.first;
    Counted::reset();
    // Assigning a set to itself must keep its chain: releasing the target first would destroy the
    // source.
    x.assign(&x, &x);
    EXPECT_EQ(x.first, first);
    EXPECT_EQ(values<Counted>(x), (Ints{5, 6, 7}));
    EXPECT_EQ(Counted::copies, 0);

    // The set on which assign is invoked plays no part.
    KVTSet<Counted> bystander = enumerating<Counted>({9});
    KVTSet<Counted> empty;
    bystander.assign(&x, &empty);
    EXPECT_EQ(values<Counted>(x), Ints{});
    EXPECT_EQ(x.first, nullptr);
    EXPECT_EQ(values<Counted>(bystander), Ints{9});

    KVTSet<Counted> e;
    e.assign(&e, &empty);
    EXPECT_EQ(e.first, nullptr);
    // What is left is y's three elements and the one in `bystander`.
    EXPECT_EQ(Counted::live, 4);
}

TEST_F(SetCoreTest, CopyAndMoveMembers)
{
    KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});

    KVTSet<Counted> copied(x);
    EXPECT_EQ(values<Counted>(copied), (Ints{1, 2, 3}));
    EXPECT_FALSE(share_a_node(copied, x));

    KVTSet<Counted> assigned = enumerating<Counted>({8});
    // cppcheck-suppress redundantInitialization ; assigning over a set releases its old chain
    assigned = x;
    EXPECT_EQ(values<Counted>(assigned), (Ints{1, 2, 3}));
    EXPECT_FALSE(share_a_node(assigned, x));
    // Three sets of three elements each; the 8 that `assigned` held before was released.
    EXPECT_EQ(Counted::live, 9);

    const core_sn* chain = x.first;
    KVTSet<Counted> moved(std::move(x));
    // A move hands over the chain itself, so the head node's address is unchanged.
    EXPECT_EQ(moved.first, chain);
    EXPECT_EQ(x.count, 0); // NOLINT(bugprone-use-after-move): a move leaves the source empty
    EXPECT_EQ(x.first, nullptr);

    assigned = std::move(moved); // releases the chain that `assigned` held
    EXPECT_EQ(assigned.first, chain);
    EXPECT_EQ(values<Counted>(assigned), (Ints{1, 2, 3}));
    EXPECT_EQ(moved.first, nullptr); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.count, 0);
    // Only `copied` and `assigned` still hold elements, three each.
    EXPECT_EQ(Counted::live, 6);
}

TEST_F(SetCoreTest, CopyMakesAFreshChainInTheSameOrder)
{
    KVTSet<Counted> empty;
    EXPECT_EQ(empty.copy(), nullptr);

    KVTSet<Counted> one = enumerating<Counted>({4});
    KVTSet<Counted> holder;
    // copy() returns only the head of a new chain, which the caller owns. Storing it in an empty
    // set and setting the count to match passes ownership on, so the holder's destructor releases
    // it.
    holder.first = one.copy();
    holder.count = 1;
    ASSERT_NE(holder.first, nullptr);
    EXPECT_NE(holder.first, one.first);
    EXPECT_EQ(holder.first->next, nullptr);
    EXPECT_EQ(values<Counted>(holder), Ints{4});

    KVTSet<Counted> three = enumerating<Counted>({4, 5, 6});
    KVTSet<Counted> copied;
    copied.first = three.copy();
    copied.count = three.count;
    EXPECT_EQ(values<Counted>(copied), (Ints{4, 5, 6}));
    EXPECT_FALSE(share_a_node(copied, three));
    EXPECT_EQ(Counted::live, 8);
}

TEST_F(SetCoreTest, RemovalReleasesTheNodeAndKeepsTheOrder)
{
    KVTSet<Counted> s = enumerating<Counted>({1, 2, 3, 4});
    // The chain is singly linked, so a node is removed through its predecessor: passing 1's node
    // removes 2. The head has no predecessor and needs remove_first.
    s.remove_next(s.first); // a middle node
    EXPECT_EQ(values<Counted>(s), (Ints{1, 3, 4}));
    s.remove_next(s.first->next); // the last node
    EXPECT_EQ(values<Counted>(s), (Ints{1, 3}));
    EXPECT_EQ(s.first->next->next, nullptr);
    s.remove_first();
    EXPECT_EQ(values<Counted>(s), Ints{3});
    EXPECT_EQ(Counted::live, 1);
    s.remove_first();
    EXPECT_EQ(s.first, nullptr);
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(SetCoreTest, Clear)
{
    KVTSet<Counted> s;
    s.clear();
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.first, nullptr);

    s = enumerating<Counted>({1, 2, 3});
    s.clear();
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.first, nullptr);
    EXPECT_EQ(Counted::live, 0);
    // A cleared set is an ordinary empty set and can be filled again.
    s.insert(Counted(5));
    EXPECT_EQ(values<Counted>(s), Ints{5});
}

// An element whose == throws when it meets the value 0.
struct Touchy {
    int v;
    static inline int live = 0;
    explicit Touchy(int x) : v(x) { ++live; }
    // Declaring the copy constructor suppresses an implicit move, so temporaries are also copied
    // through here and `live` stays exact.
    Touchy(const Touchy& o) : v(o.v) { ++live; }
    Touchy& operator=(const Touchy&) = default;
    ~Touchy() { --live; }
    bool operator==(const Touchy& o) const
    {
        if (v == 0 || o.v == 0) {
            throw std::runtime_error("cannot compare");
        }
        return v == o.v;
    }
};

TEST_F(SetCoreTest, InsertReleasesTheOfferedNodeWhenEqualityThrows)
{
    {
        // The inner scope destroys the set before the final check that no element is left.
        KVTSet<Touchy> s;
        s.insert(new KVTSetNode<Touchy>(Touchy(1)));
        s.insert(new KVTSetNode<Touchy>(Touchy(2)));
        core_sn* const first = s.first;
        EXPECT_EQ(Touchy::live, 2);
        // insert owns the node from the moment of the call, so it has to release it even when it
        // leaves by an exception. The offered 0 throws at its first comparison, before anything is
        // linked.
        EXPECT_THROW(s.insert(new KVTSetNode<Touchy>(Touchy(0))), std::runtime_error);
        EXPECT_EQ(Touchy::live, 2); // the offered node is gone, the set's own are kept
        EXPECT_EQ(s.count, 2);
        EXPECT_EQ(s.first, first);
        EXPECT_EQ(static_cast<KVTSetNode<Touchy>*>(s.first)->hd.v, 2);
        EXPECT_EQ(static_cast<KVTSetNode<Touchy>*>(s.first->next)->hd.v, 1);
        EXPECT_EQ(s.first->next->next, nullptr);
    }
    EXPECT_EQ(Touchy::live, 0);
}

} // namespace
