// Tests of the hash index of sets and maps beyond what the two share (keyed_containers_test.cc): node
// insertion and removal, hashes that throw, a module's own node equality, announced hand edits, and the same
// enumeration orders as sets without a hash.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_map.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "counting_heap.h"

namespace {

// A counted element whose hash counts its calls and throws for one chosen
// value (none while `throw_for` is negative).
struct Touchy : Counted {
    using Counted::Counted;
    static inline long hashes = 0;
    static inline int throw_for = -1;
};

} // namespace

template <>
struct std::hash<Touchy> {
    std::size_t operator()(const Touchy& t) const
    {
        ++Touchy::hashes;
        if (t.v == Touchy::throw_for) {
            throw std::runtime_error("no hash for this value");
        }
        return std::hash<int>{}(t.v);
    }
};

namespace {

class HashEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::reset();
        Touchy::hashes = 0;
        Touchy::throw_for = -1;
    }
    void TearDown() override
    {
        Touchy::throw_for = -1;
        EXPECT_EQ(Counted::live, 0);
    }
};
using SetHashEngineTest = HashEngineTest;
using MapHashEngineTest = HashEngineTest;

// The element of number `v`, and the number of an element, for every element
// type these tests use.
template <class T>
T element(int v)
{
    if constexpr (std::is_same_v<T, int>) {
        return v;
    } else if constexpr (std::is_same_v<T, KVT_string>) {
        return KVT_string("k" + std::to_string(v));
    } else {
        return T(v);
    }
}

int number_of(int v) { return v; }
int number_of(const Counted& c) { return c.v; }
int number_of(const KVT_string& s) { return std::stoi(s.KVT_f1.substr(1)); }

template <class T>
Ints order_of(const KVTSet<T>& s)
{
    Ints r;
    for (const T& x : s) {
        r.push_back(number_of(x));
    }
    EXPECT_EQ(static_cast<int>(r.size()), s.count);
    return r;
}

// Keys and values in enumeration order, one after the other.
template <class K, class V>
Ints order_of(const KVTMap<K, V>& m)
{
    Ints r;
    for (const auto& [k, v] : m) {
        r.push_back(number_of(k));
        r.push_back(number_of(v));
    }
    EXPECT_EQ(r.size(), 2 * m.size());
    return r;
}

std::size_t position_in(const Ints& v, int x)
{
    std::size_t i = 0;
    while (i < v.size() && v[i] != x) {
        ++i;
    }
    return i;
}

// A set of the numbers 0 to n - 1, inserted in that order: it enumerates n - 1 first.
template <class T>
KVTSet<T> numbers_to(int n)
{
    KVTSet<T> s;
    for (int i = 0; i < n; ++i) {
        s.insert(element<T>(i));
    }
    return s;
}

using heap::allocations_in;

// Inserting a present value compares a few elements, as adding a present key
// to a map does (the keyed container tests); so does inserting a node of one,
// and either after nodes are removed and after the algebra.
TEST_F(SetHashEngineTest, InsertingAPresentValueOrItsNodeComparesAFewElements)
{
    constexpr int n = 1000;
    KVTSet<HashedCounted> s = numbers_to<HashedCounted>(n);
    const auto insert_present = [&](const char* after, bool by_value_too) {
        for (int k : {0, 1, n / 2, n - 1}) {
            if (!s.contains(HashedCounted(k))) {
                continue;
            }
            const int count = s.count;
            if (by_value_too) {
                const int by_value = compares_in([&] { s.insert(HashedCounted(k)); });
                EXPECT_LE(by_value, 4) << k << " after " << after;
            }
            const int by_node
                = compares_in([&] { s.insert(new KVTSetNode<HashedCounted>(HashedCounted(k))); });
            EXPECT_LE(by_node, 4) << "a node of " << k << " after " << after;
            EXPECT_EQ(s.count, count) << k << " after " << after;
        }
    };
    insert_present("inserts", false);
    s.erase(HashedCounted(3));
    s.remove_first();
    insert_present("removals", true);
    s = KVTSet<HashedCounted>(s);
    insert_present("a copy", false);
    s = s + numbers_to<HashedCounted>(20);
    insert_present("a union", true);
    s = s % numbers_to<HashedCounted>(10);
    insert_present("a difference", true);
}

