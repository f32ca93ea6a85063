// Tests of the node pool: reuse, size classes, trimming, many nodes, failed allocations, a module's own node
// classes, and values released after the pool's end.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_set.h"
#include "core/core_list.h"
#include "core/core_pool.h"
#include "core/core_set.h"
#include "counting_heap.h"

namespace {

constexpr std::size_t slab_bytes = KVT_impl::pool_slab_bytes;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A module's own list node of `Size` bytes aligned to `Align`, counting its
// live instances. Its element is its address, so no two are equal.
template <std::size_t Size, std::size_t Align = alignof(core_ln)>
class alignas(Align) PaddedListNode : public core_ln {
public:
    static inline int live = 0;
    unsigned char pad[Size - sizeof(core_ln)] = {};

    PaddedListNode() { ++live; }
    PaddedListNode(const PaddedListNode&) = delete;
    PaddedListNode& operator=(const PaddedListNode&) = delete;
    ~PaddedListNode() override { --live; }
    bool eq(core_ln* y) const override { return this == y; }
    core_ln* cp() override { return new PaddedListNode; }
};

// A module's own set node of `Size` bytes.
template <std::size_t Size>
class PaddedSetNode : public core_sn {
public:
    static inline int live = 0;
    unsigned char pad[Size - sizeof(core_sn)] = {};

    PaddedSetNode() { ++live; }
    PaddedSetNode(const PaddedSetNode&) = delete;
    PaddedSetNode& operator=(const PaddedSetNode&) = delete;
    ~PaddedSetNode() override { --live; }
    bool eq(core_sn* y) const override { return this == y; }
    core_sn* cp() override { return new PaddedSetNode; }
    void del() override { delete this; }
};

// Prepends a new node of class Node to `l`; returns its address.
template <class Node>
std::uintptr_t prepend(core_list& l)
{
    core_ln* p = nullptr;
    if constexpr (std::is_default_constructible_v<Node>) {
        p = new Node;
    } else {
        p = new Node(7);
    }
    p->next = l.first;
    l.first = p;
    return address(p);
}

// Every test leaves the pool as it found it: no node of its own left alive,
// no slab more held once trimmed, and the heap balanced.
class PoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        KVT_pool_trim();
        before_ = KVT_pool_statistics();
        heap_before_ = heap::balance();
    }
    void TearDown() override
    {
        heap::fail_at = 0;
        if (IsSkipped()) {
            return;
        }
        EXPECT_EQ(KVT_pool_statistics().blocks_live, before_.blocks_live);
        KVT_pool_trim();
        EXPECT_EQ(KVT_pool_statistics().slabs, before_.slabs);
        // A failure's report takes heap storage of its own.
        if (!HasFailure()) {
            EXPECT_EQ(heap::balance(), heap_before_);
        }
    }
    // The pool's blocks are seen only where nodes come from it: not in
    // sanitizer builds, nor under valgrind.
    static bool pooled() { return KVT_pool_active(); }
    std::size_t live_since_start() const { return KVT_pool_statistics().blocks_live - before_.blocks_live; }

    KVT_pool_stats before_;
    long heap_before_ = 0;
};

#define SKIP_UNLESS_POOLED()                                                                                 \
    if (!pooled()) {                                                                                         \
        GTEST_SKIP() << "nodes bypass the pool in this build";                                               \
    }

TEST_F(PoolTest, AFreedBlockGoesToTheNextNodeOfItsSize)
{
    SKIP_UNLESS_POOLED();
    KVTList<int> a(1, {});
    const std::uintptr_t freed = address(a.first);
    // cppcheck-suppress unreadVariable ; assigning the empty list releases the node
    a = KVTList<int>();
    const KVTList<double> wider(2.0, {});
    EXPECT_NE(address(wider.first), freed) << "a node of 32 bytes took a block of 24";
    KVTSet<int> s{3};
    EXPECT_EQ(address(s.first), freed) << "list and set nodes of one size share its blocks";
    s.clear();
    const KVTList<int> b(4, {});
    EXPECT_EQ(address(b.first), freed);
    EXPECT_EQ(live_since_start(), 2U);
}

