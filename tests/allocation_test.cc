// Tests of lists and sets when an allocation or element copy fails, and of how many allocations they make.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_comp.h"
#include "core/KVT_list.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "counted.h"
#include "counting_heap.h"
#include "fault_injection.h"

namespace {

struct CopyFailed : std::exception {};

// An element whose copy construction and copy assignment throw CopyFailed at
// the `fail_at`-th copy since it was set.
struct Fragile {
    int v = 0;
    static inline int live = 0;
    static inline long seen = 0;
    static inline long fail_at = 0;

    Fragile() { ++live; }
    explicit Fragile(int x) : v(x) { ++live; }
    Fragile(const Fragile& o) : v(o.v)
    {
        step();
        ++live;
    }
    Fragile& operator=(const Fragile& o)
    {
        step();
        v = o.v;
        return *this;
    }
    ~Fragile() { --live; }
    bool operator==(const Fragile& o) const { return v == o.v; }

    static void step()
    {
        if (fail_at != 0 && ++seen == fail_at) {
            throw CopyFailed();
        }
    }
};

std::string KVT_to_string(const Fragile& f) { return "!" + ::KVT_to_string(f.v); }

// The fault of a Fragile element's copy, beside the allocation's.
struct CopyFault {
    using Error = CopyFailed;
    static void arm(long n)
    {
        Fragile::seen = 0;
        Fragile::fail_at = n;
    }
    static void disarm() { Fragile::fail_at = 0; }
};

// Every fault point of `op` in turn, watching the Fragile elements too.
template <class Fault, class Op, class Unchanged>
int fail_each_in_turn(Op op, Unchanged unchanged)
{
    return fail_each_in_turn_watching<Fault, Fragile>(op, unchanged);
}

template <class T>
std::string text(const KVTSet<T>& s)
{
    using ::KVT_to_string;
    std::string r;
    for (const core_sn* p = s.first; p != nullptr; p = p->next) {
        r += KVT_to_string(static_cast<const KVTSetNode<T>*>(p)->hd) + " ";
    }
    return r + "(" + std::to_string(s.count) + ")";
}

class FailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::reset();
        balance_ = heap::balance();
    }
    void TearDown() override
    {
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(Fragile::live, 0);
        // What a test made and released on its own must balance; the tests
        // avoid gtest facilities that keep storage, such as SCOPED_TRACE.
        EXPECT_EQ(heap::balance(), balance_);
    }
    long balance_ = 0;
};
using ListFailureTest = FailureTest;
using SetFailureTest = FailureTest;
using RecordFailureTest = FailureTest;

TEST_F(ListFailureTest, PrependFailsWithoutTrace)
{
    const KVTList<Counted> x = list_of<Counted>({1, 2});
    KVTList<Counted> y;
    const auto unchanged = [&] {
        EXPECT_EQ(KVT_to_string(x), "<.#1,#2.>");
        EXPECT_EQ(x.first->ref, 1);
        EXPECT_EQ(y.first, nullptr);
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { y = KVTList<Counted>(Counted(0), x); }, unchanged), 1);
    EXPECT_EQ(KVT_to_string(y), "<.#0,#1,#2.>");
}

TEST_F(ListFailureTest, ConcatenationFailsAtEachCopyWithoutTrace)
{
    const KVTList<Counted> x = list_of<Counted>({1, 2, 3});
    const KVTList<Counted> z = list_of<Counted>({4, 5});
    KVTList<Counted> y;
    const auto unchanged = [&] {
        EXPECT_EQ(KVT_to_string(x), "<.#1,#2,#3.>");
        EXPECT_EQ(KVT_to_string(z), "<.#4,#5.>");
        EXPECT_EQ(x.first->ref, 1);
        EXPECT_EQ(z.first->ref, 1);
        EXPECT_EQ(y.first, nullptr);
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { y = x + z; }, unchanged), 3);
    EXPECT_EQ(KVT_to_string(y), "<.#1,#2,#3,#4,#5.>");
    EXPECT_EQ(z.first->ref, 2);
}

TEST_F(ListFailureTest, OperationsPassAFailedElementCopyOn)
{
    const KVTList<Fragile> x = list_of<Fragile>({1, 2, 3});
    const KVTList<Fragile> z = list_of<Fragile>({4});
    const Fragile zero(0);
    KVTList<Fragile> y;
    const auto unchanged = [&] {
        EXPECT_EQ(KVT_to_string(x), "<.!1,!2,!3.>");
        EXPECT_EQ(KVT_to_string(z), "<.!4.>");
        EXPECT_EQ(x.first->ref, 1);
        EXPECT_EQ(z.first->ref, 1);
        EXPECT_EQ(y.first, nullptr);
    };
    EXPECT_EQ(fail_each_in_turn<CopyFault>([&] { y = KVTList<Fragile>(zero, x); }, unchanged), 1);
    EXPECT_EQ(KVT_to_string(y), "<.!0,!1,!2,!3.>");
    y = KVTList<Fragile>();
    EXPECT_EQ(fail_each_in_turn<CopyFault>([&] { y = x + z; }, unchanged), 3);
    EXPECT_EQ(KVT_to_string(y), "<.!1,!2,!3,!4.>");
}

