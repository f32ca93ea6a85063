// KVT_hash, the runtime's one hash functor, and the pieces hashes are made of.
#ifndef KVT_HASH_H
#define KVT_HASH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

class KVT_char;
class KVT_string;
template <class T>
class KVTList;
template <class T>
class KVTSet;

namespace KVT_impl {

// How KVT_hash hashes a T: `enabled` tells whether it can, and then
// `apply(v)` is the hash of `v`. The runtime's characters, texts, lists, sets,
// maps and records have rules of their own (here, in KVT_map.h and in
// KVT_prod.h), which never name their std::hash: a module may specialise
// std::hash for any of them without meeting one the runtime has made. Every
// other type is hashed by its std::hash where that is usable.
template <class T, class = void>
struct std_hash_rule {
    static constexpr bool enabled = false;
};
template <class T>
struct std_hash_rule<T,
    std::enable_if_t<std::is_default_constructible_v<std::hash<
                         T>> && std::is_invocable_r_v<std::size_t, const std::hash<T>&, const T&>>> {
    static constexpr bool enabled = true;
    static std::size_t apply(const T& v) noexcept(noexcept(std::hash<T>{}(v))) { return std::hash<T>{}(v); }
};

template <class T>
struct hash_rule {
    static constexpr bool enabled = std_hash_rule<T>::enabled;
    static std::size_t apply(const T& v) noexcept(noexcept(std_hash_rule<T>::apply(v)))
    {
        return std_hash_rule<T>::apply(v);
    }
};

} // namespace KVT_impl

// The hash of the runtime's values and of any type with a usable std::hash,
// for the runtime's own hash index and for a module's unordered containers:
// std::unordered_set<KVT_string, KVT_hash>, std::unordered_map<KVTList<int>,
// int, KVT_hash>. Values that are `==` hash equal: a set or a map hashes the
// same whatever its enumeration order, 0.0 and -0.0 hash equal, a list or a
// record hashes its parts in order. It can be called exactly for the types it
// can hash (a runtime container or record exactly when its parts can be
// hashed), so a test for the call sees which those are. It holds nothing; a
// copy costs nothing.
struct KVT_hash {
    template <class T, std::enable_if_t<KVT_impl::hash_rule<T>::enabled, int> = 0>
    std::size_t operator()(const T& v) const noexcept(noexcept(KVT_impl::hash_rule<T>::apply(v)))
    {
        return KVT_impl::hash_rule<T>::apply(v);
    }
};

namespace KVT_impl {

// Whether KVT_hash can hash a T; a module's own type becomes hashable by a
// std::hash of its own, which must hash `==` values equal.
template <class T>
struct hashable : std::bool_constant<hash_rule<T>::enabled> {
};

template <class... Ts>
inline constexpr bool all_hashable = (hashable<Ts>::value && ...);

template <class T>
std::size_t hash_of(const T& v)
{
    return KVT_hash{}(v);
}

// The one mixer of the runtime's hashes: spreads every bit of `h` over the
// whole word, as the two halves of a 128-bit product folded together (where
// there is no 128-bit product, a mix of shifts and products).
inline std::uint64_t hash_mix(std::uint64_t h) noexcept
{
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 wide;
    const wide m = static_cast<wide>(h) * 0x9E3779B97F4A7C15U;
    return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
#else
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9U;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebU;
    h ^= h >> 31;
    return h;
#endif
}

// The address of this byte differs from run to run where the loader places
// the runtime at random, and seeds every index hash of the process, so that
// keys crafted to collide in one run do not collide in another.
extern const char index_seed_anchor;

// The index hash of an element whose hash is `h`: 32 bits, seeded per
// process, that a set's hash index keeps in the element's node.
inline std::uint32_t index_hash(std::size_t h) noexcept
{
    const std::uint64_t m = hash_mix(static_cast<std::uint64_t>(h)
        ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&index_seed_anchor)));
    return static_cast<std::uint32_t>(m ^ (m >> 32));
}

// The index hash of the hash that `hash(h)` gives in `h`, in `t`; false when
// it gives none or throws. The one place where a failing hash is caught: an
// element whose hash fails is searched linearly, never missed.
template <class Hash>
bool try_index_hash(const Hash& hash, std::uint32_t& t) noexcept
{
    try {
        std::size_t h = 0;
        if (!hash(h)) {
            return false;
        }
        t = index_hash(h);
        return true;
    } catch (...) {
        return false;
    }
}

// Folds the hash `h` of the next part into `seed`: the order of the parts counts.
inline std::size_t hash_combine(std::size_t seed, std::size_t h) noexcept
{
    return static_cast<std::size_t>(hash_mix(static_cast<std::uint64_t>(seed) * 31U + h));
}

// The hash of a record from its fields, in field order: one function for
// records of any number of fields (their rule is in KVT_prod.h).
template <class... Fields>
std::size_t hash_fields(const Fields&... fields)
{
    std::size_t seed = sizeof...(Fields);
    ((seed = hash_combine(seed, hash_of(fields))), ...);
    return seed;
}

// The hash of a sequence in iteration order.
template <class Range>
std::size_t hash_sequence(const Range& r)
{
    std::size_t seed = 0;
    std::size_t n = 0;
    for (const auto& x : r) {
        seed = hash_combine(seed, hash_of(x));
        ++n;
    }
    return hash_combine(seed, n);
}

// The hash of a collection whatever its order: the sum of its entries'
// spread hashes, so two enumerations of one set hash equal. `entry` gives the
// hash of one entry (for a map, of a key and its value together).
template <class Range, class Entry>
std::size_t hash_unordered(const Range& r, const Entry& entry)
{
    std::uint64_t sum = 0;
    std::size_t n = 0;
    for (const auto& x : r) {
        sum += hash_mix(static_cast<std::uint64_t>(entry(x)));
        ++n;
    }
    return hash_combine(static_cast<std::size_t>(sum ^ (sum >> 32)), n);
}

// The character and text hashes are those of `char` and std::string; their
// bodies follow the classes in KVT_text.h.
template <>
struct hash_rule<KVT_char> {
    static constexpr bool enabled = true;
    static std::size_t apply(const KVT_char& c) noexcept;
};

template <>
struct hash_rule<KVT_string> {
    static constexpr bool enabled = true;
    static std::size_t apply(const KVT_string& s) noexcept;
};

template <class T>
struct hash_rule<KVTList<T>> {
    static constexpr bool enabled = hashable<T>::value;
    static std::size_t apply(const KVTList<T>& l) { return hash_sequence(l); }
};

template <class T>
struct hash_rule<KVTSet<T>> {
    static constexpr bool enabled = hashable<T>::value;
    static std::size_t apply(const KVTSet<T>& s)
    {
        return hash_unordered(s, [](const T& x) { return hash_of(x); });
    }
};

} // namespace KVT_impl

#endif
