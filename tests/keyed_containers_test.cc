// Tests of what sets and maps share, typed over both: counts and order, failures that leave no trace, nesting
// a million deep, the hash index, and operands that live inside their target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_read.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "counted_read.h"
#include "counting_heap.h"
#include "fault_injection.h"
#include "small_stack.h"

namespace {
namespace keyed_containers {

// A key whose hash is the same for every value, so that every look-up in an
// indexed container meets every other key of the index.
struct Collide {
    int v = 0;
    Collide() = default;
    explicit Collide(int x) : v(x) {}
    bool operator==(const Collide& o) const { return v == o.v; }
};

// A counted key whose hash counts its calls and throws for one chosen value
// (none while `throw_for` is negative).
struct Tallied : Counted {
    using Counted::Counted;
    static inline long hashes = 0;
    static inline int throw_for = -1;
};

} // namespace keyed_containers
} // namespace

template <>
struct std::hash<keyed_containers::Collide> {
    std::size_t operator()(const keyed_containers::Collide&) const noexcept { return 7; }
};

template <>
struct std::hash<keyed_containers::Tallied> {
    std::size_t operator()(const keyed_containers::Tallied& t) const
    {
        ++keyed_containers::Tallied::hashes;
        if (t.v == keyed_containers::Tallied::throw_for) {
            throw std::runtime_error("no hash for this value");
        }
        return std::hash<int>{}(t.v);
    }
};

namespace {
namespace keyed_containers {

std::string KVT_to_string(const Collide& c) { return "#" + ::KVT_to_string(c.v); }
bool KVT_read(std::istream& s, Collide& c)
{
    Counted n;
    if (!::KVT_read(s, n)) {
        return false;
    }
    c.v = n.v;
    return true;
}

// `entries` joined by commas between `open` and `close`.
std::string joined(const char* open, const std::vector<std::string>& entries, const char* close)
{
    std::string r = open;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        r += (i == 0 ? "" : ",") + entries[i];
    }
    return r + close;
}

// How the tests make, change and read a set or a map. Entry k is the element
// k of a set and the pair k+>v of a map, v being 10 k unless given.
struct SetKind {
    template <class E>
    using Of = KVTSet<E>;
    // A container that a value of type Self holds values of its own type in.
    template <class Self>
    using Holding = KVTSet<Self>;
    static constexpr int elements_per_entry = 1;
    template <class E>
    using Node = KVTSetNode<E>;

    template <class E>
    static void add(KVTSet<E>& s, int k, int = 0)
    {
        s.insert(E(k));
    }
    template <class E>
    static bool has(const KVTSet<E>& s, int k)
    {
        return s.contains(E(k));
    }
    template <class E>
    static bool erase(KVTSet<E>& s, int k)
    {
        return s.erase(E(k));
    }
    template <class E>
    static std::string lookup(const KVTSet<E>& s, int k)
    {
        return s.contains(E(k)) ? "in" : "none";
    }
    template <class E>
    static Ints keys(const KVTSet<E>& s)
    {
        Ints r;
        for (const E& e : s) {
            r.push_back(e.v);
        }
        return r;
    }
    // The number that entry k holds (-1 for none), and the one it holds once
    // added with `v`; looked up as `has` looks.
    template <class E>
    static int value_of(const KVTSet<E>& s, int k)
    {
        return s.contains(E(k)) ? k : -1;
    }
    static int added_value(int k, int) { return k; }
    // The held value of key k.
    template <class Self>
    static const Self& held(const KVTSet<Self>& s, int k)
    {
        return *std::find_if(s.begin(), s.end(), [k](const Self& x) { return x.v == k; });
    }
    // Keeps `v` as the entry of key k.
    template <class Self>
    static void keep(KVTSet<Self>& s, int, const Self& v)
    {
        s.insert(v);
    }
    static std::string entry(int, const std::string& held) { return held; }
    static std::string form(const std::vector<std::string>& entries) { return joined("{", entries, "}"); }
    static std::string counted_entry(int k) { return "#" + std::to_string(k); }
    // Makes `inner` the only entry of `outer`, without a copy.
    template <class Self>
    static void hold(KVTSet<Self>& outer, Self&& inner)
    {
        outer.insert(Self());
        static_cast<KVTSetNode<Self>*>(outer.first)->hd = std::forward<Self>(inner);
        outer.chain_changed();
    }
    // The text form of `levels` containers, each but the last holding the next.
    static std::string nested(int levels) { return std::string(levels, '{') + std::string(levels, '}'); }
};

struct MapKind {
    template <class E>
    using Of = KVTMap<E, E>;
    template <class Self>
    using Holding = KVTMap<int, Self>;
    static constexpr int elements_per_entry = 2;
    template <class E>
    using Node = KVTMapNode<E, E>;