// One size of node: how many bytes a block takes in a fresh slab, and the
// alignment that every block has.
struct SizeCase {
    const char* node;
    // cppcheck-suppress unusedStructMember ; read by the test names
    std::size_t size;
    std::size_t block; // 0: not pooled, one allocation per node
    std::size_t align; // in a slab
    std::size_t needs; // the class's own alignment, which every node has
    std::uintptr_t (*make)(core_list&);
};

class PoolSizeTest : public PoolTest, public testing::WithParamInterface<SizeCase> {};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.node; }

// Where nodes bypass the pool, each is an allocation of its own, aligned as
// its class needs.
TEST_P(PoolSizeTest, NodesLieBackToBackInBlocksOfTheirRoundedSize)
{
    const SizeCase& c = GetParam();
    const bool in_slabs = pooled() && c.block != 0;
    std::vector<std::uintptr_t> made;
    made.reserve(40);
    const long allocations = heap::allocations;
    {
        core_list l;
        for (int i = 0; i < 40; ++i) {
            made.push_back(c.make(l));
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i] % (in_slabs ? c.align : c.needs), 0U) << "node " << i;
            if (i > 0 && in_slabs) {
                EXPECT_EQ(made[i] - made[i - 1], c.block) << "node " << i;
            }
        }
        if (in_slabs) {
            EXPECT_EQ(live_since_start(), 40U);
            EXPECT_EQ(heap::allocations - allocations, 1) << "one slab for the 40 nodes";
        } else {
            EXPECT_EQ(live_since_start(), 0U);
            EXPECT_EQ(heap::allocations - allocations, 40) << "one allocation per node";
        }
    }
    if (in_slabs) {
        // Released newest first, so the oldest block is on top of the free list.
        core_list l;
        EXPECT_EQ(c.make(l), made.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolSizeTest,
    testing::Values(
        SizeCase{"KVTListNode<int>", sizeof(KVTListNode<int>), 24, 8, 8, prepend<KVTListNode<int>>},
        SizeCase{"PaddedListNode<32>", 32, 32, 32, 8, prepend<PaddedListNode<32>>},
        SizeCase{"PaddedListNode<40>", 40, 40, 8, 8, prepend<PaddedListNode<40>>},
        SizeCase{"PaddedListNode<48, 16>", 48, 48, 16, 16, prepend<PaddedListNode<48, 16>>},
        SizeCase{"PaddedListNode<64, 64>", 64, 64, 64, 64, prepend<PaddedListNode<64, 64>>},
        SizeCase{"PaddedListNode<136>", 136, 136, 8, 8, prepend<PaddedListNode<136>>},
        SizeCase{"PaddedListNode<256>", 256, 256, 256, 8, prepend<PaddedListNode<256>>},
        SizeCase{"PaddedListNode<264>", 264, 0, 8, 8, prepend<PaddedListNode<264>>},
        SizeCase{"PaddedListNode<384, 128>", 384, 0, 128, 128, prepend<PaddedListNode<384, 128>>}),
    [](const testing::TestParamInfo<SizeCase>& info) { return "Bytes" + std::to_string(info.param.size); });

TEST_F(PoolTest, TrimGivesBackTheSlabsWithoutALiveNodeAndNoneOfTheirBlocks)
{
    SKIP_UNLESS_POOLED();
    const KVTList<int> kept(0, {});
    {
        KVTList<int> l;
        for (int i = 0; i < 100000; ++i) {
            l = KVTList<int>(i, l);
        }
        EXPECT_EQ(live_since_start(), 100001U);
    }
    const KVT_pool_stats held = KVT_pool_statistics();
    EXPECT_EQ(held.blocks_live - before_.blocks_live, 1U);
    EXPECT_GE(held.bytes_held - before_.bytes_held, 100001U * 24)
        << "the freed blocks are kept for new nodes";

    const std::size_t given = KVT_pool_trim();
    const KVT_pool_stats trimmed = KVT_pool_statistics();
    EXPECT_EQ(given, held.bytes_held - trimmed.bytes_held);
    EXPECT_EQ(trimmed.slabs - before_.slabs, 1U) << "the slab of the node still alive stays";
    EXPECT_EQ(trimmed.blocks_live - before_.blocks_live, 1U);
    EXPECT_EQ(KVT_pool_trim(), 0U);

    // The rest of the kept slab serves the next nodes; no block of a slab
    // given back is handed out.
    const std::size_t rest = trimmed.blocks_free - before_.blocks_free;
    ASSERT_GT(rest, 2000U);
    KVTList<int> again;
    for (std::size_t i = 0; i < rest; ++i) {
        again = KVTList<int>(static_cast<int>(i), again);
        ASSERT_EQ(address(again.first) / slab_bytes, address(kept.first) / slab_bytes) << "node " << i;
    }
    EXPECT_EQ(KVT_pool_statistics().slabs, trimmed.slabs);
}

TEST_F(PoolTest, ManyNodesCostTheirOwnSizeAndAllComeBack)
{
    SKIP_UNLESS_POOLED();
    constexpr int n = 1 << 20;
    {
        KVTList<int> l;
        KVTSet<int> s;
        KVTMap<int, int> m;
        for (int i = 0; i < n; ++i) {
            l = KVTList<int>(i, l);
        }
        for (int i = 0; i < 100000; ++i) {
            s.insert(i);
            m.put(i, -i);
        }
        EXPECT_EQ(live_since_start(), static_cast<std::size_t>(n) + 200000U);
        // Each node takes its own size (24 bytes for a list or set node of an
        // int, 32 for a map node of two): the slabs hold little more.
        const std::size_t held = KVT_pool_statistics().bytes_held - before_.bytes_held;
        const std::size_t nodes = (static_cast<std::size_t>(n) + 100000U) * 24U + std::size_t{100000} * 32U;
        EXPECT_LE(held, nodes / 1000 * 1001 + 3 * slab_bytes);
        EXPECT_EQ(len(l), n);
        EXPECT_EQ(s.size(), 100000U);
        EXPECT_EQ(m.at(99999), -99999);
    }
    EXPECT_EQ(live_since_start(), 0U);
    KVT_pool_trim();
    EXPECT_EQ(KVT_pool_statistics().slabs, before_.slabs);
}

// A module's own node classes of several sizes, mixed in one list and one set,
// released by the cores' own release: each block returns to its class.
TEST_F(PoolTest, AModulesOwnNodeClassesReleaseIntoTheirOwnSizes)
{
    std::vector<std::uintptr_t> forty;
    forty.reserve(300);
    const long allocations = heap::allocations;
    {
        core_list l;
        core_set s;
        for (int i = 0; i < 300; ++i) {
            forty.push_back(prepend<PaddedListNode<40>>(l));
            prepend<PaddedListNode<64, 64>>(l);
            prepend<PaddedListNode<520>>(l);
            s.insert(new PaddedSetNode<40>);
            s.insert(new PaddedSetNode<200>);
            s.insert(new PaddedSetNode<1000>);
        }
        EXPECT_EQ((PaddedListNode<40>::live + PaddedListNode<64, 64>::live + PaddedListNode<520>::live), 900);
        EXPECT_EQ(PaddedSetNode<40>::live + PaddedSetNode<200>::live + PaddedSetNode<1000>::live, 900);
        if (pooled()) {
            EXPECT_EQ(live_since_start(), 1200U) << "the nodes of 520 and 1000 bytes are the heap's";
        } else {
            EXPECT_EQ(heap::allocations - allocations, 1800);
        }
    }
    EXPECT_EQ((PaddedListNode<40>::live + PaddedListNode<64, 64>::live + PaddedListNode<520>::live), 0);
    EXPECT_EQ(PaddedSetNode<40>::live + PaddedSetNode<200>::live + PaddedSetNode<1000>::live, 0);
    if (pooled()) {
        // The list went first to last, so its oldest node of 40 bytes was
        // freed last, after the set's, which went before it.
        core_list l;
        EXPECT_EQ(prepend<PaddedListNode<40>>(l), forty.front());
    }
}

// The operations that make nodes, each run while the class of its nodes has
// `left` blocks before it needs a new slab, and that slab cannot be had.
struct Operands {
    KVTList<int> list{1, 2, 3, 4, 5};
    KVTSet<int> set{1, 2, 3, 4, 5};
    // A map node of two shorts takes 24 bytes, as a list or set node of an int does.
    KVTMap<short, short> map{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}};
    KVTSet<int> other{6, 7, 8};

    std::string state() const
    {
        return KVT_to_string(list) + KVT_to_string(set) + KVT_to_string(map) + KVT_to_string(other);
    }
};

