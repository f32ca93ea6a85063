// Death tests of the list core's preconditions, which debug builds check with assertions naming the broken
// one.
#include <gtest/gtest.h>

#include "broken_preconditions.h"
#include "core/KVT_list.h"

namespace {

#ifndef NDEBUG

// Each entry gives a label, an action that breaks one precondition, and the text its assertion
// must print.
TEST(ListPreconditionDeathTest, EachBrokenPreconditionStopsWithItsMessage)
{
    expect_each_stops_with_its_message({
        {"down on a count already zero",
            [] {
                core_ln* n = new KVTListNode<int>(1);
                n->ref = 0;
                core_ln::down(n);
            },
            "down on a node whose count is already zero"},
        {"down on a node released already",
            [] {
                const KVTList<int> l{1};
                // The list's one node has a count of 1, so releasing it moves on to the node
                // linked behind it. The zero planted there is what must stop the process.
                core_ln* second = new KVTListNode<int>(2);
                second->ref = 0;
                l.first->next = second;
                l.first->down();
            },
            "down on a node whose count is already zero"},
        {"index 2 of the empty list", [] { (void)core_list()[2]; }, "list index past the end"},
        {"index past the end by one",
            [] {
                (void)KVTList<int>{1, 2}.core_list::operator[](3);
            },
            "list index past the end"},
        {"index far past the end", [] { (void)KVTList<int>{1}.core_list::operator[](5); },
            "list index past the end"},
        {"prepend of no node",
            [] {
                // The list argument is valid here, so the null node alone breaks the precondition;
                // the next entry does the reverse.
                const core_list empty;
                const core_list l(nullptr, &empty);
            },
            "prepend needs a node and a list"},
        {"prepend onto no list", [] { const core_list l(new KVTListNode<int>(1), nullptr); },
            "prepend needs a node and a list"},
    });
}

// The same operations within their preconditions go on; an index of 1 or
// less on the empty list is its absent first node.
TEST(ListPreconditions, OperationsWithTheirPreconditionsMetGoOn)
{
    const KVTList<int> l{1, 2};
    // The qualified call reaches the core's own index, which returns a node pointer and can be
    // compared with the link directly.
    EXPECT_EQ(l.core_list::operator[](2), l.first->next);
    EXPECT_EQ(l.core_list::operator[](-4), l.first);
    EXPECT_EQ(core_list()[1], nullptr);
    EXPECT_EQ(core_list()[0], nullptr);
    // A null pointer is within the precondition, unlike a node whose count is zero.
    core_ln::down(nullptr);
    const core_list empty;
    const core_list one(new KVTListNode<int>(3), &empty);
    EXPECT_EQ(one.first->ref, 1);
}

#else

TEST(ListPreconditionDeathTest, EachBrokenPreconditionStopsWithItsMessage)
{
    // Without assertions the broken calls would carry on into undefined behaviour, so the test
    // reports itself as skipped instead of running them.
    GTEST_SKIP() << "assertions are compiled out (NDEBUG)";
}

#endif

} // namespace