    template <class E>
    static void add(KVTMap<E, E>& m, int k)
    {
        m.put(E(k), E(10 * k));
    }
    template <class E>
    static void add(KVTMap<E, E>& m, int k, int v)
    {
        m.put(E(k), E(v));
    }
    template <class E>
    static bool has(const KVTMap<E, E>& m, int k)
    {
        return m.contains(E(k));
    }
    template <class E>
    static bool erase(KVTMap<E, E>& m, int k)
    {
        return m.erase(E(k));
    }
    template <class E>
    static std::string lookup(const KVTMap<E, E>& m, int k)
    {
        const auto at = m.find(E(k));
        const std::string found = at == m.end() ? "end" : std::to_string(at->second.v);
        return found + (m.contains(E(k)) ? std::to_string(m[E(k)].v) : "none");
    }
    template <class E>
    static Ints keys(const KVTMap<E, E>& m)
    {
        Ints r;
        for (const auto& [k, v] : m) {
            r.push_back(k.v);
        }
        return r;
    }
    template <class E>
    static int value_of(const KVTMap<E, E>& m, int k)
    {
        return m[E(k)].v;
    }
    static int added_value(int, int v) { return v; }
    template <class Self>
    static const Self& held(const KVTMap<int, Self>& m, int k)
    {
        return m.find(k)->second;
    }
    template <class Self>
    static void keep(KVTMap<int, Self>& m, int k, const Self& v)
    {
        m.put(k, v);
    }
    static std::string entry(int k, const std::string& held) { return std::to_string(k) + "+>" + held; }
    static std::string form(const std::vector<std::string>& entries) { return joined("[", entries, "]"); }
    static std::string counted_entry(int k)
    {
        return "#" + std::to_string(k) + "+>#" + std::to_string(10 * k);
    }
    template <class Self>
    static void hold(KVTMap<int, Self>& outer, Self&& inner)
    {
        outer.put(0, std::forward<Self>(inner));
    }
    static std::string nested(int levels)
    {
        std::string s;
        for (int i = 1; i < levels; ++i) {
            s += "[0+>";
        }
        return s + "[]" + std::string(static_cast<std::size_t>(levels - 1), ']');
    }
};

// Each suite is instantiated once for sets and once for maps, the kind of
// container first in the instance's name ("SetKeyedIndex", "MapKeyedIndex"),
// so that ctest, which names a test by what comes before the first '/',
// lists it as "SetKeyedIndex.Test<SetKind>" and `ctest -R "^Map"` selects it with
// the map's other tests.
#define INSTANTIATE_KEYED_SUITE(Suite)                                                                       \
    INSTANTIATE_TYPED_TEST_SUITE_P(Set##Suite, Suite, SetKind, TypeIndexName);                               \
    INSTANTIATE_TYPED_TEST_SUITE_P(Map##Suite, Suite, MapKind, TypeIndexName)

// The container of the given kind of counted entries, added in the given order.
template <class Kind>
typename Kind::template Of<Counted> counted(const Ints& keys)
{
    typename Kind::template Of<Counted> c;
    for (int k : keys) {
        Kind::add(c, k);
    }
    return c;
}

// The text form of the counted container whose entries enumerate as `keys`.
template <class Kind>
std::string counted_form(const Ints& keys)
{
    std::vector<std::string> entries;
    for (int k : keys) {
        entries.push_back(Kind::counted_entry(k));
    }
    return Kind::form(entries);
}

// Counts and order.

template <class Kind>
class KeyedCounts : public CountedTest {
};
TYPED_TEST_SUITE_P(KeyedCounts);

// Entries enumerate newest first at every size, on both sides of the size
// from which a container keeps an index; adding a present key keeps its
// place and the count, and erasing keeps the order of the rest.
TYPED_TEST_P(KeyedCounts, EntriesEnumerateNewestFirstAndEachKeyCountsOnce)
{
    using Kind = TypeParam;
    for (int n : {0, 1, 5, 15, 16, 17, 40}) {
        Ints keys;
        for (int k = 0; k < n; ++k) {
            keys.push_back(k);
        }
        auto c = counted<Kind>(keys);
        Ints order(keys.rbegin(), keys.rend());
        EXPECT_EQ(Kind::keys(c), order) << n;
        EXPECT_EQ(c.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(Counted::live, Kind::elements_per_entry * n);
        EXPECT_EQ(KVT_to_string(c), counted_form<Kind>(order)) << n;
        for (int k = 0; k < n; k += 3) {
            Kind::add(c, k);
        }
        EXPECT_EQ(Kind::keys(c), order) << n;
        for (int k : {n - 1, n / 2, 0}) {
            if (k >= 0 && Kind::erase(c, k)) {
                order.erase(std::find(order.begin(), order.end(), k));
            }
            EXPECT_FALSE(Kind::erase(c, k)) << k << " of " << n;
        }
        EXPECT_EQ(Kind::keys(c), order) << n;
        EXPECT_EQ(c.size(), order.size());
        for (int k = -1; k <= n; ++k) {
            EXPECT_EQ(Kind::has(c, k), std::find(order.begin(), order.end(), k) != order.end()) << k;
        }
        Kind::add(c, 0);
        order.insert(order.begin(), 0);
        EXPECT_EQ(Kind::keys(c), order) << n;
        EXPECT_EQ(Counted::live, Kind::elements_per_entry * static_cast<int>(order.size()));
    }
}

REGISTER_TYPED_TEST_SUITE_P(KeyedCounts, EntriesEnumerateNewestFirstAndEachKeyCountsOnce);
INSTANTIATE_KEYED_SUITE(KeyedCounts);

// Failures.

// The fault of a CopyOnly element's copy, beside the allocation's.
struct CopyFault {
    using Error = std::runtime_error;
    static void arm(long n)
    {
        CopyOnly::reset();
        CopyOnly::fail_at = static_cast<int>(n);
    }
    static void disarm() { CopyOnly::fail_at = 0; }
};

// Every fault point of `op` in turn, watching the CopyOnly elements too.
template <class Fault, class Op, class Unchanged>
int fail_each_in_turn(Op op, Unchanged unchanged)
{
    return fail_each_in_turn_watching<Fault, CopyOnly>(op, unchanged);
}

template <class Kind>
class KeyedFailure : public CountedTest {
protected:
    void SetUp() override
    {
        CountedTest::SetUp();
        balance_ = heap::balance();
    }
    void TearDown() override
    {
        CountedTest::TearDown();
        EXPECT_EQ(CopyOnly::live, 0);
        // What a test made and released on its own must balance; the tests
        // avoid gtest facilities that keep storage, such as SCOPED_TRACE.
        EXPECT_EQ(heap::balance(), balance_);
    }

private:
    long balance_ = 0;
};
TYPED_TEST_SUITE_P(KeyedFailure);

// A present key is looked up before any node is made; a new one costs one
// node; erasing and comparing allocate nothing.
TYPED_TEST_P(KeyedFailure, AddingEntriesFailsWithoutTrace)
{
    using Kind = TypeParam;
    auto c = counted<Kind>({1, 2, 3});
    const auto other = counted<Kind>({2, 4, 5});
    const std::string was = counted_form<Kind>({3, 2, 1});
    const auto unchanged = [&] { EXPECT_EQ(KVT_to_string(c), was); };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { Kind::add(c, 2, 0); }, unchanged), 0);
    Kind::add(c, 2);
    unchanged();
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { Kind::add(c, 7); }, unchanged), 1);
    EXPECT_EQ(KVT_to_string(c), counted_form<Kind>({7, 3, 2, 1}));
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { Kind::erase(c, 7); }, [] {}), 0);
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { static_cast<void>(c == other); }, unchanged), 0);
}

