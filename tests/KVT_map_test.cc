// Tests of finite maps: building, lookup, the algebra, comparison, hash and order, text forms, nesting,
// release and allocation failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_read.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"
#include "counted_read.h"
#include "counting_heap.h"
#include "fatal.h"
#include "read_refusal.h"
#include "small_stack.h"

namespace {

// A key whose hash is the same for every value, so that every look-up in an
// indexed map meets every other key of the index.
struct Collide {
    int v = 0;
    Collide() = default;
    explicit Collide(int x) : v(x) {}
    bool operator==(const Collide& o) const { return v == o.v; }
};
// Prints as Counted does, which lets the scripts further down compare their logs as plain text
// across key types. The global function is named with :: because this overload hides it inside the
// namespace.
std::string KVT_to_string(const Collide& c) { return "#" + ::KVT_to_string(c.v); }
bool KVT_read(std::istream& s, Collide& c)
{
    // The text form is the one Counted reads, so the number is read through a Counted. c is
    // written only after that succeeded, and a refused read leaves it as it was.
    Counted n;
    if (!::KVT_read(s, n)) {
        return false;
    }
    c.v = n.v;
    return true;
}

} // namespace

// A specialisation of std::hash cannot be declared inside the unnamed namespace, which is why that
// namespace is closed before it and opened again after it.
template <>
struct std::hash<Collide> {
    // A constant is a valid hash, since equal keys still hash alike. It leaves every distinction
    // between keys to operator==.
    std::size_t operator()(const Collide&) const noexcept { return 7; }
};

namespace {

using IntMap = KVTMap<int, int>;
using CountedMap = KVTMap<Counted, Counted>;

// The text form, after checking that the count matches the pairs that iteration yields.
template <class K, class V>
std::string form(const KVTMap<K, V>& m)
{
    // Walks the links and compares the result with the stored size, so any test that prints
    // through this helper also checks that the two have not drifted apart.
    EXPECT_EQ(static_cast<int>(std::distance(m.begin(), m.end())), static_cast<int>(m.size()));
    return KVT_to_string(m);
}

// A map of counted keys and values, each pair {k, 10 k}, put in the given order.
CountedMap counted_map(const Ints& keys)
{
    // A new key goes to the front, so the keys {1, 2, 3} enumerate as 3, 2, 1. The expected texts
    // in the tests below rely on this.
    CountedMap m;
    for (int k : keys) {
        m.put(Counted(k), Counted(10 * k));
    }
    return m;
}

// Clears the counters before a test and expects no counted element alive after it, so a pair that
// is not released fails the test that made it.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::reset(); }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

// Two rules decide the order: a new key goes to the front, and a key already present keeps its
// place and only takes the new value. Each row builds its map, and the text shows both the
// contents and the order.
TEST_F(MapTest, BuildingPutsInWrittenOrderAndReplacesInPlace)
{
    const struct {
        const char* what;
        std::function<IntMap()> make;
        const char* form;
    } cases[] = {
        {"empty", [] { return IntMap(); }, "[]"},
        {"empty braces", [] { return IntMap{}; }, "[]"},
        {"one pair",
            [] {
                return IntMap{{1, 10}};
            },
            "[1+>10]"},
        {"brace list",
            [] {
                return IntMap{{1, 10}, {2, 20}, {3, 30}};
            },
            "[3+>30,2+>20,1+>10]"},
        {"repeated key in braces",
            [] {
                // The third pair replaces the value of 1 where it stands. Key 1 stays behind 2,
                // which gives [2+>20,1+>11].
                return IntMap{{1, 10}, {2, 20}, {1, 11}};
            },
            "[2+>20,1+>11]"},
        {"put a new key",
            [] {
                IntMap m{{1, 10}, {2, 20}};
                m.put(3, 30);
                return m;
            },
            "[3+>30,2+>20,1+>10]"},
        {"put a present key",
            [] {
                IntMap m{{1, 10}, {2, 20}, {3, 30}};
                m.put(2, 99);
                return m;
            },
            "[3+>30,2+>99,1+>10]"},
        {"erase first, middle and last",
            [] {
                // The map enumerates 5, 4, 3, 2, 1, so these calls unlink the first node, one
                // between two others and the last. Each needs different links to be mended.
                IntMap m{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}};
                EXPECT_TRUE(m.erase(5));
                EXPECT_TRUE(m.erase(3));
                EXPECT_TRUE(m.erase(1));
                return m;
            },
            "[4+>40,2+>20]"},
        {"erase an absent key",
            [] {
                IntMap m{{1, 10}};
                EXPECT_FALSE(m.erase(2));
                EXPECT_TRUE(m.erase(1));
                EXPECT_FALSE(m.erase(1));
                return m;
            },
            "[]"},
        {"put after erase",
            [] {
                // Erasing gives up the key's place, so putting it back counts as a new key: 1 now
                // comes first, unlike the replacement in the rows above.
                IntMap m{{1, 10}, {2, 20}};
                m.erase(1);
                m.put(1, 11);
                return m;
            },
            "[1+>11,2+>20]"},
    };
    for (const auto& c : cases) {
        const IntMap m = c.make();
        EXPECT_EQ(form(m), c.form) << c.what;
        EXPECT_EQ(static_cast<std::size_t>(card(m)), m.size()) << c.what;
        EXPECT_EQ(m.empty(), card(m) == 0) << c.what;
    }
}

TEST_F(MapTest, ABraceListTakesTextsFromWhatIsWritten)
{
    const KVTMap<int, KVT_string> m{{1, "a"}, {2, std::string("b")}, {3, text("c")}};
    EXPECT_EQ(form(m), "[3+>\"c\",2+>\"b\",1+>\"a\"]");
    const KVTMap<KVT_string, KVTList<int>> lists{{std::string("x"), KVTList<int>{1, 2}}};
    EXPECT_EQ(form(lists), "[\"x\"+><.1,2.>]");
}

TEST_F(MapTest, LookupsCopyNothing)
{
    const CountedMap m = counted_map({1, 2, 3});
    Counted::reset();
    // The key is made after the reset by the constructor from a number, which is not a copy, so a
    // count of 0 covers the whole look-up.
    const Counted two(2);
    EXPECT_TRUE(m.contains(two));
    EXPECT_FALSE(m.contains(Counted(4)));
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(m[two].v, 20);
    EXPECT_EQ(Counted::copies, 0);
    const auto it = m.find(two);
    ASSERT_NE(it, m.end());
    EXPECT_EQ(it->first.v, 2);
    EXPECT_EQ(it->second.v, 20);
    EXPECT_EQ(m.find(Counted(9)), m.end());
    EXPECT_EQ(Counted::copies, 0);
}

// The report gives the whole map in its text form and then the key in its own, which is why the
// text key appears in quotes.
TEST(MapDeathTest, AKeyOutsideTheDomainIsFatal)
{
    const IntMap one{{1, 10}};
    const IntMap none;
    const KVTMap<KVT_string, KVTList<int>> lists{{text("x"), KVTList<int>{1}}};
    EXPECT_FATAL_OUTPUT(static_cast<void>(one[2]), "Map [1+>10] applied to non-key 2\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(none[0]), "Map [] applied to non-key 0\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(lists[text("y")]), "Map [\"x\"+><.1.>] applied to non-key \"y\"\n");
}

// What indexing gives: a value in place to change, a const view to read, and
// a copy of the value from a map about to go away.
static_assert(std::is_same_v<decltype(std::declval<IntMap&>().at(1)), int&>);
static_assert(std::is_same_v<decltype(std::declval<const IntMap&>().at(1)), const int&>);
static_assert(std::is_same_v<decltype(std::declval<const IntMap&>()[1]), const int&>);
static_assert(!std::is_assignable_v<decltype(std::declval<const IntMap&>()[1]), int>);
static_assert(std::is_same_v<decltype(std::declval<IntMap>()[1]), int>);
static_assert(std::is_same_v<decltype(std::declval<IntMap&&>()[1]), int>);
static_assert(std::is_same_v<decltype(std::declval<const IntMap&>().size()), std::size_t>);

TEST_F(MapTest, AtChangesTheValueInPlace)
{
    using SetMap = KVTMap<int, KVTSet<int>>;
    // 3 is below the size at which a map of hashed keys gets its index, 16 is where the index is
    // made and 40 is well beyond it, so at() is tried with and without one.
    for (int n : {3, 16, 40}) {
        SetMap m;
        for (int k = 0; k < n; ++k) {
            m.put(k, KVTSet<int>{k});
        }
        for (int k = 0; k < n; ++k) {
            // The address of the value before the change. at() must return this very object, since
            // a copy would lose the insertions below.
            const KVTSet<int>* place = &m.find(k)->second;
            KVTSet<int>& v = m.at(k);
            EXPECT_EQ(&v, place) << k;
            v.insert(100 + k);
            m.at(k).insert(200 + k);
        }
        for (int k = 0; k < n; ++k) {
            // A set enumerates its newest element first. For k = 3 the value started as {3} and
            // gained 103 and then 203, which gives 203, 103, 3.
            EXPECT_EQ(values(m[k]), (Ints{200 + k, 100 + k, k})) << k << " of " << n;
        }
        const SetMap& view = m;
        EXPECT_EQ(&view.at(n - 1), &view[n - 1]);
        EXPECT_EQ(m.size(), static_cast<std::size_t>(n));
    }
    CountedMap c = counted_map({1, 2, 3});
    Counted::reset();
    // The one copy counted below is this assignment into the stored value. The next statement
    // writes the member directly and copies nothing.
    c.at(Counted(2)) = Counted(7);
    c.at(Counted(3)).v = 8;
    EXPECT_EQ(Counted::copies, 1);
    EXPECT_EQ(form(c), "[#3+>#8,#2+>#7,#1+>#10]");
    const auto made = [] { return counted_map({4, 5}); };
    // The map is a temporary, so the value has to be copied out of it; a reference would point
    // into a map that ends with the expression.
    EXPECT_EQ(made()[Counted(5)].v, 50);
}

