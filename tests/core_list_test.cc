// Tests of the list core: counts, sharing, release, index, equality, concatenation and length.
#include "core/core_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "small_stack.h"

namespace {

// A node holding an int that counts live nodes, `eq` calls and `cp` calls,
// and can be told to fail on a given copy.
class Probe : public core_ln {
public:
    int v;
    // Raised by the constructor and lowered by the destructor, so a value above zero after a test
    // means a leak and one below zero a double destruction.
    static inline int live = 0;
    static inline int eqs = 0;
    static inline int cps = 0;
    static inline int fail_on_cp = 0; // the 1-based copy that throws; 0 for none

    explicit Probe(int x) : v(x) { ++live; }
    ~Probe() override { --live; }
    // The cast is unchecked, so both lists compared must hold Probe nodes.
    bool eq(core_ln* y) const override
    {
        ++eqs;
        return v == static_cast<const Probe*>(y)->v;
    }
    // The call is counted before the comparison and the throw comes before the new node, so a
    // failed copy never raises live. With fail_on_cp at 2 the first call copies and the second
    // throws. Since cps is at least 1 by then, 0 never matches.
    core_ln* cp() override
    {
        if (++cps == fail_on_cp) {
            throw std::bad_alloc();
        }
        return new Probe(v);
    }
};

// The returned node has no owner yet; the callers here hand it to a core_list at once, which then
// releases it.
core_ln* fresh(int v) { return new Probe(v); }

// Takes over the count that `p` carries, as a typed list does with a result of `+`.
core_list adopt(core_ln* p)
{
    core_list l;
    // Set directly, without raising the count: an extra count would keep the node from reaching
    // zero and TearDown would report a leak. A null result, from two empty lists, simply leaves
    // the list empty.
    l.first = p;
    return l;
}

// Builds the chain from the back, since a list grows at its front: for {1, 2, 3} it prepends 3,
// then 2, then 1.
core_list make(std::initializer_list<int> vs)
{
    std::vector<int> rev(vs);
    std::optional<core_list> l(std::in_place);
    for (auto it = rev.rbegin(); it != rev.rend(); ++it) {
        // The longer list has to exist before emplace runs, because emplace destroys the old list
        // first. By then the new node holds the old chain, so its nodes survive.
        core_list longer(fresh(*it), &*l);
        l.emplace(std::move(longer));
    }
    return std::move(*l);
}

// The pointers returned hold no counts, so they are valid just as long as something else keeps the
// nodes alive, and collecting them does not disturb what refs reports.
std::vector<core_ln*> nodes(const core_list& l)
{
    std::vector<core_ln*> r;
    for (core_ln* p = l.first; p != nullptr; p = p->next) {
        r.push_back(p);
    }
    return r;
}

std::vector<int> chain_values(const core_list& l)
{
    std::vector<int> r;
    for (core_ln* p : nodes(l)) {
        r.push_back(static_cast<Probe*>(p)->v);
    }
    return r;
}

// Gives the counts from first node to last. A node is counted once for each list that starts at it
// and once for each node that links to it, so an unshared list of three gives {1, 1, 1}.
std::vector<std::int32_t> refs(const core_list& l)
{
    std::vector<std::int32_t> r;
    for (core_ln* p : nodes(l)) {
        r.push_back(p->ref);
    }
    return r;
}

// Every test starts with fresh counters and must leave no node alive.
class ListCore : public testing::Test {
protected:
    void SetUp() override
    {
        Probe::live = 0;
        Probe::eqs = 0;
        Probe::cps = 0;
        // The counters are static and outlive a test. The failed-copy test leaves this one at 3,
        // which would make a later concatenation throw.
        Probe::fail_on_cp = 0;
    }
    // Runs after the test body has returned, when its local lists have already been destroyed.
    void TearDown() override { EXPECT_EQ(Probe::live, 0) << "nodes leaked or destroyed twice"; }
};

TEST_F(ListCore, EmptyListHasNoNodes)
{
    const core_list e;
    EXPECT_EQ(!e, 0);
    for (const int n : {1, 0, -1, -1000}) {
        EXPECT_EQ(e[n], nullptr) << n;
    }
    core_ln::up(nullptr);
    core_ln::down(nullptr);
}

TEST_F(ListCore, IndexCountsFromOneAndClampsBelow)
{
    const core_list l = make({10, 20, 30});
    // cppcheck-suppress compareBoolExpressionWithInt ; `!` of a list is its length
    EXPECT_EQ(!l, 3);
    const std::vector<core_ln*> ns = nodes(l);
    const struct {
        int n;
        core_ln* node;
    } cases[] = {{-7, ns[0]}, {0, ns[0]}, {1, ns[0]}, {2, ns[1]}, {3, ns[2]}};
    for (const auto& c : cases) {
        EXPECT_EQ(l[c.n], c.node) << c.n;
    }
    // Indexing hands out plain pointers, so the counts must be the same after all the lookups.
    EXPECT_EQ(refs(l), (std::vector<std::int32_t>{1, 1, 1}));
}

// The eqs column pins how far the walk goes: {1, 2, 3} against {1, 2} calls eq twice and then
// finds one side ended, and {1, 2, 3} against {1, 9, 3} stops at the second pair.
TEST_F(ListCore, EqualityComparesElementsUntilAnEndOrADifference)
{
    const struct {
        std::initializer_list<int> a, b;
        bool equal;
        int eqs;
    } cases[] = {
        {{}, {}, true, 0},
        {{}, {1}, false, 0},
        {{1}, {}, false, 0},
        {{1, 2, 3}, {1, 2, 3}, true, 3},
        {{1, 2, 3}, {1, 2}, false, 2},
        {{1, 2}, {1, 2, 3}, false, 2},
        {{1, 2, 3}, {1, 9, 3}, false, 2},
        {{7, 2}, {1, 2}, false, 1},
    };
    for (const auto& c : cases) {
        const core_list a = make(c.a);
        const core_list b = make(c.b);
        Probe::eqs = 0;
        EXPECT_EQ(a == b, c.equal) << testing::PrintToString(chain_values(a))
                                   << " == " << testing::PrintToString(chain_values(b));
        EXPECT_EQ(Probe::eqs, c.eqs) << testing::PrintToString(chain_values(a))
                                     << " == " << testing::PrintToString(chain_values(b));
    }
}

TEST_F(ListCore, EqualityStopsAtTheFirstSharedNode)
{
    const core_list a = make({1, 2, 3});
    const core_list copy(a); // NOLINT(performance-unnecessary-copy-initialization): the copy is the point
    EXPECT_TRUE(a == copy);
    EXPECT_TRUE(a == a);
    EXPECT_EQ(Probe::eqs, 0);

    // The lists below have separate first nodes but meet at the same second node, so one eq call
    // settles each comparison. The counter is not reset in between, hence 1 and then 2.
    const core_list rest = make({2, 3});
    const core_list x(fresh(1), &rest);
    const core_list y(fresh(1), &rest);
    const core_list z(fresh(4), &rest);
    EXPECT_TRUE(x == y);
    EXPECT_EQ(Probe::eqs, 1);
    EXPECT_FALSE(x == z);
    EXPECT_EQ(Probe::eqs, 2);
}

// The core's own `!=`: the negation of `==`, with the same early stops.
TEST_F(ListCore, InequalityIsTheNegatedEqualityWithItsEarlyStops)
{
    const core_list rest = make({2, 3});
    const core_list shared_tail(fresh(1), &rest);
    const core_list other_head(fresh(4), &rest);
    const core_list same_values = make({1, 2, 3});
    const core_list shorter = make({1, 2});
    const core_list empty;
    // The struct holds references, so the lists above must outlive the table.
    const struct {
        const char* what;
        const core_list& a;
        const core_list& b;
        bool unequal;
        int eqs;
    } cases[] = {
        {"both empty", empty, empty, false, 0},
        {"one empty", empty, shorter, true, 0},
        {"the same list", same_values, same_values, false, 0},
        {"equal values, separate nodes", same_values, shared_tail, false, 3},
        {"a prefix", same_values, shorter, true, 2},
        {"heads differ before a shared tail", shared_tail, other_head, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Probe::eqs = 0;
        EXPECT_EQ(c.a != c.b, c.unequal);
        // Checked before the operands are swapped, because the reversed comparison adds its own eq
        // calls.
        EXPECT_EQ(Probe::eqs, c.eqs);
        EXPECT_EQ(c.b != c.a, c.unequal);
    }
}

TEST_F(ListCore, CopyAndPrependShareNodes)
{
    const core_list t = make({2, 3});
    const core_list copy(t);
    EXPECT_EQ(copy.first, t.first);
    // Copying a list raises the count of its first node alone; the second is still held just by
    // the first.
    EXPECT_EQ(refs(t), (std::vector<std::int32_t>{2, 1}));

    const core_list l(fresh(1), &t);
    EXPECT_EQ(l.first->next, t.first);
    EXPECT_EQ(chain_values(l), (std::vector<int>{1, 2, 3}));
    // The middle count is 3 because that node is held by t, by copy and by the new first node. The
    // new node and the last one have a single holder each.
    EXPECT_EQ(refs(l), (std::vector<std::int32_t>{1, 3, 1}));
    EXPECT_EQ(Probe::live, 3);
    EXPECT_EQ(Probe::cps, 0);

    const core_list e;
    const core_list single(fresh(5), &e);
    EXPECT_EQ(single.first->next, nullptr);
    EXPECT_EQ(!single, 1);
}

TEST_F(ListCore, ConcatenationCopiesTheLeftAndSharesTheRight)
{
    const struct {
        std::initializer_list<int> a, b;
    } cases[] = {{{}, {}}, {{}, {4, 5}}, {{1, 2, 3}, {}}, {{1, 2, 3}, {4, 5}}, {{1}, {4}}};
    for (const auto& c : cases) {
        const core_list a = make(c.a);
        const core_list b = make(c.b);
        SCOPED_TRACE(
            testing::PrintToString(chain_values(a)) + " + " + testing::PrintToString(chain_values(b)));
        const std::vector<core_ln*> a_nodes = nodes(a);
        const std::vector<std::int32_t> a_refs = refs(a);
        const std::vector<std::int32_t> b_refs = refs(b);
        const int live_before = Probe::live;
        Probe::cps = 0;
        {
            // The result lives in an inner block so that its release can be checked afterwards:
            // the counts and the number of live nodes must return to what they were.
            const core_list r = adopt(a + b);
            if (a.first == nullptr) {
                EXPECT_EQ(r.first, b.first);
            }
            std::vector<int> expected(c.a);
            expected.insert(expected.end(), c.b);
            EXPECT_EQ(chain_values(r), expected);
            // One copy for each element on the left, even when the right side is empty: {1, 2, 3}
            // + {} still makes three.
            EXPECT_EQ(Probe::cps, static_cast<int>(c.a.size()));
            EXPECT_EQ(Probe::live, live_before + static_cast<int>(c.a.size()));
            const std::vector<core_ln*> r_nodes = nodes(r);
            for (std::size_t i = 0; i < a_nodes.size(); ++i) {
                EXPECT_NE(r_nodes[i], a_nodes[i]);
                EXPECT_EQ(r_nodes[i]->ref, 1);
            }
            if (b.first != nullptr) {
                // Indexes start at 1, so with three elements on the left, index 4 must be the
                // right list's own first node and not a copy.
                EXPECT_EQ(r[static_cast<int>(c.a.size()) + 1], b.first);
                EXPECT_EQ(b.first->ref, b_refs[0] + 1);
            }
            EXPECT_EQ(nodes(a), a_nodes);
            EXPECT_EQ(refs(a), a_refs);
        }
        EXPECT_EQ(refs(a), a_refs);
        EXPECT_EQ(refs(b), b_refs);
        EXPECT_EQ(Probe::live, live_before);
    }
}

TEST_F(ListCore, FailedCopyInConcatenationReleasesTheCopiesMade)
{
    const core_list a = make({1, 2, 3});
    const core_list b = make({4, 5});
    // Fails the first, second and third copy in turn. At k = 3 two copies exist when the exception
    // comes, and 5 live nodes afterwards, the three of a and two of b, show that both were
    // destroyed.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        Probe::cps = 0;
        Probe::fail_on_cp = k;
        EXPECT_THROW(adopt(a + b), std::bad_alloc);
        EXPECT_EQ(Probe::live, 5);
        EXPECT_EQ(chain_values(a), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(refs(a), (std::vector<std::int32_t>{1, 1, 1}));
        EXPECT_EQ(refs(b), (std::vector<std::int32_t>{1, 1}));
    }
}

TEST_F(ListCore, ReleaseDestroysExactlyTheNodesNoLongerHeld)
{
    std::optional<core_list> l(make({1, 2, 3, 4, 5}));
    std::optional<core_list> copy(std::in_place, *l);
    // Dropping the copy just lowers the first node's count from 2 to 1, so all five nodes stay.
    copy.reset();
    EXPECT_EQ(Probe::live, 5);
    EXPECT_EQ(l->first->ref, 1);
    l.reset();
    EXPECT_EQ(Probe::live, 0);

    std::optional<core_list> rest(make({3, 4}));
    std::optional<core_list> x(std::in_place, fresh(1), &*rest);
    std::optional<core_list> left(make({8, 9}));
    // The result has its own copies of 8 and 9, linked to the nodes 3 and 4 that x also uses. Once
    // left and rest are gone, the node 3 is held by x's first node and by the copy of 9, so its
    // count is 2.
    std::optional<core_list> y(std::in_place, adopt(*left + *rest));
    left.reset();
    rest.reset();
    core_ln* shared = x->first->next;
    EXPECT_EQ(y->first->next->next, shared);
    EXPECT_EQ(shared->ref, 2);
    // Two shared nodes, one of x and two copies in y.
    EXPECT_EQ(Probe::live, 2 + 1 + 2);

    x.reset();
    EXPECT_EQ(Probe::live, 4);
    EXPECT_EQ(shared->ref, 1);
    EXPECT_EQ(chain_values(*y), (std::vector<int>{8, 9, 3, 4}));
    y.reset();
}

TEST_F(ListCore, IdIsTheAddressAndDiffersBetweenLiveNodes)
{
    static_assert(sizeof(std::declval<core_ln&>().id()) >= sizeof(void*),
        "a node's identity must hold a whole address");
    // Both nodes hold the value 1 and are alive together, so just their addresses tell them apart;
    // the address of a destroyed node could be used again.
    const core_list l = make({1, 1});
    core_ln* p = l[1];
    core_ln* q = l[2];
    EXPECT_NE(p->id(), q->id());
    EXPECT_EQ(p->id(), reinterpret_cast<std::intptr_t>(p));
}

// A release that called itself for the next node would nest a million calls deep and overflow the
// stack, so the chain has to be released in a loop.
TEST_F(ListCore, ReleasingAMillionNodesNeedsOnlyASmallStack)
{
    constexpr int count = 1000000;
    std::optional<core_list> l(std::in_place);
    for (int i = 0; i < count; ++i) {
        core_list longer(fresh(i), &*l);
        l.emplace(std::move(longer));
    }
    ASSERT_EQ(Probe::live, count);

    // The list is built on the normal stack and just its release runs on the small one, so that
    // release alone is put to the test.
    on_small_stack([&l] { l.reset(); });
    EXPECT_FALSE(l.has_value());
}

} // namespace