// A copy makes one node per entry, by construction and by assignment, and
// passes a failed element copy on.
TYPED_TEST_P(KeyedFailure, CopiesFailWithoutTrace)
{
    using Kind = TypeParam;
    using Counteds = typename Kind::template Of<Counted>;
    const Counteds x = counted<Kind>({1, 2, 3});
    Counteds r;
    const std::string form = counted_form<Kind>({3, 2, 1});
    const auto unchanged = [&] {
        EXPECT_EQ(KVT_to_string(x), form);
        EXPECT_TRUE(r.empty());
    };
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = Counteds(x); }, unchanged), 3);
    EXPECT_EQ(KVT_to_string(r), form);
    r.clear();
    EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { r = x; }, unchanged), 3);
    EXPECT_EQ(KVT_to_string(r), form);
    r.clear();

    using CopyOnlys = typename Kind::template Of<CopyOnly>;
    CopyOnlys f;
    for (int k : {1, 2, 3}) {
        Kind::add(f, k);
    }
    const std::string fragile = KVT_to_string(f);
    CopyOnlys g;
    const auto fragile_unchanged = [&] {
        EXPECT_EQ(KVT_to_string(f), fragile);
        EXPECT_TRUE(g.empty());
    };
    EXPECT_EQ(fail_each_in_turn<CopyFault>([&] { g = CopyOnlys(f); }, fragile_unchanged),
        3 * Kind::elements_per_entry);
    EXPECT_EQ(KVT_to_string(g), fragile);
}

// Printing and reading back; a read that a failure turns into a refusal
// counts as failed too, and must leave the target alone. The read allocates
// at least once per entry (the text itself is read in place).
TYPED_TEST_P(KeyedFailure, PrintingAndReadingBackFailWithoutTrace)
{
    using Kind = TypeParam;
    // Forms too long to be kept in place.
    const auto c = counted<Kind>({1, 2, 3, 4, 5, 6});
    std::string printed;
    const auto nothing_printed = [&] {
        EXPECT_EQ(KVT_to_string(c), counted_form<Kind>({6, 5, 4, 3, 2, 1}));
        EXPECT_EQ(printed, "");
    };
    EXPECT_GT(fail_each_in_turn<AllocationFault>([&] { printed = KVT_to_string(c); }, nothing_printed), 0);
    auto back = counted<Kind>({9});
    const auto back_unchanged = [&] { EXPECT_EQ(KVT_to_string(back), counted_form<Kind>({9})); };
    EXPECT_GE(fail_each_in_turn<AllocationFault>(
                  [&] {
                      if (!KVT_from_string(printed, back)) {
                          throw std::bad_alloc();
                      }
                  },
                  back_unchanged),
        static_cast<int>(c.size()));
    EXPECT_EQ(KVT_to_string(back), printed);
}

