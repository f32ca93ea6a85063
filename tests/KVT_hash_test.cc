// Tests of KVT_hash: the types it hashes, equal values hashing equal, unequal ones apart, and its use as the
// hasher of the standard unordered containers.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"

namespace {

// An element without a hash.
struct Unhashable {
    // Equality is present, so what these types lack is the hash alone.
    int v;
    bool operator==(const Unhashable& o) const { return v == o.v; }
};

// A module's own type with a std::hash of its own, which tells values apart
// only by their id's parity.
struct Parity {
    // Equality looks at the whole id while the hash below sees one bit of it. That is still a
    // valid hash, since equal ids have equal parity, and it makes collisions predictable.
    int id;
    bool operator==(const Parity& o) const { return id == o.id; }
};

} // namespace

// A specialization of std::hash cannot be declared inside the unnamed namespace, so that namespace
// is closed before it and reopened after. It must also come before anything that asks whether
// Parity can be hashed.
template <>
struct std::hash<Parity> {
    std::size_t operator()(const Parity& b) const noexcept
    {
        // Even ids give 1000 and odd ids 1001, so Parity{1} and Parity{3} collide and Parity{2}
        // stands apart.
        return 1000U + static_cast<std::size_t>(b.id & 1);
    }
};

namespace {

// A record of a text and a real.
using Stocked = KVTProduct3<int, KVT_string, double, KVT_constructor_fun>;
using UnhashableLast = KVTProduct8<int, int, int, int, int, int, int, Unhashable, KVT_constructor_fun>;
// A module's record type derived from a record: a type of its own, hashed
// only by a std::hash of its own.
struct DerivedPair : KVTProduct2<int, int, KVT_constructor_fun> {
    using KVTProduct2::KVTProduct2;
};

// Both ways of asking must match the expectation. With false, a type passes only if the call is
// ill-formed and the trait also denies it, so the two cannot drift apart unnoticed. The hasher is
// taken as const, as the standard containers may call it.
template <class T>
constexpr bool hashed_when(bool expected)
{
    return std::is_invocable_r_v<std::size_t, const KVT_hash&, const T&> == expected
        && KVT_impl::hashable<T>::value == expected;
}

// KVT_hash can be called exactly for the types it hashes, and the trait says so.
static_assert(hashed_when<KVT_char>(true) && hashed_when<KVT_string>(true) && hashed_when<int>(true)
    && hashed_when<double>(true));
static_assert(
    hashed_when<std::string>(true) && hashed_when<Parity>(true) && hashed_when<KVTList<Parity>>(true));
static_assert(hashed_when<KVTList<KVTMap<KVT_string, KVTSet<KVT_char>>>>(true) && hashed_when<Stocked>(true));
static_assert(hashed_when<KVTMap<Stocked, KVTList<double>>>(true)
    && hashed_when<KVTSet<KVTProduct1<bool, KVT_constructor_fun>>>(true));
// The lack of a hash has to carry through every level of nesting, here two levels down in a set of
// lists.
static_assert(hashed_when<Unhashable>(false) && hashed_when<KVTList<Unhashable>>(false)
    && hashed_when<KVTSet<KVTList<Unhashable>>>(false));
// A map needs a hash for its key and for its value, so each side is tried alone. In the record
// only the eighth field lacks one, which catches a check that stops before the last field.
static_assert(hashed_when<KVTMap<int, Unhashable>>(false) && hashed_when<KVTMap<Unhashable, int>>(false)
    && hashed_when<UnhashableLast>(false));
// DerivedPair converts to its base record, which can be hashed; the first assertion keeps that
// conversion from making the derived type hashable.
static_assert(hashed_when<DerivedPair>(false) && hashed_when<KVTList<UnhashableLast>>(false)
    && hashed_when<KVTMap<int, KVTSet<Unhashable>>>(false));

// The runtime gives none of its types a std::hash, so that a module may.
static_assert(!std::is_default_constructible_v<std::hash<KVT_string>>);
// A std::hash with no specialization for a type cannot be default constructed, which is what makes
// its absence testable at compile time.
static_assert(!std::is_default_constructible_v<std::hash<KVT_char>>);
static_assert(!std::is_default_constructible_v<std::hash<KVTList<int>>>);
static_assert(!std::is_default_constructible_v<std::hash<KVTSet<int>>>);
static_assert(!std::is_default_constructible_v<std::hash<KVTMap<int, int>>>);
static_assert(!std::is_default_constructible_v<std::hash<Stocked>>);

// Uses a new hasher for each call, so equal results also show that the hash does not depend on one
// particular hasher object.
template <class T>
std::size_t kvt_hash(const T& v)
{
    return KVT_hash{}(v);
}

// `a` and `b` are equal and hash equal.
template <class T>
void expect_same_hash(const T& a, const T& b, const std::string& what)
{
    // Without equality the hash comparison would prove nothing, so the helper stops here. The
    // assertion returns from the helper only; the calling test goes on with its next check.
    ASSERT_TRUE(a == b) << what;
    EXPECT_EQ(kvt_hash(a), kvt_hash(b)) << what;
    // The internal function and the public hasher must give the same number for the same value.
    EXPECT_EQ(KVT_impl::hash_of(a), kvt_hash(a)) << what;
}

// The values are pairwise unequal and all their hashes differ.
template <class T>
void expect_all_apart(const std::vector<T>& values, const std::string& what)
{
    std::set<std::size_t> hashes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Starting at i + 1 visits each pair once and does not compare a value with itself. Two
        // equal values in the list end the helper, so an entry added to a caller's list must
        // differ from all the others.
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            ASSERT_FALSE(values[i] == values[j]) << what << ": values " << i << " and " << j;
        }
        hashes.insert(kvt_hash(values[i]));
    }
    // Colliding hashes fall together in the set and make it smaller than the list. A failure
    // therefore shows how many were lost, not which values collided.
    EXPECT_EQ(hashes.size(), values.size()) << what;
}

