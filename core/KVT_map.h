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
#include "core/KVT_names.h"
#include "core/KVT_set.h"
#include "core/core_KVT.h"
#include "core/core_set.h"

// A map node owning one pair. Two nodes are equal when their keys are, so a
// set of such nodes holds each key once; the value takes no part in `eq`, nor
// in the hash, which is the key's where KVT_hash can hash K, so that the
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
        return KVT_impl::node_key_hash<KVTMapNode>(*this, hd.first, h);
    }
};

namespace KVT_impl {

template <class K>
struct pair_key {
    template <class Node>
    static const K& key(const Node& n) noexcept
    {
        return n.hd.first;
    }
};

} // namespace KVT_impl

template <class K, class V>
class KVTMap;

namespace KVT_impl {

// The map type that M is or derives from, its key and value types, and
// whether there is one.
template <class M>
using map_of = typename base_instance<KVTMap, M>::type;
template <class M>
using map_key = typename map_of<M>::key_type;
template <class M>
using map_value = typename map_of<M>::mapped_type;
template <class M>
constexpr bool is_map = has_base_instance<KVTMap, M>::value;

template <class K, class V>
KVTMap<K, V> restricted(const KVTMap<K, V>& m, const KVTSet<K>& s, members which);
template <class K, class V>
KVTSet<K> domain(const KVTMap<K, V>& m);
struct map_pairs;

} // namespace KVT_impl

// One pair of a brace list, `{key, value}`. Each part is made directly from
// what is written, so `{1, "a"}` gives a KVT_string value from the literal;
// a part written as braces (`{1, {}}`, `{"a", {1, 2}}`) is a K or V made from
// them, as braces have no type of their own.
template <class K, class V>
struct KVT_map_pair {
    K key;
    V value;

    KVT_map_pair(K k, V v) : key(std::move(k)), value(std::move(v)) {}

