// Tests of value hashes and of the sets' hash index: results and order as linear, `==` calls, hand edits.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_typs.h"
#include "counted.h"

namespace {

// An int without a hash: its sets take the linear path.
struct Plain {
    int v;
    bool operator==(const Plain& o) const { return v == o.v; }
};

using Record = KVTProduct3<int, KVT_string, int, KVT_constructor_fun>;
using RealRecord = KVTProduct3<double, KVT_char, bool, KVT_constructor_fun>;
using PlainRecord = KVTProduct3<int, Plain, int, KVT_constructor_fun>;

template <class T>
constexpr bool hashable = KVT_impl::hashable<T>::value;

// A value is hashable exactly when its parts are, and KVT_hash cannot be
// called for one that is not.
static_assert(hashable<KVT_char> && hashable<KVT_string> && hashable<KVTList<int>> && hashable<KVTSet<int>>);
static_assert(hashable<Record> && hashable<KVTList<Record>> && hashable<KVTSet<KVTSet<KVT_string>>>);
static_assert(hashable<KVTList<KVTSet<KVTList<double>>>>);
static_assert(!hashable<Plain> && !hashable<KVTList<Plain>> && !hashable<KVTSet<Plain>>);
static_assert(!hashable<PlainRecord> && !hashable<KVTList<PlainRecord>> && !hashable<KVTSet<KVTList<Plain>>>);
static_assert(!std::is_invocable_v<const KVT_hash&, const KVTList<Plain>&>);
static_assert(!std::is_invocable_v<const KVT_hash&, const PlainRecord&>);

template <class T>
std::size_t hash(const T& v)
{
    return KVT_hash{}(v);
}

TEST(ValueHash, EqualValuesHashEqual)
{
    const KVTSet<int> a{1, 2, 3, 40, 50};
    const KVTSet<int> b{50, 3, 40, 1, 2};
    ASSERT_TRUE(a == b);
    EXPECT_EQ(hash(a), hash(b));
    EXPECT_EQ(hash(KVTSet<KVTSet<int>>{a, KVTSet<int>{7}}), hash(KVTSet<KVTSet<int>>{KVTSet<int>{7}, b}));
    EXPECT_EQ(hash(KVT_char('q')), hash(KVT_char('q')));
    EXPECT_EQ(hash(KVT_string(std::string("a\0b", 3))), hash(KVT_string(std::string("a\0b", 3))));
    EXPECT_EQ(hash(KVTList<KVT_string>{std::string("x"), std::string("y")}),
        hash(KVTList<KVT_string>{std::string("x"), std::string("y")}));
    EXPECT_EQ(hash(Record(3, std::string("payment"), -8)), hash(Record(3, std::string("payment"), -8)));
    // 0.0 and -0.0 are equal, so whatever holds them hashes equal.
    ASSERT_TRUE(RealRecord(0.0, 'a', true) == RealRecord(-0.0, 'a', true));
    EXPECT_EQ(hash(RealRecord(0.0, 'a', true)), hash(RealRecord(-0.0, 'a', true)));
    EXPECT_EQ(hash(KVTList<double>{1.0, 0.0}), hash(KVTList<double>{1.0, -0.0}));
    EXPECT_EQ(hash(KVTSet<double>{0.0, 2.5}), hash(KVTSet<double>{2.5, -0.0}));
}

TEST(ValueHash, OrderCountsInListsAndRecordsOnly)
{
    EXPECT_NE(hash(KVTList<int>{1, 2}), hash(KVTList<int>{2, 1}));
    EXPECT_NE(hash(KVTList<int>{}), hash(KVTList<int>{0}));
    EXPECT_NE(hash(Record(1, std::string(""), 2)), hash(Record(2, std::string(""), 1)));
    EXPECT_NE(hash(KVTSet<int>{1, 2}), hash(KVTSet<int>{1, 3}));
    EXPECT_EQ(hash(KVTSet<int>{1, 2}), hash(KVTSet<int>{2, 1}));
}

// A module's own type with a hash: its sets are indexed, so a look-up in a
// large one compares only the elements of equal tag.
struct Ticket {
    int id;
    static inline int compares = 0;
    bool operator==(const Ticket& o) const
    {
        ++compares;
        return id == o.id;
    }
};

} // namespace

template <>
struct std::hash<Ticket> {
    std::size_t operator()(const Ticket& t) const noexcept { return std::hash<int>{}(t.id); }
};