// Containers of elements without a hash allocate their nodes alone (the keyed
// container tests); so does a union of such sets.
TEST_F(SetHashEngineTest, AUnionOfElementsWithoutAHashAllocatesItsNodesAlone)
{
    constexpr int n = 300;
    KVTSet<Counted> s;
    for (int i = 0; i < n; ++i) {
        s.insert(Counted(i));
        s.insert(Counted(i / 2));
    }
    for (int i = 0; i < n; i += 3) {
        s.erase(Counted(i));
    }
    const KVTSet<Counted> few = numbers_to<Counted>(5);
    int united = 0;
    const long union_made = allocations_in([&] { united = (s + few).count; });
    EXPECT_EQ(union_made, united) << "a union";
    EXPECT_GT(united, s.count);
}

// Removing every node, one at a time, rebuilds the index a logarithmic number
// of times at most, as erasing every key does (the keyed container tests).
TEST_F(SetHashEngineTest, NodeRemovalsRebuildTheIndexRarely)
{
    constexpr int n = 4096; // 2^12
    constexpr long rebuilds = 2 * 12 + 2;
    KVTSet<HashedCounted> t = numbers_to<HashedCounted>(n);
    ASSERT_TRUE(t.contains(HashedCounted(1)));
    const long by_node = allocations_in([&] {
        while (t.count > 1) {
            t.remove_next(t.first);
            if (t.count % 3 == 0) {
                t.remove_first();
            }
        }
    });
    EXPECT_LE(by_node, rebuilds) << "removing nodes";
}

// When the hash of a probe throws, the set searches for the value along the
// chain instead, so it neither misses a present element nor adds a second one.
TEST_F(SetHashEngineTest, AHashThatThrowsForTheProbeFallsBackToTheLinearSearch)
{
    constexpr int n = 100;
    KVTSet<Touchy> s = numbers_to<Touchy>(n);
    ASSERT_TRUE(s.contains(Touchy(40)));
    // Each look-up hashes its probe; the chain's elements are not hashed
    // again for it (beyond what a check spread over the operations takes).
    Touchy::hashes = 0;
    int found = 0;
    for (int i = 0; i < 10 * n; ++i) {
        found += s.contains(Touchy(i % (2 * n))) ? 1 : 0;
    }
    EXPECT_EQ(found, 5 * n);
    EXPECT_LE(Touchy::hashes, 3 * 10 * n);

    Touchy::throw_for = 37;
    KVTSetNode<Touchy> probe(Touchy(37));
    EXPECT_TRUE(s.contains(Touchy(37)));
    EXPECT_TRUE(s[&probe]);
    s.insert(Touchy(37));
    s.insert(new KVTSetNode<Touchy>(Touchy(37)));
    EXPECT_EQ(s.count, n);
    EXPECT_TRUE(s.erase(Touchy(37)));
    EXPECT_FALSE(s.contains(Touchy(37)));
    EXPECT_FALSE(s[&probe]);
    EXPECT_FALSE(s.erase(Touchy(37)));
    s.insert(Touchy(37));
    s.insert(Touchy(37));
    s.insert(new KVTSetNode<Touchy>(Touchy(37)));
    EXPECT_EQ(s.count, n);
    EXPECT_EQ(order_of(s)[0], 37);

    // An absent value whose hash throws.
    Touchy::throw_for = 500;
    EXPECT_FALSE(s.contains(Touchy(500)));
    s.insert(Touchy(500));
    s.insert(Touchy(500));
    s.insert(new KVTSetNode<Touchy>(Touchy(500)));
    EXPECT_EQ(s.count, n + 1);
    Touchy::throw_for = -1;
    EXPECT_TRUE(s.contains(Touchy(500)));
    s.insert(Touchy(500));
    EXPECT_EQ(s.count, n + 1);
    Touchy::throw_for = 500;
    EXPECT_TRUE(s.erase(Touchy(500)));
    Touchy::throw_for = -1;
    EXPECT_FALSE(s.contains(Touchy(500)));

    // An element whose hash throws while a copy builds its index, and the
    // algebra over it.
    Touchy::throw_for = 12;
    const KVTSet<Touchy> c(s);
    for (int k = 0; k < n; ++k) {
        EXPECT_TRUE(c.contains(Touchy(k))) << k;
    }
    EXPECT_FALSE(c.contains(Touchy(n)));
    EXPECT_TRUE(c == s);
    EXPECT_EQ((c + s).count, n);
    EXPECT_EQ((s * c).count, n);
    EXPECT_EQ((s % c).count, 0);
    KVTSet<Touchy> grown;
    KVTSet<Counted> linear;
    for (int k = 0; k < n; ++k) {
        grown.insert(Touchy(k));
        grown.insert(Touchy(12));
        linear.insert(Counted(k));
        linear.insert(Counted(12));
    }
    EXPECT_EQ(grown.count, n);
    EXPECT_EQ(order_of(grown), order_of(linear));
}