// A set's copy fails as a map's does (the keyed container tests); so does the
// copy of its chain alone.
TEST_F(SetFailureTest, ACopyOfTheChainFailsWithoutTrace)
{
    const KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    KVTSet<Counted> r;
    const auto unchanged = [&] {
        EXPECT_EQ(text(x), "#1 #2 #3 (3)");
        EXPECT_EQ(r.first, nullptr);
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r.first = x.copy(); }, unchanged), 3);
    r.count = x.count;
    EXPECT_EQ(text(r), "#1 #2 #3 (3)");
}

// A record of any arity copies its fields in order; a failing field copy
// destroys the fields already made, and an assignment that fails part way
// leaks nothing and leaves the fields before the failing one assigned.
TEST_F(RecordFailureTest, CopiesFailWithoutTrace)
{
    typedef KVTProduct5<Fragile, KVT_string, Fragile, KVTSet<Fragile>, Fragile, KVT_constructor_fun> Rec;
    const Rec x(
        Fragile(1), KVT_string(std::string(40, 'x')), Fragile(2), enumerating<Fragile>({3, 4}), Fragile(5));
    const std::string form = "(!1,\"" + std::string(40, 'x') + "\",!2,{!3,!4},!5)";
    const auto unchanged = [&] { EXPECT_EQ(KVT_to_string(x), form); };
    const auto copy = [&] { EXPECT_TRUE(Rec(x) == x); };
    EXPECT_EQ(fail_each_in_turn<CopyFault>(copy, unchanged), 5);
    EXPECT_EQ(fail_each_in_turn<AllocationFault>(copy, unchanged), 3);
    // Making the target copies its three Fragile fields in (they have no
    // move); the assignment then assigns each field once and copies the two
    // elements of the set, which allocates the long text and the two nodes:
    // nothing more can fail, and nothing leaks.
    const auto assigned = [&] {
        Rec target(Fragile(7), KVT_string("t"), Fragile(8), KVTSet<Fragile>(), Fragile(9));
        target = x;
    };
    EXPECT_EQ(fail_each_in_turn<CopyFault>(assigned, unchanged), 3 + 5);
    EXPECT_EQ(fail_each_in_turn<AllocationFault>(assigned, unchanged), 1 + 2);
    // Fields are assigned in order: a failure leaves the fields before the
    // failing one assigned and that one and the rest as they were; a set
    // whose copy fails keeps its old elements.
    const std::string xs(40, 'x');
    const struct {
        long fault;
        const char* form;
    } cases[] = {
        {1, "(!7,\"t\",!8,{!6},!9)"},
        {2, "(!1,\"@\",!8,{!6},!9)"},
        {3, "(!1,\"@\",!2,{!6},!9)"},
        {4, "(!1,\"@\",!2,{!6},!9)"},
        {5, "(!1,\"@\",!2,{!3,!4},!9)"},
    };
    for (const auto& c : cases) {
        Rec kept(Fragile(7), KVT_string("t"), Fragile(8), enumerating<Fragile>({6}), Fragile(9));
        bool failed = false;
        try {
            const Armed<CopyFault> armed(c.fault);
            kept = x;
        } catch (const CopyFailed&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << c.fault;
        std::string expected = c.form;
        const std::size_t at = expected.find('@');
        if (at != std::string::npos) {
            expected.replace(at, 1, xs);
        }
        EXPECT_EQ(KVT_to_string(kept), expected) << c.fault;
    }
    Rec target;
    target = x;
    EXPECT_TRUE(target == x);
}

TEST_F(SetFailureTest, AssignLeavesTheTargetAsItWasWhenTheCopyFails)
{
    KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    KVTSet<Counted> t = enumerating<Counted>({7, 8});
    const auto unchanged = [&] {
        EXPECT_EQ(text(x), "#1 #2 #3 (3)");
        EXPECT_EQ(text(t), "#7 #8 (2)");
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { t.assign(&t, &x); }, unchanged), 3);
    EXPECT_EQ(text(t), "#1 #2 #3 (3)");
}