namespace {

TEST(SetIndex, AModulesHashedTypeGetsTheIndex)
{
    KVTSet<Ticket> s;
    for (int i = 0; i < 1000; ++i) {
        s.insert(Ticket{i});
    }
    Ticket::compares = 0;
    EXPECT_TRUE(s.contains(Ticket{17}));
    EXPECT_FALSE(s.contains(Ticket{5000}));
    EXPECT_LE(Ticket::compares, 3);
}

using SetIndexTest = CountedTest;

// The `==` calls of an operation on sets of Counted (linear) and on the same
// sets of HashedCounted: equal while the sets are small, since they have no
// index.
template <class T>
int compares_of(int n, int m, const std::function<void(KVTSet<T>&, KVTSet<T>&)>& op)
{
    KVTSet<T> x;
    KVTSet<T> y;
    for (int i = 0; i < n; ++i) {
        x.insert(T(i * 2));
    }
    for (int i = 0; i < m; ++i) {
        y.insert(T(i * 3));
    }
    Counted::reset();
    op(x, y);
    return Counted::compares;
}

template <class T>
struct SetOps {
    static std::vector<std::pair<const char*, std::function<void(KVTSet<T>&, KVTSet<T>&)>>> all()
    {
        return {
            {"present", [](KVTSet<T>& x, KVTSet<T>&) { static_cast<void>(x.contains(T(4))); }},
            {"absent", [](KVTSet<T>& x, KVTSet<T>&) { static_cast<void>(x.contains(T(5))); }},
            {"probe node",
                [](KVTSet<T>& x, KVTSet<T>&) {
                    KVTSetNode<T> p(T(6));
                    static_cast<void>(x[&p]);
                }},
            {"insert present", [](KVTSet<T>& x, KVTSet<T>&) { x.insert(T(2)); }},
            {"insert absent", [](KVTSet<T>& x, KVTSet<T>&) { x.insert(T(7)); }},
            {"insert node", [](KVTSet<T>& x, KVTSet<T>&) { x.insert(new KVTSetNode<T>(T(9))); }},
            {"==", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x == y); }},
            {"== itself", [](KVTSet<T>& x, KVTSet<T>&) { static_cast<void>(x == KVTSet<T>(x)); }},
            {"<=", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x <= y); }},
            {"<", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x < y); }},
            {"*", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x * y); }},
            {"+", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x + y); }},
            {"%", [](KVTSet<T>& x, KVTSet<T>& y) { static_cast<void>(x % y); }},
        };
    }
};

TEST_F(SetIndexTest, SmallSetsCallEqualityAsOften)
{
    const auto linear = SetOps<Counted>::all();
    const auto hashed = SetOps<HashedCounted>::all();
    // Pairs whose union stays small too.
    for (int n : {0, 1, 4, 7, 12, 15}) {
        for (int m : {0, 3, 8, 15}) {
            if (n + m > 15) {
                continue;
            }
            for (std::size_t i = 0; i < linear.size(); ++i) {
                EXPECT_EQ(compares_of<HashedCounted>(n, m, hashed[i].second),
                    compares_of<Counted>(n, m, linear[i].second))
                    << linear[i].first << " on sets of " << n << " and " << m;
            }
        }
    }
}

TEST_F(SetIndexTest, LargeSetsCallEqualityAboutOncePerElement)
{
    const auto hashed = SetOps<HashedCounted>::all();
    for (const auto& [name, op] : hashed) {
        // x holds 0, 2, ..., 1998, y 0, 3, ..., 2997: each operation
        // compares each element about once.
        EXPECT_LE(compares_of<HashedCounted>(1000, 1000, op), 1100) << name;
        EXPECT_LE(compares_of<HashedCounted>(4, 1000, op), 1100) << name;
    }
    EXPECT_LE(compares_of<HashedCounted>(1000, 0, hashed[0].second), 2);
}

// An int whose hash puts every element in one of four probe sequences: its
// sets meet full groups, long probes and equal tags all the time.
struct Clumped {
    int v;
    bool operator==(const Clumped& o) const { return v == o.v; }
};

} // namespace

template <>
struct std::hash<Clumped> {
    std::size_t operator()(const Clumped& c) const noexcept { return static_cast<std::size_t>(c.v & 3); }
};

namespace {

template <class T>
T make(int v)
{
    if constexpr (std::is_same_v<T, int>) {
        return v;
    } else {
        return T{v};
    }
}

int number(int v) { return v; }
int number(const Plain& p) { return p.v; }
int number(const Clumped& c) { return c.v; }

// The same set of numbers as sets of int (hashed), of Clumped (badly hashed)
// and of Plain (linear).
struct Trio {
    KVTSet<int> h;
    KVTSet<Clumped> c;
    KVTSet<Plain> p;