TEST(MapDeathTest, AtOfAKeyOutsideTheDomainIsFatalAsIndexingIs)
{
    IntMap one{{1, 10}};
    const IntMap& view = one;
    EXPECT_FATAL_OUTPUT(static_cast<void>(one.at(2)), "Map [1+>10] applied to non-key 2\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(view.at(2)), "Map [1+>10] applied to non-key 2\n");
    IntMap none;
    EXPECT_FATAL_OUTPUT(static_cast<void>(none.at(0)), "Map [] applied to non-key 0\n");
    // An indexed map: at() and indexing say the same.
    IntMap large;
    for (int k = 0; k < 20; ++k) {
        large.put(k, -k);
    }
    // The expected report contains the text of a twenty-pair map, so the outcome is captured and
    // compared with a text computed here instead of a literal.
    const FatalOutcome by_at = run_fatal([&] { static_cast<void>(large.at(20)); });
    // This one indexes the one-pair map through view, where 5 is not a key. The large map is
    // indexed with the missing key 20 just below, through a const reference.
    const FatalOutcome by_index = run_fatal([&] { static_cast<void>(view[5]); });
    EXPECT_TRUE(by_at.aborted) << by_at.describe();
    EXPECT_EQ(by_at.out, "Map " + KVT_to_string(large) + " applied to non-key 20\n");
    EXPECT_EQ(by_at.err, "");
    const FatalOutcome same_by_index
        = run_fatal([&] { static_cast<void>(static_cast<const IntMap&>(large)[20]); });
    EXPECT_EQ(same_by_index.out, by_at.out);
    EXPECT_TRUE(by_index.aborted);
    EXPECT_EQ(by_index.out, "Map [1+>10] applied to non-key 5\n");
}

// Removes the multiples of 3 at sizes on both sides of the index threshold. It then checks the
// count returned, the calls made, the order of what is left and the look-ups of both kept and
// removed keys.
TEST_F(MapTest, EraseIfRemovesInOneWalkAndCountsWhatWent)
{
    for (int n : {0, 1, 5, 16, 40}) {
        IntMap m;
        Ints kept;
        for (int k = 0; k < n; ++k) {
            m.put(k, 10 * k);
        }
        // Counts down because the domain enumerates the newest key first, so kept matches that
        // order without sorting.
        for (int k = n - 1; k >= 0; --k) {
            if (k % 3 != 0) {
                kept.push_back(k);
            }
        }
        int calls = 0;
        const std::size_t went = m.erase_if([&calls](const std::pair<const int, int>& p) {
            ++calls;
            return p.first % 3 == 0;
        });
        // The multiples of 3 from 0 to n - 1 number (n + 2) / 3: for n = 5 they are 0 and 3, and 7
        // / 3 is 2; for n = 0 there are none, and 2 / 3 is 0.
        EXPECT_EQ(went, static_cast<std::size_t>((n + 2) / 3)) << n;
        EXPECT_EQ(calls, n) << n;
        EXPECT_EQ(values<int>(dom(m)), kept) << n;
        for (int k = 0; k < n; ++k) {
            // Look-ups have to agree with the walk as well: an index still pointing at a removed
            // pair would show here at the larger sizes.
            EXPECT_EQ(m.contains(k), k % 3 != 0) << k << " of " << n;
        }
        EXPECT_EQ(m.erase_if([](const std::pair<const int, int>&) { return false; }), 0);
        EXPECT_EQ(
            m.erase_if([](const std::pair<const int, int>&) { return true; }), static_cast<int>(kept.size()));
        EXPECT_TRUE(m.empty());
    }
}

// The set core sees a map's pairs as its nodes: two are equal when their
// keys are, whatever their values, at every size.
TEST_F(MapTest, TheCoreTellsPairsApartByKeyAlone)
{
    using Node = KVTMapNode<int, int>;
    for (int n : {4, 16, 100}) {
        core_set s;
        for (int k = 0; k < n; ++k) {
            s.insert(new Node(k, 10 * k));
        }
        // Both keys are already present, one in the middle and one put first. The count must stay
        // n, and the first pair of each key must stay too, as the loop over the nodes checks.
        s.insert(new Node(n / 2, -1));
        s.insert(new Node(0, -2));
        EXPECT_EQ(s.count, n) << n;
        // A node on the stack serves as the question. Its value, 12345, matches no stored pair, so
        // finding it shows that only the key is looked at.
        Node probe(n / 2, 12345);
        EXPECT_TRUE(s[&probe]) << n;
        Node absent(n, 0);
        EXPECT_FALSE(s[&absent]) << n;
        for (const core_sn* p = s.first; p != nullptr; p = p->next) {
            const auto& pair = static_cast<const Node*>(p)->hd;
            EXPECT_EQ(pair.second, 10 * pair.first) << "a pair put later replaced the first one";
        }
        core_set other;
        for (int k = n - 1; k >= 0; --k) {
            // The same keys in the opposite order and with other values, k in place of 10 k.
            // Equality and union must still treat them as the same elements, so the union has n
            // nodes and not 2 n.
            other.insert(new Node(k, k));
        }
        EXPECT_TRUE(s == &other) << n;
        // The core's union returns a set on the heap that belongs to the caller, hence the delete
        // at the end of the round.
        core_set* both = s + &other;
        EXPECT_EQ(both->count, n) << n;
        delete both;
    }
}

// Replacing a value writes into the existing node, so references to the value stay valid and the
// heap is not touched. A new key costs exactly one allocation, its node.
TEST_F(MapTest, PutReplacingAValueMakesNoNodeAndKeepsItsPlace)
{
    CountedMap m = counted_map({1, 2, 3});
    const Counted* second = &m.find(Counted(2))->second;
    Counted::reset();
    const long allocations = heap::allocations;
    m.put(Counted(2), Counted(99));
    EXPECT_EQ(heap::allocations, allocations);
    EXPECT_EQ(&m.find(Counted(2))->second, second);
    EXPECT_EQ(second->v, 99);
    EXPECT_EQ(form(m), "[#3+>#30,#2+>#99,#1+>#10]");
    const long before_new = heap::allocations;
    m.put(Counted(4), Counted(40));
    EXPECT_EQ(heap::allocations, before_new + 1);
    // Four pairs of a counted key and a counted value. The temporaries passed to put are gone by
    // now.
    EXPECT_EQ(Counted::live, 8);
}

// Unlike lists, maps do not share nodes: a copy of three pairs makes six new elements, and
// changing it leaves the original alone. Live elements are counted after each step, so both a
// missing release and a double one show.
TEST_F(MapTest, CopiesAreDeepAndEveryPairIsReleased)
{
    {
        CountedMap m = counted_map({1, 2, 3});
        EXPECT_EQ(Counted::live, 6);
        Counted::reset();
        CountedMap c(m);
        EXPECT_EQ(Counted::copies, 6);
        EXPECT_EQ(Counted::live, 12);
        EXPECT_NE(c.begin()->first.v, 0);
        EXPECT_NE(&c.begin()->first, &m.begin()->first);
        c.put(Counted(1), Counted(0));
        c.erase(Counted(3));
        EXPECT_EQ(form(m), "[#3+>#30,#2+>#20,#1+>#10]");
        // Key 1 was replaced in place and stays last, and 3 was erased from the front. m, printed
        // just before, has neither change.
        EXPECT_EQ(form(c), "[#2+>#20,#1+>#0]");

        c = m;
        EXPECT_EQ(form(c), "[#3+>#30,#2+>#20,#1+>#10]");
        const CountedMap& same = c;
        Counted::reset();
        // Self-assignment must notice that source and target are the same map, or the target would
        // be emptied before it is read. No copy is made at all.
        c = same;
        EXPECT_EQ(Counted::copies, 0);
        EXPECT_EQ(form(c), "[#3+>#30,#2+>#20,#1+>#10]");

        // The nodes change hands, so nothing is copied, the number alive stays at 12 and c is left
        // empty.
        CountedMap moved(std::move(c));
        EXPECT_EQ(Counted::copies, 0);
        EXPECT_TRUE(c.empty()); // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
        EXPECT_EQ(form(moved), "[#3+>#30,#2+>#20,#1+>#10]");
        EXPECT_EQ(Counted::live, 12);
        moved.clear();
        EXPECT_EQ(Counted::live, 6);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(MapTest, IterationYieldsThePairsInPlaceAsStdMapDoes)
{
    using It = CountedMap::const_iterator;
    static_assert(
        std::is_same<std::iterator_traits<It>::iterator_category, std::forward_iterator_tag>::value);
    static_assert(std::is_same<It::reference, const std::pair<const Counted, Counted>&>::value);
    const CountedMap m = counted_map({1, 2, 3});
    Counted::reset();
    std::vector<int> seen;
    // Binding by reference matters: a plain auto would copy the pair for each step and the count
    // of copies below would not be 0.
    for (const auto& [k, v] : m) {
        seen.push_back(k.v);
        seen.push_back(v.v);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 30, 2, 20, 1, 10}));
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(IntMap().begin(), IntMap().end());
}

// dom follows the order of the pairs. rng does too, but keeps a value only at its first
// appearance: for values enumerated as 9, 5, 7, 5 it gives 9, 5, 7.
TEST_F(MapTest, DomainAndRangeFollowTheEnumerationOrder)
{
    const struct {
        IntMap m;
        Ints dom;
        Ints rng;
    } cases[] = {
        {IntMap(), {}, {}},
        {IntMap{{1, 10}, {2, 20}, {3, 30}}, {3, 2, 1}, {30, 20, 10}},
        // A value that several keys have stands where it first appears.
        {IntMap{{1, 5}, {2, 7}, {3, 5}, {4, 9}}, {4, 3, 2, 1}, {9, 5, 7}},
        {IntMap{{1, 5}, {2, 5}}, {2, 1}, {5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values<int>(dom(c.m)), c.dom) << KVT_to_string(c.m);
        EXPECT_EQ(values<int>(rng(c.m)), c.rng) << KVT_to_string(c.m);
    }
    const CountedMap m = counted_map({1, 2});
    EXPECT_EQ(values<Counted>(dom(m)), (Ints{2, 1}));
    EXPECT_EQ(values<Counted>(rng(m)), (Ints{20, 10}));
}

TEST_F(MapTest, TheAlgebraMakesNewMapsAndLeavesItsOperands)
{
    // Enumerates 3, 2, 1, and n enumerates 5, 4, 2. override takes n's pairs in that order: 5 is
    // new and goes to the front, 4 goes in front of it, and 2 only replaces m's value. The result
    // is 4, 5, 3, 2, 1.
    const IntMap m{{1, 10}, {2, 20}, {3, 30}};
    const IntMap n{{2, 200}, {4, 400}, {5, 500}};
    const struct {
        const char* what;
        std::function<IntMap()> run;
        const char* form;
    } cases[] = {
        // n's new keys first, in the reverse of n's order; a shared key keeps m's place.
        {"override", [&] { return override(m, n); }, "[4+>400,5+>500,3+>30,2+>200,1+>10]"},
        {"override by empty", [&] { return override(m, IntMap()); }, "[3+>30,2+>20,1+>10]"},
        {"override of empty", [&] { return override(IntMap(), n); }, "[2+>200,4+>400,5+>500]"},
        {"override by itself", [&] { return override(m, m); }, "[3+>30,2+>20,1+>10]"},
        {"restrict_to",
            [&] {
                return restrict_to(m, KVTSet<int>{1, 3, 7});
            },
            "[3+>30,1+>10]"},
        {"restrict_to empty", [&] { return restrict_to(m, KVTSet<int>()); }, "[]"},
        {"restrict_to disjoint", [&] { return restrict_to(m, KVTSet<int>{7}); }, "[]"},
        {"restrict_to all",
            [&] {
                return restrict_to(m, KVTSet<int>{3, 2, 1});
            },
            "[3+>30,2+>20,1+>10]"},
        {"restrict_by", [&] { return restrict_by(m, KVTSet<int>{2}); }, "[3+>30,1+>10]"},
        {"restrict_by empty", [&] { return restrict_by(m, KVTSet<int>()); }, "[3+>30,2+>20,1+>10]"},
        {"restrict_by all",
            [&] {
                return restrict_by(m, KVTSet<int>{1, 2, 3});
            },
            "[]"},
        {"restrict_by first and last",
            [&] {
                return restrict_by(m, KVTSet<int>{1, 3});
            },
            "[2+>20]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form(c.run()), c.form) << c.what;
        // The operands are printed again after every row, so an operator that changed or reordered
        // one of them is caught where it happened.
        EXPECT_EQ(form(m), "[3+>30,2+>20,1+>10]") << c.what;
        EXPECT_EQ(form(n), "[5+>500,4+>400,2+>200]") << c.what;
    }
    // The domain of an override enumerates as the union of the domains.
    EXPECT_EQ(values<int>(dom(override(m, n))), values<int>(dom(m) + dom(n)));
}

TEST_F(MapTest, EqualityHoldsWhateverTheOrder)
{
    // The unequal rows differ in one value, in one key, or in size, and each is compared both ways
    // round, so a one-sided check of a subset would be caught.
    const struct {
        IntMap a;
        IntMap b;
        bool equal;
    } cases[] = {
        {IntMap(), IntMap(), true},
        {IntMap{{1, 10}, {2, 20}}, IntMap{{2, 20}, {1, 10}}, true},
        {IntMap{{1, 10}, {2, 20}}, IntMap{{1, 10}, {2, 21}}, false},
        {IntMap{{1, 10}, {2, 20}}, IntMap{{1, 10}, {3, 20}}, false},
        {IntMap{{1, 10}}, IntMap{{1, 10}, {2, 20}}, false},
        {IntMap(), IntMap{{0, 0}}, false},
    };
    for (const auto& c : cases) {
        const std::string both = KVT_to_string(c.a) + " " + KVT_to_string(c.b);
        EXPECT_EQ(c.a == c.b, c.equal) << both;
        EXPECT_EQ(c.b == c.a, c.equal) << both;
        EXPECT_EQ(c.a != c.b, !c.equal) << both;
    }
    // Sizes differ: no value is compared.
    const CountedMap x = counted_map({1, 2});
    const CountedMap y = counted_map({1, 2, 3});
    Counted::reset();
    EXPECT_FALSE(x == y);
    EXPECT_EQ(Counted::compares, 0);
}

// A module's own comparison of its maps, which must win over the runtime's templates.
struct Item {
    int v = 0;
    bool operator==(const Item& o) const { return v == o.v; }
};
// An exact non-template overload is preferred to a template. It returns true for everything, so
// the test can tell which was called: a has a pair and b has none, and the runtime's comparison
// would call them different.
bool operator==(const KVTMap<int, Item>&, const KVTMap<int, Item>&) { return true; }
bool operator!=(const KVTMap<int, Item>&, const KVTMap<int, Item>&) { return false; }

TEST_F(MapTest, AModulesOwnComparisonWins)
{
    KVTMap<int, Item> a;
    a.put(1, Item{1});
    const KVTMap<int, Item> b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
}

// True when the runtime's hash can be called with a T. Asking through is_invocable turns a missing
// hash into false instead of a compile error.
template <class T>
using hashable = std::is_invocable<const KVT_hash&, const T&>;

template <class T, class = void>
struct ordered : std::false_type {
};
// Chosen only when two const values of T can be compared with <. Otherwise the expression does not
// form and the primary template above answers false.
template <class T>
struct ordered<T, std::void_t<decltype(std::declval<const T&>() < std::declval<const T&>())>>
    : std::true_type {
};

// A map has a hash or an order only when both its key and its value have one. This must be decided
// in the declarations: a body that failed to compile would stop the build instead of making these
// traits false.
TEST_F(MapTest, HashAndOrderExistWhereThePartsHaveThem)
{
    static_assert(hashable<IntMap>::value);
    static_assert(hashable<KVTMap<char, KVTMap<int, double>>>::value);
    static_assert(!hashable<KVTMap<int, Counted>>::value);
    static_assert(!hashable<KVTMap<Counted, int>>::value);
    static_assert(ordered<IntMap>::value);
    static_assert(ordered<KVTMap<int, IntMap>>::value);
    static_assert(!ordered<KVTMap<int, Counted>>::value);
    static_assert(!ordered<KVTMap<Counted, int>>::value);

    const KVT_hash h;
    EXPECT_EQ(h(IntMap{{1, 10}, {2, 20}, {3, 30}}), h(IntMap{{3, 30}, {1, 10}, {2, 20}}));
    // The same keys and the same values paired differently. A hash that mixed keys and values
    // without tying each value to its key would give the same result for both.
    EXPECT_NE(h(IntMap{{1, 10}, {2, 20}}), h(IntMap{{1, 20}, {2, 10}}));
    EXPECT_NE(h(IntMap()), h(IntMap{{0, 0}}));
    // The first two maps are equal though written in different orders, so the set keeps two of the
    // three.
    const std::unordered_set<IntMap, KVT_hash> u{
        IntMap{{1, 1}, {2, 2}}, IntMap{{2, 2}, {1, 1}}, IntMap{{1, 1}}};
    EXPECT_EQ(u.size(), 2U);
}

// Maps compare as their pairs sorted by key would, from the smallest key on: first the keys, then
// the values, and a map that runs out first is the smaller. {1+>1,3+>0} is not below {1+>1,2+>9},
// because 3 comes after 2.
TEST_F(MapTest, OrderComparesThePairsInKeyOrder)
{
    const struct {
        IntMap a;
        IntMap b;
        bool less;
    } cases[] = {
        {IntMap(), IntMap(), false},
        {IntMap(), IntMap{{1, 1}}, true},
        {IntMap{{1, 1}}, IntMap(), false},
        {IntMap{{1, 1}}, IntMap{{1, 2}}, true},
        {IntMap{{1, 9}}, IntMap{{2, 0}}, true},
        {IntMap{{1, 1}}, IntMap{{1, 1}, {2, 2}}, true},
        // Key order, not enumeration order: {2+>0, 1+>5} against {1+>6}.
        {IntMap{{1, 5}, {2, 0}}, IntMap{{1, 6}}, true},
        {IntMap{{1, 1}, {2, 2}}, IntMap{{2, 2}, {1, 1}}, false},
        {IntMap{{1, 1}}, IntMap{{2, 0}}, true},
        {IntMap{{1, 2}}, IntMap{{1, 1}}, false},
        {IntMap{{2, 0}}, IntMap{{1, 1}}, false},
        {IntMap{{1, 1}, {2, 2}}, IntMap{{1, 1}}, false},
        {IntMap{{1, 1}, {3, 0}}, IntMap{{1, 1}, {2, 9}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << KVT_to_string(c.a) << " < " << KVT_to_string(c.b);
        // A total order: of two different maps, exactly one comes first.
        EXPECT_EQ(c.b < c.a, !c.less && c.a != c.b) << KVT_to_string(c.b) << " < " << KVT_to_string(c.a);
    }
    // Two maps that differ only in order must be equivalent under <, or the set would keep both of
    // them.
    const std::set<IntMap> s{IntMap{{2, 2}, {1, 1}}, IntMap{{1, 1}, {2, 2}}, IntMap()};
    EXPECT_EQ(s.size(), 2U);
    using Named = KVTMap<KVT_string, KVTList<int>>;
    const std::set<Named> named{
        Named{{"b", {}}, {"a", {1}}}, Named{{"a", {1}}, {"b", {}}}, Named{{"a", {0}}}};
    ASSERT_EQ(named.size(), 2U);
    // The first element is the smallest: both maps have the smallest key "a", and its list <.0.>
    // comes before <.1.>.
    EXPECT_EQ(KVT_to_string(*named.begin()), "[\"a\"+><.0.>]");
}

// Reading must restore the enumeration order too, not only the contents. The text lists the front
// pair first, while putting pairs one by one would reverse them, so the printed result is compared
// and not just equality.
TEST_F(MapTest, TheTextFormReadsBackAsTheMapThatPrintsIt)
{
    const std::string forms[] = {"[]", "[1+>10]", "[2+>20,1+>10]", "[-3+>0,7+>-7,0+>3]"};
    for (const std::string& f : forms) {
        // Starts with a pair that is in none of the texts, which shows that a successful read
        // replaces the old contents instead of adding to them.
        IntMap m{{99, 99}};
        EXPECT_TRUE(KVT_from_string(f, m)) << f;
        EXPECT_EQ(KVT_to_string(m), f);
    }
    const std::string nested[] = {
        "[\"x\"+><.1,2.>,\"\"+><..>]",
        "<.[2+>20,1+>10],[].>",
        "{[2+>20,1+>10],[]}",
        "[2+>[],1+>[2+>20,1+>10]]",
    };
    KVTMap<KVT_string, KVTList<int>> lists;
    EXPECT_TRUE(KVT_from_string(nested[0], lists));
    EXPECT_EQ(KVT_to_string(lists), nested[0]);
    KVTList<IntMap> list_of_maps;
    EXPECT_TRUE(KVT_from_string(nested[1], list_of_maps));
    EXPECT_EQ(KVT_to_string(list_of_maps), nested[1]);
    KVTSet<IntMap> set_of_maps;
    EXPECT_TRUE(KVT_from_string(nested[2], set_of_maps));
    EXPECT_EQ(KVT_to_string(set_of_maps), nested[2]);
    KVTMap<int, IntMap> map_of_maps;
    EXPECT_TRUE(KVT_from_string(nested[3], map_of_maps));
    EXPECT_EQ(KVT_to_string(map_of_maps), nested[3]);

    // Blanks between the tokens, and the stream left just after the map.
    std::istringstream in(" [ 2 +\n> 20 ,1+>10 ]+>");
    IntMap m;
    EXPECT_TRUE(KVT_read(in, m));
    EXPECT_EQ(m, (IntMap{{1, 10}, {2, 20}}));
    EXPECT_EQ(KVT_to_string(m), "[2+>20,1+>10]");
    EXPECT_EQ(in.get(), '+');

    std::ostringstream out;
    out << m << IntMap();
    EXPECT_EQ(out.str(), "[2+>20,1+>10][]");
    std::istringstream back(out.str());
    IntMap a;
    IntMap b{{1, 1}};
    // Two maps are read back to back with nothing between them, and b, which held a pair, ends
    // empty.
    EXPECT_TRUE(back >> a >> b);
    EXPECT_EQ(KVT_to_string(a) + KVT_to_string(b), "[2+>20,1+>10][]");
}

TEST_F(MapTest, MalformedMapsAreRefusedAndLeaveTheTargetAlone)
{
    // Taken before the refusals and compared after them: a map half built when its text is refused
    // must give back its nodes.
    const long blocks = heap::balance();
    // A key already read is refused with the key read, the "+>" after it not.
    expect_refused_all<IntMap>(
        {
            {"[1+>10,1+>11]", "+>11]"}, // repeated key
            {"[1+>10,2+>20,1+>10]", "+>10]"},
            {"[1+>10", "", refused_at_end}, // unterminated
            {"[1+>10,", "", refused_at_end},
            {"[", "", refused_at_end},
            {"[1,10]", "10]"}, // missing +>
            {"[1 10]", "0]", refused, "10]"},
            {"[1+10]", "0]"},
            {"[1]]", "]"},
            {"[1+>]", "]"},
            {"[+>1]", "+>1]"},
            {"[,]", ",]"}, // missing or doubled separator
            {"[1,,2+>3]", ",2+>3]"},
            {"[1+>10,,2+>20]", ",2+>20]"},
            {"[1+>10 2+>20]", "+>20]", refused, "2+>20]"},
            {"[1+>x]", "x]"},
            {"{1}", "1}"}, // other forms
            {"<.1.>", ".1.>"},
            {"", "", refused_at_end},
            {"]", ""},
        },
        IntMap{{5, 5}});
    // The values are lists here, so "10" is refused at its first character, where a list has to
    // open. The other rows refuse a repeated key whose first value was already read, and a
    // malformed list inside the map.
    expect_refused_all<KVTMap<int, KVTList<int>>>(
        {{"[1+>10]", "0]"}, {"[1+><.1.>,1+><..>]", "+><..>]"}, {"[1+><.x.>]", "x.>]"}},
        KVTMap<int, KVTList<int>>{{5, KVTList<int>{5}}});
    expect_refused_all<KVTMap<KVT_string, int>>(
        {{"[\"a\"+>1,\"a\"+>2]", "+>2]"}, {"[\"a+>1]", "", refused_at_end}}, KVTMap<KVT_string, int>());
    EXPECT_EQ(heap::balance(), blocks);
    KVTMap<KVT_string, int> texts;
    // The map itself is well formed, but the text goes on after it. Reading from a whole string
    // allows no remainder, unlike KVT_read on a stream, and the target stays empty.
    EXPECT_FALSE(KVT_from_string("[\"a\"+>1] x", texts));
    EXPECT_TRUE(texts.empty());
}

// The product type takes this function as a template argument, and the name it returns is the one
// its text form prints: mk_Price(1,"bolt",true).
const char* KVT_mk_Price_fun() { return "mk_Price"; }
typedef KVTProduct3<int, KVT_string, bool, KVT_mk_Price_fun> Price;

// Puts maps into lists, sets and maps, as keys as well as values, and other types into maps. An
// inner form must appear unchanged inside the outer one.
TEST_F(MapTest, TextFormsNestInEveryDirection)
{
    const IntMap m{{1, 10}, {2, 20}};
    KVTSet<IntMap> maps;
    maps.insert(IntMap());
    maps.insert(m);
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {KVT_to_string(KVTMap<KVT_string, KVTList<int>>{{text("x"), KVTList<int>{1, 2}}}),
            "[\"x\"+><.1,2.>]"},
        {KVT_to_string(KVTList<IntMap>{m}), "<.[2+>20,1+>10].>"},
        {KVT_to_string(maps), "{[2+>20,1+>10],[]}"},
        {KVT_to_string(KVTMap<int, IntMap>{{1, m}, {2, IntMap()}}), "[2+>[],1+>[2+>20,1+>10]]"},
        {KVT_to_string(KVTMap<IntMap, int>{{m, 1}}), "[[2+>20,1+>10]+>1]"},
        {KVT_to_string(KVTMap<char, KVTSet<int>>{{'a', KVTSet<int>{1, 2}}}), "['a'+>{2,1}]"},
        {KVT_to_string(KVTMap<int, Price>{{7, Price(1, text("bolt"), true)}}),
            "[7+>mk_Price(1,\"bolt\",true)]"},
        {KVT_to_string(KVTMap<KVT_char, bool>{{KVT_char('b'), false}}), "['b'+>false]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
    std::string out = "m=";
    // The function adds to the string it is given, so the "m=" already there has to survive.
    KVT_append_text(out, m);
    EXPECT_EQ(out, "m=[2+>20,1+>10]");
}

TEST_F(MapTest, MapsNestInsideSetsListsAndMaps)
{
    // A set holds a map once, whatever its order.
    KVTSet<IntMap> s;
    s.insert(IntMap{{1, 1}, {2, 2}});
    s.insert(IntMap{{2, 2}, {1, 1}});
    EXPECT_EQ(s.count, 1);
    EXPECT_TRUE(s.contains(IntMap{{1, 1}, {2, 2}}));

    // Maps as keys and values are copied deeply with the map that holds them.
    {
        KVTMap<int, CountedMap> outer;
        outer.put(1, counted_map({1, 2}));
        outer.put(2, counted_map({3}));
        KVTList<KVTMap<int, CountedMap>> l(outer, KVTList<KVTMap<int, CountedMap>>());
        // outer holds three counted pairs in its two inner maps, which is six elements, and the
        // map copied into the list holds six more.
        EXPECT_EQ(Counted::live, 12);
        // Replacing the inner map under key 1 releases its two pairs, four elements. The copy
        // inside the list keeps its own, so eight remain and the two maps now print differently.
        outer.put(1, CountedMap());
        EXPECT_EQ(Counted::live, 8);
        EXPECT_EQ(KVT_to_string(l), "<.[2+>[#3+>#30],1+>[#2+>#20,#1+>#10]].>");
        EXPECT_EQ(KVT_to_string(outer), "[2+>[#3+>#30],1+>[]]");
        EXPECT_FALSE(l.begin()->find(1)->second == outer[1]);
    }
    EXPECT_EQ(Counted::live, 0);
}

// Assignments and puts whose operand lives inside the target.
struct Box {
    KVTMap<int, Box> kids;
    int v = 0;
    bool operator==(const Box& o) const { return v == o.v && kids == o.kids; }
};
// The number is printed through the global function by its full name; the map is printed by an
// unqualified call, which leads back to this overload for each box inside it.
std::string KVT_to_string(const Box& b) { return ::KVT_to_string(b.v) + KVT_to_string(b.kids); }

TEST_F(MapTest, OperandsFromInsideTheTargetStayValid)
{
    Box leaf;
    leaf.v = 3;
    Box mid;
    mid.v = 2;
    mid.kids.put(3, leaf);
    Box top;
    top.v = 1;
    top.kids.put(2, mid);
    top.kids.put(9, Box());

    // The source lies inside the map being replaced, so it must be secured before the old pairs
    // are released. What remains is the kid of the middle box: value 1 of top, then key 3 with the
    // leaf of value 3.
    top.kids = top.kids.find(2)->second.kids;
    EXPECT_EQ(KVT_to_string(top), "1[3+>3[]]");

    IntMap m{{1, 10}, {2, 20}};
    // The value passed is a reference into m itself while m gains a node. The next put overwrites
    // one stored value with another from the same map.
    m.put(3, m.find(1)->second);
    m.put(1, m.find(2)->second);
    EXPECT_EQ(KVT_to_string(m), "[3+>10,2+>20,1+>20]");
    // The key is passed by reference to the node that is about to be removed, so erase must have
    // finished with it before releasing the node.
    m.erase(m.begin()->first);
    EXPECT_EQ(KVT_to_string(m), "[2+>20,1+>20]");
    m = override(m, m);
    m = restrict_to(m, dom(m));
    // The set is made from the front key, 2, so only 1+>20 is left. The put that follows takes
    // both its key and its value from that pair and stores 21.
    m = restrict_by(m, KVTSet<int>{m.begin()->first});
    EXPECT_EQ(KVT_to_string(m), "[1+>20]");
    m.put(m.begin()->first, m[m.begin()->first] + 1);
    EXPECT_EQ(KVT_to_string(m), "[1+>21]");
}

// A map holding maps of its own kind, and one holding lists of such maps.
struct Deep {
    KVTMap<int, Deep> inner;
    static inline long live = 0;
    Deep() { ++live; }
    // Written out so that copies are counted; the move constructor does the same. The assignments
    // can stay defaulted because they neither create nor destroy a Deep.
    Deep(const Deep& o) : inner(o.inner) { ++live; }
    Deep(Deep&& o) noexcept : inner(std::move(o.inner)) { ++live; }
    Deep& operator=(const Deep&) = default;
    Deep& operator=(Deep&&) = default;
    ~Deep() { --live; }
    bool operator==(const Deep& o) const { return inner == o.inner; }
};

struct Shelf {
    // A list shares its nodes when it is copied, so copying a shelf costs the same however deep it
    // is. That keeps the loop below, which copies a shelf several times per level, linear in the
    // depth.
    KVTList<KVTMap<int, Shelf>> rows;
    static inline long live = 0;
    Shelf() { ++live; }
    Shelf(const Shelf& o) : rows(o.rows) { ++live; }
    Shelf& operator=(const Shelf&) = default;
    ~Shelf() { --live; }
    bool operator==(const Shelf& o) const { return rows == o.rows; }
};

constexpr int deep = 1000000;

// Builds a nesting a million levels deep and releases it where there is little stack. A release
// that called itself for each level would run out of stack, so the nodes have to be freed by a
// loop.
TEST(DeepMapRelease, NestedMapsAreReleasedOnASmallStack)
{
    const long blocks = heap::balance();
    {
        Deep d;
        for (int i = 0; i < deep; ++i) {
            Deep e;
            // Moves the whole nest built so far into a new outer level. A copy would duplicate all
            // the levels each time and make the loop quadratic.
            e.inner.put(i, std::move(d));
            d = std::move(e);
        }
        EXPECT_EQ(Deep::live, deep + 1);
        // Only the release runs on the small stack. It empties the map inside d, so d itself is
        // the single object left alive.
        on_small_stack([&d] { d.inner.clear(); });
        EXPECT_EQ(Deep::live, 1);
    }
    {
        Shelf s;
        for (int i = 0; i < deep; ++i) {
            Shelf t;
            KVTMap<int, Shelf> row;
            row.put(i, s);
            t.rows = KVTList<KVTMap<int, Shelf>>(row, KVTList<KVTMap<int, Shelf>>());
            s = t;
        }
        // Assigning an empty list drops the only hold on the first row, which sets off the release
        // through lists and maps in turn.
        on_small_stack([&s] { s.rows = KVTList<KVTMap<int, Shelf>>(); });
        EXPECT_EQ(Shelf::live, 1);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

// Arms the heap for as long as it exists: the count of allocations restarts at zero and the n-th
// one from here fails. The destructor disarms it on every way out of the scope, and copying is
// forbidden because a copy would disarm it early.
struct FailingAt {
    explicit FailingAt(long n)
    {
        heap::seen = 0;
        heap::fail_at = n;
    }
    ~FailingAt() { heap::fail_at = 0; }
    FailingAt(const FailingAt&) = delete;
    FailingAt& operator=(const FailingAt&) = delete;
};

// Runs `op` with its n-th allocation failing, for n = 1, 2, ... until it
// completes. After each failed run the error must have reached the caller,
// nothing may have leaked, and `unchanged` checks the operands. Returns the
// number of failed runs: the number of allocations of `op`.
template <class Op, class Unchanged>
int fail_each_in_turn(Op op, Unchanged unchanged)
{
    // The limit turns an operation that would fail for ever into a reported failure. The -1
    // returned then matches no expected number of faults.
    for (long n = 1; n <= 1000; ++n) {
        const long balance = heap::balance();
        const int counted = Counted::live;
        bool failed = false;
        try {
            // Declared inside the try, so it is destroyed before the handler runs. The checks
            // after a failure may therefore allocate without being hit themselves.
            const FailingAt armed(n);
            op();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (!failed) {
            // The run with n completed, so n - 1 runs failed before it. An operation that carries
            // on after a failed allocation also ends the loop, so such an allocation is not
            // counted.
            return static_cast<int>(n - 1);
        }
        EXPECT_EQ(heap::balance(), balance) << "storage leaked at fault " << n;
        EXPECT_EQ(Counted::live, counted) << "elements leaked at fault " << n;
        unchanged();
    }
    ADD_FAILURE() << "the operation never completed";
    return -1;
}

TEST_F(MapTest, EveryOperationFailsWithoutTraceWhenAnAllocationFails)
{
    const long blocks = heap::balance();
    {
        CountedMap m = counted_map({1, 2, 3});
        const CountedMap n = counted_map({2, 4, 5});
        const KVTSet<Counted> keys{Counted(1), Counted(3)};
        CountedMap r;
        KVTSet<Counted> s;
        // r and s are the targets of the operations. They must still be empty after a failed run,
        // so a result may be assigned only once it is complete.
        const auto unchanged = [&] {
            EXPECT_EQ(KVT_to_string(m), "[#3+>#30,#2+>#20,#1+>#10]");
            EXPECT_EQ(KVT_to_string(n), "[#5+>#50,#4+>#40,#2+>#20]");
            EXPECT_TRUE(r.empty());
            EXPECT_EQ(s.count, 0);
        };
        // faults is the expected number of allocations that reach the caller when they fail. A
        // copy of three pairs has three, one per node, and override has five, m's three pairs and
        // n's two new keys.
        const struct {
            const char* what;
            std::function<void()> op;
            int faults;
            const char* result;
        } cases[] = {
            {"copy", [&] { r = m; }, 3, "[#3+>#30,#2+>#20,#1+>#10]"},
            {"brace list",
                [&] {
                    r = CountedMap{{Counted(1), Counted(2)}, {Counted(3), Counted(4)}};
                },
                2, "[#3+>#4,#1+>#2]"},
            {"override", [&] { r = override(m, n); }, 5, "[#4+>#40,#5+>#50,#3+>#30,#2+>#20,#1+>#10]"},
            // The restrictions copy only the pairs they keep.
            {"restrict_to", [&] { r = restrict_to(m, keys); }, 2, "[#3+>#30,#1+>#10]"},
            {"restrict_by", [&] { r = restrict_by(m, keys); }, 1, "[#2+>#20]"},
            {"dom", [&] { s = dom(m); }, 3, "{#3,#2,#1}"},
            {"rng", [&] { s = rng(m); }, 6, "{#30,#20,#10}"},
            {"order",
                [&] {
                    static_cast<void>(IntMap{{1, 1}} < IntMap{{2, 2}});
                },
                4, "{}"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(fail_each_in_turn(c.op, unchanged), c.faults) << c.what;
            // A row fills r or s or neither; when r is empty the set is printed, which gives "{}"
            // for the order row.
            EXPECT_EQ(r.empty() ? KVT_to_string(s) : KVT_to_string(r), c.result) << c.what;
            r.clear();
            s.clear();
        }

        const auto m_unchanged = [&] { EXPECT_EQ(KVT_to_string(m), "[#3+>#30,#2+>#20,#1+>#10]"); };
        // Replacing a value allocates nothing, so it succeeds on the first run and really changes
        // m. The put after it restores 20, which the later checks of m expect.
        EXPECT_EQ(fail_each_in_turn([&] { m.put(Counted(2), Counted(0)); }, m_unchanged), 0);
        m.put(Counted(2), Counted(20));
        EXPECT_EQ(fail_each_in_turn([&] { m.put(Counted(7), Counted(70)); }, m_unchanged), 1);
        EXPECT_EQ(KVT_to_string(m), "[#7+>#70,#3+>#30,#2+>#20,#1+>#10]");
        // Erasing allocates nothing either, so there is no failed run to check. It also takes 7
        // out again, and m is back to its three pairs.
        EXPECT_EQ(fail_each_in_turn([&] { m.erase(Counted(7)); }, [] {}), 0);
        EXPECT_EQ(fail_each_in_turn([&] { static_cast<void>(m == n); }, m_unchanged), 0);

        const KVTMap<int, KVT_string> texts{{1, text("a text too long to be kept in place")}};
        KVT_string got;
        const auto texts_unchanged = [&] {
            EXPECT_EQ(KVT_to_string(texts), "[1+>\"a text too long to be kept in place\"]");
            EXPECT_EQ(got.KVT_f1, "");
        };
        // Indexing the const map copies nothing, so the single allocation is that of the long text
        // assigned to got. When it fails, got must still be empty.
        EXPECT_EQ(fail_each_in_turn([&] { got = texts[1]; }, texts_unchanged), 1);
        EXPECT_EQ(got.KVT_f1, "a text too long to be kept in place");

        // Printing and reading back; a read that a failure turns into a
        // refusal counts as failed too, and must leave the target alone. The
        // read allocates at least once per pair (the text itself is read in
        // place).
        std::string printed;
        const auto nothing_printed = [&] {
            m_unchanged();
            EXPECT_EQ(printed, "");
        };
        EXPECT_GT(fail_each_in_turn([&] { printed = KVT_to_string(m); }, nothing_printed), 0);
        CountedMap back = counted_map({9});
        const auto back_unchanged = [&] { EXPECT_EQ(KVT_to_string(back), "[#9+>#90]"); };
        EXPECT_GE(fail_each_in_turn(
                      [&] {
                          if (!KVT_from_string(printed, back)) {
                              // A refused read is reported as a failed allocation, because the
                              // helper recognises a failed run only by this exception.
                              throw std::bad_alloc();
                          }
                      },
                      back_unchanged),
            3);
        EXPECT_EQ(KVT_to_string(back), printed);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

// The same long run of operations on maps of keys with a hash (indexed once
// large), with one hash for all, and without (searched linearly): every
// result, form and order must be the same.
template <class Key>
std::vector<std::string> run_script(std::size_t& largest)
{
    using Map = KVTMap<Key, int>;
    std::vector<std::string> log;
    Map m;
    std::uint32_t x = 1;
    for (int step = 0; step < 4000; ++step) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The key and the operation are taken from the higher bits, because the lowest bits of
        // such a generator repeat quickly.
        x = x * 1664525U + 1013904223U;
        const Key k(static_cast<int>((x >> 8) % 120));
        switch ((x >> 24) % 8) {
        case 0:
        case 1:
        case 2: m.put(k, step); break;
        case 3: log.push_back(m.erase(k) ? "erased" : "absent"); break;
        case 4: log.push_back(m.contains(k) ? std::to_string(m[k]) : "none"); break;
        case 5: log.push_back(m.find(k) == m.end() ? "end" : std::to_string(m.find(k)->second)); break;
        case 6:
            // Removes up to three neighbouring keys at once, at only some of the steps, so that
            // the three operations in eight that put can still make the map large.
            if (step % 5 == 0) {
                m = restrict_by(m, KVTSet<Key>{k, Key(k.v + 1), Key(k.v + 2)});
            }
            break;
        default:
            if (step % 50 == 0) {
                const Map copy(m); // NOLINT(performance-unnecessary-copy-initialization)
                Map other;
                // Reads the map back from its own text, so the log also records whether a map that
                // was read equals the one that printed it.
                KVT_from_string(KVT_to_string(m), other);
                log.push_back(KVT_to_string(m) + KVT_to_string(dom(m)) + KVT_to_string(rng(m))
                    + std::to_string(copy == m) + std::to_string(other == m)
                    + KVT_to_string(override(m, restrict_to(copy, KVTSet<Key>{k}))));
            }
            break;
        }
        log.push_back(std::to_string(m.size()));
        // Kept so that the caller can tell that the script really grew the maps past the size at
        // which an index is made; otherwise the comparison would prove little.
        largest = std::max(largest, m.size());
    }
    log.push_back(KVT_to_string(m));
    return log;
}

// The keys without a hash give the reference log. Hashed keys and colliding keys must reproduce it
// exactly, which covers the order as well as the answers, since the log holds printed maps.
TEST_F(MapTest, IndexedMapsBehaveAsLinearOnes)
{
    std::size_t largest = 0;
    const std::vector<std::string> linear = run_script<Counted>(largest);
    EXPECT_EQ(run_script<HashedCounted>(largest), linear);
    EXPECT_EQ(run_script<Collide>(largest), linear);
    // Far past the size from which a set keeps an index.
    EXPECT_GT(largest, 64);
}

// The `==` calls of `probes` look-ups of keys present and absent.
template <class Map>
int compares_of_probes(const Map& m, int n)
{
    Counted::reset();
    int found = 0;
    for (int k = 0; k < n; ++k) {
        found += m.contains(HashedCounted(k)) ? 1 : 0;
        // The absent keys are -1 down to -n, so they never meet the present ones, 0 to n - 1. Each
        // round adds exactly one to found.
        found += m.contains(HashedCounted(-1 - k)) ? 1 : 0;
    }
    EXPECT_EQ(found, n);
    return Counted::compares;
}

TEST_F(MapTest, LargeMapsOfHashedKeysAreLookedUpThroughTheIndex)
{
    constexpr int n = 1000;
    KVTMap<HashedCounted, int> m;
    for (int k = 0; k < n; ++k) {
        m.put(HashedCounted(k), k);
    }
    // A linear search would make about n * n compares.
    EXPECT_LT(compares_of_probes(m, n), 2 * n);

    // Maps made by copying, reading back, overriding and restricting are indexed too.
    const KVTMap<HashedCounted, int> copy(m);
    EXPECT_LT(compares_of_probes(copy, n), 2 * n);
    KVTMap<HashedCounted, int> read;
    ASSERT_TRUE(KVT_from_string(KVT_to_string(m), read));
    EXPECT_EQ(KVT_to_string(read), KVT_to_string(m));
    EXPECT_LT(compares_of_probes(read, n), 2 * n);
    EXPECT_LT(compares_of_probes(override(m, KVTMap<HashedCounted, int>{{HashedCounted(0), 1}}), n), 2 * n);
    // Key n - 1 has been removed, so only n - 1 keys are probed; with n the number found would be
    // one short.
    EXPECT_LT(compares_of_probes(restrict_by(m, KVTSet<HashedCounted>{HashedCounted(n - 1)}), n - 1), 2 * n);

    const KVTSet<HashedCounted> keys = dom(m);
    Counted::reset();
    for (int k = 0; k < n; ++k) {
        EXPECT_TRUE(keys.contains(HashedCounted(k)));
    }
    EXPECT_LT(Counted::compares, 2 * n);

    Counted::reset();
    // Equality looks up each pair of one map in the other, so it too has to stay far below the n *
    // n compares of a linear search.
    EXPECT_TRUE(m == copy);
    EXPECT_LT(Counted::compares, 2 * n);
    for (int k = 0; k < n; k += 2) {
        EXPECT_TRUE(m.erase(HashedCounted(k)));
    }
    EXPECT_EQ(m.size(), static_cast<std::size_t>(n / 2));
    Counted::reset();
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(m.contains(HashedCounted(k)), k % 2 == 1);
    }
    // Half of the keys were erased, and looking for them must not fall back to a search of the
    // rest: a thousand look-ups stay under a thousand compares.
    EXPECT_LT(Counted::compares, n);
}

TEST_F(MapTest, AnIndexThatCannotBeMadeOnlySlowsTheMapDown)
{
    const long blocks = heap::balance();
    {
        KVTMap<HashedCounted, int> m;
        // Stops one short of the size at which the index is made, so the next put is the one that
        // needs both a node and an index.
        for (int k = 0; k < 15; ++k) {
            m.put(HashedCounted(k), k);
        }
        const std::string before = KVT_to_string(m);
        // The sixteenth pair makes a node, then the index; when the index
        // cannot be made the put still succeeds.
        const auto unchanged = [&] { EXPECT_EQ(KVT_to_string(m), before); };
        // With the first allocation failing, the node cannot be made and the put throws. With the
        // second failing, only the index is lost and the put completes, so one failed run is
        // counted.
        EXPECT_EQ(fail_each_in_turn([&] { m.put(HashedCounted(15), 15); }, unchanged), 1);
        EXPECT_EQ(m.size(), 16U);
        EXPECT_EQ(m[HashedCounted(15)], 15);
        for (int k = 16; k < 40; ++k) {
            m.put(HashedCounted(k), k);
        }
        EXPECT_EQ(values<HashedCounted>(dom(m)).size(), 40U);
        Counted::reset();
        for (int k = 0; k < 40; ++k) {
            EXPECT_EQ(m[HashedCounted(k)], k);
        }
        // By now the index exists after all. Searching 40 keys in order would take 1 + 2 + ... +
        // 40 = 820 compares for these look-ups.
        EXPECT_LT(Counted::compares, 80);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

// The operators that filter, quantify over, merge, invert, compose and
// restrict maps by their values.

using IntPair = std::pair<const int, int>;

// Two overloaded names, so that a call selects the overload that takes the
// map's pair through the plain function pointer forms: one by const
// reference, one by value.
bool big_value(const IntPair& p) { return p.second > 15; }
bool big_value(const std::pair<const char, KVT_string>& p) { return p.second.KVT_f1[0] == 'b'; }
bool big_value(int v) { return v > 15; }
bool odd_key(IntPair p) { return p.first % 2 != 0; }
bool odd_key(std::pair<const char, int> p) { return p.first % 2 != 0; }

// A predicate that cannot be copied: it holds for the pairs of the keys in
// `holding`, and notes the keys it is shown, in order.
struct KeyLog {
    // Room for the keys of a small map, so that noting them allocates nothing.
    explicit KeyLog(Ints keys) : holding(std::move(keys)) { seen.reserve(8); }
    // Not copyable, so passing it compiles only if the operators take a predicate by reference. It
    // also means that the log read afterwards belongs to the object that was called.
    KeyLog(const KeyLog&) = delete;
    KeyLog& operator=(const KeyLog&) = delete;
    ~KeyLog() = default;
    Ints holding;
    Ints seen;
    bool operator()(const std::pair<const Counted, Counted>& p)
    {
        // The key is noted before the answer is worked out, so the log ends with the pair that
        // settled the result.
        seen.push_back(p.first.v);
        return std::find(holding.begin(), holding.end(), p.first.v) != holding.end();
    }
};

// Each row gives the exact order of the result, since equality of maps would not notice a wrong
// one. The three operands are small enough to trace: m enumerates 3, 2, 1 and n enumerates 5, 4,
// 2, with 2+>20 in both.
TEST_F(MapTest, TheNewOperatorsKeepTheirOrderAndLeaveTheirOperands)
{
    const IntMap m{{1, 10}, {2, 20}, {3, 30}};
    const IntMap n{{2, 20}, {4, 40}, {5, 50}};
    const IntMap shared{{1, 5}, {2, 7}, {3, 5}};
    // A map whose values are its own keys, so it can be composed with itself: 3 goes to 1 and then
    // to 2, which gives 3+>2.
    const IntMap cycle{{1, 2}, {2, 3}, {3, 1}};
    const struct {
        const char* what;
        std::function<IntMap()> run;
        const char* form;
    } cases[] = {
        {"filter", [&] { return filter([](const IntPair& p) { return p.first != 2; }, m); }, "[3+>30,1+>10]"},
        {"filter none", [&] { return filter([](const IntPair&) { return false; }, m); }, "[]"},
        {"filter all", [&] { return filter([](const IntPair&) { return true; }, m); }, "[3+>30,2+>20,1+>10]"},
        {"filter of empty", [&] { return filter([](const IntPair&) { return true; }, IntMap()); }, "[]"},
        {"filter by a pointer to a const reference form", [&] { return filter(big_value, m); },
            "[3+>30,2+>20]"},
        {"filter by a pointer to a by-value form", [&] { return filter(odd_key, m); }, "[3+>30,1+>10]"},
        // As override orders it: n's new keys first, in the reverse of n's
        // order; a shared key with an equal value keeps m's place.
        {"munion", [&] { return munion(m, n); }, "[4+>40,5+>50,3+>30,2+>20,1+>10]"},
        {"munion the other way", [&] { return munion(n, m); }, "[1+>10,3+>30,5+>50,4+>40,2+>20]"},
        {"munion with empty", [&] { return munion(m, IntMap()); }, "[3+>30,2+>20,1+>10]"},
        {"munion of empty", [&] { return munion(IntMap(), n); }, "[2+>20,4+>40,5+>50]"},
        {"munion with itself", [&] { return munion(m, m); }, "[3+>30,2+>20,1+>10]"},
        // Each value put in turn in m's order: the reverse of that order.
        {"inverse", [&] { return inverse(m); }, "[10+>1,20+>2,30+>3]"},
        {"inverse of empty", [&] { return inverse(IntMap()); }, "[]"},
        {"inverse twice", [&] { return inverse(inverse(m)); }, "[3+>30,2+>20,1+>10]"},
        // n's keys in n's order, each to m's value of n's value.
        {"comp",
            [&] {
                return comp(m, IntMap{{7, 1}, {8, 3}, {9, 1}});
            },
            "[9+>10,8+>30,7+>10]"},
        {"comp after empty", [&] { return comp(m, IntMap()); }, "[]"},
        {"comp with itself", [&] { return comp(cycle, cycle); }, "[3+>2,2+>1,1+>3]"},
        {"comp with the inverse", [&] { return comp(inverse(m), m); }, "[3+>3,2+>2,1+>1]"},
        {"restrict_rng_to",
            [&] {
                return restrict_rng_to(m, KVTSet<int>{10, 30, 99});
            },
            "[3+>30,1+>10]"},
        {"restrict_rng_to a shared value", [&] { return restrict_rng_to(shared, KVTSet<int>{5}); },
            "[3+>5,1+>5]"},
        {"restrict_rng_to empty", [&] { return restrict_rng_to(m, KVTSet<int>()); }, "[]"},
        {"restrict_rng_to keys",
            [&] {
                return restrict_rng_to(m, KVTSet<int>{1, 2, 3});
            },
            "[]"},
        {"restrict_rng_by", [&] { return restrict_rng_by(m, KVTSet<int>{20}); }, "[3+>30,1+>10]"},
        {"restrict_rng_by a shared value", [&] { return restrict_rng_by(shared, KVTSet<int>{5}); }, "[2+>7]"},
        {"restrict_rng_by empty", [&] { return restrict_rng_by(m, KVTSet<int>()); }, "[3+>30,2+>20,1+>10]"},
        {"restrict_rng_by all", [&] { return restrict_rng_by(m, rng(m)); }, "[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form(c.run()), c.form) << c.what;
        EXPECT_EQ(form(m), "[3+>30,2+>20,1+>10]") << c.what;
        EXPECT_EQ(form(n), "[5+>50,4+>40,2+>20]") << c.what;
    }
    // The domain of a merge enumerates as the union of the domains; the
    // domain of an inverse is the range.
    EXPECT_EQ(values<int>(dom(munion(m, n))), values<int>(dom(m) + dom(n)));
    EXPECT_TRUE(dom(inverse(m)) == rng(m));
}

TEST_F(MapTest, TheNewOperatorsTakeTheirOperandsAsTheyAre)
{
    // Composition joins maps of three types; each result has the types it names.
    const KVTMap<char, KVT_string> names{{'a', text("ant")}, {'b', text("bee")}};
    const KVTMap<int, char> codes{{1, 'a'}, {2, 'b'}, {3, 'a'}};
    const auto named = comp(names, codes);
    static_assert(std::is_same<decltype(named), const KVTMap<int, KVT_string>>::value);
    EXPECT_EQ(form(named), "[3+>\"ant\",2+>\"bee\",1+>\"ant\"]");
    static_assert(std::is_same<decltype(inverse(codes)), KVTMap<char, int>>::value);
    // Key 3 is taken out first because it shares the value 'a' with key 1, and inverting a shared
    // value is fatal. What is left enumerates 2 and then 1, so 'a' is put last and comes first.
    EXPECT_EQ(form(inverse(restrict_by(codes, KVTSet<int>{3}))), "['a'+>1,'b'+>2]");
    EXPECT_EQ(form(filter(big_value, names)), "['b'+>\"bee\"]");
    EXPECT_TRUE(alls(odd_key, KVTMap<char, int>{{'a', 0}, {'c', 0}}));
    EXPECT_EQ(form(restrict_rng_to(names, KVTSet<KVT_string>{text("bee")})), "['b'+>\"bee\"]");

    // Assigning a result to an operand.
    IntMap m{{1, 2}, {2, 3}, {3, 1}};
    m = munion(m, m);
    m = comp(m, m);
    EXPECT_EQ(form(m), "[3+>2,2+>1,1+>3]");
    // m enumerates 3+>2, 2+>1, 1+>3, so the pairs 2+>3, 1+>2 and 3+>1 are put in that order and
    // the result starts with 3.
    m = inverse(m);
    EXPECT_EQ(form(m), "[3+>1,1+>2,2+>3]");
    m = filter([](const IntPair& p) { return p.first > 1; }, m);
    // The filter left [3+>1,2+>3]. The value of the front pair, 1, is read out of m before m is
    // replaced, and dropping it leaves 2+>3.
    m = restrict_rng_by(m, KVTSet<int>{m.begin()->second});
    EXPECT_EQ(form(m), "[2+>3]");
}

template <class M, class N, class = void>
struct composable : std::false_type {
};
// Matches only when comp accepts an M and an N. A call with unsuitable types must be no match at
// all, not an error inside comp, or the checks that expect false would not compile.
template <class M, class N>
struct composable<M, N, std::void_t<decltype(comp(std::declval<const M&>(), std::declval<const N&>()))>>
    : std::true_type {
};
static_assert(composable<KVTMap<char, int>, KVTMap<int, char>>::value);
static_assert(!composable<KVTMap<char, int>, KVTMap<int, int>>::value, "n's values are not m's keys");
static_assert(!composable<KVTMap<char, int>, KVTSet<char>>::value);

// The pairs are visited as 4, 3, 2, 1, and seen shows where each quantifier stops. alls stops at
// the first pair that fails, exists at the first that holds, and exists1 at the second that holds,
// since one match alone cannot settle it.
TEST_F(MapTest, TheQuantifiersVisitThePairsInOrderAndStopWhenTheyKnow)
{
    const CountedMap m = counted_map({1, 2, 3, 4});
    const struct {
        const char* what;
        std::function<bool(KeyLog&)> run;
        Ints holding;
        bool result;
        Ints seen;
    } cases[] = {
        {"alls, all hold", [&](KeyLog& p) { return alls(p, m); }, {1, 2, 3, 4}, true, {4, 3, 2, 1}},
        {"alls, the second fails", [&](KeyLog& p) { return alls(p, m); }, {4, 2, 1}, false, {4, 3}},
        {"alls of empty", [](KeyLog& p) { return alls(p, CountedMap()); }, {}, true, {}},
        {"exists, the first holds", [&](KeyLog& p) { return exists(p, m); }, {4, 1}, true, {4}},
        {"exists, the third holds", [&](KeyLog& p) { return exists(p, m); }, {2}, true, {4, 3, 2}},
        {"exists, none holds", [&](KeyLog& p) { return exists(p, m); }, {}, false, {4, 3, 2, 1}},
        {"exists of empty", [](KeyLog& p) { return exists(p, CountedMap()); }, {1}, false, {}},
        {"exists1, the last alone", [&](KeyLog& p) { return exists1(p, m); }, {1}, true, {4, 3, 2, 1}},
        {"exists1, the first alone", [&](KeyLog& p) { return exists1(p, m); }, {4}, true, {4, 3, 2, 1}},
        {"exists1, two hold", [&](KeyLog& p) { return exists1(p, m); }, {3, 1}, false, {4, 3, 2, 1}},
        {"exists1, the first two hold", [&](KeyLog& p) { return exists1(p, m); }, {4, 3}, false, {4, 3}},
        {"exists1, none holds", [&](KeyLog& p) { return exists1(p, m); }, {}, false, {4, 3, 2, 1}},
        {"exists1 of empty", [](KeyLog& p) { return exists1(p, CountedMap()); }, {1}, false, {}},
    };
    for (const auto& c : cases) {
        // Made before the allocations are noted, because its two vectors use the heap. Its
        // reserved room then keeps the notes themselves from allocating.
        KeyLog p(c.holding);
        Counted::reset();
        const long allocations = heap::allocations;
        EXPECT_EQ(c.run(p), c.result) << c.what;
        EXPECT_EQ(p.seen, c.seen) << c.what;
        // The pairs are seen in place: no key set is made, no pair copied.
        EXPECT_EQ(Counted::copies, 0) << c.what;
        EXPECT_EQ(heap::allocations, allocations) << c.what;
    }
    // The plain function forms, and an overloaded name.
    const IntMap ints{{1, 10}, {2, 20}, {3, 30}};
    EXPECT_FALSE(alls(big_value, ints));
    EXPECT_TRUE(alls(odd_key, IntMap{{1, 0}, {3, 0}}));
    EXPECT_TRUE(exists(big_value, ints));
    EXPECT_FALSE(exists(odd_key, IntMap{{2, 0}}));
    EXPECT_FALSE(exists1(big_value, ints));
    EXPECT_TRUE(exists1(odd_key, IntMap{{1, 0}, {2, 0}}));
    // The declared pointer type picks one overload of the name, so these calls pass a real
    // function pointer and leave nothing for the operator to resolve.
    bool (*const by_reference)(const IntPair&) = big_value;
    bool (*const by_value)(IntPair) = odd_key;
    EXPECT_TRUE(exists1(by_reference, IntMap{{1, 16}, {2, 15}}));
    EXPECT_TRUE(alls(by_value, IntMap{{1, 0}}));
    // The same name serves a set through its element's overload.
    EXPECT_TRUE(exists(big_value, KVTSet<int>{20}));
}

TEST_F(MapTest, FilterCopiesOnlyTheKeptPairsAndCallsThePredicateOnce)
{
    const CountedMap m = counted_map({1, 2, 3, 4, 5});
    const KVTSet<Counted> twenty{Counted(20)};
    KeyLog p({3, 2, 1});
    Counted::reset();
    const CountedMap kept = filter(p, m);
    EXPECT_EQ(p.seen, (Ints{5, 4, 3, 2, 1}));
    // Three pairs are kept, with a key and a value each. Copying the whole map and erasing from it
    // would have made ten copies.
    EXPECT_EQ(Counted::copies, 6);
    EXPECT_EQ(form(kept), "[#3+>#30,#2+>#20,#1+>#10]");
    Counted::reset();
    EXPECT_EQ(form(restrict_rng_to(m, twenty)), "[#2+>#20]");
    EXPECT_EQ(form(restrict_rng_by(m, twenty)), "[#5+>#50,#4+>#40,#3+>#30,#1+>#10]");
    // The first restriction keeps one pair and the second keeps four, which makes two and eight
    // copies. Both results are temporaries, so the elements alive below are ten in m, six in kept
    // and one in the set.
    EXPECT_EQ(Counted::copies, 2 + 8);
    EXPECT_EQ(Counted::live, 10 + 6 + 1);
}

TEST(MapDeathTest, AClashAShareOrAMissingKeyIsFatal)
{
    const IntMap m{{1, 10}, {2, 20}};
    EXPECT_FATAL_OUTPUT(static_cast<void>(munion(m, IntMap{{2, 21}})),
        "Map [2+>20,1+>10] merged with map [2+>21] at clashing key 2\n");
    // The first clash in n's order is named.
    EXPECT_FATAL_OUTPUT(static_cast<void>(munion(m, IntMap{{2, 21}, {3, 30}, {1, 11}})),
        "Map [2+>20,1+>10] merged with map [1+>11,3+>30,2+>21] at clashing key 1\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(inverse(IntMap{{1, 5}, {2, 7}, {3, 5}})),
        "Map [3+>5,2+>7,1+>5] inverted at shared value 5\n");
    // The pairs of the second map are visited from the front: 9+>3 comes first and 3 is no key, so
    // 3 is named although 2 is missing too.
    EXPECT_FATAL_OUTPUT(static_cast<void>(comp(IntMap{{1, 10}}, IntMap{{7, 1}, {8, 2}, {9, 3}})),
        "Map [1+>10] composed with map [9+>3,8+>2,7+>1] at non-key 3\n");
    EXPECT_FATAL_OUTPUT(
        static_cast<void>(comp(IntMap(), IntMap{{7, 1}})), "Map [] composed with map [7+>1] at non-key 1\n");
    const KVTMap<KVT_string, int> counts{{text("x"), 1}};
    const KVTMap<int, KVT_string> words{{1, text("x")}, {2, text("y")}, {3, text("x")}};
    EXPECT_FATAL_OUTPUT(static_cast<void>(comp(counts, words)),
        "Map [\"x\"+>1] composed with map [3+>\"x\",2+>\"y\",1+>\"x\"] at non-key \"y\"\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(inverse(words)),
        "Map [3+>\"x\",2+>\"y\",1+>\"x\"] inverted at shared value \"x\"\n");
    EXPECT_FATAL_OUTPUT(static_cast<void>(munion(counts, KVTMap<KVT_string, int>{{text("x"), 2}})),
        "Map [\"x\"+>1] merged with map [\"x\"+>2] at clashing key \"x\"\n");

    // Large maps, looked up through the index, say the same.
    IntMap large;
    for (int k = 0; k < 40; ++k) {
        // The last value repeats the first: keys 0 and 39 both have 100, the only shared value.
        // Since no key is as large as 100, composing the map with itself fails at its front pair,
        // 39+>100.
        large.put(k, k < 39 ? 100 + k : 100);
    }
    const std::string f = KVT_to_string(large);
    EXPECT_FATAL_OUTPUT(static_cast<void>(inverse(large)), "Map " + f + " inverted at shared value 100\n");
    IntMap other = large;
    // Changes the value of one key without moving it, so 20 is the only key on which the two maps
    // disagree.
    other.put(20, 0);
    EXPECT_FATAL_OUTPUT(static_cast<void>(munion(large, other)),
        "Map " + f + " merged with map " + KVT_to_string(other) + " at clashing key 20\n");
    EXPECT_FATAL_OUTPUT(
        static_cast<void>(comp(large, large)), "Map " + f + " composed with map " + f + " at non-key 100\n");
}

// The operators give the same results on maps of keys with a hash (indexed
// once large), with one hash for all, and without (searched linearly).
template <class Key>
std::vector<std::string> new_operator_forms()
{
    using Map = KVTMap<Key, Key>;
    Map m;
    Map n;
    KVTSet<Key> some;
    for (int k = 0; k < 60; ++k) {
        m.put(Key(k), Key(100 + k));
        // The two maps share the keys 30 to 59 and must agree there, or munion would be fatal. For
        // k below 30, key k + 30 gets 130 + k, which is what m gives it: 100 + (k + 30).
        n.put(Key(k + 30), Key(k < 30 ? 130 + k : 200 + k));
        if (k % 3 == 0) {
            some.insert(Key(100 + k));
        }
    }
    const auto even_key = [](const std::pair<const Key, Key>& p) { return p.first.v % 2 == 0; };
    // Makes a predicate that holds for a single key. The key is captured by value because the
    // lambda returned outlives the call.
    const auto only
        = [](int k) { return [k](const std::pair<const Key, Key>& p) { return p.first.v == k; }; };
    return {KVT_to_string(filter(even_key, m)), KVT_to_string(munion(m, n)), KVT_to_string(munion(n, m)),
        KVT_to_string(inverse(m)), KVT_to_string(comp(inverse(m), m)), KVT_to_string(comp(m, inverse(m))),
        KVT_to_string(restrict_rng_to(m, some)), KVT_to_string(restrict_rng_by(m, some)),
        std::to_string(exists1(only(7), m)) + std::to_string(exists1(even_key, m))
            + std::to_string(exists(only(61), m)) + std::to_string(alls(even_key, filter(even_key, n)))};
}

TEST_F(MapTest, TheNewOperatorsOnIndexedMapsBehaveAsOnLinearOnes)
{
    const std::vector<std::string> linear = new_operator_forms<Counted>();
    EXPECT_EQ(new_operator_forms<HashedCounted>(), linear);
    EXPECT_EQ(new_operator_forms<Collide>(), linear);
    ASSERT_EQ(linear.size(), 9U);
    // One digit per quantifier in the last entry: only key 7 matches once, many keys are even, 61
    // is no key of m, and the filtered map has only even keys. The ASSERT before it keeps this
    // index within the vector.
    EXPECT_EQ(linear[8], "1001");
    // Going through m and then its inverse leads each key back to itself, in m's order from 59
    // down.
    EXPECT_EQ(linear[4].substr(0, 19), "[#59+>#59,#58+>#58,");
}

TEST_F(MapTest, TheNewOperatorsLookUpThroughTheIndex)
{
    constexpr int n = 1000;
    using Map = KVTMap<HashedCounted, HashedCounted>;
    Map m;
    Map half;
    KVTSet<HashedCounted> half_values;
    for (int k = 0; k < n; ++k) {
        // The values start at n, so they are distinct, as inverse requires. half repeats m's pairs
        // for the even keys, so merging the two in either order meets no clash.
        m.put(HashedCounted(k), HashedCounted(n + k));
        if (k % 2 == 0) {
            half.put(HashedCounted(k), HashedCounted(n + k));
            half_values.insert(HashedCounted(n + k));
        }
    }
    // A linear search would make about n * n / 4 compares or more for each.
    const struct {
        const char* what;
        std::function<std::size_t()> run;
        std::size_t size;
    } cases[] = {
        {"munion", [&] { return munion(m, half).size(); }, n},
        {"munion the other way", [&] { return munion(half, m).size(); }, n},
        {"inverse", [&] { return inverse(m).size(); }, n},
        {"comp", [&] { return comp(inverse(m), m).size(); }, n},
        {"restrict_rng_to", [&] { return restrict_rng_to(m, half_values).size(); }, n / 2},
        {"restrict_rng_by", [&] { return restrict_rng_by(m, half_values).size(); }, n / 2},
    };
    for (const auto& c : cases) {
        Counted::reset();
        EXPECT_EQ(c.run(), c.size) << c.what;
        // The limit grows with n, not with its square. With n = 1000 it is 4000 compares, against
        // the 250000 or more of linear searches.
        EXPECT_LT(Counted::compares, 4 * n) << c.what;
    }
}

// Repeats the failure check for the operators that build a map. In these rows the expected faults
// equal the number of pairs in the result, so an extra copy, for instance when the result is
// assigned to r, would raise the count.
TEST_F(MapTest, TheNewOperatorsFailWithoutTraceWhenAnAllocationFails)
{
    const long blocks = heap::balance();
    {
        const CountedMap m = counted_map({1, 2, 3});
        const CountedMap n = counted_map({2, 4, 5});
        // Inverted beforehand, so that the comp row counts only the allocations of the composition
        // and not those of making the inverse.
        const CountedMap back = inverse(m);
        const KVTSet<Counted> some{Counted(10), Counted(30)};
        CountedMap r;
        const auto unchanged = [&] {
            EXPECT_EQ(KVT_to_string(m), "[#3+>#30,#2+>#20,#1+>#10]");
            EXPECT_EQ(KVT_to_string(n), "[#5+>#50,#4+>#40,#2+>#20]");
            EXPECT_TRUE(r.empty());
        };
        // Keeps the values 10 and 20 of m and drops 30, which gives the two pairs and two faults
        // of the first row.
        const auto below_25 = [](const std::pair<const Counted, Counted>& p) { return p.second.v < 25; };
        const struct {
            const char* what;
            std::function<void()> op;
            int faults;
            const char* result;
        } cases[] = {
            // Each copies only the pairs of its result.
            {"filter", [&] { r = filter(below_25, m); }, 2, "[#2+>#20,#1+>#10]"},
            {"munion", [&] { r = munion(m, n); }, 5, "[#4+>#40,#5+>#50,#3+>#30,#2+>#20,#1+>#10]"},
            {"inverse", [&] { r = inverse(m); }, 3, "[#10+>#1,#20+>#2,#30+>#3]"},
            {"comp", [&] { r = comp(back, m); }, 3, "[#3+>#3,#2+>#2,#1+>#1]"},
            {"restrict_rng_to", [&] { r = restrict_rng_to(m, some); }, 2, "[#3+>#30,#1+>#10]"},
            {"restrict_rng_by", [&] { r = restrict_rng_by(m, some); }, 1, "[#2+>#20]"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(fail_each_in_turn(c.op, unchanged), c.faults) << c.what;
            EXPECT_EQ(KVT_to_string(r), c.result) << c.what;
            // Emptied for the next row, whose check after a failed run expects r to be empty.
            r.clear();
        }
    }
    EXPECT_EQ(heap::balance(), blocks);
}

} // namespace