TEST_F(SetFailureTest, AlgebraFailsWithoutTrace)
{
    const KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    const KVTSet<Counted> y = enumerating<Counted>({4, 2, 5});
    const struct {
        const char* op;
        std::function<KVTSet<Counted>()> run;
        int faults;
        const char* result;
    } cases[] = {
        // Three copies of x, then one of each element of y that x lacks; the
        // intersection and the difference copy only the elements they keep.
        {"union", [&] { return x + y; }, 5, "#5 #4 #1 #2 #3 (5)"},
        {"intersection", [&] { return x * y; }, 1, "#2 (1)"},
        {"difference", [&] { return x % y; }, 2, "#1 #3 (2)"},
    };
    for (const auto& c : cases) {
        KVTSet<Counted> r;
        const auto unchanged = [&] {
            EXPECT_EQ(text(x), "#1 #2 #3 (3)") << c.op;
            EXPECT_EQ(text(y), "#4 #2 #5 (3)") << c.op;
            EXPECT_EQ(r.first, nullptr) << c.op;
        };
        EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = c.run(); }, unchanged), c.faults) << c.op;
        EXPECT_EQ(text(r), c.result) << c.op;
    }
}

// Insertion fails as a map's put does (the keyed container tests).
TEST_F(SetFailureTest, IndexSetsFailWithoutTrace)
{
    const KVTList<int> l = list_of<int>({7, 8, 9});
    KVTSet<int> r;
    const auto no_index_set = [&] {
        EXPECT_EQ(r.first, nullptr);
        EXPECT_EQ(KVT_to_string(l), "<.7,8,9.>");
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = inds(l); }, no_index_set), 3);
    EXPECT_EQ(text(r), "3 2 1 (3)");
}