    // Applies `f(set, other)` to the three pairs of sets; `f` returns a
    // result to compare, or 0.
    template <class F>
    std::vector<int> each(Trio& o, const F& f)
    {
        return {f(h, o.h), f(c, o.c), f(p, o.p)};
    }
};

template <class T>
std::vector<int> numbers(const KVTSet<T>& s)
{
    std::vector<int> r;
    for (const T& x : s) {
        r.push_back(number(x));
    }
    EXPECT_EQ(s.count, static_cast<int>(r.size()));
    return r;
}

::testing::AssertionResult same(const Trio& t)
{
    const std::vector<int> h = numbers(t.h);
    if (h != numbers(t.c) || h != numbers(t.p)) {
        return ::testing::AssertionFailure() << "the sets differ";
    }
    return ::testing::AssertionSuccess();
}

// The same random operations on the three kinds give the same results and the
// same enumeration orders. The sets grow and shrink across the sizes at which
// the index is built and dropped.
TEST(SetIndexDifferential, RandomOperationsGiveTheSameResultsAndOrder)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 draw(seed);
        const auto pick = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
        Trio s;
        Trio o;
        const int range = 40 + pick(200);
        for (int step = 0; step < 600; ++step) {
            const int v = pick(range);
            const int at = pick(1 << 20);
            const int op = pick(20);
            const std::vector<int> results = s.each(o, [&](auto& x, auto& y) {
                using S = std::remove_reference_t<decltype(x)>;
                using T = typename S::value_type;
                switch (op) {
                case 0:
                case 1:
                case 2:
                case 3: x.insert(make<T>(v)); return 0;
                case 4: x.insert(new KVTSetNode<T>(make<T>(v))); return 0;
                case 5: {
                    KVTSetNode<T> probe(make<T>(v));
                    return (x.contains(make<T>(v)) ? 1 : 0) + (x[&probe] ? 2 : 0);
                }
                case 6:
                case 7:
                    if (x.count == 0) {
                        return 0;
                    }
                    if (at % x.count == 0) {
                        x.remove_first();
                    } else {
                        core_sn* n = x.first;
                        for (int i = 1; i < at % x.count; ++i) {
                            n = n->next;
                        }
                        x.remove_next(n);
                    }
                    return 0;
                case 8: x = S(x); return 0;
                case 9: x.assign(&x, &y); return 0;
                case 10: x = x + y; return 0;
                case 11: x = x * y; return 0;
                case 12: x = x % y; return 0;
                case 13: x = y + x; return 0;
                case 14: return (x == y) + 2 * (x <= y) + 4 * (x < y) + 8 * (y <= x) + 16 * (x == S(x));
                case 15: {
                    core_set* r = x % &y;
                    x = S(static_cast<core_set&&>(*r));
                    delete r;
                    return 0;
                }
                case 16:
                    if (at % 4 == 0) {
                        x.clear();
                    }
                    return 0;
                default:
                    y.clear();
                    for (int i = at % 3 == 0 ? 0 : at % range; i > 0; --i) {
                        y.insert(make<T>((at + i * 7919) % range));
                    }
                    return 0;
                }
            });
            ASSERT_EQ(results[0], results[2]) << "op " << op << " at step " << step << ", seed " << seed;
            ASSERT_EQ(results[1], results[2]) << "op " << op << " at step " << step << ", seed " << seed;
            ASSERT_TRUE(same(s)) << "op " << op << " at step " << step << ", seed " << seed;
            ASSERT_TRUE(same(o)) << "op " << op << " at step " << step << ", seed " << seed;
        }
    }
}

// Hand edits through the public fields, each announced by chain_changed():
// every answer afterwards describes the chain as it is.
TEST(SetIndex, AnAnnouncedHandEditIsSeen)
{
    const auto hundred = [] {
        KVTSet<int> s;
        for (int i = 0; i < 100; ++i) {
            s.insert(i);
        }
        EXPECT_TRUE(s.contains(50)); // the index is made
        return s;
    };
    {
        // An element changed in place: the old value is gone, the new one is
        // found, inserting it adds nothing, and `==` sees the change.
        KVTSet<int> s = hundred();
        static_cast<KVTSetNode<int>*>(s.first->next)->hd = 1000;
        s.chain_changed();
        EXPECT_FALSE(s.contains(98));
        EXPECT_TRUE(s.contains(1000));
        s.insert(1000);
        EXPECT_EQ(s.count, 100);
        KVTSet<int> t = hundred();
        t.erase(98);
        t.insert(1000);
        EXPECT_TRUE(s == t);
    }
    {
        // A middle node replaced by a new one and the old one released.
        KVTSet<int> s = hundred();
        core_sn* before = s.first;
        for (int i = 0; i < 40; ++i) {
            before = before->next;
        }
        core_sn* old = before->next;
        const int gone = static_cast<KVTSetNode<int>*>(old)->hd;
        core_sn* made = new KVTSetNode<int>(-1);
        made->next = old->next;
        before->next = made;
        old->del();
        s.chain_changed();
        EXPECT_FALSE(s.contains(gone));
        EXPECT_TRUE(s.contains(-1));
        EXPECT_TRUE(s.erase(-1));
        EXPECT_EQ(s.count, 99);
        s.insert(gone);
        EXPECT_EQ(values(s)[0], gone);
    }
    {
        // The first node released and a new one linked in front, which the
        // allocator may place where the old one was.
        KVTSet<int> s = hundred();
        core_sn* old = s.first;
        s.first = old->next;
        old->del();
        core_sn* made = new KVTSetNode<int>(7000);
        made->next = s.first;
        s.first = made;
        s.chain_changed();
        EXPECT_FALSE(s.contains(99));
        EXPECT_TRUE(s.contains(7000));
        s.insert(7000);
        EXPECT_EQ(s.count, 100);
        for (int i = 0; i < 99; ++i) {
            EXPECT_TRUE(s.contains(i)) << i;
        }
    }
    {
        // The chain taken over by another set: the one left empty finds nothing.
        KVTSet<int> s = hundred();
        KVTSet<int> t;
        t.first = s.first;
        t.count = s.count;
        s.first = nullptr;
        s.count = 0;
        s.chain_changed();
        t.chain_changed();
        EXPECT_FALSE(s.contains(5));
        EXPECT_TRUE(t.contains(5));
        s.insert(5);
        EXPECT_EQ(values(s), Ints{5});
        EXPECT_TRUE(t.erase(5));
        EXPECT_FALSE(t.contains(5));
    }
}

