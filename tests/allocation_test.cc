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
#include "core/KVT_list.h"
#include "core/KVT_set.h"
#include "counted.h"
#include "counting_heap.h"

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

// The two kinds of fault an operation is run under.
struct AllocationFault {
    using Error = std::bad_alloc;
    static void arm(long n)
    {
        heap::seen = 0;
        heap::fail_at = n;
    }
    static void disarm() { heap::fail_at = 0; }
};

struct CopyFault {
    using Error = CopyFailed;
    static void arm(long n)
    {
        Fragile::seen = 0;
        Fragile::fail_at = n;
    }
    static void disarm() { Fragile::fail_at = 0; }
};

template <class Fault>
struct Armed {
    explicit Armed(long n) { Fault::arm(n); }
    ~Armed() { Fault::disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// Runs `op` with its n-th allocation (or element copy) failing, for n = 1, 2, ...
// until it completes. After each failed run the error must have reached the
// caller, nothing may have leaked, and `unchanged` checks the operands. Returns
// the number of failed runs: the number of fault points of `op`.
template <class Fault, class Op, class Unchanged>
int fail_each_in_turn(Op op, Unchanged unchanged)
{
    for (long n = 1; n <= 1000; ++n) {
        const long balance = heap::balance();
        const int counted = Counted::live;
        const int fragile = Fragile::live;
        bool failed = false;
        try {
            const Armed<Fault> armed(n);
            op();
        } catch (const typename Fault::Error&) {
            failed = true;
        }
        if (!failed) {
            return static_cast<int>(n - 1);
        }
        EXPECT_EQ(heap::balance(), balance) << "storage leaked at fault " << n;
        EXPECT_EQ(Counted::live, counted) << "elements leaked at fault " << n;
        EXPECT_EQ(Fragile::live, fragile) << "elements leaked at fault " << n;
        unchanged();
    }
    ADD_FAILURE() << "the operation never completed";
    return -1;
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

TEST_F(FailureTest, ListPrependFailsWithoutTrace)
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

TEST_F(FailureTest, ListConcatenationFailsAtEachCopyWithoutTrace)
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

TEST_F(FailureTest, ListOperationsPassAFailedElementCopyOn)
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

TEST_F(FailureTest, SetCopiesFailWithoutTrace)
{
    const KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    KVTSet<Counted> r;
    const auto unchanged = [&] {
        EXPECT_EQ(text(x), "#1 #2 #3 (3)");
        EXPECT_EQ(r.first, nullptr);
    };

    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = KVTSet<Counted>(x); }, unchanged), 3);
    EXPECT_EQ(text(r), "#1 #2 #3 (3)");
    r.clear();

    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r.first = x.copy(); }, unchanged), 3);
    r.count = x.count;
    EXPECT_EQ(text(r), "#1 #2 #3 (3)");
    r.clear();

    const KVTSet<Fragile> f = enumerating<Fragile>({1, 2, 3});
    KVTSet<Fragile> g;
    const auto fragile_unchanged = [&] {
        EXPECT_EQ(text(f), "!1 !2 !3 (3)");
        EXPECT_EQ(g.first, nullptr);
    };
    EXPECT_EQ(fail_each_in_turn<CopyFault>([&] { g = KVTSet<Fragile>(f); }, fragile_unchanged), 3);
    EXPECT_EQ(text(g), "!1 !2 !3 (3)");
}

TEST_F(FailureTest, AssignLeavesTheTargetAsItWasWhenTheCopyFails)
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

TEST_F(FailureTest, SetAlgebraFailsWithoutTrace)
{
    const KVTSet<Counted> x = enumerating<Counted>({1, 2, 3});
    const KVTSet<Counted> y = enumerating<Counted>({4, 2, 5});
    const struct {
        const char* op;
        std::function<KVTSet<Counted>()> run;
        int faults;
        const char* result;
    } cases[] = {
        {"union", [&] { return x + y; }, 6, "#5 #4 #1 #2 #3 (5)"},
        {"intersection", [&] { return x * y; }, 3, "#2 (1)"},
        {"difference", [&] { return x % y; }, 3, "#1 #3 (2)"},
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

TEST_F(FailureTest, InsertAndIndexSetsFailWithoutTrace)
{
    KVTSet<Counted> s = enumerating<Counted>({1, 2});
    const auto unchanged = [&] { EXPECT_EQ(text(s), "#1 #2 (2)"); };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { s.insert(Counted(2)); }, unchanged), 1);
    unchanged();
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { s.insert(Counted(9)); }, unchanged), 1);
    EXPECT_EQ(text(s), "#9 #1 #2 (3)");

    const KVTList<int> l = list_of<int>({7, 8, 9});
    KVTSet<int> r;
    const auto no_index_set = [&] {
        EXPECT_EQ(r.first, nullptr);
        EXPECT_EQ(KVT_to_string(l), "<.7,8,9.>");
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = inds(l); }, no_index_set), 3);
    EXPECT_EQ(text(r), "3 2 1 (3)");
}

// The number of allocations that `op` makes.
long allocations_made(const std::function<void()>& op)
{
    const long before = heap::allocations;
    op();
    return heap::allocations - before;
}

TEST(AllocationCountTest, ListOperations)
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

} // namespace