// A module's own node for texts that compares them without regard to case.
// It keeps the text's own hash, which tells nothing about its equality.
struct CaselessNode : KVTSetNode<KVT_string> {
    using KVTSetNode::KVTSetNode;
    bool eq(core_sn* y) const override
    {
        const std::string& a = hd.KVT_f1;
        const std::string& b = static_cast<CaselessNode*>(y)->hd.KVT_f1;
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i]))
                != std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }
    core_sn* cp() override { return new CaselessNode(hd); }
};

KVTSet<KVT_string> caseless_words(int n, bool upper)
{
    KVTSet<KVT_string> s;
    for (int i = 0; i < n; ++i) {
        s.insert(new CaselessNode(KVT_string((upper ? "WORD" : "word") + std::to_string(i))));
    }
    return s;
}

TEST_F(SetHashEngineTest, ANodeThatRedefinesEqualityIsSearchedThroughItAtEverySize)
{
    for (int n : {4, 15, 16, 17, 40, 1000}) {
        KVTSet<KVT_string> s = caseless_words(n, false);
        CaselessNode probe(KVT_string("WORD3"));
        EXPECT_TRUE(s[&probe]) << n;
        s.insert(new CaselessNode(KVT_string("WORD3")));
        s.insert(new CaselessNode(KVT_string("Word0")));
        EXPECT_EQ(s.count, n) << n;
        const core_set copy(s);
        EXPECT_TRUE(copy[&probe]) << n;
        const KVTSet<KVT_string> upper = caseless_words(n, true);
        EXPECT_TRUE(s == upper) << n;
        EXPECT_TRUE(upper <= s) << n;
        EXPECT_EQ((s + upper).count, n) << n;
        EXPECT_EQ((s * upper).count, n) << n;
        EXPECT_EQ((s % upper).count, 0) << n;
        CaselessNode absent(KVT_string("WORD" + std::to_string(n)));
        EXPECT_FALSE(s[&absent]) << n;
    }
}