#ifndef NDEBUG
// An edit that is not announced is caught in a debug build: at once when it
// changes `first` or `count`, and within `count` operations otherwise.
TEST(SetIndexDeathTest, AnUnannouncedHandEditStopsADebugBuild)
{
    const auto hundred = [] {
        KVTSet<int> s;
        for (int i = 0; i < 100; ++i) {
            s.insert(i);
        }
        EXPECT_TRUE(s.contains(50));
        return s;
    };
    EXPECT_DEATH(
        {
            KVTSet<int> s = hundred();
            core_sn* n = new KVTSetNode<int>(1000);
            n->next = s.first;
            s.first = n;
            ++s.count;
            static_cast<void>(s.contains(1000));
        },
        "chain_changed");
    EXPECT_DEATH(
        {
            KVTSet<int> s = hundred();
            static_cast<KVTSetNode<int>*>(s.first->next)->hd = 1000;
            for (int i = 0; i < 200; ++i) {
                static_cast<void>(s.contains(i));
            }
        },
        "chain_changed");
}
#endif

// An element whose hash throws for some values: those values take the linear
// path, and no operation fails for it.
struct Moody {
    int v;
    bool operator==(const Moody& o) const { return v == o.v; }
};

} // namespace

template <>
struct std::hash<Moody> {
    std::size_t operator()(const Moody& m) const
    {
        if (m.v % 7 == 0) {
            throw std::runtime_error("no hash");
        }
        return std::hash<int>{}(m.v);
    }
};

namespace {

TEST(SetIndex, AHashThatThrowsFallsBackToTheLinearSearch)
{
    KVTSet<Moody> s;
    KVTSet<Plain> p;
    for (int i = 0; i < 60; ++i) {
        s.insert(Moody{i});
        s.insert(new KVTSetNode<Moody>(Moody{i / 2}));
        p.insert(Plain{i});
        p.insert(new KVTSetNode<Plain>(Plain{i / 2}));
    }
    const KVTSet<Moody> c = s + KVTSet<Moody>(s);
    EXPECT_TRUE(c == s);
    std::vector<int> sv;
    for (const Moody& m : s) {
        sv.push_back(m.v);
        EXPECT_TRUE(s.contains(m)) << m.v;
    }
    std::vector<int> pv;
    for (const Plain& x : p) {
        pv.push_back(x.v);
    }
    EXPECT_EQ(sv, pv);
    EXPECT_FALSE(s.contains(Moody{70}));
    EXPECT_FALSE(s.contains(Moody{71}));
    s.remove_first();
    EXPECT_EQ(s.count, 59);
}

// A node class of a module's own, without a hash: its sets keep the linear
// search however large they grow.
struct Bare : core_sn {
    int v;
    static inline int compares = 0;
    explicit Bare(int x) : v(x) {}
    bool eq(core_sn* y) const override
    {
        ++compares;
        return v == static_cast<Bare*>(y)->v;
    }
    core_sn* cp() override { return new Bare(v); }
    void del() override { delete this; }
};

TEST(SetIndex, NodesWithoutAHashKeepTheLinearSearch)
{
    core_set s;
    for (int i = 0; i < 100; ++i) {
        s.insert(new Bare(i));
    }
    Bare probe(-1);
    Bare::compares = 0;
    EXPECT_FALSE(s[&probe]);
    EXPECT_EQ(Bare::compares, 100);
    const core_set c(s);
    Bare::compares = 0;
    EXPECT_TRUE(c == &s);
    EXPECT_EQ(Bare::compares, 100 * 101 / 2);
}

} // namespace
