// Finite maps over the set core, their text form, hash and order, and the map punctuation tokens.
#ifndef KVT_MAP_H
#define KVT_MAP_H

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
#include "core/KVT_read.h"
#include "core/KVT_set.h"
#include "core/core_KVT.h"
#include "core/core_set.h"

// A map node owning one pair. Two nodes are equal when their keys are, so a
// set of such nodes holds each key once; the value takes no part in `eq`, nor
// in the hash, which is the key's when std::hash<K> is usable, so that the
// set core indexes the pairs of a large map by key.
template <class K, class V>
class KVTMapNode : public core_sn {
public:
    std::pair<const K, V> hd;

    KVTMapNode(const K& k, const V& v) : hd(k, v) {}
    KVTMapNode(const K& k, V&& v) : hd(k, std::move(v)) {}
    explicit KVTMapNode(const std::pair<const K, V>& p) : hd(p) {} // NOLINT(modernize-pass-by-value)
    bool eq(core_sn* y) const override { return hd.first == static_cast<KVTMapNode*>(y)->hd.first; }
    core_sn* cp() override { return new KVTMapNode(hd); }
    void del() override { delete this; }
    bool hash(std::size_t& h) const override
    {
        if constexpr (KVT_impl::hashable<K>::value) {
            h = KVT_impl::hash_of(hd.first);
            return true;
        } else {
            static_cast<void>(h);
            return false;
        }
    }
};

template <class K, class V>
class KVTMap;

// Reads a map in its text form; see the definition below.
template <class K, class V>
bool KVT_read(std::istream& s, KVTMap<K, V>& v);

// One pair of a brace list, `{key, value}`. Each part is made directly from
// what is written, so `{1, "a"}` gives a KVT_string value from the literal;
// a part written as braces (`{1, {}}`, `{"a", {1, 2}}`) is a K or V made from them.
template <class K, class V>
struct KVT_map_pair {
    K key;
    V value;

    KVT_map_pair(K k, V v) : key(std::move(k)), value(std::move(v)) {}

    template <class A, class B,
        std::enable_if_t<std::is_constructible<K, A&&>::value && std::is_constructible<V, B&&>::value,
            int> = 0>
    KVT_map_pair(A&& a, B&& b) : key(std::forward<A>(a)), value(std::forward<B>(b))
    {
    }
};