    template <class A = K, class B = V,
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
// constant-initialised. Where KVT_hash can hash K, a map of 16 pairs or
// more keeps the set core's hash index over its keys, so that `put`, look-ups
// and the algebra take expected constant time per pair; other keys are
// searched linearly.
template <class K, class V>
class KVTMap : public KVT_ops::home<KVTMap<K, V>> {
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
    // order.
    bool erase(const K& k) { return pairs_.erase_key(k); }
    // Removes, in one walk, every pair for which `drop(pair)` holds; the others
    // keep their order. Returns how many went.
    template <class Pred>
    std::size_t erase_if(const Pred& drop)
    {
        return pairs_.erase_where([&drop](const node_type& n) {
            return static_cast<bool>(drop(static_cast<const value_type&>(n.hd)));
        });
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
    bool contains(const K& k) const { return pairs_.find_node(k) != nullptr; }
    // The pair of `k`, or end(): no copy, valid while the pair stays.
    const_iterator find(const K& k) const { return const_iterator(pairs_.find_node(k)); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(pairs_.count); }
    // Makes room in the index for `n` pairs, so that as many puts build it once.
    void reserve(std::size_t n) { pairs_.reserve(n); }
    bool empty() const noexcept { return pairs_.count == 0; }

    const_iterator begin() const noexcept { return const_iterator(pairs_.first); }
    const_iterator end() const noexcept { return const_iterator(); }

private:
    // The restrictions, the domain, and the operators and the reader that
    // reach the chain through map_pairs build chains themselves.
    template <class K2, class V2>
    friend KVTMap<K2, V2> KVT_impl::restricted(
        const KVTMap<K2, V2>& m, const KVTSet<K2>& s, KVT_impl::members which);
    template <class K2, class V2>
    friend KVTSet<K2> KVT_impl::domain(const KVTMap<K2, V2>& m);
    friend struct KVT_impl::map_pairs;

    class chain : public KVT_impl::keyed_set<node_type, K, KVT_impl::pair_key<K>> {
    public:
        using KVT_impl::keyed_set<node_type, K, KVT_impl::pair_key<K>>::reverse_chain;
    };

    template <class W>
    void put_value(const K& k, W&& v)
    {
        const auto r = pairs_.find_or_link(k, [&k, &v] { return new node_type(k, std::forward<W>(v)); });
        if (!r.second) {
            r.first->hd.second = std::forward<W>(v);
        }
    }

    chain pairs_;
};

namespace KVT_impl {

// "[k1+>v1,k2+>v2]" in enumeration order, "[]" when empty: the punctuation that
// input_MapToken reads. Appended to `out`, keys and values in `tag`'s forms.
template <class Tag, class K, class V>
void append_form(Tag tag, std::string& out, const KVTMap<K, V>& m)
{
    out += '[';
    const char* separator = "";
    for (const auto& p : m) {
        out += separator;
        append_text(tag, out, p.first);
        out += "+>";
        append_text(tag, out, p.second);
        separator = ",";
    }
    out += ']';
}

} // namespace KVT_impl

template <class K, class V>
void KVT_append_text(std::string& out, const KVTMap<K, V>& m)
{
    KVT_impl::append_form(KVT_impl::form_tag{}, out, m);
}

// The text form of a map or of a type derived from one; a module's own form
// for its map type, or its template over KVTMap<K, V>, is chosen over it.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
std::string KVT_to_string(const M& m)
{
    std::string r;
    KVT_append_text(r, static_cast<const KVT_impl::map_of<M>&>(m));
    return r;
}

template <class K, class V>
V& KVTMap<K, V>::at(const K& k)
{
    node_type* n = pairs_.find_node(k);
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
    return static_cast<V&&>(at(k));
}

// The functions on maps take the whole map type (a map or a type derived
// from one) and, where there is a second, its map type or its key set, so that
// a module's own function for its map type, or its template over KVTMap<K, V>,
// is chosen over them without ambiguity.
namespace KVT_ops {

template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
int card(const M& m) noexcept
{
    return static_cast<int>(static_cast<const KVT_impl::map_of<M>&>(m).size());
}

} // namespace KVT_ops

namespace KVT_impl {

// The keys, in the map's enumeration order. They are distinct, so they are
// linked behind one another without a membership test, in linear time, each
// with the hash its pair keeps.
template <class K, class V>
KVTSet<K> domain(const KVTMap<K, V>& m)
{
    KVTSet<K> s;
    KVT_impl::chain_appender out(s);
    for (const core_sn* p = m.pairs_.first; p != nullptr; p = p->next) {
        out.append_copy(new KVTSetNode<K>(static_cast<const KVTMapNode<K, V>*>(p)->hd.first), p, m.pairs_);
    }
    return s;
}

} // namespace KVT_impl

namespace KVT_ops {

template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVTSet<KVT_impl::map_key<M>> dom(const M& m)
{
    return KVT_impl::domain(static_cast<const KVT_impl::map_of<M>&>(m));
}

// The values, each once, in the map's enumeration order: a value that several
// keys have stands where it first appears. Inserting in enumeration order keeps
// the first of equal values but reverses the order; inserting that set's
// elements again restores it.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVTSet<KVT_impl::map_value<M>> rng(const M& m)
{
    using V = KVT_impl::map_value<M>;
    KVTSet<V> reversed;
    for (const auto& p : static_cast<const KVT_impl::map_of<M>&>(m)) {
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
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> override(const M& m, const KVT_impl::map_of<M>& n)
{
    KVT_impl::map_of<M> r(static_cast<const KVT_impl::map_of<M>&>(m));
    for (const auto& p : n) {
        r.put(p.first, p.second);
    }
    return r;
}

} // namespace KVT_ops

namespace KVT_impl {

// The pairs of `m` that stay, as `which` says of those whose keys are
// members of `s`, in `m`'s order; only those are copied.
template <class K, class V>
KVTMap<K, V> restricted(const KVTMap<K, V>& m, const KVTSet<K>& s, members which)
{
    KVTMap<K, V> r;
    if (which == members::stay && s.count == 0) {
        return r;
    }
    r.pairs_.copy_where(
        m.pairs_, [&s, which](const KVTMapNode<K, V>& n) { return stays(which, s.contains(n.hd.first)); });
    return r;
}

} // namespace KVT_impl

namespace KVT_ops {

// The pairs of `m` whose keys are in `s`, in `m`'s order.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> restrict_to(const M& m, const KVTSet<KVT_impl::map_key<M>>& s)
{
    return KVT_impl::restricted(static_cast<const KVT_impl::map_of<M>&>(m), s, KVT_impl::members::stay);
}

// The pairs of `m` whose keys are not in `s`, in `m`'s order.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> restrict_by(const M& m, const KVTSet<KVT_impl::map_key<M>>& s)
{
    return KVT_impl::restricted(static_cast<const KVT_impl::map_of<M>&>(m), s, KVT_impl::members::go);
}

} // namespace KVT_ops

// The operators that filter, quantify over, merge, invert, compose and
// restrict maps by their values. Each walks its operands once and finds every
// key or value it looks up through the hash index where that type has a hash,
// so that a call costs expected linear time in its operands' sizes.
namespace KVT_impl {

// The chain of a map, for the operators below, which search it and build
// new chains themselves.
struct map_pairs {
    template <class K, class V>
    static auto& of(KVTMap<K, V>& m) noexcept
    {
        return m.pairs_;
    }
    template <class K, class V>
    static const auto& of(const KVTMap<K, V>& m) noexcept
    {
        return m.pairs_;
    }
};

// The pair type that iterating the map type M yields.
template <class M>
using map_pair = typename map_of<M>::value_type;

// Whether Pred is a callable other than the two plain function pointers that
// the quantifiers and filter take over pairs P: by value, as a set's
// quantifiers take their element, and by const reference, as iteration
// yields it. A function named directly takes the pointer form alone.
template <class Pred, class P>
constexpr bool other_pair_callable = !std::is_same<std::decay_t<Pred>, bool (*)(P)>::value
    && !std::is_same<std::decay_t<Pred>, bool (*)(const P&)>::value;

// The pairs of `m` that satisfy `pred`, in `m`'s order; `pred` sees each pair
// once, in enumeration order, and only the kept pairs are copied.
template <class Pred, class K, class V>
KVTMap<K, V> kept_pairs(Pred& pred, const KVTMap<K, V>& m)
{
    KVTMap<K, V> r;
    map_pairs::of(r).copy_where(map_pairs::of(m), [&pred](const KVTMapNode<K, V>& n) {
        return static_cast<bool>(pred(static_cast<const std::pair<const K, V>&>(n.hd)));
    });
    return r;
}

// Whether some pair satisfies `pred`, stopping at the first that does.
template <class Pred, class K, class V>
bool some_pair(Pred& pred, const KVTMap<K, V>& m)
{
    for (const auto& p : m) { // NOLINT(readability-use-anyofallof)
        if (pred(p)) {
            return true;
        }
    }
    return false;
}

// Whether exactly one pair satisfies `pred`, stopping at the second that does.
template <class Pred, class K, class V>
bool just_one_pair(Pred& pred, const KVTMap<K, V>& m)
{
    int found = 0;
    for (auto i = m.begin(); found <= 1 && i != m.end(); ++i) {
        if (pred(*i)) {
            ++found;
        }
    }
    return found == 1;
}

// `m` with the pairs of `n` put into it in `n`'s order, the keys only `n`
// has coming first; a key of both keeps `m`'s value, which must equal `n`'s.
template <class K, class V>
KVTMap<K, V> merged(const KVTMap<K, V>& m, const KVTMap<K, V>& n)
{
    KVTMap<K, V> r(m);
    auto& pairs = map_pairs::of(r);
    for (const auto& p : n) {
        const auto got = pairs.find_or_link(p.first, [&p] { return new KVTMapNode<K, V>(p); });
        if (!got.second && !(got.first->hd.second == p.second)) {
            KVT_fail("Map " + KVT_to_string(m) + " merged with map " + KVT_to_string(n) + " at clashing key "
                + KVT_to_string(p.first));
        }
    }
    return r;
}

// Each value of `m` mapped to its key, put in `m`'s enumeration order; the
// values must be distinct.
template <class K, class V>
KVTMap<V, K> inverted(const KVTMap<K, V>& m)
{
    KVTMap<V, K> r;
    auto& pairs = map_pairs::of(r);
    pairs.reserve(m.size());
    for (const auto& p : m) {
        const auto got
            = pairs.find_or_link(p.second, [&p] { return new KVTMapNode<V, K>(p.second, p.first); });
        if (!got.second) {
            KVT_fail("Map " + KVT_to_string(m) + " inverted at shared value " + KVT_to_string(p.second));
        }
    }
    return r;
}

// Each key of `n`, in `n`'s order, mapped to the value `m` gives its value.
// The keys are those of `n`, distinct already, so each pair is linked behind
// the last with the hash `n`'s pair keeps.
template <class K, class X, class V>
KVTMap<K, V> composed(const KVTMap<X, V>& m, const KVTMap<K, X>& n)
{
    KVTMap<K, V> r;
    const auto& inner = map_pairs::of(n);
    const auto& outer = map_pairs::of(m);
    chain_appender out(map_pairs::of(r));
    for (const core_sn* p = inner.first; p != nullptr; p = p->next) {
        const std::pair<const K, X>& kx = static_cast<const KVTMapNode<K, X>*>(p)->hd;
        const KVTMapNode<X, V>* xv = outer.find_node(kx.second);
        if (xv == nullptr) {
            KVT_fail("Map " + KVT_to_string(m) + " composed with map " + KVT_to_string(n) + " at non-key "
                + KVT_to_string(kx.second));
        }
        out.append_copy(new KVTMapNode<K, V>(kx.first, xv->hd.second), p, inner);
    }
    return r;
}

// The pairs of `m` that stay, as `which` says of those whose values are
// members of `s`, in `m`'s order; only those are copied.
template <class K, class V>
KVTMap<K, V> restricted_range(const KVTMap<K, V>& m, const KVTSet<V>& s, members which)
{
    KVTMap<K, V> r;
    if (which == members::stay && s.count == 0) {
        return r;
    }
    map_pairs::of(r).copy_where(map_pairs::of(m),
        [&s, which](const KVTMapNode<K, V>& n) { return stays(which, s.contains(n.hd.second)); });
    return r;
}

} // namespace KVT_impl

// The predicate forms: `p` is called with each pair as iteration yields it
// (`std::pair<const K, V>`), in enumeration order, and is a plain function
// pointer taking the pair by value or by const reference (so an overloaded
// function's name selects the overload that takes the map's pair), or any
// other callable, used in place, never copied. The quantifiers stop as soon
// as the result is known; none of them copies a key or a value.
namespace KVT_ops {

// The pairs of `m` that satisfy `p`, in `m`'s order.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> filter(bool (*p)(KVT_impl::map_pair<M>), const M& m)
{
    return KVT_impl::kept_pairs(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> filter(bool (*p)(const KVT_impl::map_pair<M>&), const M& m)
{
    return KVT_impl::kept_pairs(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class Pred, class M,
    std::enable_if_t<KVT_impl::is_map<M> && KVT_impl::other_pair_callable<Pred, KVT_impl::map_pair<M>>,
        int> = 0>
KVT_impl::map_of<M> filter(Pred&& p, const M& m)
{
    return KVT_impl::kept_pairs(p, static_cast<const KVT_impl::map_of<M>&>(m));
}

// Whether some pair satisfies `p`.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool exists(bool (*p)(KVT_impl::map_pair<M>), const M& m)
{
    return KVT_impl::some_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool exists(bool (*p)(const KVT_impl::map_pair<M>&), const M& m)
{
    return KVT_impl::some_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class Pred, class M,
    std::enable_if_t<KVT_impl::is_map<M> && KVT_impl::other_pair_callable<Pred, KVT_impl::map_pair<M>>,
        int> = 0>
bool exists(Pred&& p, const M& m)
{
    return KVT_impl::some_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}

// Whether exactly one pair satisfies `p`.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool exists1(bool (*p)(KVT_impl::map_pair<M>), const M& m)
{
    return KVT_impl::just_one_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool exists1(bool (*p)(const KVT_impl::map_pair<M>&), const M& m)
{
    return KVT_impl::just_one_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class Pred, class M,
    std::enable_if_t<KVT_impl::is_map<M> && KVT_impl::other_pair_callable<Pred, KVT_impl::map_pair<M>>,
        int> = 0>
bool exists1(Pred&& p, const M& m)
{
    return KVT_impl::just_one_pair(p, static_cast<const KVT_impl::map_of<M>&>(m));
}

} // namespace KVT_ops

// Whether every pair satisfies `p`; at global scope beside the quantifier of
// sets whose name it shares.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool alls(bool (*p)(KVT_impl::map_pair<M>), const M& m)
{
    return KVT_impl::all_in(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool alls(bool (*p)(const KVT_impl::map_pair<M>&), const M& m)
{
    return KVT_impl::all_in(p, static_cast<const KVT_impl::map_of<M>&>(m));
}
template <class Pred, class M,
    std::enable_if_t<KVT_impl::is_map<M> && KVT_impl::other_pair_callable<Pred, KVT_impl::map_pair<M>>,
        int> = 0>
bool alls(Pred&& p, const M& m)
{
    return KVT_impl::all_in(p, static_cast<const KVT_impl::map_of<M>&>(m));
}

namespace KVT_ops {

// The pairs of both maps, ordered as override(m, n) orders them; a key of
// both must have equal values (`==` of V, `m`'s on the left) and keeps `m`'s.
// A key with two different values is fatal.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> munion(const M& m, const KVT_impl::map_of<M>& n)
{
    return KVT_impl::merged(static_cast<const KVT_impl::map_of<M>&>(m), n);
}

// The map from each value of `m` to its key, as if each were put in `m`'s
// enumeration order, so that it enumerates in the reverse of that order. Two
// keys with one value are fatal.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVTMap<KVT_impl::map_value<M>, KVT_impl::map_key<M>> inverse(const M& m)
{
    return KVT_impl::inverted(static_cast<const KVT_impl::map_of<M>&>(m));
}

// The map from each key `k` of `n`, in `n`'s order, to `m[n[k]]`: `m` applied
// after `n`. A value of `n` outside the domain of `m` is fatal.
template <class M, class N,
    std::enable_if_t<
        KVT_impl::is_map<
            M> && KVT_impl::is_map<N> && std::is_same<KVT_impl::map_value<N>, KVT_impl::map_key<M>>::value,
        int> = 0>
KVTMap<KVT_impl::map_key<N>, KVT_impl::map_value<M>> comp(const M& m, const N& n)
{
    return KVT_impl::composed(
        static_cast<const KVT_impl::map_of<M>&>(m), static_cast<const KVT_impl::map_of<N>&>(n));
}

// The pairs of `m` whose values are in `s`, in `m`'s order.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> restrict_rng_to(const M& m, const KVTSet<KVT_impl::map_value<M>>& s)
{
    return KVT_impl::restricted_range(static_cast<const KVT_impl::map_of<M>&>(m), s, KVT_impl::members::stay);
}

// The pairs of `m` whose values are not in `s`, in `m`'s order.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
KVT_impl::map_of<M> restrict_rng_by(const M& m, const KVTSet<KVT_impl::map_value<M>>& s)
{
    return KVT_impl::restricted_range(static_cast<const KVT_impl::map_of<M>&>(m), s, KVT_impl::members::go);
}

} // namespace KVT_ops

// Whether the two maps hold the same pairs, whatever their order: the same
// number of keys, and each key of `m` in `n` with an equal value (`==` of V,
// `m`'s value on the left).
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool operator==(const M& whole, const KVT_impl::map_of<M>& n)
{
    const KVT_impl::map_of<M>& m = whole;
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

template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool operator!=(const M& m, const KVT_impl::map_of<M>& n)
{
    const KVT_impl::map_of<M>& a = m;
    return !(a == n);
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
template <class M,
    std::enable_if_t<KVT_impl::is_map<M> && KVT_impl::has_less<KVT_impl::map_key<M>>::value
            && KVT_impl::has_less<KVT_impl::map_value<M>>::value,
        int> = 0>
bool operator<(const M& m, const KVT_impl::map_of<M>& n)
{
    const auto a = KVT_impl::by_key(static_cast<const KVT_impl::map_of<M>&>(m));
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

#endif
