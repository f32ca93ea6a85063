// Tests of iteration over typed lists and sets: order, references into the nodes, counts, standard
// algorithms.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <vector>

#include "builders.h"
#include "core/KVT_list.h"
#include "core/KVT_set.h"
#include "counted.h"

namespace {

// Compares the iterators of typed lists and sets with what the standard library expects of a
// read-only forward iterator. It checks the category, the element type and const access at compile
// time. The tests then walk real containers, matching the addresses iteration yields against the
// nodes themselves. Copy and live counters and the nodes' reference counts must stand still during
// a walk, so the counters are reset only after a container is built.
template <class It, class T>
constexpr bool is_read_only_forward_iterator()
{
    using traits = std::iterator_traits<It>;
    return std::is_same<typename traits::iterator_category, std::forward_iterator_tag>::value
        && std::is_same<typename traits::value_type, T>::value
        && std::is_same<typename traits::difference_type, std::ptrdiff_t>::value
        && std::is_same<typename traits::pointer, const T*>::value
        && std::is_same<typename traits::reference, const T&>::value
        && std::is_same<decltype(*std::declval<It>()), const T&>::value;
}

static_assert(is_read_only_forward_iterator<KVTList<int>::const_iterator, int>(), "list iterator");
static_assert(is_read_only_forward_iterator<KVTSet<int>::const_iterator, int>(), "set iterator");
static_assert(std::is_same<KVTList<Counted>::iterator, KVTList<Counted>::const_iterator>::value,
    "lists are never changed through an iterator");

using ListIterationTest = CountedTest;
using SetIterationTest = CountedTest;

// The node that holds the n-th element, from 0.
template <class Node, class Link>
const Node* node_at(Link* p, int n)
{
    // There is no check for null, so n must be below the number of nodes; n = 0 returns the node
    // passed in. The callers pass the index of an element they are just visiting, which keeps this
    // true.
    for (; n > 0; --n) {
        p = p->next;
    }
    // The links carry no element, so the node is cast down to reach its hd. The cast is unchecked:
    // the caller has to name the node type the container really uses.
    return static_cast<const Node*>(p);
}

TEST_F(ListIterationTest, ListsIterateInListOrderByReferenceToTheirNodes)
{
    // The repeated 2 shows that iteration does not drop equal elements.
    for (const Ints& vs : {Ints{}, Ints{7}, Ints{1, 2, 3, 2}}) {
        const KVTList<Counted> l = list_of<Counted>(vs);
        // An empty list has no first node to read a count from, so 0 stands for it both here and
        // in the comparison after the walk.
        const std::int32_t first_ref = l.first == nullptr ? 0 : l.first->ref;
        Counted::reset();
        Ints seen;
        int i = 0;
        for (const Counted& c : l) {
            EXPECT_EQ(&c, &node_at<KVTListNode<Counted>>(l.first, i)->hd) << "element " << i;
            seen.push_back(c.v);
            ++i;
        }
        EXPECT_EQ(seen, vs);
        EXPECT_EQ(Counted::copies, 0);
        // The reset does not clear live, so this still counts the list's own elements and would
        // show an extra one kept by the walk.
        EXPECT_EQ(Counted::live, static_cast<int>(vs.size()));
        EXPECT_EQ(l.first == nullptr ? 0 : l.first->ref, first_ref);
    }
}

TEST_F(SetIterationTest, SetsIterateInEnumerationOrderByReferenceToTheirNodes)
{
    const KVTSet<Counted> s = enumerating<Counted>({3, 1, 2});
    Counted::reset();
    Ints seen;
    int i = 0;
    for (const Counted& c : s) {
        EXPECT_EQ(&c, &node_at<KVTSetNode<Counted>>(s.first, i)->hd) << "element " << i;
        seen.push_back(c.v);
        ++i;
    }
    EXPECT_EQ(seen, (Ints{3, 1, 2}));
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(Counted::live, 3);
    // The two iterators come from different temporary sets, so an end position cannot depend on
    // which set it was taken from.
    EXPECT_TRUE(KVTSet<Counted>().begin() == KVTSet<Counted>().end());
}

// A list's iterator walks shared nodes like any other: the tail's nodes are
// the whole list's nodes, and nothing is counted while it walks.
TEST_F(ListIterationTest, AnIteratorOverATailWalksTheSharedNodes)
{
    const KVTList<Counted> l = list_of<Counted>({1, 2, 3});
    const KVTList<Counted> t = tl_n(l, 1);
    // Read after t was made, so the count already includes the hold of t and any later change
    // would come from the iterators.
    const std::int32_t ref = t.first->ref;
    EXPECT_EQ(&*t.begin(), &*std::next(l.begin()));
    EXPECT_TRUE(std::next(t.begin(), 2) == l.end());
    // cppcheck-suppress knownConditionTrueFalse ; the walks above must not have counted
    EXPECT_EQ(t.first->ref, ref);
}

TEST_F(ListIterationTest, PostAndPreIncrementAndArrow)
{
    const KVTList<Counted> l = list_of<Counted>({4, 5});
    Counted::reset();
    KVTList<Counted>::const_iterator i = l.begin();
    // The old position is what i++ returns: was stays on 4 while i moves to 5. The ++i further
    // down steps past 5 and returns the moved iterator, which equals end().
    const KVTList<Counted>::const_iterator was = i++;
    EXPECT_EQ(was->v, 4);
    EXPECT_EQ(i->v, 5);
    EXPECT_TRUE(was != i);
    EXPECT_TRUE(++i == l.end());
    EXPECT_TRUE(KVTList<Counted>::const_iterator() == l.end());
    EXPECT_EQ(Counted::copies, 0);
}

TEST_F(ListIterationTest, StandardAlgorithms)
{
    const KVTList<int> l = list_of<int>({5, 3, 8, 3});
    EXPECT_EQ(std::distance(l.begin(), l.end()), 4);
    EXPECT_EQ(std::distance(l.begin(), std::find(l.begin(), l.end(), 8)), 2);
    EXPECT_TRUE(std::find(l.begin(), l.end(), 9) == l.end());
    EXPECT_EQ(std::count(l.begin(), l.end(), 3), 2);
    EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (Ints{5, 3, 8, 3}));
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 8);

    // Copying out copies each element once, and only once.
    const KVTList<Counted> c = list_of<Counted>({1, 2, 3});
    Counted::reset();
    // cppcheck-suppress unreadVariable ; made for the copies it counts
    const std::vector<Counted> out(c.begin(), c.end());
    EXPECT_EQ(Counted::copies, 3);
}

TEST_F(SetIterationTest, StandardAlgorithms)
{
    const KVTSet<int> s = enumerating<int>({4, 2, 9});
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (Ints{4, 2, 9}));
    // The distance is found by walking the links and count is kept by the set, so the two must
    // agree.
    EXPECT_EQ(std::distance(s.begin(), s.end()), s.count);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int v) { return v > 1; }));
}

} // namespace