REGISTER_TYPED_TEST_SUITE_P(KeyedFailure, AddingEntriesFailsWithoutTrace, CopiesFailWithoutTrace,
    PrintingAndReadingBackFailWithoutTrace);
INSTANTIATE_KEYED_SUITE(KeyedFailure);

// Depth.

// A value that holds containers of its own kind, and one that holds a list
// of such containers; both count their live instances.
template <class Kind>
struct Nested {
    typename Kind::template Holding<Nested> inner;
    static inline long live = 0;
    Nested() { ++live; }
    Nested(const Nested& o) : inner(o.inner) { ++live; }
    Nested(Nested&& o) noexcept : inner(std::move(o.inner)) { ++live; }
    Nested& operator=(const Nested&) = default;
    Nested& operator=(Nested&&) noexcept = default;
    ~Nested() { --live; }
    bool operator==(const Nested& o) const { return inner == o.inner; }
};

// Read and printed as the container it holds, as a module writes such a type.
template <class Kind>
std::string KVT_to_string(const Nested<Kind>& n)
{
    return KVT_to_string(n.inner);
}
template <class Kind>
bool KVT_read(std::istream& s, Nested<Kind>& n)
{
    return ::KVT_read(s, n.inner);
}

template <class Kind>
struct Rack {
    KVTList<typename Kind::template Holding<Rack>> rows;
    static inline long live = 0;
    Rack() { ++live; }
    Rack(const Rack& o) : rows(o.rows) { ++live; }
    Rack& operator=(const Rack&) = default;
    ~Rack() { --live; }
    bool operator==(const Rack& o) const { return rows == o.rows; }
};

template <class Kind>
class KeyedDepth : public CountedTest {
};
TYPED_TEST_SUITE_P(KeyedDepth);

constexpr int deep = 1000000;

