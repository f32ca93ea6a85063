// Tests of the opt-in std::hash of the runtime's types: it hashes as KVT_hash does, and is disabled where
// KVT_hash cannot hash.
#include "core/KVT_std_hash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

namespace {

// Checks that std::hash gives the same result as KVT_hash on sample characters, texts, lists,
// sets, maps and products, and settles at compile time which specialisations are enabled. The type
// below offers equality alone, so putting it inside a container or product gives the cases that
// must be disabled. The last test leaves the hasher of the unordered containers at its default,
// where equal keys must also hash alike.
struct Unhashable {
    int v;
    bool operator==(const Unhashable& o) const { return v == o.v; }
};

using Pair = KVTProduct2<KVT_string, double, KVT_constructor_fun>;
using Eight = KVTProduct8<int, int, int, int, int, int, int, KVT_char, KVT_constructor_fun>;

// Like the standard's disabled hashes, the std::hash of a value whose parts
// cannot be hashed can be neither made nor copied.
template <class T>
constexpr bool disabled
    = !std::is_default_constructible_v<
          std::hash<T>> && !std::is_copy_constructible_v<std::hash<T>> && !KVT_impl::hashable<T>::value;
// The map has the unhashable type as its value here and as its key in the next assertion, since
// either one alone must disable the hash.
static_assert(
    disabled<KVTList<Unhashable>> && disabled<KVTSet<Unhashable>> && disabled<KVTMap<int, Unhashable>>);
static_assert(disabled<KVTMap<Unhashable, int>> && disabled<KVTProduct1<Unhashable, KVT_constructor_fun>>);
static_assert(
    !disabled<KVTList<int>> && !disabled<Pair> && !disabled<Eight> && !disabled<KVTMap<KVT_string, Pair>>);

template <class T>
void expect_std_hash_is_kvt_hash(const T& v)
{
    EXPECT_EQ(std::hash<T>{}(v), KVT_hash{}(v)) << KVT_to_string(v);
}

TEST(KVTStdHash, HashesAsKVTHash)
{
    expect_std_hash_is_kvt_hash(KVT_char('q'));
    expect_std_hash_is_kvt_hash(KVT_string("bolt"));
    expect_std_hash_is_kvt_hash(KVTList<KVT_string>{KVT_string("a"), KVT_string("b")});
    expect_std_hash_is_kvt_hash(KVTSet<int>{1, 2, 3});
    expect_std_hash_is_kvt_hash(KVTMap<int, KVT_string>{{1, KVT_string("a")}});
    expect_std_hash_is_kvt_hash(Pair(KVT_string("nut"), -0.5));
    expect_std_hash_is_kvt_hash(Eight(1, 2, 3, 4, 5, 6, 7, 'x'));
}

TEST(KVTStdHash, KeysTheUnorderedContainersWithoutAHasherNamed)
{
    const std::unordered_set<KVT_string> texts{KVT_string("ab"), KVT_string("ba"), KVT_string("ab")};
    EXPECT_EQ(texts.size(), 2U);
    // {1, 2} and {2, 1} are equal sets built in different orders, so their hashes must agree; the
    // empty set is the second element.
    const std::unordered_set<KVTSet<int>> sets{{1, 2}, {2, 1}, {}};
    EXPECT_EQ(sets.size(), 2U);
    // 0.0 and -0.0 compare equal, so the two pairs must hash alike; the second is then a duplicate
    // key and one entry remains.
    const std::unordered_map<Pair, int> pairs{
        {Pair(KVT_string("a"), 0.0), 1}, {Pair(KVT_string("a"), -0.0), 2}};
    EXPECT_EQ(pairs.size(), 1U);
}

} // namespace