// A finite map from keys K to values V, keys unique by `==` of K. K and V need
// what a set element needs: default construction, copying, assignment, `==`
// and a text form. The map owns its pairs, one node each in a chain of the set
// core: copying a map is deep (one copy of each pair), a move hands the chain
// over, and the map releases every pair when it goes away, at any nesting
// depth. It enumerates the newest key first; `put` on a present key replaces
// the value where the pair stands. Iteration yields `std::pair<const K, V>`
// references into the nodes (`first`, `second`, as std::map does) and copies
// nothing; an iterator lasts while its pair stays in the map. The empty map is
// constant-initialised. Where std::hash<K> is usable, a map of 16 pairs or
// more keeps the set core's hash index over its keys, so that `put`, look-ups
// and the algebra take expected constant time per pair; other keys are
// searched linearly.
template <class K, class V>
class KVTMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using node_type = KVTMapNode<K, V>;
    using const_iterator = KVT_chain_iterator<node_type, value_type>;
    using iterator = const_iterator;

    constexpr KVTMap() noexcept = default;
    KVTMap(const KVTMap&) = default;
    KVTMap(KVTMap&&) noexcept = default;
    ~KVTMap() = default;
    // Both assignments take the source's pairs before releasing this map's own,
    // so a source held inside this map (`m = m.find(k)->second.kids`) is never
    // read after its release; a failed copy leaves this map as it was.
    KVTMap& operator=(const KVTMap& x)
    {
        if (this != &x) {
            chain copy(x.pairs_);
            pairs_ = std::move(copy);
        }
        return *this;
    }
    KVTMap& operator=(KVTMap&& x) noexcept
    {
        chain taken(std::move(x.pairs_));
        pairs_ = std::move(taken);
        return *this;
    }
    // As if each pair were put in written order: {{1, a}, {2, b}, {1, c}}
    // enumerates 2+>b, then 1+>c.
    KVTMap(std::initializer_list<KVT_map_pair<K, V>> pairs)
    {
        for (const KVT_map_pair<K, V>& p : pairs) {
            put(p.key, p.value);
        }
    }

    // Gives `k` the value `v`: a new pair goes first; a present key keeps its
    // place and takes a copy of `v`.
    void put(const K& k, const V& v) { put_value(k, v); }
    // The same, moving `v` in.
    void put(const K& k, V&& v) { put_value(k, std::move(v)); }
    // Removes the pair of `k`; whether there was one. The others keep their
    // order. The chain is walked to the pair's predecessor; an index only
    // answers at once that the key is absent.
    bool erase(const K& k)
    {
        if (pairs_.live_index() != nullptr && node_of(k) == nullptr) {
            return false;
        }
        core_sn* before = nullptr;
        for (core_sn* p = pairs_.first; p != nullptr; before = p, p = p->next) {
            if (k == static_cast<node_type*>(p)->hd.first) {
                if (before == nullptr) {
                    pairs_.remove_first();
                } else {
                    pairs_.remove_next(before);
                }
                return true;
            }
        }
        return false;
    }
    // Removes, in one walk, every pair for which `drop(pair)` holds; the others
    // keep their order. Returns how many went.
    template <class Pred>
    int erase_if(Pred&& drop)
    {
        const int before = pairs_.count;
        core_sn* kept = nullptr;
        core_sn* p = pairs_.first;
        for (int i = pairs_.count; i > 0; --i) {
            core_sn* following = p->next;
            if (drop(static_cast<const value_type&>(static_cast<node_type*>(p)->hd))) {
                if (kept == nullptr) {
                    pairs_.remove_first();
                } else {
                    pairs_.remove_next(kept);
                }
            } else {
                kept = p;
            }
            p = following;
        }
        return before - pairs_.count;
    }
    void clear() noexcept { pairs_.clear(); }

    // The value of `k`, in place; a key outside the domain is fatal. A map
    // that is about to go away (`f()[k]`) hands out a copy instead, so that
    // `for (x : f()[k])` does not dangle.
    const V& operator[](const K& k) const&;
    V operator[](const K& k) &&;
    // The value of `k`, to change in place; a key outside the domain is fatal,
    // as `m[k]` is.
    V& at(const K& k);
    const V& at(const K& k) const { return (*this)[k]; }
    bool contains(const K& k) const { return node_of(k) != nullptr; }
    // The pair of `k`, or end(): no copy, valid while the pair stays.
    const_iterator find(const K& k) const { return const_iterator(node_of(k)); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(pairs_.count); }
    // Makes room in the index for `n` pairs, so that as many puts build it once.
    void reserve(std::size_t n) { pairs_.reserve(n); }
    bool empty() const noexcept { return pairs_.count == 0; }

    const_iterator begin() const noexcept { return const_iterator(pairs_.first); }
    const_iterator end() const noexcept { return const_iterator(); }

