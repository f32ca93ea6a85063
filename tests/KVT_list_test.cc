// Tests of typed lists: text forms, equality, sharing, assignment, tails, indexing, fatal reports.
#include <gtest/gtest.h>

#include <climits>
#include <forward_list>
#include <functional>
#include <iterator>
#include <list>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_list.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "fatal.h"

namespace {

using Nested = KVTList<KVTList<int>>;

// Every test ends with no element alive: lists release every node they held.
using ListTest = CountedTest;

// Prints lists of differing depth and compares the whole text. An empty list prints as <..>, so a
// list that holds one empty list, <.<..>.>, stays distinct from an empty one.
TEST_F(ListTest, TextForms)
{
    const KVTList<int> inner = list_of<int>({1, 2});
    // Built from the back by prepending: {3} goes before the empty list of lists, then an empty
    // inner list, then {1,2}. The text therefore shows <.1,2.>, <..>, <.3.> in that order.
    const Nested nested(inner, Nested(KVTList<int>(), Nested(list_of<int>({3}), Nested())));
    const struct {
        std::string got, expected;
    } cases[] = {
        {KVT_to_string(KVTList<int>()), "<..>"},
        {KVT_to_string(list_of<int>({7})), "<.7.>"},
        {KVT_to_string(list_of<int>({1, -2, 3})), "<.1,-2,3.>"},
        {KVT_to_string(list_of<Counted>({1, 2})), "<.#1,#2.>"},
        {KVT_to_string(Nested()), "<..>"},
        {KVT_to_string(Nested(KVTList<int>(), Nested())), "<.<..>.>"},
        {KVT_to_string(nested), "<.<.1,2.>,<..>,<.3.>.>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// The unequal rows cover a missing element at the end, a missing element at the front and a
// difference in the middle. Each row is tried with the operands both ways round, so a comparison
// that stops at the end of the shorter left list would show.
TEST_F(ListTest, EqualityComparesElementsInOrder)
{
    const struct {
        Ints a, b;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{}, {1}, false},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2}, {1, 2, 3}, false},
        {{2, 3}, {1, 2, 3}, false},
        {{1, 2, 3}, {1, 5, 3}, false},
    };
    for (const auto& c : cases) {
        const KVTList<int> a = list_of<int>(c.a);
        const KVTList<int> b = list_of<int>(c.b);
        const std::string at = KVT_to_string(a) + " vs " + KVT_to_string(b);
        EXPECT_EQ(a == b, c.equal) << at;
        EXPECT_EQ(b == a, c.equal) << at;
    }

    // n1 and n2 are built from separate nodes, so they can only be equal by comparing the inner
    // lists by value. n3 differs in the last element of its last inner list, 4 in place of 3.
    const Nested n1(list_of<int>({1}), Nested(list_of<int>({2, 3}), Nested()));
    const Nested n2(list_of<int>({1}), Nested(list_of<int>({2, 3}), Nested()));
    const Nested n3(list_of<int>({1}), Nested(list_of<int>({2, 4}), Nested()));
    EXPECT_TRUE(n1 == n2);
    EXPECT_FALSE(n1 == n3);
}

// Counts the element comparisons to show that equality stops where both lists reach the same node.
// x and its copy start at one node and need none; a and b compare their own heads, 0 and 0, then
// meet at x's first node, which makes one. A separately built list needs all three.
TEST_F(ListTest, SharedNodesAreNeverComparedElementByElement)
{
    const KVTList<Counted> x = list_of<Counted>({1, 2, 3});
    const KVTList<Counted> copy = x; // NOLINT(performance-unnecessary-copy-initialization): shares x's nodes
    const KVTList<Counted> a(Counted(0), x);
    const KVTList<Counted> b(Counted(0), x);
    const KVTList<Counted> separate = list_of<Counted>({1, 2, 3});
    Counted::reset();
    EXPECT_TRUE(x == copy);
    EXPECT_EQ(Counted::compares, 0);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Counted::compares, 1);
    Counted::reset();
    EXPECT_TRUE(x == separate);
    EXPECT_EQ(Counted::compares, 3);
}