// Runs `op` once with each of its allocations failing in turn, n = 1 up to the
// number a run without faults makes. A failed allocation of a node must reach
// the caller, with `unchanged` holding; one of the hash index only drops the
// index, and the operation completes with `completed` holding. Nothing may
// leak either way. Returns how many runs completed.
template <class Op, class Unchanged, class Completed>
int fail_every_allocation(Op op, Unchanged unchanged, Completed completed)
{
    const long before = heap::allocations;
    op();
    const long points = heap::allocations - before;
    completed();
    int completions = 0;
    for (long n = 1; n <= points; ++n) {
        const long balance = heap::balance();
        const int counted = Counted::live;
        bool failed = false;
        try {
            const Armed<AllocationFault> armed(n);
            op();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (failed) {
            EXPECT_EQ(heap::balance(), balance) << "storage leaked at fault " << n;
            EXPECT_EQ(Counted::live, counted) << "elements leaked at fault " << n;
            unchanged();
        } else {
            ++completions;
            completed();
        }
    }
    return completions;
}

// The numbers 0, step, 2 step, ... as a set of n, inserted in that order.
KVTSet<HashedCounted> hashed_set(int n, int step)
{
    KVTSet<HashedCounted> s;
    for (int i = 0; i < n; ++i) {
        s.insert(HashedCounted(i * step));
    }
    return s;
}

// The elements in enumeration order, checked against membership of each.
std::string members(const KVTSet<HashedCounted>& s)
{
    std::string r;
    for (const HashedCounted& x : s) {
        EXPECT_TRUE(s.contains(x)) << x.v;
        r += std::to_string(x.v) + " ";
    }
    return r + "(" + std::to_string(s.count) + ")";
}

// Building a set one insertion at a time: every allocation of its index, as it
// is built and each time it grows, fails in turn. A failure drops the index
// and loses nothing; a failed node leaves the set as it was.
TEST_F(SetFailureTest, IndexGrowthFailsWithoutChangingAResult)
{
    const KVTSet<HashedCounted> full = hashed_set(120, 3);
    const std::string all = members(full);
    for (int n = 1; n <= 120; ++n) {
        KVTSet<HashedCounted> s = hashed_set(n - 1, 3);
        const std::string before = members(s);
        const int completions = fail_every_allocation(
            [&] {
                KVTSet<HashedCounted> t(s);
                t.insert(HashedCounted((n - 1) * 3));
                EXPECT_FALSE(t.contains(HashedCounted(-3)));
                s.assign(&s, &t);
            },
            [&] { EXPECT_EQ(members(s), before) << n; },
            [&] {
                EXPECT_EQ(members(s), members(hashed_set(n, 3))) << n;
                s = hashed_set(n - 1, 3);
            });
        // The copy makes its index at its first look-up, the insertion's, and
        // that index and its growth each fail alone without failing the
        // operation; the assigned set makes none until it is searched.
        EXPECT_EQ(completions > 0, n >= 16) << n;
    }
    EXPECT_EQ(members(full), all);
}

TEST_F(SetFailureTest, IndexedAlgebraFailsWithoutTrace)
{
    const KVTSet<HashedCounted> x = hashed_set(60, 2);
    const KVTSet<HashedCounted> y = hashed_set(60, 3);
    const std::string xs = members(x);
    const std::string ys = members(y);
    // The union searches its copy of x, which makes the copy's index; the
    // others make none until their result is searched.
    const struct {
        const char* op;
        std::function<KVTSet<HashedCounted>()> run;
        bool indexes;
    } cases[] = {
        {"union", [&] { return x + y; }, true},
        {"intersection", [&] { return x * y; }, false},
        {"difference", [&] { return x % y; }, false},
        {"copy", [&] { return KVTSet<HashedCounted>(x); }, false},
    };
    for (const auto& c : cases) {
        const std::string expected = members(c.run());
        KVTSet<HashedCounted> r;
        const int completions = fail_every_allocation([&] { r = c.run(); },
            [&] {
                EXPECT_EQ(members(x), xs) << c.op;
                EXPECT_EQ(members(y), ys) << c.op;
                EXPECT_EQ(r.first, nullptr) << c.op;
            },
            [&] {
                EXPECT_EQ(members(r), expected) << c.op;
                r.clear();
            });
        EXPECT_EQ(completions >= 1, c.indexes) << c.op;
    }
}

// The number of allocations that `op` makes.
long allocations_made(const std::function<void()>& op)
{
    const long before = heap::allocations;
    op();
    return heap::allocations - before;
}

TEST(ListAllocationCountTest, Operations)
{
    const KVTList<int> x = list_of<int>({1, 2, 3});
    const KVTList<int> z = list_of<int>({4, 5});
    const KVTList<int> empty;
    KVTList<int> y;
    KVTSet<int> s;
    const struct {
        const char* what;
        std::function<void()> op;
        long allocations;
    } cases[] = {
        {"prepend", [&] { y = KVTList<int>(0, x); }, 1},
        {"prepend to empty", [&] { y = KVTList<int>(0, empty); }, 1},
        {"copy", [&] { const KVTList<int> c(x); }, 0}, // NOLINT(performance-unnecessary-copy-initialization)
        {"assign", [&] { y = x; }, 0},
        {"tl_n", [&] { y = tl_n(x, 2); }, 0},
        {"x + z", [&] { y = x + z; }, 3},
        {"z + x", [&] { y = z + x; }, 2},
        {"empty + x", [&] { y = empty + x; }, 0},
        {"inds of 3", [&] { s = inds(x); }, 3},
        {"inds of empty", [&] { s = inds(empty); }, 0},
    };
    for (const auto& c : cases) {
        const long balance = heap::balance();
        EXPECT_EQ(allocations_made(c.op), c.allocations) << c.what;
        y = KVTList<int>();
        s.clear();
        EXPECT_EQ(heap::balance(), balance) << c.what;
    }
}

// Sets look before they allocate: a value already present costs no node, and
// the index set of a text links its positions without looking at all.
TEST(SetAllocationCountTest, OneNodePerDistinctElement)
{
    std::string abc;
    for (int i = 0; i < 100000; ++i) {
        abc += static_cast<char>('a' + i % 3);
    }
    const KVT_string letters(abc);
    KVTSet<int> s{1, 2, 3};
    KVTSet<KVT_char> chars;
    KVTSet<int> positions;
    const struct {
        const char* what;
        std::function<void()> op;
        long allocations;
    } cases[] = {
        {"insert present", [&] { s.insert(2); }, 0},
        {"insert absent", [&] { s.insert(4); }, 1},
        {"elems of 100000 characters, 3 distinct", [&] { chars = elems(letters); }, 3},
        {"inds of 100000 characters", [&] { positions = inds(letters); }, 100000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allocations_made(c.op), c.allocations) << c.what;
    }
    EXPECT_EQ(positions.count, 100000);
}

// A set of 100000 ints, its chain and its index together, measured on a copy
// and its first look-up, which make exactly what a set of that size holds.
TEST(SetAllocationCountTest, AHashedSetTakesAtMost48BytesPerElement)
{
    KVTSet<int> s;
    for (int i = 0; i < 100000; ++i) {
        s.insert(i * 7);
    }
    const long before = heap::bytes;
    const long made = heap::allocations;
    const KVTSet<int> c(s);
    EXPECT_EQ(heap::allocations - made, 100000) << "a copy makes its index only when searched";
    EXPECT_TRUE(c.contains(7));
    ASSERT_EQ(c.count, s.count);
    ASSERT_TRUE(c.contains(7));
    const double per_element = static_cast<double>(heap::bytes - before) / 100000.0;
    EXPECT_EQ(heap::allocations - made, 100001) << "one allocation per node and one for the index";
    EXPECT_LE(per_element, 48.0);
    ::testing::Test::RecordProperty("bytes_per_element", std::to_string(per_element));
}

} // namespace