TEST(KVTHash, CharactersHashApart)
{
    std::set<std::size_t> hashes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        hashes.insert(kvt_hash(KVT_char(static_cast<char>(c))));
    }
    // Leaves room for up to six of the 256 codes to be lost to collisions.
    EXPECT_GE(hashes.size(), 250U);
}

TEST(KVTHash, DistinctTextsHashApart)
{
    // The first three texts differ only in length, being made of nothing or of zero bytes, so the
    // length or every byte must count. The entries of 1000 characters differ only in the last one,
    // which catches a hash that samples just the start of a long text.
    std::vector<KVT_string> texts{std::string(), std::string(1, '\0'), std::string(2, '\0'),
        std::string("a\0b", 3), std::string("a\0c", 3), KVT_string("a"), KVT_string("b"), KVT_string("A"),
        KVT_string("ab"), KVT_string("ba"), KVT_string("abc"), KVT_string("acb"), KVT_string("a b"),
        KVT_string("bolt"), KVT_string("bolt "), KVT_string("Bolt"), KVT_string("nut"), KVT_string("tun"),
        std::string(1000, 'x'), std::string(1001, 'x'), std::string(999, 'x') + "y", KVT_string("\xff"),
        KVT_string("\x80")};
    // Every text of two characters over a small alphabet: equal lengths,
    // equal first or last characters, the same characters swapped.
    for (const char a : std::string("pqrs")) {
        // Four letters in each place give 16 more texts, among them "pq" and "qp".
        for (const char b : std::string("pqrs")) {
            texts.emplace_back(std::string{a, b});
        }
    }
    expect_all_apart(texts, "texts");
}

TEST(KVTHash, EqualValuesHashEqual)
{
    expect_same_hash(KVT_char('q'), KVT_char(static_cast<char>(113)), "characters");
    // The right side is built up piece by piece, so the hash may depend on the characters but not
    // on how the text came about.
    expect_same_hash(KVT_string("bolt"), KVT_string("bo") + KVT_char('l') + KVT_char('t'), "texts");
    expect_same_hash(
        KVT_string(std::string("a\0b", 3)), KVT_string("a") + KVT_char('\0') + KVT_char('b'), "NUL");
    expect_same_hash(KVTList<KVT_string>{text("x"), text("y")},
        KVTList<KVT_string>(text("x"), KVTList<KVT_string>{text("y")}), "lists");
    expect_same_hash(enumerating<int>({1, 2, 3}), enumerating<int>({3, 1, 2}), "small sets in two orders");
    KVTSet<int> up;
    KVTSet<int> down;
    // One set receives 0 to 39 and the other 39 to 0, so any dependence on insertion order would
    // show in the hash.
    for (int i = 0; i < 40; ++i) {
        up.insert(i);
        down.insert(39 - i);
    }
    expect_same_hash(up, down, "large sets in two orders");
    // Order differs at both levels here: the outer sets list their members in opposite order, and
    // the members were themselves filled differently.
    expect_same_hash(KVTSet<KVTSet<int>>{enumerating<int>({1, 2}), up},
        KVTSet<KVTSet<int>>{down, enumerating<int>({2, 1})}, "sets of sets");
    KVTMap<KVT_string, int> forward;
    KVTMap<KVT_string, int> backward;
    // Both maps pair the same keys with the same squares, for example "39" with 1521, entered from
    // opposite ends.
    for (int i = 0; i < 40; ++i) {
        forward.put(text(std::to_string(i)), i * i);
        backward.put(text(std::to_string(39 - i)), (39 - i) * (39 - i));
    }
    expect_same_hash(forward, backward, "large maps in two orders");
    expect_same_hash(KVTMap<int, KVTSet<int>>{{1, enumerating<int>({1, 2})}, {2, {}}},
        KVTMap<int, KVTSet<int>>{{2, {}}, {1, enumerating<int>({2, 1})}}, "maps of sets");
    // 0.0 and -0.0 are equal, so whatever holds them hashes equal.
    expect_same_hash(KVTList<double>{1.0, 0.0}, KVTList<double>{1.0, -0.0}, "lists of reals");
    // The two zeros compare equal but have different bit patterns, so a hash of the raw bits would
    // break the rule that equal values hash equal.
    expect_same_hash(KVTSet<double>{0.0, 2.5}, KVTSet<double>{2.5, -0.0}, "sets of reals");
    // The sign of zero differs in the key and in the value, so both sides must treat the zeros
    // alike.
    expect_same_hash(
        KVTMap<double, double>{{0.0, -0.0}}, KVTMap<double, double>{{-0.0, 0.0}}, "maps of reals");
    expect_same_hash(Stocked(1, "bolt", 0.0),
        Stocked(1, KVT_string("bo") + KVT_char('l') + KVT_char('t'), -0.0), "records");
}