TEST_F(ListTest, PrependMakesOneNodeAndSharesTheRest)
{
    const KVTList<Counted> x = list_of<Counted>({2, 3});
    const Counted one(1);
    // Taken after one is constructed, so the only growth expected is the element inside the new
    // node.
    const int live = Counted::live;
    Counted::reset();
    const KVTList<Counted> y(one, x);
    EXPECT_EQ(Counted::copies, 1);
    EXPECT_EQ(Counted::live, live + 1);
    EXPECT_EQ(y.first->next, x.first);
    // x's first node is held twice, by x and by the node in front of it in y. The new node is held
    // by y alone.
    EXPECT_EQ(x.first->ref, 2);
    EXPECT_EQ(y.first->ref, 1);
    EXPECT_EQ(KVT_to_string(x), "<.#2,#3.>");
    EXPECT_EQ(KVT_to_string(y), "<.#1,#2,#3.>");
}

TEST_F(ListTest, ConcatenationCopiesTheLeftOperandAndSharesTheRight)
{
    const KVTList<Counted> z = list_of<Counted>({3, 4});
    KVTList<Counted> y;
    {
        // The inner block ends x's life before y is looked at again. y must then print as before,
        // which shows that it holds copies of x's nodes and not the nodes themselves.
        const KVTList<Counted> x = list_of<Counted>({1, 2});
        Counted::reset();
        y = x + z;
        EXPECT_EQ(Counted::copies, 2);
        // Two elements of x, two of z and the two copies of x's made for y; z's elements appear in
        // y without being made again.
        EXPECT_EQ(Counted::live, 6);
        EXPECT_EQ(KVT_to_string(y), "<.#1,#2,#3,#4.>");
        EXPECT_EQ(KVT_to_string(x), "<.#1,#2.>");
        EXPECT_EQ(KVT_to_string(z), "<.#3,#4.>");
        EXPECT_NE(y.first, x.first);
        EXPECT_NE(y.first->next, x.first->next);
        EXPECT_EQ(y.first->next->next, z.first);
        // z's first node is held by z and by the last copied node of y. x's nodes keep a count of
        // 1 because the concatenation only reads them.
        EXPECT_EQ(z.first->ref, 2);
        EXPECT_EQ(x.first->ref, 1);
        EXPECT_EQ(x.first->next->ref, 1);
    }
    EXPECT_EQ(KVT_to_string(y), "<.#1,#2,#3,#4.>");
    EXPECT_EQ(Counted::live, 4);

    const KVTList<Counted> empty;
    Counted::reset();
    // With nothing on the left there is nothing to copy, so the result starts at z's own first
    // node. An empty right operand gives no such short cut: the left nodes are still copied, as
    // the differing first nodes below show.
    const KVTList<Counted> right_only = empty + z;
    EXPECT_EQ(right_only.first, z.first);
    EXPECT_EQ(Counted::copies, 0);
    const KVTList<Counted> left_only = z + empty;
    EXPECT_EQ(KVT_to_string(left_only), "<.#3,#4.>");
    EXPECT_NE(left_only.first, z.first);
    EXPECT_EQ(left_only.first->next->next, nullptr);
    EXPECT_EQ((empty + empty).first, nullptr);
}