// Each value is nested a million levels, built level by level, then released
// on the small stack; every instance must be gone and every block returned.
TYPED_TEST_P(KeyedDepth, NestingAMillionDeepIsReleasedOnASmallStack)
{
    using Kind = TypeParam;
    using Nest = Nested<Kind>;
    using Row = typename Kind::template Holding<Rack<Kind>>;
    const long blocks = heap::balance();
    {
        Nest d;
        for (int i = 0; i < deep; ++i) {
            Nest e;
            Kind::hold(e.inner, std::move(d));
            d = std::move(e);
        }
        EXPECT_EQ(Nest::live, deep + 1);
        on_small_stack([&d] { d.inner.clear(); });
        EXPECT_EQ(Nest::live, 1);
    }
    {
        Rack<Kind> s;
        for (int i = 0; i < deep; ++i) {
            Rack<Kind> t;
            Row row;
            Kind::hold(row, Rack<Kind>(s));
            t.rows = KVTList<Row>(row, KVTList<Row>());
            s = t;
        }
        on_small_stack([&s] { s.rows = KVTList<Row>(); });
        EXPECT_EQ(Rack<Kind>::live, 1);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

// Reading at the default limit fits the default stack of a thread in every
// build; one level more is refused and leaves the target as it was.
TYPED_TEST_P(KeyedDepth, ReadingReachesTheDepthLimitAndNoFurther)
{
    using Kind = TypeParam;
    constexpr int limit = KVT_read_default_depth_limit;
    on_stack_of(std::size_t{8} << 20, [] {
        Nested<Kind> n;
        const std::string at_limit = Kind::nested(limit);
        ASSERT_TRUE(KVT_from_string(at_limit, n));
        EXPECT_EQ(KVT_to_string(n), at_limit);
        EXPECT_FALSE(KVT_from_string(Kind::nested(limit + 1), n));
        EXPECT_EQ(KVT_to_string(n), at_limit);
    });
}

REGISTER_TYPED_TEST_SUITE_P(
    KeyedDepth, NestingAMillionDeepIsReleasedOnASmallStack, ReadingReachesTheDepthLimitAndNoFurther);
INSTANTIATE_KEYED_SUITE(KeyedDepth);

// The hash index.

template <class Kind>
class KeyedIndex : public CountedTest {
protected:
    void SetUp() override
    {
        CountedTest::SetUp();
        Tallied::hashes = 0;
        Tallied::throw_for = -1;
    }
    void TearDown() override
    {
        Tallied::throw_for = -1;
        CountedTest::TearDown();
    }
};
TYPED_TEST_SUITE_P(KeyedIndex);

// The container less the entries of the given keys, by its own algebra.
template <class Key>
KVTSet<Key> restrict_by_keys(const KVTSet<Key>& s, const Ints& keys)
{
    KVTSet<Key> drop;
    for (int k : keys) {
        drop.insert(Key(k));
    }
    return s % drop;
}
template <class Key>
KVTMap<Key, Key> restrict_by_keys(const KVTMap<Key, Key>& m, const Ints& keys)
{
    KVTSet<Key> drop;
    for (int k : keys) {
        drop.insert(Key(k));
    }
    return restrict_by(m, drop);
}

// Results of the algebra that search one container for the other's keys.
template <class Key>
std::string with_keys_of(const KVTSet<Key>& s, const KVTSet<Key>& copy, int k)
{
    const KVTSet<Key> one{Key(k)};
    return KVT_to_string(s + (copy * one)) + KVT_to_string(one % s) + std::to_string(s <= copy);
}
template <class Key>
std::string with_keys_of(const KVTMap<Key, Key>& m, const KVTMap<Key, Key>& copy, int k)
{
    return KVT_to_string(dom(m)) + KVT_to_string(rng(m))
        + KVT_to_string(override(m, restrict_to(copy, KVTSet<Key>{Key(k)})));
}

// The same long run of operations on containers of keys with a hash (indexed
// once large), with one hash for all, and without (searched linearly): every
// result, form and order must be the same.
template <class Kind, class Key>
std::vector<std::string> run_script(std::size_t& largest)
{
    using C = typename Kind::template Of<Key>;
    std::vector<std::string> log;
    C c;
    std::uint32_t x = 1;
    for (int step = 0; step < 4000; ++step) {
        x = x * 1664525U + 1013904223U;
        const int k = static_cast<int>((x >> 8) % 120);
        switch ((x >> 24) % 8) {
        case 0:
        case 1:
        case 2: Kind::add(c, k, step); break;
        case 3: log.push_back(Kind::erase(c, k) ? "erased" : "absent"); break;
        case 4:
        case 5: log.push_back(Kind::lookup(c, k)); break;
        case 6:
            if (step % 5 == 0) {
                c = restrict_by_keys(c, {k, k + 1, k + 2});
            }
            break;
        default:
            if (step % 50 == 0) {
                const C copy(c); // NOLINT(performance-unnecessary-copy-initialization)
                C other;
                KVT_from_string(KVT_to_string(c), other);
                log.push_back(KVT_to_string(c) + std::to_string(copy == c) + std::to_string(other == c)
                    + with_keys_of(c, copy, k));
            }
            break;
        }
        log.push_back(std::to_string(c.size()));
        largest = std::max(largest, c.size());
    }
    log.push_back(KVT_to_string(c));
    return log;
}

TYPED_TEST_P(KeyedIndex, IndexedContainersBehaveAsLinearOnes)
{
    using Kind = TypeParam;
    std::size_t largest = 0;
    const std::vector<std::string> linear = run_script<Kind, Counted>(largest);
    EXPECT_EQ((run_script<Kind, HashedCounted>(largest)), linear);
    EXPECT_EQ((run_script<Kind, Collide>(largest)), linear);
    // Far past the size from which a container keeps an index.
    EXPECT_GT(largest, 64);
}

// The `==` calls of n look-ups of keys present and n of keys absent.
template <class Kind, class C>
int compares_of_probes(const C& c, int n)
{
    Counted::reset();
    int found = 0;
    for (int k = 0; k < n; ++k) {
        found += Kind::has(c, k) ? 1 : 0;
        found += Kind::has(c, -1 - k) ? 1 : 0;
    }
    EXPECT_EQ(found, n);
    return Counted::compares;
}

TYPED_TEST_P(KeyedIndex, LargeContainersOfHashedKeysAreLookedUpThroughTheIndex)
{
    using Kind = TypeParam;
    using C = typename Kind::template Of<HashedCounted>;
    constexpr int n = 1000;
    C c;
    for (int k = 0; k < n; ++k) {
        Kind::add(c, k);
    }
    // A linear search would make about n * n compares.
    EXPECT_LT(compares_of_probes<Kind>(c, n), 2 * n);

    // Containers made by copying and by reading back are indexed too.
    const C copy(c);
    EXPECT_LT(compares_of_probes<Kind>(copy, n), 2 * n);
    C read;
    ASSERT_TRUE(KVT_from_string(KVT_to_string(c), read));
    EXPECT_EQ(KVT_to_string(read), KVT_to_string(c));
    EXPECT_LT(compares_of_probes<Kind>(read, n), 2 * n);

    // Each key is looked up in the other container, and a map's values compared too.
    Counted::reset();
    EXPECT_TRUE(c == copy);
    EXPECT_LT(Counted::compares, (1 + Kind::elements_per_entry) * n);
    for (int k = 0; k < n; k += 2) {
        EXPECT_TRUE(Kind::erase(c, k));
    }
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n / 2));
    Counted::reset();
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(Kind::has(c, k), k % 2 == 1);
    }
    EXPECT_LT(Counted::compares, n);
}