TEST(KVTHash, UnequalContainersHashApart)
{
    // An element 0 must still leave a trace, or the empty list, {0} and {0, 0} would collide. The
    // reversed lists show that, unlike in a set, position counts.
    expect_all_apart(
        std::vector<KVTList<int>>{KVTList<int>(), KVTList<int>{0}, KVTList<int>{1}, KVTList<int>{0, 0},
            KVTList<int>{0, 1}, KVTList<int>{1, 0}, KVTList<int>{1, 2, 3}, KVTList<int>{3, 2, 1}},
        "lists");
    // {"ab"} and {"a", "b"} hold the same characters in a row, so the boundaries between elements
    // must enter the hash. Likewise an empty text is an element and not nothing.
    expect_all_apart(
        std::vector<KVTList<KVT_string>>{KVTList<KVT_string>(), KVTList<KVT_string>{text("")},
            KVTList<KVT_string>{text(""), text("")}, KVTList<KVT_string>{text("ab")},
            KVTList<KVT_string>{text("a"), text("b")}, KVTList<KVT_string>{text("b"), text("a")}},
        "lists of texts");
    KVTSet<int> large;
    for (int i = 0; i < 40; ++i) {
        large.insert(i);
    }
    // A copy with one more element checks that a single addition still changes the hash of a set
    // of 40.
    KVTSet<int> larger = large;
    larger.insert(40);
    expect_all_apart(std::vector<KVTSet<int>>{KVTSet<int>(), KVTSet<int>{0}, KVTSet<int>{1},
                         KVTSet<int>{0, 1}, KVTSet<int>{1, 2}, KVTSet<int>{1, 3}, large, larger},
        "sets");
    using IntMap = KVTMap<int, int>;
    // {1: 2} and {2: 1} show that key and value are not interchangeable. The last two maps have
    // the same keys and the same values, paired differently, so hashing all keys and all values
    // separately would not tell them apart.
    expect_all_apart(std::vector<IntMap>{IntMap(), IntMap{{0, 0}}, IntMap{{0, 1}}, IntMap{{1, 0}},
                         IntMap{{1, 2}}, IntMap{{2, 1}}, IntMap{{1, 2}, {2, 1}}, IntMap{{1, 1}, {2, 2}}},
        "maps");
}

// IntRecords of every arity, each field an int.
const char* KVT_mk_IntRecord_fun() { return "mk_R"; }
// The index pack turns the front of the array into constructor arguments: for three fields it
// builds R(v[0], v[1], v[2]) and ignores the other five numbers.
template <class R, std::size_t... I>
R make_record(const std::array<int, 8>& v, std::index_sequence<I...>)
{
    return R(v[I]...);
}

template <class R>
class RecordHash : public ::testing::Test {
protected:
    // Read from the record type itself, so one test body fits each size in the list below.
    static constexpr std::size_t arity = KVT_impl::record_shape<R>::arity;
    static R make(const std::array<int, 8>& v)
    {
        return make_record<R>(v, std::make_index_sequence<arity>());
    }
};
using IntRecords = ::testing::Types<KVTProduct1<int, KVT_mk_IntRecord_fun>,
    KVTProduct2<int, int, KVT_mk_IntRecord_fun>, KVTProduct3<int, int, int, KVT_mk_IntRecord_fun>,
    KVTProduct4<int, int, int, int, KVT_mk_IntRecord_fun>,
    KVTProduct5<int, int, int, int, int, KVT_mk_IntRecord_fun>,
    KVTProduct6<int, int, int, int, int, int, KVT_mk_IntRecord_fun>,
    KVTProduct7<int, int, int, int, int, int, int, KVT_mk_IntRecord_fun>,
    KVTProduct8<int, int, int, int, int, int, int, int, KVT_mk_IntRecord_fun>>;
