// Tests of brace lists: lists and sets written as {e1, e2, ...}, and how braces are told apart from a
// prepend.
#include <gtest/gtest.h>

#include "builders.h"
#include "core/KVT_list.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "counting_heap.h"

namespace {

class BraceListTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::reset(); }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

Ints elements(const KVTList<int>& l) { return Ints(l.begin(), l.end()); }

template <class Op>
long allocations_made(Op op)
{
    const long before = heap::allocations;
    op();
    return heap::allocations - before;
}

TEST_F(BraceListTest, AListHoldsTheItemsInWrittenOrderOneNodeEach)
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

TEST_F(BraceListTest, AListOfCountedCopiesEachItemIntoItsNode)
{
    {
        const KVTList<Counted> l{Counted(1), Counted(2)};
        EXPECT_EQ(KVT_to_string(l), "<.#1,#2.>");
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(BraceListTest, ASetInsertsTheItemsInWrittenOrder)
{
    const KVTSet<int> s{1, 2, 3, 2};
    EXPECT_EQ(values(s), (Ints{3, 2, 1}));
    EXPECT_EQ(KVT_to_string(s), "{3,2,1}");

    // The node made for the repeated item is released at once.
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

// Braces whose items all convert to T are elements; anything else falls back
// to the constructors, and a prepend is written with parentheses.
TEST_F(BraceListTest, BracesAreElementsWhenEveryItemConvertsToTheElementType)
{
    const KVTList<int> tl{2, 3};
    const KVTList<int> a{4, 5};
    const KVTList<int> b{6};
    const KVTList<KVTList<int>> two{a, b}; // elements, not b prepended to a
    const KVTList<KVTList<int>> nested{{1, 2}, {}};
    const KVTList<KVTList<int>> tail_of_lists{a};

    const struct Case {
        const char* what;
        std::string got;
        const char* expected;
    } cases[] = {
        {"parentheses prepend", KVT_to_string(KVTList<int>(1, tl)), "<.1,2,3.>"},
        {"a list item does not convert to int: prepend", KVT_to_string(KVTList<int>{1, tl}), "<.1,2,3.>"},
        {"{} converts to int: two elements", KVT_to_string(KVTList<int>{1, {}}), "<.1,0.>"},
        {"parentheses with {}: prepend onto the empty list", KVT_to_string(KVTList<int>(1, {})), "<.1.>"},
        {"prepend onto a brace list", KVT_to_string(KVTList<int>(1, {2, 3})), "<.1,2,3.>"},
        {"a copy in braces", KVT_to_string(KVTList<int>{tl}), "<.2,3.>"},
        {"lists of lists: two elements", KVT_to_string(two), "<.<.4,5.>,<.6.>.>"},
        {"lists of lists: nested braces", KVT_to_string(nested), "<.<.1,2.>,<..>.>"},
        {"lists of lists: one element", KVT_to_string(tail_of_lists), "<.<.4,5.>.>"},
        {"lists of lists: prepend", KVT_to_string(KVTList<KVTList<int>>(b, two)), "<.<.6.>,<.4,5.>,<.6.>.>"},
        {"characters convert", KVT_to_string(KVTList<KVT_char>{'a', 'b'}), "<.'a','b'.>"},
        {"a set copied in braces", KVT_to_string(KVTSet<int>{KVTSet<int>{1, 2}}), "{2,1}"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.got, k.expected) << k.what;
    }

    // The brace list `two` shares the nodes of `a` and `b` as elements, and
    // the parenthesised prepend shares the nodes of `tl`.
    EXPECT_EQ(elements(two[1]), (Ints{4, 5}));
    EXPECT_EQ(two[1].first, a.first);
    EXPECT_EQ(KVTList<int>(1, tl).first->next, tl.first);
}

TEST_F(BraceListTest, AFailedNodeReleasesTheNodesMadeSoFar)
{
    const long held = heap::balance();
    heap::seen = 0;
    heap::fail_at = 3;
    EXPECT_THROW(KVTList<Counted>({Counted(1), Counted(2), Counted(3)}), std::bad_alloc);
    heap::fail_at = 0;
    EXPECT_EQ(heap::balance(), held);
    EXPECT_EQ(Counted::live, 0);

    heap::seen = 0;
    heap::fail_at = 2;
    EXPECT_THROW(KVTSet<Counted>({Counted(1), Counted(2)}), std::bad_alloc);
    heap::fail_at = 0;
    EXPECT_EQ(heap::balance(), held);
}

} // namespace
