// Opt-in std::hash for the runtime's characters, texts, lists, sets, maps and records, as KVT_hash.
#ifndef KVT_STD_HASH_H
#define KVT_STD_HASH_H

// The runtime itself specialises std::hash for none of its types, so that a
// module may give them a std::hash of its own. A module that wants the
// runtime's instead includes this header (KVT_typs.h does not) and so may not
// specialise std::hash for any of these types itself; then
// std::unordered_set<KVT_string> and std::hash<KVTList<int>> hash as KVT_hash
// does.

#include <cstddef>
#include <functional>

#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

namespace KVT_impl {

// The std::hash of a runtime type T: KVT_hash's where T is hashable, and
// otherwise, like the standard's disabled specialisations, neither made nor
// copied.
template <class T, bool = hashable<T>::value>
struct std_hash_of {
    std::size_t operator()(const T& v) const noexcept(noexcept(KVT_hash{}(v))) { return KVT_hash{}(v); }
};
template <class T>
struct std_hash_of<T, false> {
    std_hash_of() = delete;
    std_hash_of(const std_hash_of&) = delete;
    std_hash_of& operator=(const std_hash_of&) = delete;
    ~std_hash_of() = default;
};

} // namespace KVT_impl

template <>
struct std::hash<KVT_char> : KVT_impl::std_hash_of<KVT_char> {
};

template <>
struct std::hash<KVT_string> : KVT_impl::std_hash_of<KVT_string> {
};

template <class T>
struct std::hash<KVTList<T>> : KVT_impl::std_hash_of<KVTList<T>> {
};

template <class T>
struct std::hash<KVTSet<T>> : KVT_impl::std_hash_of<KVTSet<T>> {
};

template <class K, class V>
struct std::hash<KVTMap<K, V>> : KVT_impl::std_hash_of<KVTMap<K, V>> {
};

// Records of every arity.
#define KVT_STD_HASH_RECORD(N)                                                                               \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    struct std::hash<KVT_PROD_SELF(N)> : KVT_impl::std_hash_of<KVT_PROD_SELF(N)> {};
KVT_STD_HASH_RECORD(1)
KVT_STD_HASH_RECORD(2)
KVT_STD_HASH_RECORD(3)
KVT_STD_HASH_RECORD(4)
KVT_STD_HASH_RECORD(5)
KVT_STD_HASH_RECORD(6)
KVT_STD_HASH_RECORD(7)
KVT_STD_HASH_RECORD(8)
#undef KVT_STD_HASH_RECORD

#endif