TYPED_TEST_P(KeyedIndex, AnIndexThatCannotBeMadeOnlySlowsTheContainerDown)
{
    using Kind = TypeParam;
    const long blocks = heap::balance();
    {
        typename Kind::template Of<HashedCounted> c;
        for (int k = 0; k < 15; ++k) {
            Kind::add(c, k);
        }
        const std::string before = KVT_to_string(c);
        // The sixteenth entry makes a node, then the index; when the index
        // cannot be made the addition still succeeds.
        const auto unchanged = [&] { EXPECT_EQ(KVT_to_string(c), before); };
        EXPECT_EQ(fail_each_in_turn<AllocationFault>([&] { Kind::add(c, 15); }, unchanged), 1);
        EXPECT_EQ(c.size(), 16U);
        EXPECT_EQ(Kind::value_of(c, 15), Kind::added_value(15, 150));
        for (int k = 16; k < 40; ++k) {
            Kind::add(c, k);
        }
        EXPECT_EQ(Kind::keys(c).size(), 40U);
        Counted::reset();
        for (int k = 0; k < 40; ++k) {
            EXPECT_EQ(Kind::value_of(c, k), Kind::added_value(k, 10 * k)) << k;
        }
        EXPECT_LT(Counted::compares, 80);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

using heap::allocations_in;

// The container of entries 0 to n - 1, added in that order.
template <class Kind, class E>
typename Kind::template Of<E> numbers_to(int n)
{
    typename Kind::template Of<E> c;
    for (int k = 0; k < n; ++k) {
        Kind::add(c, k);
    }
    return c;
}

// Erasing a present key, an erased one and one never present compares a few
// entries, wherever the entry stands in the chain (0 stands last, 999 first).
TYPED_TEST_P(KeyedIndex, ErasingComparesAFewEntriesWhereverTheEntryStands)
{
    using Kind = TypeParam;
    constexpr int n = 1000;
    auto c = numbers_to<Kind, HashedCounted>(n);
    bool erased = false;
    for (int k : {0, 1, 500, 998, 999}) {
        const int present = compares_in([&] { erased = Kind::erase(c, k); });
        EXPECT_TRUE(erased) << k;
        EXPECT_LE(present, 4) << "erasing " << k;
        const int absent = compares_in([&] { erased = Kind::erase(c, k); });
        EXPECT_FALSE(erased) << k;
        EXPECT_LE(absent, 4) << "erasing " << k << " again";
    }
    const int never = compares_in([&] { erased = Kind::erase(c, -7); });
    EXPECT_FALSE(erased);
    EXPECT_LE(never, 4) << "erasing a key never present";
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n - 5));
    int all = 0;
    const int rest = compares_in([&] {
        for (int k = 2; k < n - 2; ++k) {
            all += k != 500 && Kind::erase(c, k) ? 1 : 0;
        }
    });
    EXPECT_EQ(all, n - 5);
    EXPECT_LE(rest, 3 * n) << "erasing the rest";
    EXPECT_TRUE(c.empty());
}

// Adding a present key compares a few entries, and adds nothing; a map's put
// replaces the value.
TYPED_TEST_P(KeyedIndex, AddingAPresentKeyComparesAFewEntries)
{
    using Kind = TypeParam;
    constexpr int n = 1000;
    auto c = numbers_to<Kind, HashedCounted>(n);
    const auto add_present = [&](const char* after) {
        for (int k : {0, 1, n / 2, n - 1}) {
            if (!Kind::has(c, k)) {
                continue;
            }
            const std::size_t size = c.size();
            EXPECT_LE(compares_in([&] { Kind::add(c, k, -k); }), 4) << k << " after " << after;
            EXPECT_EQ(c.size(), size) << k << " after " << after;
            EXPECT_EQ(Kind::value_of(c, k), Kind::added_value(k, -k)) << k << " after " << after;
        }
    };
    add_present("additions");
    Kind::erase(c, 3);
    add_present("erasures");
    c = typename Kind::template Of<HashedCounted>(c);
    add_present("a copy");
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n - 1));
}