// Follows the reference counts through self-assignment, assignment between sharers, assignment of
// a list's own tail and moves. No step may copy an element.
TEST_F(ListTest, AssignmentCountsBeforeItReleases)
{
    KVTList<Counted> x = list_of<Counted>({1, 2});
    KVTList<Counted> w = list_of<Counted>({5, 6});
    Counted::reset();
    // x holds the only count on its first node, so an assignment that released the old nodes
    // before counting the new ones would free the very nodes it is about to keep. The reference
    // makes it a self-assignment the compiler does not warn about.
    const KVTList<Counted>& same = x;
    x = same;
    EXPECT_EQ(KVT_to_string(x), "<.#1,#2.>");
    EXPECT_EQ(x.first->ref, 1);

    const KVTList<Counted> y = x;
    x = y;
    EXPECT_EQ(KVT_to_string(x), "<.#1,#2.>");
    EXPECT_EQ(x.first->ref, 2);

    // Assigning the list's own tail drops its only hold on the first node.
    const KVTList<Counted> tail = tl_n(w, 1);
    // Node #5 loses its only holder and goes, while #6 is held by tail as well. Left alive are #1,
    // #2 and #6, which makes 3.
    w = tail;
    EXPECT_EQ(KVT_to_string(w), "<.#6.>");
    EXPECT_EQ(Counted::live, 3);
    EXPECT_EQ(Counted::copies, 0);

    // The move hands x's count over to moved, so the count stays at 2. Moving on into w gives up
    // w's hold on #6, which leaves tail as its only holder.
    KVTList<Counted> moved(std::move(x));
    EXPECT_EQ(x.first, nullptr); // NOLINT(bugprone-use-after-move): a move leaves the source empty
    EXPECT_EQ(moved.first, y.first);
    w = std::move(moved);
    EXPECT_EQ(moved.first, nullptr); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(KVT_to_string(w), "<.#1,#2.>");
    EXPECT_EQ(y.first->ref, 2);
    EXPECT_EQ(tail.first->ref, 1);
    EXPECT_EQ(Counted::live, 3);
    EXPECT_EQ(Counted::copies, 0);
}

// Shows that n below 1 gives the whole list, that n equal to the length gives the empty list, and
// that a tail points into the original nodes. A larger n is fatal and is tested with the fatal
// reports.
TEST_F(ListTest, TailsShareTheRemainingNodes)
{
    const KVTList<Counted> x = list_of<Counted>({1, 2, 3});
    const KVTList<Counted> empty;
    const struct {
        const KVTList<Counted>& list;
        int n;
        const core_ln* first;
    } cases[] = {
        {x, 0, x.first},
        {x, -1, x.first},
        {x, INT_MIN, x.first},
        {x, 1, x.first->next},
        {x, 2, x.first->next->next},
        {x, 3, nullptr},
        {empty, 0, nullptr},
        {empty, -1, nullptr},
        {empty, INT_MIN, nullptr},
    };
    Counted::reset();
    for (const auto& c : cases) {
        // Read before the tail is made, because the tail adds one. The tail goes at the end of
        // each round, so the next row starts from the original counts.
        const int ref = c.first != nullptr ? c.first->ref : 0;
        const KVTList<Counted> t = tl_n(c.list, c.n);
        EXPECT_EQ(t.first, c.first) << c.n;
        if (c.first != nullptr) {
            EXPECT_EQ(c.first->ref, ref + 1) << "the tail holds its own count, n = " << c.n;
        }
    }
    EXPECT_EQ(KVT_to_string(tl_n(x, 1)), "<.#2,#3.>");
    EXPECT_EQ(len(tl_n(x, len(x))), 0);
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(Counted::live, 3);
}