// Hand edits of an indexed set, each announced by chain_changed(): every
// answer after it describes the chain as it then is.
template <class T>
void expect_hand_edits_announced(int n)
{
    using Node = KVTSetNode<T>;
    const auto node_of = [](const KVTSet<T>& s, int v) -> core_sn* {
        for (core_sn* p = s.first; p != nullptr; p = p->next) {
            if (number_of(static_cast<Node*>(p)->hd) == v) {
                return p;
            }
        }
        return nullptr;
    };
    const auto before_node = [](const KVTSet<T>& s, const core_sn* d) -> core_sn* {
        core_sn* p = s.first;
        while (p->next != d) {
            p = p->next;
        }
        return p;
    };
    // `s` holds the numbers in `want` in that order, each once, and no other.
    const auto expect_holds = [n](KVTSet<T>& s, const Ints& want, const char* edit) {
        SCOPED_TRACE(std::string(edit) + " on " + std::to_string(n) + " elements");
        EXPECT_EQ(order_of(s), want);
        std::vector<bool> in(static_cast<std::size_t>(4 * n + 10), false);
        for (int v : want) {
            in[static_cast<std::size_t>(v)] = true;
        }
        for (std::size_t v = 0; v < in.size(); ++v) {
            const T e = element<T>(static_cast<int>(v));
            Node probe(e);
            ASSERT_EQ(s.contains(e), in[v]) << v;
            ASSERT_EQ(s[&probe], in[v]) << v;
        }
        KVTSet<T> same;
        for (auto it = want.rbegin(); it != want.rend(); ++it) {
            same.insert(element<T>(*it));
        }
        EXPECT_TRUE(s == same);
        EXPECT_TRUE(same == s);
        EXPECT_TRUE(s == KVTSet<T>(s));
        for (int v : want) {
            s.insert(element<T>(v));
            s.insert(new Node(element<T>(v)));
        }
        EXPECT_EQ(order_of(s), want) << "an insertion of a present element changed the set";
    };

    const int mid = n / 2;
    for (bool probed : {true, false}) {
        const char* how = probed ? "probed" : "a fresh copy";
        KVTSet<T> built = numbers_to<T>(n);
        ASSERT_TRUE(built.contains(element<T>(0)));
        Ints want = order_of(built);
        const auto place_of = [&want](int v) {
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (want[i] == v) {
                    return i;
                }
            }
            return want.size();
        };

        // (a) An element changed in place, to a value not in the set.
        KVTSet<T> a = probed ? std::move(built) : KVTSet<T>(built);
        static_cast<Node*>(node_of(a, mid))->hd = element<T>(2 * n + 1);
        a.chain_changed();
        want[place_of(mid)] = 2 * n + 1;
        expect_holds(a, want, (std::string("an element changed in place, ") + how).c_str());
        a.insert(element<T>(mid));
        want.insert(want.begin(), mid);
        expect_holds(a, want, "the old value inserted again");

        // (b) A middle node replaced by a new one, the old one released.
        core_sn* old = node_of(a, mid / 2);
        core_sn* before = before_node(a, old);
        core_sn* fresh = new Node(element<T>(2 * n + 2));
        fresh->next = old->next;
        before->next = fresh;
        old->next = nullptr;
        old->del();
        a.chain_changed();
        want[place_of(mid / 2)] = 2 * n + 2;
        expect_holds(a, want, "a middle node replaced");

        // (c) The first node unlinked and released, and a new one, perhaps
        // at the same address, linked first.
        core_sn* head = a.first;
        const int gone = number_of(static_cast<Node*>(head)->hd);
        a.first = head->next;
        head->next = nullptr;
        head->del();
        core_sn* front = new Node(element<T>(2 * n + 3));
        front->next = a.first;
        a.first = front;
        a.chain_changed();
        want[place_of(gone)] = 2 * n + 3;
        expect_holds(a, want, "the first node replaced");

        // (d) The chain taken over by another set, and a node appended at its end.
        KVTSet<T> t;
        t.first = a.first;
        t.count = a.count;
        a.first = nullptr;
        a.count = 0;
        a.chain_changed();
        t.chain_changed();
        expect_holds(a, {}, "a chain taken away");
        core_sn* last = t.first;
        while (last->next != nullptr) {
            last = last->next;
        }
        last->next = new Node(element<T>(2 * n + 4));
        ++t.count;
        t.chain_changed();
        want.push_back(2 * n + 4);
        expect_holds(t, want, "a node appended at the end");
        EXPECT_TRUE(t.erase(element<T>(2 * n + 4)));
        want.pop_back();
        expect_holds(t, want, "the appended node erased");
    }
}