private:
    // The reader builds the chain itself, pair by pair.
    template <class K2, class V2>
    friend bool KVT_read(std::istream& s, KVTMap<K2, V2>& v);

    // The set core's chain, with the steps of insertion that the map takes
    // itself: it looks a key up once, then links a new pair without a second
    // look.
    class chain : public core_set {
    public:
        constexpr chain() noexcept = default;
        using core_set::link_absent;
        using core_set::live_index;
    };

    // Whether the chain's index applies to `k`; then `h` is the hash of `k`.
    bool indexed_hash(const K& k, std::size_t& h) const noexcept
    {
        if constexpr (KVT_impl::hashable<K>::value) {
            return KVT_UNLIKELY(pairs_.live_index() != nullptr) && KVT_impl::try_hash(k, h);
        } else {
            static_cast<void>(k);
            static_cast<void>(h);
            return false;
        }
    }
    node_type* node_of(const K& k, bool hashed, std::size_t h) const
    {
        if (hashed) {
            return static_cast<node_type*>(pairs_.live_index()->find(
                h, [&k](core_sn* n) { return k == static_cast<node_type*>(n)->hd.first; }));
        }
        return linear_node_of(k);
    }
    // The node holding `k`, or null; `k` is the left operand of `==`, as the
    // probe is in the set core's membership test.
    node_type* node_of(const K& k) const
    {
        std::size_t h = 0;
        const bool hashed = indexed_hash(k, h);
        return node_of(k, hashed, h);
    }
    // Links a new pair for `k`, which is not in the map.
    template <class W>
    void link_new(const K& k, W&& v, bool hashed, std::size_t h)
    {
        core_sn* e = new node_type(k, std::forward<W>(v));
        if (hashed) {
            pairs_.link_absent(e, h);
        } else {
            pairs_.link_absent(e);
        }
    }
    template <class W>
    void put_value(const K& k, W&& v)
    {
        std::size_t h = 0;
        const bool hashed = indexed_hash(k, h);
        node_type* n = node_of(k, hashed, h);
        if (n != nullptr) {
            n->hd.second = std::forward<W>(v);
            return;
        }
        link_new(k, std::forward<W>(v), hashed, h);
    }
    node_type* linear_node_of(const K& k) const
    {
        for (core_sn* p = pairs_.first; p != nullptr; p = p->next) {
            auto* n = static_cast<node_type*>(p);
            if (k == n->hd.first) {
                return n;
            }
        }
        return nullptr;
    }

    chain pairs_;
};

// "[k1+>v1,k2+>v2]" in enumeration order, "[]" when empty: the punctuation that
// input_MapToken reads. Appended to `out`.
template <class K, class V>
void KVT_append_text(std::string& out, const KVTMap<K, V>& m)
{
    out += '[';
    const char* separator = "";
    for (const auto& p : m) {
        out += separator;
        KVT_append_text(out, p.first);
        out += "+>";
        KVT_append_text(out, p.second);
        separator = ",";
    }
    out += ']';
}

template <class K, class V>
std::string KVT_to_string(const KVTMap<K, V>& m)
{
    std::string r;
    KVT_append_text(r, m);
    return r;
}

template <class K, class V>
V& KVTMap<K, V>::at(const K& k)
{
    node_type* n = node_of(k);
    if (n == nullptr) {
        KVT_fail("Map " + KVT_to_string(*this) + " applied to non-key " + KVT_to_string(k));
    }
    return n->hd.second;
}

template <class K, class V>
const V& KVTMap<K, V>::operator[](const K& k) const&
{
    return const_cast<KVTMap&>(*this).at(k);
}

template <class K, class V>
V KVTMap<K, V>::operator[](const K& k) &&
{
    return std::move(at(k));
}

template <class K, class V>
int card(const KVTMap<K, V>& m) noexcept
{
    return static_cast<int>(m.size());
}

namespace KVT_impl {

// Makes a set whose chain was linked by hand build its hash index: the first
// node is unlinked by hand and inserted again, which links it where it was and
// then indexes the chain. It costs one membership walk over the rest.
inline void index_linked_chain(core_set& s)
{
    core_sn* e = s.first;
    s.first = e->next;
    --s.count;
    s.insert(e);
}

} // namespace KVT_impl

// The keys, in the map's enumeration order. They are distinct, so they are
// linked behind one another without a membership test, in linear time;
// `count` follows every link, so a failed copy leaves a sound set to release.
// A domain large enough for a hash index gets one.
template <class K, class V>
KVTSet<K> dom(const KVTMap<K, V>& m)
{
    KVTSet<K> s;
    core_sn** tail = &s.first;
    for (const auto& p : m) {
        core_sn* e = new KVTSetNode<K>(p.first);
        *tail = e;
        tail = &e->next;
        ++s.count;
    }
    if (KVT_impl::hashable<K>::value && s.count > 1) {
        KVT_impl::index_linked_chain(s);
    }
    return s;
}