// An index below 1 selects the first element, down to INT_MIN, so x[0] and x[-1] are both 10. This
// needs a list with at least one element; for an empty list the same index is fatal.
TEST_F(ListTest, IndexCountsFromOneAndSelectsTheFirstBelow)
{
    const KVTList<Counted> x = list_of<Counted>({10, 20});
    const struct {
        int n, v;
    } cases[] = {{INT_MIN, 10}, {-1, 10}, {0, 10}, {1, 10}, {2, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(x[c.n].v, c.v) << c.n;
    }
    EXPECT_EQ(hd(x).v, 10);

    const KVTList<int> inner = list_of<int>({1, 2});
    const Nested n(inner, Nested(list_of<int>({3}), Nested()));
    // The element of the nested list is a list that starts at inner's first node: storing a list
    // in a node shares its nodes.
    EXPECT_EQ(hd(n).first, inner.first);
    EXPECT_EQ(KVT_to_string(n[2]), "<.3.>");
}

TEST_F(ListTest, LengthAndIndexSet)
{
    const KVTList<Counted> empty;
    const KVTList<Counted> three = list_of<Counted>({7, 8, 9});
    EXPECT_EQ(len(empty), 0);
    EXPECT_EQ(len(three), 3);
    EXPECT_EQ(values(inds(empty)), Ints{});
    EXPECT_EQ(inds(empty).first, nullptr);
    // The index set of three elements holds 1 to 3 and enumerates from the largest down. For the
    // empty list it is the empty set, with no first node.
    EXPECT_EQ(values(inds(three)), (Ints{3, 2, 1}));
    EXPECT_EQ(len(Nested(KVTList<int>(), Nested())), 1);
}

TEST_F(ListTest, CopyingSharesAndCopiesNoElement)
{
    const KVTList<Counted> x = list_of<Counted>({1, 2, 3});
    Counted::reset();
    const KVTList<Counted> y(x);
    KVTList<Counted> z;
    z = y;
    EXPECT_EQ(y.first, x.first);
    EXPECT_EQ(z.first, x.first);
    // The three lists each count the first node. The second node is held only by the node before
    // it, so its count stays at 1 however many lists share the front.
    EXPECT_EQ(x.first->ref, 3);
    EXPECT_EQ(x.first->next->ref, 1);
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(Counted::live, 3);
}

// The concatenation copies the two outer nodes of its left operand, but the inner lists in them
// share their nodes. The text shows six elements while only #1, #2 and #3 are alive.
TEST_F(ListTest, NestedListsReleaseEverything)
{
    using CountedNested = KVTList<KVTList<Counted>>;
    const KVTList<Counted> inner = list_of<Counted>({1, 2});
    {
        const CountedNested outer(inner, CountedNested(list_of<Counted>({3}), CountedNested()));
        const CountedNested twice = outer + outer;
        EXPECT_EQ(KVT_to_string(twice), "<.<.#1,#2.>,<.#3.>,<.#1,#2.>,<.#3.>.>");
        EXPECT_EQ(Counted::live, 3);
    }
    // With both outer lists gone, inner is again the only holder of its nodes and #3 has been
    // released, which leaves two elements.
    EXPECT_EQ(inner.first->ref, 1);
    EXPECT_EQ(Counted::live, 2);
}

// Each row runs in a lambda, so the fatal call happens only inside the check, which compares the
// printed report exactly. Reports about an index show the whole list in its text form, so nested
// lists, sets and escaped characters have rows of their own.
TEST(ListDeathTest, FatalReports)
{
    const KVTList<int> empty;
    // The boundary rows rest on its length of 2: a tail of 2 would be the empty list, so 3 is the
    // smallest fatal count, and two[3] is the first index past the end.
    const KVTList<int> two = list_of<int>({1, 2});
    const Nested nested(list_of<int>({1}), Nested());
    const KVTList<KVTSet<int>> sets(KVT_index_set(3), KVTList<KVTSet<int>>());
    const KVTList<KVT_char> chars(KVT_char('a'), KVTList<KVT_char>('\n', KVTList<KVT_char>()));
    const struct {
        const char* what;
        std::function<void()> run;
        const char* out;
    } cases[] = {
        {"hd of empty", [&] { (void)hd(empty); }, "Head of empty list\n"},
        {"tl_n(empty, 1)", [&] { (void)tl_n(empty, 1); }, "Tail of empty list\n"},
        {"tl_n(two, 3)", [&] { (void)tl_n(two, len(two) + 1); }, "Tail of empty list\n"},
        {"tl_n(two, INT_MAX)", [&] { (void)tl_n(two, INT_MAX); }, "Tail of empty list\n"},
        {"empty[0]", [&] { (void)empty[0]; }, "List <..> applied to non-index 0\n"},
        {"empty[INT_MIN]", [&] { (void)empty[INT_MIN]; }, "List <..> applied to non-index -2147483648\n"},
        {"two[3]", [&] { (void)two[3]; }, "List <.1,2.> applied to non-index 3\n"},
        {"two[INT_MAX]", [&] { (void)two[INT_MAX]; }, "List <.1,2.> applied to non-index 2147483647\n"},
        {"nested[2]", [&] { (void)nested[2]; }, "List <.<.1.>.> applied to non-index 2\n"},
        {"sets[2]", [&] { (void)sets[2]; }, "List <.{3,2,1}.> applied to non-index 2\n"},
        {"chars[3]", [&] { (void)chars[3]; }, "List <.'a','\\n'.> applied to non-index 3\n"},
        {"hd of no chars", [&] { (void)hd(KVTList<KVT_char>()); }, "Head of empty list\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FATAL_OUTPUT(c.run(), c.out);
    }
}

// Lists of every value type print each element in its own form, and take
// their elements back by index.
TEST_F(ListTest, ElementsOfEveryValueType)
{
    // Reals print with six significant digits and keep their trailing zeros, so 2.5 becomes
    // 2.50000 and -0.75 becomes -0.750000.
    const KVTList<double> reals(2.5, KVTList<double>(-0.75, KVTList<double>()));
    const KVTList<bool> truths(true, KVTList<bool>(false, KVTList<bool>()));
    const KVTList<char> plain('x', KVTList<char>());
    const KVTList<KVT_char> chars(KVT_char('a'), KVTList<KVT_char>('\n', KVTList<KVT_char>()));
    const KVTList<KVTSet<int>> sets(
        KVT_index_set(3), KVTList<KVTSet<int>>(KVTSet<int>(), KVTList<KVTSet<int>>()));
    EXPECT_EQ(KVT_to_string(reals), "<.2.50000,-0.750000.>");
    EXPECT_EQ(KVT_to_string(truths), "<.true,false.>");
    EXPECT_EQ(KVT_to_string(plain), "<.'x'.>");
    EXPECT_EQ(KVT_to_string(chars), "<.'a','\\n'.>");
    EXPECT_EQ(KVT_to_string(sets), "<.{3,2,1},{}.>");
    EXPECT_EQ(hd(chars), KVT_char('a'));
    EXPECT_EQ(chars[2], KVT_char('\n'));
    EXPECT_EQ(hd(sets), KVT_index_set(3));
    EXPECT_EQ(sets[2].count, 0);
    EXPECT_EQ(reals[2], -0.75);
    EXPECT_FALSE(truths[2]);
}

// Inequality must stop as early as equality does. {5,2} against {1,2} is decided by the first
// pair, after one comparison; {1,2} against {1,3} needs two; a list against the empty list needs
// none.
TEST_F(ListTest, InequalityCallsTheElementsAsEqualityDoes)
{
    const struct {
        Ints a, b;
        bool differ;
        int compares;
    } cases[] = {
        {{}, {}, false, 0},
        {{1}, {}, true, 0},
        {{1, 2}, {1, 2}, false, 2},
        {{1, 2}, {1, 3}, true, 2},
        {{5, 2}, {1, 2}, true, 1},
    };
    for (const auto& c : cases) {
        const KVTList<Counted> a = list_of<Counted>(c.a);
        const KVTList<Counted> b = list_of<Counted>(c.b);
        // The lists are built first and the counter cleared afterwards, so only the comparisons
        // made by != are counted.
        Counted::reset();
        EXPECT_EQ(a != b, c.differ) << KVT_to_string(a) << " vs " << KVT_to_string(b);
        EXPECT_EQ(Counted::compares, c.compares);
    }
    const KVTList<Counted> l = list_of<Counted>({1, 2});
    const KVTList<Counted> copy = l; // NOLINT(performance-unnecessary-copy-initialization): shares the nodes
    Counted::reset();
    EXPECT_FALSE(l != copy);
    EXPECT_EQ(Counted::compares, 0);
}

// A list from an iterator range or a standard container holds its elements
// in their order, one new node each.
TEST_F(ListTest, AListFromARangeOrAContainerHoldsItsElementsInOrder)
{
    const std::vector<int> v{3, 1, 2};
    const int plain[] = {4, 5};
    const std::list<long> longs{7L, 8L};
    const std::set<int> ordered{3, 1, 2};
    const std::forward_list<int> forward{9, 8};
    const std::vector<std::string> words{"a", "b"};
    const std::string letters("xy");
    // Stream iterators can be read only once, so the constructor has to build the list in a single
    // pass and cannot measure the range first.
    std::istringstream numbers("1 2 3");
    const KVTList<int> l{6, 5};
    const KVTSet<int> s{1, 2}; // enumerates 2, 1
    const struct {
        std::string got, expected;
    } cases[] = {
        {KVT_to_string(KVTList<int>(v)), "<.3,1,2.>"},
        {KVT_to_string(KVTList<int>(v.begin(), v.end())), "<.3,1,2.>"},
        {KVT_to_string(KVTList<int>(v.rbegin(), v.rend())), "<.2,1,3.>"},
        {KVT_to_string(KVTList<int>(std::vector<int>())), "<..>"},
        {KVT_to_string(KVTList<int>(v.end(), v.end())), "<..>"},
        {KVT_to_string(KVTList<int>(plain, plain + 2)), "<.4,5.>"},
        {KVT_to_string(KVTList<long>(longs)), "<.7,8.>"},
        {KVT_to_string(KVTList<long>(v)), "<.3,1,2.>"},
        {KVT_to_string(KVTList<int>(ordered)), "<.1,2,3.>"},
        {KVT_to_string(KVTList<int>(forward)), "<.9,8.>"},
        {KVT_to_string(KVTList<KVT_string>(words)), "<.\"a\",\"b\".>"},
        {KVT_to_string(KVTList<KVT_char>(letters)), "<.'x','y'.>"},
        {KVT_to_string(KVTList<int>(std::istream_iterator<int>(numbers), std::istream_iterator<int>())),
            "<.1,2,3.>"},
        {KVT_to_string(KVTList<int>(l.begin(), l.end())), "<.6,5.>"},
        {KVT_to_string(KVTList<int>(s.begin(), s.end())), "<.2,1.>"},
        {KVT_to_string(KVTList<int>{v}), "<.3,1,2.>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    // A range taken from another list still makes new nodes. Only copying the list itself shares
    // them.
    EXPECT_NE(KVTList<int>(l.begin(), l.end()).first, l.first);

    const std::vector<Counted> counted{Counted(1), Counted(2), Counted(3)};
    Counted::reset();
    const KVTList<Counted> made(counted);
    EXPECT_EQ(Counted::copies, 3);
    EXPECT_EQ(len(made), 3);
    EXPECT_EQ(made[3].v, 3);
}

// Makes the first, second and third copy throw in turn. With the failure at 3, two nodes already
// exist and must be released before the exception reaches the caller, so live returns to the three
// originals in v.
TEST_F(ListTest, AFailedElementReleasesTheNodesMadeSoFar)
{
    const std::vector<CopyOnly> v{CopyOnly(1), CopyOnly(2), CopyOnly(3)};
    const int live = CopyOnly::live;
    for (int at = 1; at <= 3; ++at) {
        CopyOnly::reset();
        CopyOnly::fail_at = at;
        EXPECT_THROW(KVTList<CopyOnly>(v.begin(), v.end()), std::runtime_error) << at;
        EXPECT_EQ(CopyOnly::live, live) << at;
    }
    // The last round leaves fail_at set, and it is shared by the whole program, so the state is
    // reset before other code copies such elements.
    CopyOnly::reset();
}

// A module's overloads, and its types, in a namespace of their own: their
// names hide no other test's.
namespace range_calls {

// A module's overloads for a standard container and for a list.
const char* taken(const std::vector<int>&) { return "vector"; }
const char* taken(const KVTList<int>&) { return "list"; }

// Derived from a list and iterable like a container. The test uses it to check that making a list
// from it is a plain copy that shares nodes, not a walk that makes new ones.
struct Crate : KVTList<int> {
    using KVTList<int>::KVTList;
};

// An element made from an integer or from a pointer to one.
struct Either {
    int v = 0;
    // Records which constructor ran, so that the text form can tell them apart: @5 for a pointer
    // to 5 and 5 for the integer itself.
    bool pointed = false;
    Either() = default;
    // cppcheck-suppress noExplicitConstructor
    Either(int x) : v(x) {} // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    Either(const int* x) : v(*x), pointed(true) {} // NOLINT(google-explicit-constructor)
    bool operator==(const Either& o) const { return v == o.v && pointed == o.pointed; }
};
std::string KVT_to_string(const Either& e) { return (e.pointed ? "@" : "") + KVT_int_to_string(e.v); }

// An element that holds a list of its own type: its copy copies that list,
// while the element type is still being completed.
struct Branch {
    int tag = 0;
    KVTList<Branch> children;
    bool operator==(const Branch& o) const { return tag == o.tag && children == o.children; }
};
std::string KVT_to_string(const Branch& b) { return KVT_int_to_string(b.tag) + KVT_to_string(b.children); }

} // namespace range_calls

// The constructors from a range or a container take no call that had a
// meaning before: copies, prepends and brace lists stay as they were, and
// neither is implicit, so braces passed to an overload set keep their target.
TEST_F(ListTest, TheRangeConstructorsChangeNoCallThatHadAMeaning)
{
    using range_calls::Crate;
    using range_calls::Either;
    using range_calls::taken;
    static_assert(std::is_constructible<KVTList<int>, std::vector<int>>::value);
    static_assert(std::is_constructible<KVTList<int>, const int*, const int*>::value);
    // Constructible but not convertible: a list is made from a vector only when the call names the
    // list type.
    static_assert(!std::is_convertible<std::vector<int>, KVTList<int>>::value);
    // The runtime's own values are no containers here.
    static_assert(!std::is_constructible<Nested, KVTList<int>>::value);
    static_assert(!std::is_constructible<KVTList<int>, KVTSet<int>>::value);
    static_assert(!std::is_constructible<KVTList<KVT_char>, KVT_string>::value);
    // A text literal is an array, no container.
    static_assert(!std::is_constructible<KVTList<char>, const char(&)[3]>::value);
    // What converts to an element is never taken apart: a container, or iterators, of the element type.
    static_assert(!std::is_constructible<KVTList<std::vector<int>>, std::vector<int>>::value);
    static_assert(!std::is_constructible<KVTList<const int*>, int*, int*>::value);

    const std::vector<int> v{1, 2};
    EXPECT_STREQ(taken({v.begin(), v.end()}), "vector");
    EXPECT_STREQ(taken({v}), "vector");
    EXPECT_STREQ(taken(KVTList<int>(v)), "list");

    const Crate crate{1, 2};
    // The same first node proves that the copy constructor was chosen; taking crate as a container
    // would have made new nodes.
    EXPECT_EQ(KVTList<int>(crate).first, crate.first);
    const KVTList<int> l{3};
    const Nested tail{KVTList<int>{4}};
    const Nested prepended(l, tail);
    EXPECT_EQ(KVT_to_string(prepended), "<.<.3.>,<.4.>.>");
    // The second argument became the tail itself, so its nodes are shared and the call was read as
    // a prepend.
    EXPECT_EQ(tl_n(prepended, 1).first, tail.first);
    // A pointer is an iterator, and {} makes a null one; an element that a
    // pointer and its target both make still takes braces and parentheses
    // with {} as a prepend.
    int x = 5;
    int* p = &x;
    const KVTList<Either> braced{p, {}};
    const KVTList<Either> parenthesised(p, {});
    EXPECT_EQ(KVT_to_string(braced), "<.@5.>");
    EXPECT_EQ(KVT_to_string(parenthesised), "<.@5.>");
    // The element type is itself a vector, so {v} is a list of one vector, not a list made from
    // the numbers in v.
    EXPECT_EQ(len(KVTList<std::vector<int>>{v}), 1);
    EXPECT_EQ(len(KVTList<std::vector<int>>{v, v}), 2);

    static_assert(std::is_copy_constructible<range_calls::Branch>::value);
    const KVTList<range_calls::Branch> tree{range_calls::Branch{1, {range_calls::Branch{2, {}}}}};
    const range_calls::Branch top = tree[1];
    // top is a copy of the outer branch, yet its children start at the same node as those in the
    // tree, because copying a branch copies its list by sharing.
    EXPECT_EQ(top.children.first, hd(tree).children.first);
    // The outer branch prints its tag 1 and then its children, <.2<..>.>, where 2 is followed by
    // its own empty list.
    EXPECT_EQ(KVT_to_string(tree), "<.1<.2<..>.>.>");
}

} // namespace
