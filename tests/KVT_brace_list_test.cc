// Tests of brace lists: lists and sets written as {e1, e2, ...}, and how braces are told apart from a
// prepend.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "builders.h"
#include "core/KVT_list.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "counting_heap.h"

namespace {

using ListBraceTest = CountedTest;
using SetBraceTest = CountedTest;

Ints elements(const KVTList<int>& l) { return Ints(l.begin(), l.end()); }

template <class Op>
long allocations_made(Op op)
{
    const long before = heap::allocations;
    op();
    return heap::allocations - before;
}

TEST_F(ListBraceTest, AListHoldsTheItemsInWrittenOrderOneNodeEach)
{
    KVTList<int> l;
    EXPECT_EQ(allocations_made([&l] { l = KVTList<int>{1, 2, 3}; }), 3);
    EXPECT_EQ(KVT_to_string(l), "<.1,2,3.>");
    for (const core_ln* p = l.first; p != nullptr; p = p->next) {
        EXPECT_EQ(p->ref, 1);
    }

    const KVTList<int> one = {7};
    EXPECT_EQ(KVT_to_string(one), "<.7.>");
    EXPECT_EQ(KVTList<int>{}.first, nullptr);
}

TEST_F(ListBraceTest, AListOfCountedCopiesEachItemIntoItsNode)
{
    {
        const KVTList<Counted> l{Counted(1), Counted(2)};
        EXPECT_EQ(KVT_to_string(l), "<.#1,#2.>");
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(SetBraceTest, ASetInsertsTheItemsInWrittenOrder)
{
    const KVTSet<int> s{1, 2, 3, 2};
    EXPECT_EQ(values(s), (Ints{3, 2, 1}));
    EXPECT_EQ(KVT_to_string(s), "{3,2,1}");

    // The repeated item is found present and makes no node: two nodes, two
    // live elements once the brace's own temporaries are gone.
    const long held = heap::balance();
    {
        const KVTSet<Counted> c{Counted(1), Counted(2), Counted(1)};
        EXPECT_EQ(values(c), (Ints{2, 1}));
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(heap::balance() - held, 2);
    }
    EXPECT_EQ(heap::balance(), held);
    EXPECT_TRUE((KVTSet<int>{1, 2} == KVTSet<int>{2, 1}));
}

// An element type to which anything converts, a list of its own type included.
struct Anything {
    int v = 0;
    Anything() = default;
    // cppcheck-suppress noExplicitConstructor
    Anything(int x) : v(x) {} // NOLINT(google-explicit-constructor)
    template <class X>
    // cppcheck-suppress noExplicitConstructor
    Anything(const X&) : v(-1) // NOLINT(google-explicit-constructor)
    {
    }
    bool operator==(const Anything& o) const { return v == o.v; }
};
std::string KVT_to_string(const Anything& a) { return ::KVT_to_string(a.v); }

const char* KVT_mk_Entry_fun() { return "mk_Entry"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Entry_fun> Entry;
typedef KVTList<Entry> Ledger;

// Whether braces holding one item and an empty brace make an S.
template <class S, class = void>
struct takes_item_and_empty_brace : std::false_type {
};
template <class S>
struct takes_item_and_empty_brace<S, std::void_t<decltype(S{1, {}})>> : std::true_type {
};
static_assert(takes_item_and_empty_brace<KVTList<int>>::value, "a prepend onto the empty list");
static_assert(!takes_item_and_empty_brace<KVTSet<int>>::value, "an empty brace is not an element");

// Braces whose items all convert to T are elements. An empty brace and a list
// of T are never elements, so braces holding one are the constructors': a
// prepend, written with braces or with parentheses.
TEST_F(ListBraceTest, BracesAreElementsUnlessTheyHoldAnEmptyBraceOrATail)
{
    const KVTList<int> tl{2, 3};
    const KVTList<int> a{4, 5};
    const KVTList<int> b{6};
    const KVTList<KVTList<int>> two{a, b}; // elements, not b prepended to a
    const KVTList<KVTList<int>> one_and_empty{{1, 2}, {}};
    const KVTList<KVTList<int>> nested{{1, 2}, {7, tl}};
    const KVTList<KVTList<int>> tail_of_lists{a};
    const Entry t(1, KVT_string("rent"), -5);
    const Ledger entry{t, {}};
    const Ledger entries{t, entry};
    const KVTList<Anything> anything{Anything(5)};

    const struct Case {
        const char* what;
        std::string got;
        const char* expected;
    } cases[] = {
        {"items that convert: elements", KVT_to_string(KVTList<int>{1, 2, 3}), "<.1,2,3.>"},
        {"parentheses prepend", KVT_to_string(KVTList<int>(1, tl)), "<.1,2,3.>"},
        {"braces with a tail prepend", KVT_to_string(KVTList<int>{1, tl}), "<.1,2,3.>"},
        {"braces with {} prepend onto the empty list", KVT_to_string(KVTList<int>{1, {}}), "<.1.>"},
        {"parentheses with {}", KVT_to_string(KVTList<int>(1, {})), "<.1.>"},
        {"a record with {}", KVT_to_string(entry), "<.mk_Entry(1,\"rent\",-5).>"},
        {"a record with a tail", KVT_to_string(entries),
            "<.mk_Entry(1,\"rent\",-5),mk_Entry(1,\"rent\",-5).>"},
        {"a tail that converts to T still prepends", KVT_to_string(KVTList<Anything>{Anything(1), anything}),
            "<.1,5.>"},
        {"other values that convert to T are elements", KVT_to_string(KVTList<Anything>{1, 'c'}), "<.1,-1.>"},
        {"prepend onto a brace list", KVT_to_string(KVTList<int>(1, {2, 3})), "<.1,2,3.>"},
        {"a copy in braces", KVT_to_string(KVTList<int>{tl}), "<.2,3.>"},
        {"lists of lists: two elements", KVT_to_string(two), "<.<.4,5.>,<.6.>.>"},
        {"lists of lists: {} prepends", KVT_to_string(one_and_empty), "<.<.1,2.>.>"},
        {"lists of lists: nested braces, the second a prepend", KVT_to_string(nested),
            "<.<.1,2.>,<.7,2,3.>.>"},
        {"lists of lists: one element", KVT_to_string(tail_of_lists), "<.<.4,5.>.>"},
        {"lists of lists: prepend", KVT_to_string(KVTList<KVTList<int>>(b, two)), "<.<.6.>,<.4,5.>,<.6.>.>"},
        {"lists of lists: prepend in braces", KVT_to_string(KVTList<KVTList<int>>{b, two}),
            "<.<.6.>,<.4,5.>,<.6.>.>"},
        {"characters convert", KVT_to_string(KVTList<KVT_char>{'a', 'b'}), "<.'a','b'.>"},
        {"records in nested braces", KVT_to_string(Ledger{{2, KVT_string("fee"), 3}, t}),
            "<.mk_Entry(2,\"fee\",3),mk_Entry(1,\"rent\",-5).>"},
        {"a set copied in braces", KVT_to_string(KVTSet<int>{KVTSet<int>{1, 2}}), "{2,1}"},
        {"sets of sets: elements", KVT_to_string(KVTSet<KVTSet<int>>{{1, 2}, KVTSet<int>{}}), "{{},{2,1}}"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.got, k.expected) << k.what;
    }

    // The brace list `two` shares the nodes of `a` and `b` as elements, and
    // the prepends share the nodes of their tails.
    EXPECT_EQ(elements(two[1]), (Ints{4, 5}));
    EXPECT_EQ(two[1].first, a.first);
    EXPECT_EQ(KVTList<int>(1, tl).first->next, tl.first);
    EXPECT_EQ((KVTList<int>{1, tl}.first->next), tl.first);
    EXPECT_EQ(entries.first->next, entry.first);
}

// An item of the element type is copied once, into its node.
TEST_F(ListBraceTest, AnItemOfTheElementTypeIsCopiedOnlyIntoItsNode)
{
    const Counted x(1);
    const Counted y(2);
    Counted::reset();
    const KVTList<Counted> l{x, y, Counted(3)};
    EXPECT_EQ(Counted::copies, 3);
    EXPECT_EQ(KVT_to_string(l), "<.#1,#2,#3.>");
}

TEST_F(SetBraceTest, AnItemOfTheElementTypeIsCopiedOnlyIntoItsNode)
{
    const Counted x(1);
    const Counted y(2);
    Counted::reset();
    // The repeated x is found before a node is made for it: no copy.
    const KVTSet<Counted> s{x, y, x};
    EXPECT_EQ(Counted::copies, 2);
    EXPECT_EQ(KVT_to_string(s), "{#2,#1}");
}

TEST_F(ListBraceTest, AFailedNodeReleasesTheNodesMadeSoFar)
{
    const long held = heap::balance();
    heap::seen = 0;
    heap::fail_at = 3;
    EXPECT_THROW(KVTList<Counted>({Counted(1), Counted(2), Counted(3)}), std::bad_alloc);
    heap::fail_at = 0;
    EXPECT_EQ(heap::balance(), held);
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(SetBraceTest, AFailedNodeReleasesTheNodesMadeSoFar)
{
    const long held = heap::balance();
    heap::seen = 0;
    heap::fail_at = 2;
    EXPECT_THROW(KVTSet<Counted>({Counted(1), Counted(2)}), std::bad_alloc);
    heap::fail_at = 0;
    EXPECT_EQ(heap::balance(), held);
}

} // namespace