TEST_F(SetHashEngineTest, AnnouncedHandEditsGiveRightAnswers)
{
    for (int n : {6, 16, 20, 100, 1000}) {
        expect_hand_edits_announced<int>(n);
        expect_hand_edits_announced<HashedCounted>(n);
        expect_hand_edits_announced<KVT_string>(n);
        if (n <= 100) {
            expect_hand_edits_announced<Counted>(n);
        }
    }
}

// Large sets: half erased, erased again and filled again, against a model
// of the enumeration order of a set without a hash (new elements first, the
// others keeping their order), which a set of Counted checks at a smaller size.
template <class T>
void expect_large_erase(int n, bool against_counted)
{
    SCOPED_TRACE(std::to_string(n) + " elements");
    KVTSet<T> s;
    KVTSet<Counted> linear;
    Ints model; // enumeration order
    std::vector<bool> in(static_cast<std::size_t>(n), false);
    const auto insert = [&](int v) {
        s.insert(element<T>(v));
        if (against_counted) {
            linear.insert(Counted(v));
        }
        if (!in[static_cast<std::size_t>(v)]) {
            model.insert(model.begin(), v);
            in[static_cast<std::size_t>(v)] = true;
        }
    };
    const auto erase = [&](int v) {
        const bool present = in[static_cast<std::size_t>(v)];
        EXPECT_EQ(s.erase(element<T>(v)), present) << v;
        if (against_counted) {
            EXPECT_EQ(linear.erase(Counted(v)), present) << v;
        }
        if (present) {
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(position_in(model, v)));
            in[static_cast<std::size_t>(v)] = false;
        }
    };
    const auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(order_of(s), model);
        if (against_counted) {
            ASSERT_EQ(order_of(linear), model);
        }
        for (int v = 0; v < n; ++v) {
            ASSERT_EQ(s.contains(element<T>(v)), in[static_cast<std::size_t>(v)]) << v;
        }
        for (int v = n; v < n + 50; ++v) {
            ASSERT_FALSE(s.contains(element<T>(v))) << v;
        }
    };
    for (int i = 0; i < n; ++i) {
        insert(i * 7919 % n);
    }
    check("built");
    for (int i = 0; i < n; ++i) {
        const int v = i * 104729 % n;
        if (v % 2 == 0) {
            erase(v);
        }
    }
    ASSERT_EQ(s.count, n / 2);
    check("half erased");
    for (int i = 0; i < n; i += 2) {
        insert(n - 2 - i);
    }
    check("filled again");
    for (int i = 0; i < n; ++i) {
        const int v = i * 7 % n;
        if (v % 3 == 0) {
            erase(v);
        }
    }
    check("a third erased");
    // Absent values, never present or erased already: nothing changes.
    const Ints before = order_of(s);
    for (int v = 0; v < n; v += 3) {
        EXPECT_FALSE(s.erase(element<T>(v))) << v;
    }
    for (int v = n; v < n + 100; ++v) {
        EXPECT_FALSE(s.erase(element<T>(v))) << v;
    }
    EXPECT_EQ(order_of(s), before);
    check("absent values erased");
}

TEST_F(SetHashEngineTest, LargeSetsEraseAndRefillInTheOrderOfSetsWithoutAHash)
{
    expect_large_erase<int>(2000, true);
    expect_large_erase<HashedCounted>(2000, true);
    expect_large_erase<int>(10000, false);
    expect_large_erase<KVT_string>(10000, false);
    expect_large_erase<HashedCounted>(10000, false);
}