// The values, each once, in the map's enumeration order: a value that several
// keys have stands where it first appears. Inserting in enumeration order keeps
// the first of equal values but reverses the order; inserting that set's
// elements again restores it.
template <class K, class V>
KVTSet<V> rng(const KVTMap<K, V>& m)
{
    KVTSet<V> reversed;
    for (const auto& p : m) {
        reversed.insert(p.second);
    }
    KVTSet<V> r;
    for (const V& v : reversed) {
        r.insert(v);
    }
    return r;
}

// `m` with `n`'s pairs put into it, in `n`'s enumeration order: a key of both
// keeps its place in `m` and takes `n`'s value, and the keys only `n` has come
// first, in the reverse of `n`'s order. So the domain enumerates as the set
// union `dom(m) + dom(n)` does.
template <class K, class V>
KVTMap<K, V> override(const KVTMap<K, V>& m, const KVTMap<K, V>& n)
{
    KVTMap<K, V> r(m);
    for (const auto& p : n) {
        r.put(p.first, p.second);
    }
    return r;
}

namespace KVT_impl {

// A copy of `m` without the pairs whose key's membership in `s` equals `drop`,
// the survivors in `m`'s order: one copy trimmed in place, as the set core's
// intersection and difference are.
template <class K, class V>
KVTMap<K, V> restricted(const KVTMap<K, V>& m, const KVTSet<K>& s, bool drop)
{
    if (s.count == 0 && !drop) {
        return KVTMap<K, V>();
    }
    KVTMap<K, V> r(m);
    if (s.count != 0) {
        r.erase_if([&s, drop](const std::pair<const K, V>& p) { return s.contains(p.first) == drop; });
    }
    return r;
}

} // namespace KVT_impl

// The pairs of `m` whose keys are in `s`, in `m`'s order.
template <class K, class V>
KVTMap<K, V> restrict_to(const KVTMap<K, V>& m, const KVTSet<K>& s)
{
    return KVT_impl::restricted(m, s, false);
}

// The pairs of `m` whose keys are not in `s`, in `m`'s order.
template <class K, class V>
KVTMap<K, V> restrict_by(const KVTMap<K, V>& m, const KVTSet<K>& s)
{
    return KVT_impl::restricted(m, s, true);
}

// Whether the two maps hold the same pairs, whatever their order: the same
// number of keys, and each key of `m` in `n` with an equal value (`==` of V,
// `m`'s value on the left).
template <class K, class V>
bool operator==(const KVTMap<K, V>& m, const KVTMap<K, V>& n)
{
    if (m.size() != n.size()) {
        return false;
    }
    for (const auto& p : m) { // NOLINT(readability-use-anyofallof)
        const auto q = n.find(p.first);
        if (q == n.end() || !(p.second == q->second)) {
            return false;
        }
    }
    return true;
}

template <class K, class V>
bool operator!=(const KVTMap<K, V>& m, const KVTMap<K, V>& n)
{
    return !(m == n);
}

namespace KVT_impl {

template <class T, class = void>
struct has_less : std::false_type {
};
template <class T>
struct has_less<T, std::void_t<decltype(std::declval<const T&>() < std::declval<const T&>())>>
    : std::true_type {
};

// The pairs of `m` ordered by key.
template <class K, class V>
std::vector<const std::pair<const K, V>*> by_key(const KVTMap<K, V>& m)
{
    std::vector<const std::pair<const K, V>*> r;
    r.reserve(static_cast<std::size_t>(m.size()));
    for (const auto& p : m) {
        r.push_back(&p);
    }
    std::sort(r.begin(), r.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return r;
}

} // namespace KVT_impl

// The order of std::map: the pairs taken in key order and compared
// lexicographically, key before value; a map that is a proper prefix of the
// other in that order comes first. It needs `<` on K and V, consistent with
// their `==`, and it does not depend on the enumeration order. It sorts a
// vector of pointers to the pairs of each map, so it may run out of memory.
template <class K, class V,
    std::enable_if_t<KVT_impl::has_less<K>::value && KVT_impl::has_less<V>::value, int> = 0>
bool operator<(const KVTMap<K, V>& m, const KVTMap<K, V>& n)
{
    const auto a = KVT_impl::by_key(m);
    const auto b = KVT_impl::by_key(n);
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const auto* x, const auto* y) {
            if (x->first < y->first) {
                return true;
            }
            if (y->first < x->first) {
                return false;
            }
            return x->second < y->second;
        });
}