struct FailureCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::size_t nodes; // nodes the operation makes
    std::function<void(Operands&)> run;
};

class PoolFailureTest : public PoolTest, public testing::WithParamInterface<FailureCase> {};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// In the pool, the operation runs when `left` blocks of its class remain, for
// each `left` short of what it needs, and the slab it then needs cannot be
// had. Where nodes bypass the pool, the k-th node's own allocation fails.
TEST_P(PoolFailureTest, AFailedAllocationReachesTheCallerAndChangesNothing)
{
    for (std::size_t k = 0; k < GetParam().nodes; ++k) {
        Operands o;
        // Fill the class of 24 bytes (list, set and map nodes of ints) up to
        // `k` free blocks.
        KVTList<int> filler;
        if (pooled()) {
            const std::size_t fill = KVT_pool_statistics().blocks_free - before_.blocks_free - k;
            for (std::size_t i = 0; i < fill; ++i) {
                filler = KVTList<int>(0, filler);
            }
            ASSERT_EQ(KVT_pool_statistics().blocks_free - before_.blocks_free, k);
        }
        const std::string state = o.state();
        const std::size_t live = KVT_pool_statistics().blocks_live;
        const long balance = heap::balance();
        heap::seen = 0;
        heap::fail_at = pooled() ? 1 : static_cast<long>(k) + 1;
        EXPECT_THROW(GetParam().run(o), std::bad_alloc) << k;
        heap::fail_at = 0;
        EXPECT_EQ(o.state(), state) << k;
        EXPECT_EQ(KVT_pool_statistics().blocks_live, live) << k;
        EXPECT_EQ(heap::balance(), balance) << k;
        GetParam().run(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, PoolFailureTest,
    testing::Values(FailureCase{"Prepend", 1, [](Operands& o) { o.list = KVTList<int>(0, o.list); }},
        FailureCase{"Concatenation", 5, [](Operands& o) { o.list = o.list + o.list; }},
        FailureCase{"SetCopy", 5, [](Operands& o) { o.other = o.set; }},
        FailureCase{"SetUnion", 8, [](Operands& o) { o.set = o.set + o.other; }},
        FailureCase{"SetInsert", 1, [](Operands& o) { o.set.insert(9); }},
        FailureCase{"MapPut", 1, [](Operands& o) { o.map.put(9, 90); }},
        FailureCase{"MapCopy", 5, [](Operands& o) { o.map = KVTMap<short, short>(o.map); }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// An element whose copy throws while `fail` is set.
struct Brittle {
    static inline bool fail = false;
    int v = 0;

    Brittle() = default;
    explicit Brittle(int x) : v(x) {}
    Brittle(const Brittle& o) : v(o.v) { check(); }
    Brittle& operator=(const Brittle& o)
    {
        check();
        v = o.v;
        return *this;
    }
    ~Brittle() = default;
    bool operator==(const Brittle& o) const { return v == o.v; }
    static void check()
    {
        if (fail) {
            throw std::bad_alloc();
        }
    }
};

std::string KVT_to_string(const Brittle& b) { return ::KVT_to_string(b.v); }

TEST_F(PoolTest, ANodeWhoseElementFailsToCopyGivesItsBlockBack)
{
    const KVTList<Brittle> l(Brittle(1), {});
    const std::uintptr_t top = pooled() ? address(KVTList<int>(0, {}).first) : 0;
    const std::size_t live = KVT_pool_statistics().blocks_live;
    Brittle::fail = true;
    EXPECT_THROW(static_cast<void>(KVTList<Brittle>(Brittle(2), l)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(KVTSet<Brittle>{Brittle(2)}), std::bad_alloc);
    Brittle::fail = false;
    EXPECT_EQ(KVT_pool_statistics().blocks_live, live);
    EXPECT_EQ(KVT_to_string(l), "<.1.>");
    if (pooled()) {
        EXPECT_EQ(address(KVTList<int>(0, {}).first), top)
            << "the failed nodes' block is the next one handed out";
    }
}

// Placement new still makes a node in the caller's own storage, which the
// pool never sees.
TEST_F(PoolTest, ANodeMadeInTheCallersStorageTakesNoBlock)
{
    alignas(KVTSetNode<int>) unsigned char set_node[sizeof(KVTSetNode<int>)];
    alignas(KVTListNode<int>) unsigned char list_node[sizeof(KVTListNode<int>)];
    auto* s = new (set_node) KVTSetNode<int>(5);
    auto* l = new (list_node) KVTListNode<int>(6);
    EXPECT_EQ(live_since_start(), 0U);
    EXPECT_EQ(s->hd + l->hd, 11);
    s->~KVTSetNode();
    l->~KVTListNode();
}

TEST(PoolBypass, TakesEffectOnlyWhileNoNodeLivesInThePool)
{
    // The counting heap keeps the pool in this executable, and a bypass is
    // for good: only its refusal can be tested here.
    if (!KVT_pool_active()) {
        GTEST_SKIP() << "nodes bypass the pool in this build";
    }
    const KVTList<int> l(1, {});
    EXPECT_FALSE(KVT_pool_bypass());
    EXPECT_TRUE(KVT_pool_active());
    EXPECT_EQ(len(KVTList<int>(2, l)), 2);
}

// Values that live in namespace scope and are filled at run time are released
// by static destruction after the pool's end (the pool ends before every
// value registered for destruction before its first slab). Their release must
// free into slabs that are still there, a node made meanwhile must have a
// block, and every slab must be given back once its last node goes.
// `exit_check`, destroyed after them, checks that at exit and fails the
// process otherwise.
struct Witness {
    static inline int live = 0;
    static inline int released_after_end = 0;
    static inline int made_after_end = 0;
    int v = 0;
    long pad[12] = {}; // so that its nodes have a size of their own

    Witness() { ++live; }
    explicit Witness(int x) : v(x) { ++live; }
    Witness(const Witness& o) : v(o.v) { ++live; }
    Witness& operator=(const Witness& o) = default;
    ~Witness()
    {
        --live;
        if (KVT_pool_statistics().ended) {
            ++released_after_end;
            const KVTList<int> made(v, {});
            made_after_end += len(made);
        }
    }
    bool operator==(const Witness& o) const { return v == o.v; }
};

struct ExitCheck {
    int filled = 0;

    constexpr ExitCheck() = default;
    ExitCheck(const ExitCheck&) = delete;
    ExitCheck& operator=(const ExitCheck&) = delete;
    ~ExitCheck()
    {
        if (filled == 0) {
            return;
        }
        const KVT_pool_stats st = KVT_pool_statistics();
        const bool pooled = KVT_pool_active();
        if (Witness::live != 0 || (pooled && (!st.ended || st.slabs != 0 || st.blocks_live != 0))
            || (pooled && (Witness::released_after_end != filled || Witness::made_after_end != filled))) {
            std::fprintf(stderr,
                "pool at exit: %d witnesses alive, %d of %d released after the end, %d nodes made then, "
                "ended %d, "
                "%zu slabs, %zu live blocks\n",
                Witness::live, Witness::released_after_end, filled, Witness::made_after_end,
                static_cast<int>(st.ended), st.slabs, st.blocks_live);
            std::_Exit(1);
        }
    }
};

ExitCheck exit_check;
KVTList<Witness> global_list;
KVTSet<Witness> global_set;
KVTMap<int, Witness> global_map;

TEST(PoolEnd, GlobalValuesReleasedAfterThePoolsEndFreeIntoLiveSlabs)
{
    for (int i = 0; i < 3000; ++i) {
        global_list = KVTList<Witness>(Witness(i), global_list);
    }
    for (int i = 0; i < 100; ++i) {
        global_set.insert(Witness(i));
        global_map.put(i, Witness(-i));
    }
    EXPECT_FALSE(KVT_pool_statistics().ended);
    EXPECT_EQ(Witness::live, 3200);
    exit_check.filled = Witness::live;
}

} // namespace