// A copy, by construction or assignment, makes its nodes and nothing else,
// and hashes nothing, until a look-up needs the index.
TYPED_TEST_P(KeyedIndex, ACopyGetsItsIndexAtItsFirstLookUp)
{
    using Kind = TypeParam;
    using C = typename Kind::template Of<Tallied>;
    constexpr int n = 1000;
    const C s = numbers_to<Kind, Tallied>(n);
    ASSERT_TRUE(Kind::has(s, 3));
    Tallied::hashes = 0;
    {
        const long made = allocations_in([&] {
            const C c(s); // NOLINT(performance-unnecessary-copy-initialization)
        });
        EXPECT_EQ(made, n) << "a copy never looked into allocates its nodes alone";
        EXPECT_EQ(Tallied::hashes, 0) << "a copy never looked into hashes nothing";
    }
    C c;
    EXPECT_EQ(allocations_in([&] { c = s; }), n) << "an assigned copy allocates its nodes alone";
    EXPECT_EQ(Tallied::hashes, 0) << "an assigned copy hashes nothing";
    bool found = false;
    EXPECT_LE(allocations_in([&] { found = Kind::has(c, 0); }), 1) << "the first look-up";
    EXPECT_TRUE(found);
    int hits = 0;
    long made = 0;
    const int compares = compares_in([&] {
        made = allocations_in([&] {
            for (int k = 0; k < n; ++k) {
                hits += Kind::has(c, k) ? 1 : 0;
            }
        });
    });
    EXPECT_EQ(hits, n);
    EXPECT_EQ(made, 0) << "the later look-ups";
    EXPECT_LE(compares, 2 * n) << "the later look-ups";
    const C other(s);
    EXPECT_LE(compares_in([&] { found = Kind::has(other, 0); }), 4) << "the first look-up in another copy";
    EXPECT_TRUE(found);
}

// Containers of keys without a hash allocate their nodes and nothing else,
// however large they grow, whatever room they are asked to reserve.
TYPED_TEST_P(KeyedIndex, KeysWithoutAHashNeverGetAnIndex)
{
    using Kind = TypeParam;
    using C = typename Kind::template Of<Counted>;
    constexpr int n = 300;
    C c;
    const long built = allocations_in([&] {
        for (int i = 0; i < n; ++i) {
            Kind::add(c, i);
            Kind::add(c, i / 2);
        }
    });
    EXPECT_EQ(built, n) << "adding";
    int hits = 0;
    const long looked = allocations_in([&] {
        for (int i = 0; i < n; i += 3) {
            hits += Kind::has(c, i) && Kind::erase(c, i) ? 1 : 0;
        }
    });
    EXPECT_EQ(hits, n / 3);
    EXPECT_EQ(looked, 0) << "looking up and erasing";
    const long copied = allocations_in([&] {
        const C copy(c); // NOLINT(performance-unnecessary-copy-initialization)
    });
    EXPECT_EQ(copied, static_cast<long>(c.size())) << "copying";
    C reserved;
    const long with_room = allocations_in([&] {
        reserved.reserve(1000);
        for (int i = 0; i < 100; ++i) {
            Kind::add(reserved, i);
        }
    });
    EXPECT_EQ(with_room, 100) << "reserving, then adding";
    EXPECT_EQ(allocations_in([&] { c.reserve(1000); }), 0) << "reserving in a large container";
}

// Erasing every key, one at a time, rebuilds the index a logarithmic number
// of times at most, not once per erasure.
TYPED_TEST_P(KeyedIndex, ErasingEveryKeyRebuildsTheIndexRarely)
{
    using Kind = TypeParam;
    constexpr int n = 4096; // 2^12
    constexpr long rebuilds = 2 * 12 + 2;
    auto c = numbers_to<Kind, HashedCounted>(n);
    ASSERT_TRUE(Kind::has(c, 1));
    int erased = 0;
    const long made = allocations_in([&] {
        for (int i = 0; i < n; ++i) {
            erased += Kind::erase(c, i * 1031 % n) ? 1 : 0;
        }
    });
    EXPECT_EQ(erased, n);
    EXPECT_LE(made, rebuilds) << "erasing every key";
    EXPECT_TRUE(c.empty());
}

// Adding one entry at a time, the index grows by doubling: a logarithmic
// number of rebuilds, each block at least about twice the last.
TYPED_TEST_P(KeyedIndex, IndexGrowthDoubles)
{
    using Kind = TypeParam;
    constexpr int n = 20000;
    // 20000 / 16 < 2^11.
    constexpr long growths = 13;
    const long node = static_cast<long>(sizeof(typename Kind::template Node<HashedCounted>));
    typename Kind::template Of<HashedCounted> c;
    std::vector<long> blocks;
    for (int i = 0; i < n; ++i) {
        const long made = heap::allocations;
        const long bytes = heap::bytes;
        Kind::add(c, i);
        ASSERT_TRUE(Kind::has(c, i / 2));
        const long extra = heap::allocations - made - 1;
        ASSERT_GE(extra, 0);
        ASSERT_LE(extra, 1) << "one index block at most per addition, at " << i;
        if (extra == 1) {
            blocks.push_back(heap::bytes - bytes - node);
        }
    }
    EXPECT_LE(static_cast<long>(blocks.size()), growths);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_GE(blocks[i] * 4, blocks[i - 1] * 7)
            << "block " << i << " of " << blocks[i] << " bytes after " << blocks[i - 1];
    }
}