namespace KVT_impl {

// The hash of a map whatever its order: the pairs' hashes summed, each from
// the key's and the value's hash combined. A map has a hash exactly when its
// keys and values have one.
template <class K, class V>
struct hash_rule<KVTMap<K, V>> {
    static constexpr bool enabled = all_hashable<K, V>;
    static std::size_t apply(const KVTMap<K, V>& m)
    {
        return hash_unordered(m,
            [](const std::pair<const K, V>& p) { return hash_combine(hash_of(p.first), hash_of(p.second)); });
    }
};

} // namespace KVT_impl

// Map punctuation: "[", "]", "," and "+>".
enum MapToken {
    mt_error = 0,
    mt_open_map = 1,
    mt_close_map = 2,
    mt_enumeration_separator = 3,
    mt_maps_to = 4
};

void input_MapToken(std::istream& s, MapToken& t);

namespace KVT_impl {

inline seq_token map_sequence_punct(std::istream& s)
{
    return sequence_punct(s, input_MapToken, mt_open_map, mt_close_map, mt_enumeration_separator);
}

} // namespace KVT_impl

// Reads "[k1+>v1,k2+>v2]" (blanks allowed between the tokens, and between the
// "+" and ">" of "+>"), each key through KVT_read of K and each value through
// KVT_read of V. The pairs are linked at the back of the chain as they come,
// so the map enumerates them as written and reads back from its own form as
// the map that prints it. Refused, as KVT_read refuses (failbit, `v` as it
// was, nothing kept), on a repeated key (no map prints one), a missing "+>",
// a missing or doubled ",", an unterminated map, and a key or value that does
// not read.
template <class K, class V>
bool KVT_read(std::istream& s, KVTMap<K, V>& v)
{
    // The pairs go first into `reversed` as they come, each key looked up
    // once (through the index once there are enough); then they move over
    // one by one, first to last, so that `r` enumerates them as written.
    KVTMap<K, V> reversed;
    const auto item = [&reversed](std::istream& is) {
        K k;
        if (!KVT_read(is, k)) {
            return false;
        }
        std::size_t h = 0;
        const bool hashed = reversed.indexed_hash(k, h);
        if (reversed.node_of(k, hashed, h) != nullptr) {
            return false;
        }
        MapToken t = mt_error;
        input_MapToken(is, t);
        V x;
        if (t != mt_maps_to || !KVT_read(is, x)) {
            return false;
        }
        reversed.link_new(k, std::move(x), hashed, h);
        return true;
    };
    if (!KVT_impl::read_sequence(s, KVT_impl::map_sequence_punct, ']', item)) {
        return false;
    }
    KVTMap<K, V> r;
    while (reversed.pairs_.first != nullptr) {
        core_sn* e = reversed.pairs_.first;
        reversed.pairs_.first = e->next;
        --reversed.pairs_.count;
        r.pairs_.link_absent(e);
    }
    v = std::move(r);
    return true;
}

// A map on streams: `std::cout << m` writes its text form, `std::cin >> m`
// reads it with KVT_read. Templates, so that a module's own operator wins.
template <class K, class V>
std::ostream& operator<<(std::ostream& o, const KVTMap<K, V>& m)
{
    return o << KVT_to_string(m);
}

template <class K, class V>
std::istream& operator>>(std::istream& i, KVTMap<K, V>& m)
{
    KVT_read(i, m);
    return i;
}

#endif