// One operation of a table on sets and maps of T built from `n` numbers;
// gives the enumeration of its result. Run for element types with and
// without a hash, every operation must give the same.
template <class T>
Ints set_operation(int op, int n)
{
    // Numbers in [0, 2n), some repeated; `b` overlaps `a`.
    KVTSet<T> a;
    KVTSet<T> b;
    unsigned x = 12345U + static_cast<unsigned>(n);
    const auto next = [&x, n] {
        x = x * 1103515245U + 12345U;
        return static_cast<int>((x >> 8) % static_cast<unsigned>(2 * n + 1));
    };
    for (int i = 0; i < n; ++i) {
        a.insert(element<T>(next()));
    }
    for (int i = 0; i < n / 2 + 3; ++i) {
        b.insert(element<T>(next()));
    }
    KVTMap<T, T> m;
    for (const T& e : a) {
        m.put(e, element<T>(number_of(e) % 7));
    }
    switch (op) {
    case 0: return order_of(a);
    case 1:
        for (int i = 0; i < 2 * n + 3; i += 3) {
            a.insert(element<T>(i));
        }
        return order_of(a);
    case 2:
        for (int i = 0; i < 2 * n + 3; i += 5) {
            a.insert(new KVTSetNode<T>(element<T>(i)));
        }
        return order_of(a);
    case 3:
        for (int i = 0; i < 2 * n + 3; i += 2) {
            a.erase(element<T>(i));
        }
        return order_of(a);
    case 4:
        for (int i = 0; i < 2 * n + 3; i += 2) {
            a.erase(element<T>(i));
            a.insert(element<T>(i / 2));
        }
        return order_of(a);
    case 5: return order_of(a + b);
    case 6: return order_of(b + a);
    case 7: return order_of(a * b);
    case 8: return order_of(b * a);
    case 9: return order_of(a % b);
    case 10: return order_of(b % a);
    case 11: return order_of(KVTSet<T>(a));
    case 12: {
        KVTSet<T> c(b);
        c.insert(element<T>(0));
        c = a;
        c.insert(element<T>(-1 + 2 * n + 1));
        return order_of(c);
    }
    case 13: {
        core_set* r = a + &b;
        const KVTSet<T> got(std::move(*r));
        delete r;
        return order_of(got);
    }
    case 14: return order_of(m);
    case 15: return order_of(dom(m));
    case 16: return order_of(rng(m));
    case 17:
        for (int i = 0; i < 2 * n + 3; i += 3) {
            m.put(element<T>(i), element<T>(i));
        }
        return order_of(m);
    case 18:
        for (int i = 0; i < 2 * n + 3; i += 4) {
            m.erase(element<T>(i));
        }
        m.erase_if([](const auto& p) { return number_of(p.first) % 5 == 1; });
        return order_of(m);
    case 19: {
        KVTMap<T, T> o;
        for (const T& e : b) {
            o.put(e, e);
        }
        return order_of(override(m, o));
    }
    case 20: return order_of(restrict_to(m, b));
    case 21: return order_of(restrict_by(m, b));
    case 22: return order_of(dom(restrict_by(m, b)) + a);
    default: return {};
    }
}

// The rows of the table on sets, then those on maps.
constexpr int set_operations = 14;
constexpr int map_operations = 9;

// The operations of the table from `first` up to `last`, on every size.
void expect_operations_enumerate_as_without_a_hash(int first, int last)
{
    std::vector<int> sizes;
    for (int n = 0; n <= 70; ++n) {
        sizes.push_back(n);
    }
    sizes.push_back(1000);
    for (int n : sizes) {
        for (int op = first; op <= last; ++op) {
            const Ints linear = set_operation<Counted>(op, n);
            EXPECT_EQ(set_operation<HashedCounted>(op, n), linear) << "operation " << op << " on " << n;
            EXPECT_EQ(set_operation<int>(op, n), linear) << "operation " << op << " on " << n;
            EXPECT_EQ(set_operation<KVT_string>(op, n), linear) << "operation " << op << " on " << n;
        }
    }
}

TEST_F(SetHashEngineTest, EveryOperationEnumeratesAsWithoutAHash)
{
    expect_operations_enumerate_as_without_a_hash(0, set_operations - 1);
}

TEST_F(MapHashEngineTest, EveryOperationEnumeratesAsWithoutAHash)
{
    expect_operations_enumerate_as_without_a_hash(set_operations, set_operations + map_operations - 1);
}

} // namespace