TYPED_TEST_SUITE(RecordHash, IntRecords, TypeIndexName);

TYPED_TEST(RecordHash, FieldsCountInOrder)
{
    const std::array<int, 8> base{1, 2, 3, 4, 5, 6, 7, 8};
    // Two separate records are built from the same numbers, so the check is about field values and
    // not about one object.
    expect_same_hash(this->make(base), this->make(base), "the same fields");
    // The base record, each field changed in turn, and the first two swapped.
    std::vector<TypeParam> records{this->make(base)};
    // For two fields the list becomes (1, 2), (-1, 2), (1, -1) and, with the swap, (2, 1). A field
    // left out of the hash would make its changed record collide with the base.
    for (std::size_t i = 0; i < this->arity; ++i) {
        std::array<int, 8> changed = base;
        // -1 does not occur in the base, so the changed record is sure to be unequal to it.
        changed[i] = -1;
        records.push_back(this->make(changed));
    }
    // A record of one field has no second field to swap with.
    if (this->arity > 1) {
        records.push_back(this->make({2, 1, 3, 4, 5, 6, 7, 8}));
    }
    expect_all_apart(records, "records");
}

TEST(KVTHash, OtherTypesHashByTheirStdHash)
{
    // For a type outside the runtime the result is the number from std::hash itself, with no
    // further mixing.
    EXPECT_EQ(kvt_hash(Parity{3}), std::hash<Parity>{}(Parity{3}));
    EXPECT_EQ(kvt_hash(std::string("bolt")), std::hash<std::string>{}("bolt"));
    EXPECT_EQ(kvt_hash(-7), std::hash<int>{}(-7));
    // Parities 1 and 3 differ, but their own hash does not tell them apart, and
    // so neither does the hash of the lists that hold them.
    EXPECT_EQ(kvt_hash(KVTList<Parity>{Parity{1}}), kvt_hash(KVTList<Parity>{Parity{3}}));
    // The elements hash to 1001 and 1000, and the lists must keep that difference.
    EXPECT_NE(kvt_hash(KVTList<Parity>{Parity{1}}), kvt_hash(KVTList<Parity>{Parity{2}}));
}

TEST(KVTHash, KeysTheStandardUnorderedContainers)
{
    // KVT_hash has to be named here, because the default hasher would be std::hash, which the
    // runtime's types do not have. The second "bolt" equals the first and is dropped.
    const std::unordered_set<KVT_string, KVT_hash> texts{text("bolt"), text("nut"), text("bolt")};
    EXPECT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts.count(text("nut")), 1U);
    std::unordered_set<KVT_char, KVT_hash> characters;
    for (int c = 0; c < 256; ++c) {
        characters.insert(KVT_char(static_cast<char>(c)));
    }
    // Exact, unlike the count of distinct hashes above: the container falls back on equality when
    // two characters collide, so no member is lost.
    EXPECT_EQ(characters.size(), 256U);
    std::unordered_map<KVTList<int>, int, KVT_hash> lists;
    lists[KVTList<int>{1, 2}] = 1;
    lists[KVTList<int>{2, 1}] = 2;
    // Finds the entry made two lines earlier through a separately built equal key, so 1 becomes 11
    // and no third entry appears.
    lists[KVTList<int>{1, 2}] += 10;
    EXPECT_EQ(lists.size(), 2U);
    EXPECT_EQ(lists.at(KVTList<int>{1, 2}), 11);
    const std::unordered_set<KVTSet<int>, KVT_hash> sets{
        enumerating<int>({1, 2}), enumerating<int>({2, 1}), KVTSet<int>()};
    // The two orders of 1 and 2 are one key, and the empty set is the other.
    EXPECT_EQ(sets.size(), 2U);
    const std::unordered_map<Stocked, int, KVT_hash> items{
        {Stocked(1, "bolt", 0.0), 5}, {Stocked(1, "bolt", -0.0), 6}};
    // The keys differ only in the sign of zero, so they are equal and the second pair is not
    // inserted.
    EXPECT_EQ(items.size(), 1U);
    const std::unordered_set<KVTMap<int, KVT_string>, KVT_hash> maps{
        KVTMap<int, KVT_string>{{1, text("a")}, {2, text("b")}},
        KVTMap<int, KVT_string>{{2, text("b")}, {1, text("a")}}};
    EXPECT_EQ(maps.size(), 1U);
}

} // namespace
