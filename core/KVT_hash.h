// Hashes of the runtime's values: std::hash for characters, texts, lists, sets and records, and the pieces they are made of.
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
typedef const char* (*KVT_cons_fun)();
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
class KVTProduct3;

// A value type is hashable when std::hash of it is usable. The runtime's
// containers and records are hashable exactly when their parts are: for any
// other part their std::hash is a disabled specialisation, which cannot be
// made, so the test below sees it. A module makes its own type hashable by
// specialising std::hash for it; values that are `==` must hash equal.
namespace KVT_impl {

template <class T, class = void>
struct hashable : std::false_type {};
template <class T>
struct hashable<T,
    std::enable_if_t<std::is_default_constructible_v<std::hash<T>>
        && std::is_invocable_r_v<std::size_t, const std::hash<T>&, const T&>>> : std::true_type {};

template <class... Ts>
inline constexpr bool all_hashable = (hashable<Ts>::value && ...);

template <class T>
std::size_t hash_of(const T& v)
{
    return std::hash<T>{}(v);
}

// Spreads every bit of `h` over the whole word (the finaliser of splitmix64).
inline std::uint64_t hash_mix(std::uint64_t h) noexcept
{
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9U;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebU;
    h ^= h >> 31;
    return h;
}

// Folds the hash `h` of the next part into `seed`: the order of the parts counts.
inline std::size_t hash_combine(std::size_t seed, std::size_t h) noexcept
{
    return static_cast<std::size_t>(hash_mix(static_cast<std::uint64_t>(seed) * 31U + h));
}

// The hash of a record from its fields, in field order: one function for
// records of any number of fields.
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

// The stand-in for the std::hash of a value whose parts have none: like the
// standard's disabled specialisations it can be neither made nor copied.
struct hash_disabled {
    hash_disabled() = delete;
    hash_disabled(const hash_disabled&) = delete;
    hash_disabled& operator=(const hash_disabled&) = delete;
    ~hash_disabled() = default;
};

template <bool Enabled, class Hasher>
using hash_if = std::conditional_t<Enabled, Hasher, hash_disabled>;

template <class T>
struct list_hasher {
    std::size_t operator()(const KVTList<T>& l) const { return hash_sequence(l); }
};

template <class T>
struct set_hasher {
    std::size_t operator()(const KVTSet<T>& s) const
    {
        return hash_unordered(s, [](const T& x) { return hash_of(x); });
    }
};

template <class T1, class T2, class T3, KVT_cons_fun NameFun>
struct product3_hasher {
    std::size_t operator()(const KVTProduct3<T1, T2, T3, NameFun>& v) const
    {
        return hash_fields(v.KVT_f1, v.KVT_f2, v.KVT_f3);
    }
};

} // namespace KVT_impl

// The character and text hashes are those of `char` and std::string; their
// bodies follow the classes in KVT_text.h.
template <>
struct std::hash<KVT_char> {
    std::size_t operator()(const KVT_char& c) const noexcept;
};

template <>
struct std::hash<KVT_string> {
    std::size_t operator()(const KVT_string& s) const noexcept;
};

template <class T>
struct std::hash<KVTList<T>> : KVT_impl::hash_if<KVT_impl::hashable<T>::value, KVT_impl::list_hasher<T>> {};

template <class T>
struct std::hash<KVTSet<T>> : KVT_impl::hash_if<KVT_impl::hashable<T>::value, KVT_impl::set_hasher<T>> {};

template <class T1, class T2, class T3, KVT_cons_fun NameFun>
struct std::hash<KVTProduct3<T1, T2, T3, NameFun>>
    : KVT_impl::hash_if<KVT_impl::all_hashable<T1, T2, T3>, KVT_impl::product3_hasher<T1, T2, T3, NameFun>> {};

#endif