TYPED_TEST_P(KeyedIndex, ReserveMakesTheIndexOnceForAsManyAdditions)
{
    using Kind = TypeParam;
    constexpr int n = 5000;
    typename Kind::template Of<HashedCounted> c;
    bool found = false;
    const long made = allocations_in([&] {
        c.reserve(n);
        for (int i = 0; i < n; ++i) {
            Kind::add(c, i);
        }
        found = Kind::has(c, 17);
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(made, n + 1) << "the nodes and one index block";
    EXPECT_LE(compares_in([&] { found = Kind::has(c, -1); }), 4);
    EXPECT_FALSE(found);
    for (int i = 0; i < n; i += 97) {
        EXPECT_EQ(Kind::value_of(c, i), Kind::added_value(i, 10 * i)) << i;
    }

    // Reserving in a container that is already indexed: at most one block more.
    auto t = numbers_to<Kind, HashedCounted>(100);
    ASSERT_TRUE(Kind::has(t, 1));
    const long more = allocations_in([&] {
        t.reserve(n);
        for (int i = 100; i < n; ++i) {
            Kind::add(t, i);
        }
    });
    EXPECT_LE(more, n - 100 + 1) << "reserving in an indexed container";
}

// A key whose hash throws is looked up along the chain instead: it is found,
// added once, and erased.
TYPED_TEST_P(KeyedIndex, AKeyWhoseHashThrowsIsSearchedAlongTheChain)
{
    using Kind = TypeParam;
    constexpr int n = 100;
    Tallied::throw_for = 12;
    typename Kind::template Of<Tallied> c;
    for (int k = 0; k < n; ++k) {
        Kind::add(c, k, k);
        Kind::add(c, 12, -k);
    }
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(Kind::value_of(c, 12), Kind::added_value(12, 1 - n));
    EXPECT_TRUE(Kind::has(c, 12));
    EXPECT_TRUE(Kind::erase(c, 12));
    EXPECT_FALSE(Kind::has(c, 12));
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n - 1));
}

REGISTER_TYPED_TEST_SUITE_P(KeyedIndex, IndexedContainersBehaveAsLinearOnes,
    LargeContainersOfHashedKeysAreLookedUpThroughTheIndex, AnIndexThatCannotBeMadeOnlySlowsTheContainerDown,
    ErasingComparesAFewEntriesWhereverTheEntryStands, AddingAPresentKeyComparesAFewEntries,
    ACopyGetsItsIndexAtItsFirstLookUp, KeysWithoutAHashNeverGetAnIndex, ErasingEveryKeyRebuildsTheIndexRarely,
    IndexGrowthDoubles, ReserveMakesTheIndexOnceForAsManyAdditions,
    AKeyWhoseHashThrowsIsSearchedAlongTheChain);
INSTANTIATE_KEYED_SUITE(KeyedIndex);

// Operands that live inside the target.

// A box holding boxes; the container comes last, so that the member-wise
// assignment reads every other member of its operand before the container's
// assignment may release it.
template <class Kind>
struct Box {
    int v = 0;
    typename Kind::template Holding<Box> kids;
    bool operator==(const Box& o) const { return v == o.v && kids == o.kids; }
};

// The box's number, then its container's form.
template <class Kind>
std::string KVT_to_string(const Box<Kind>& b)
{
    return ::KVT_to_string(b.v) + KVT_to_string(b.kids);
}

template <class Kind>
Box<Kind> box(int v, const std::vector<Box<Kind>>& kids)
{
    Box<Kind> b;
    b.v = v;
    for (const Box<Kind>& k : kids) {
        Kind::keep(b.kids, k.v, k);
    }
    return b;
}

template <class Kind>
class KeyedAliasing : public CountedTest {
};
TYPED_TEST_SUITE_P(KeyedAliasing);

TYPED_TEST_P(KeyedAliasing, OperandsFromInsideTheTargetStayValid)
{
    using Kind = TypeParam;
    using B = Box<Kind>;
    const B leaf = box<Kind>(3, {});
    B top = box<Kind>(1, {box<Kind>(2, {leaf}), box<Kind>(9, {})});
    top.kids = Kind::held(top.kids, 2).kids;
    EXPECT_EQ(KVT_to_string(top), "1" + Kind::form({Kind::entry(3, "3" + Kind::form({}))}));

    // An entry added again, and a key erased, from inside the container.
    auto c = counted<Kind>({1, 2});
    if constexpr (std::is_same_v<Kind, SetKind>) {
        c.insert(*c.begin());
        EXPECT_EQ(KVT_to_string(c), "{#2,#1}");
        c.erase(*c.begin());
        EXPECT_EQ(KVT_to_string(c), "{#1}");
    } else {
        c.put(Counted(3), c.find(Counted(1))->second);
        c.put(Counted(1), c.find(Counted(2))->second);
        EXPECT_EQ(KVT_to_string(c), "[#3+>#10,#2+>#20,#1+>#20]");
        c.erase(c.begin()->first);
        EXPECT_EQ(KVT_to_string(c), "[#2+>#20,#1+>#20]");
    }
}

REGISTER_TYPED_TEST_SUITE_P(KeyedAliasing, OperandsFromInsideTheTargetStayValid);
INSTANTIATE_KEYED_SUITE(KeyedAliasing);

} // namespace keyed_containers
} // namespace
