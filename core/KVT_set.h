// Typed sets over the set core, the quantifier `alls`, and the set punctuation tokens.
#ifndef KVT_SET_H
#define KVT_SET_H

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
#include "core/KVT_names.h"
#include "core/core_KVT.h"
#include "core/core_set.h"

namespace KVT_impl {

template <class... A>
struct types {
};
template <class X>
void take_list(X);

// Whether a T can be copy-list-initialised from values of the types A...
template <class T, class Args, class = void>
struct list_initialisable : std::false_type {
};
template <class T, class... A>
struct list_initialisable<T, types<A...>, std::void_t<decltype(take_list<T>({std::declval<A>()...}))>>
    : std::true_type {
};

// One item of a brace list of elements of T for the container `Whole`
// (KVTList<T> or KVTSet<T>), whose nodes derive from `Link`. An item is
// - a value that converts to T, or a text literal that makes a T by T's own
//   constructor (KVTList<KVT_string>{"a", "b"}), except a `Whole` (or a type
//   derived from it) and a pointer to a node, which the container's other
//   constructors take;
// - or nested braces of two or more values that make a T in braces.
// There is no default constructor, so an empty brace `{}` is never an item:
// braces that hold one are left to the container's other constructors.
// An item of type T refers to it (it lives to the end of the full
// expression that holds the braces); any other item holds the T made from it.
template <class T, class Whole, class Link>
class brace_item {
public:
    template <class U, std::enable_if_t<std::is_same<std::decay_t<U>, T>::value, int> = 0>
    // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
    brace_item(U&& v) noexcept : item(&v)
    {
    }
    template <class U, class D = std::decay_t<U>,
        std::enable_if_t<!std::is_same<D, T>::value
                && (std::is_convertible<U&&, T>::value
                    || (std::is_constructible<T, U&&>::value && std::is_convertible<U&&, const char*>::value))
                && !std::is_base_of<Whole, D>::value
                && !(std::is_pointer<D>::value
                    && std::is_base_of<Link, std::remove_cv_t<std::remove_pointer_t<D>>>::value),
            int> = 0>
    // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
    brace_item(U&& v) : made(std::forward<U>(v))
    {
    }
    template <class A, class B, class... C,
        std::enable_if_t<list_initialisable<T, types<A, B, C...>>::value, int> = 0>
    brace_item(A&& a, B&& b, C&&... c)
        : made(list_made(std::forward<A>(a), std::forward<B>(b), std::forward<C>(c)...))
    {
    }

    const T& value() const noexcept { return item != nullptr ? *item : *made; }

private:
    template <class... A>
    static T list_made(A&&... a)
    {
        return {std::forward<A>(a)...};
    }

    std::optional<T> made;
    const T* item = nullptr;
};

// The hash of the key `k` of a node of class `Exact` in `h`, for the set
// core's index; false when Key has no hash or `self` is of a class derived
// from `Exact`, whose `eq` may mean something else: such nodes are searched
// through their `eq` at every size.
template <class Exact, class Key>
bool node_key_hash(const core_sn& self, const Key& k, std::size_t& h)
{
    if constexpr (hashable<Key>::value) {
        if (typeid(self) == typeid(Exact)) {
            h = hash_of(k);
            return true;
        }
    }
    static_cast<void>(self);
    static_cast<void>(k);
    static_cast<void>(h);
    return false;
}

// The engine of typed sets and maps: a set core whose nodes, of class Node,
// each hold a key that `KeyOf::key(node)` reaches (the element of a set, the
// key of a map's pair), two nodes being equal when their keys are. A key is
// always the left operand of `==`, as a probe node's element is in the
// core's membership test. Where Key has a hash, a large chain is searched
// through the core's index; otherwise, and for a key whose hash fails, the
// chain is walked.
template <class Node, class Key, class KeyOf>
class keyed_set : public core_set {
public:
    constexpr keyed_set() noexcept = default;
    explicit keyed_set(core_set&& s) noexcept : core_set(static_cast<core_set&&>(s)) {}

    // The node whose key equals `k`, or null.
    Node* find_node(const Key& k) const
    {
        if constexpr (hashable<Key>::value) {
            Node* n = nullptr;
            if (may_index() && indexed_find(k, n)) {
                return n;
            }
        }
        return linear_find(k);
    }
    // The node whose key equals `k`, linked first as `make()` makes it when
    // there is none; and whether it was made. Nothing is made for a key
    // that is present.
    template <class Make>
    std::pair<Node*, bool> find_or_link(const Key& k, const Make& make)
    {
        if constexpr (hashable<Key>::value) {
            std::uint32_t t = 0;
            Node* n = nullptr;
            if (may_index() && indexed_find(k, n, &t)) {
                if (n != nullptr) {
                    return {n, false};
                }
                Node* e = make();
                link_indexed(e, t);
                return {e, true};
            }
        }
        if (Node* n = linear_find(k)) {
            return {n, false};
        }
        Node* e = make();
        link_absent(e);
        return {e, true};
    }
    // Removes the node whose key equals `k`; whether there was one. `k` may
    // be that key itself.
    bool erase_key(const Key& k)
    {
        if constexpr (hashable<Key>::value) {
            if (may_index()) {
                const int erased = indexed_erase(k);
                if (erased >= 0) {
                    return erased != 0;
                }
            }
        }
        core_sn* before = nullptr;
        for (core_sn* p = first; p != nullptr; before = p, p = p->next) {
            if (k == KeyOf::key(*static_cast<Node*>(p))) {
                remove_after(before);
                return true;
            }
        }
        return false;
    }
    // Removes, in one walk, every node for which `drop(node)` holds; the
    // others keep their order. Returns how many went.
    template <class Pred>
    std::size_t erase_where(const Pred& drop)
    {
        return remove_where([&drop](core_sn* p) { return static_cast<bool>(drop(*static_cast<Node*>(p))); });
    }
    // Copies into this set, which is empty, the nodes of `from` for which
    // `keep(node)` holds, in `from`'s order; copies nothing else.
    template <class Keep>
    void copy_where(const keyed_set& from, const Keep& keep)
    {
        chain_appender out(*this);
        for (core_sn* p = from.first; p != nullptr; p = p->next) {
            if (keep(*static_cast<const Node*>(p))) {
                out.append_copy(p->cp(), p, from);
            }
        }
    }
    // Makes room in the index for `n` elements where Key has a hash.
    void reserve(std::size_t n)
    {
        if constexpr (hashable<Key>::value) {
            core_set::reserve(n);
        } else {
            static_cast<void>(n);
        }
    }

private:
    // The index's side of a look-up: false when the index does not apply
    // (none could be made, or the key's hash failed); else the node of `k`
    // in `n` (null when absent) and the key's index hash in `*t`.
    KVT_NOINLINE bool indexed_find(const Key& k, Node*& n, std::uint32_t* t = nullptr) const
    {
        std::uint32_t h = 0;
        if (!indexed() || !key_hash(k, h)) {
            return false;
        }
        core_sn** s = find_slot(h, same(k));
        n = s != nullptr ? static_cast<Node*>(*s) : nullptr;
        if (t != nullptr) {
            *t = h;
        }
        return true;
    }
    // The index's side of erase_key: -1 when the index does not apply, else
    // whether `k` was there.
    KVT_NOINLINE int indexed_erase(const Key& k)
    {
        std::uint32_t h = 0;
        if (!indexed() || !key_hash(k, h)) {
            return -1;
        }
        core_sn** s = find_slot(h, same(k));
        if (s == nullptr) {
            return 0;
        }
        remove_slot(s);
        return 1;
    }
    static bool key_hash(const Key& k, std::uint32_t& t) noexcept
    {
        return try_index_hash(
            [&k](std::size_t& h) {
                h = hash_of(k);
                return true;
            },
            t);
    }
    static auto same(const Key& k)
    {
        return [&k](core_sn* n) { return k == KeyOf::key(*static_cast<Node*>(n)); };
    }
    Node* linear_find(const Key& k) const
    {
        for (core_sn* p = first; p != nullptr; p = p->next) {
            if (k == KeyOf::key(*static_cast<Node*>(p))) {
                return static_cast<Node*>(p);
            }
        }
        return nullptr;
    }
};

// Where a call the runtime gives no meaning stops the build, it does so
// through a static_assert whose message names the call meant (see
// core/KVT_hints.h). `dependent_false<X>` holds for no X; a function template
// whose first template parameter is a `hint_only*` takes no explicit template
// argument of a type, so that `&f<int>` never names it.
template <class X>
constexpr bool dependent_false = false;
struct hint_only;

// The argument of `s[i]` for anything but the core's probe node: a set has no
// positions. Taken only by a conversion, so the core's form wins wherever it
// is viable; the result of the subscript that takes it, `fails<>`, stops the
// build as the call is compiled (see core/KVT_hints.h).
struct set_position {
    template <class X, std::enable_if_t<!std::is_convertible<const X&, core_sn*>::value, int> = 0>
    // cppcheck-suppress noExplicitConstructor
    constexpr set_position(const X&) noexcept // NOLINT(google-explicit-constructor)
    {
    }
    template <hint_only* Dependent = nullptr>
    struct fails {
        static_assert(dependent_false<fails>,
            "s[i]: a set has no positions; test membership with isin(x, s), take an element with choose(s)");
        template <class T>
        operator T() const; // NOLINT(google-explicit-constructor)
    };
};

template <class T>
struct element_key {
    template <class Node>
    static const T& key(const Node& n) noexcept
    {
        return n.hd;
    }
};

} // namespace KVT_impl

// A set node owning one element of type T (which needs `==` and copying).
// Where T has a hash, the node gives it to the set core's index; a class
// derived from it has none unless it overrides `hash` itself, so that one
// that gives `eq` another meaning is searched through its `eq`.
template <class T>
class KVTSetNode : public core_sn {
public:
    T hd;

    // The element is copied in, as a set node's published constructor takes it.
    explicit KVTSetNode(const T& h) : hd(h) {} // NOLINT(modernize-pass-by-value)
    bool eq(core_sn* y) const override { return hd == static_cast<KVTSetNode*>(y)->hd; }
    core_sn* cp() override { return new KVTSetNode(hd); }
    void del() override { delete this; }
    bool hash(std::size_t& h) const override { return KVT_impl::node_key_hash<KVTSetNode>(*this, hd, h); }
};

// A set of T: the core set with nodes of type KVTSetNode<T>. It owns its chain,
// copies deeply and releases its nodes when it goes away. Beside the core's
// pointer forms (`a + &b` gives a new `core_set*` that the caller deletes),
// the comparisons and the algebra take typed sets by reference and return
// results by value (`a + b` gives a KVTSet<T>). Iteration follows the
// enumeration order and yields references to the elements in their nodes.
// Where T has a hash, a large set keeps the core's hash index, which it owns
// beside its chain; a copy makes its own at its first look-up.
template <class T>
class KVTSet : public KVT_impl::keyed_set<KVTSetNode<T>, T, KVT_impl::element_key<T>>,
               public KVT_ops::home<KVTSet<T>> {
    using keyed = KVT_impl::keyed_set<KVTSetNode<T>, T, KVT_impl::element_key<T>>;

public:
    using value_type = T;
    using const_iterator = KVT_chain_iterator<KVTSetNode<T>, T>;
    using iterator = const_iterator;

    constexpr KVTSet() noexcept = default;
    explicit KVTSet(core_set&& s) noexcept : keyed(static_cast<core_set&&>(s)) {}
    // As if each item were inserted in written order: {1, 2, 3, 2} enumerates
    // 3, 2, 1; the repeated 2 makes no node. An empty brace is not an item,
    // so KVTSet<int>{1, {}} does not compile.
    KVTSet(std::initializer_list<KVT_impl::brace_item<T, KVTSet, core_sn>> items)
    {
        for (const auto& x : items) {
            insert(x.value());
        }
    }

    // Takes over the node `e`, as the core's insert does. Only a node pointer
    // picks this form: 0, nullptr and {} are values, and insert what they make.
    template <class Node, std::enable_if_t<std::is_base_of<core_sn, Node>::value, int> = 0>
    void insert(Node* e)
    {
        core_set::insert(e);
    }
    // Inserts a new node holding a copy of `v` when `v` is not present; looks
    // first, so nothing is made or copied for a value that is.
    void insert(const T& v)
    {
        this->find_or_link(v, [&v] { return new KVTSetNode<T>(v); });
    }
    // Membership of the value `v`.
    bool contains(const T& v) const { return this->find_node(v) != nullptr; }
    // The core's membership of a probe node, `s[p]`; any other subscript stops
    // the build with a hint.
    using core_set::operator[];
    template <KVT_impl::hint_only* H = nullptr>
    KVT_impl::set_position::fails<H> operator[](KVT_impl::set_position) const
    {
        return {};
    }

    const_iterator begin() const noexcept { return const_iterator(this->first); }
    const_iterator end() const noexcept { return const_iterator(); }

    // The number of elements, as card(s) gives it.
    std::size_t size() const noexcept { return static_cast<std::size_t>(this->count); }
    bool empty() const noexcept { return this->count == 0; }
    void reserve(std::size_t n) { keyed::reserve(n); }
    // Removes the element `e` with `v == e`, keeping the order of the others,
    // and returns whether there was one. `v` may be that element itself.
    bool erase(const T& v) { return this->erase_key(v); }
    // Removes, in one walk, every element for which `drop(element)` holds,
    // keeping the order of the others; returns how many went.
    template <class Pred>
    std::size_t erase_if(const Pred& drop)
    {
        return this->erase_where([&drop](const KVTSetNode<T>& n) { return static_cast<bool>(drop(n.hd)); });
    }
};

namespace KVT_impl {

// The set type that S is or derives from, its element type, and whether there
// is one.
template <class S>
using set_of = typename base_instance<KVTSet, S>::type;
template <class S>
using set_element = typename set_of<S>::value_type;
template <class S>
constexpr bool is_set = has_base_instance<KVTSet, S>::value;

} // namespace KVT_impl

// The comparisons and the algebra on typed sets, beside the core's forms that
// take a `core_set*`. They take the whole set type (a set or a type derived
// from one) on the left and its set type on the right, so that a module's own
// operator for its set type, a function or a template over KVTSet<T>, is
// chosen over them without ambiguity.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool operator==(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return a.count == y.count && a.is_subset_of(y);
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool operator!=(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return !(a == y);
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool operator<=(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return a.count <= y.count && a.is_subset_of(y);
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool operator<(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return a.count < y.count && a.is_subset_of(y);
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVT_impl::set_of<S> operator*(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return KVT_impl::set_of<S>(a.intersection(y));
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVT_impl::set_of<S> operator+(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return KVT_impl::set_of<S>(a.set_union(y));
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVT_impl::set_of<S> operator%(const S& x, const KVT_impl::set_of<S>& y)
{
    const KVT_impl::set_of<S>& a = x;
    return KVT_impl::set_of<S>(a.difference(y));
}

// The algebra in place, for a set or a type derived from one on the left:
// `s += t`, `s *= t` and `s %= t` leave in `s` the set, in the order, that
// `s = s + t`, `s = s * t` and `s = s % t` give, without copying `s`. `+=`
// copies only the elements of `t` that `s` lacks, and leaves `s` unchanged
// if a copy fails; `*=` and `%=` copy nothing and remove in one walk. `t`
// may be `s` itself: `s += s` and `s *= s` change nothing, `s %= s` empties
// `s`. A module's own operator for its set type is chosen over these.
template <class S, std::enable_if_t<KVT_impl::is_set<S> && !std::is_const<S>::value, int> = 0>
S& operator+=(S& x, const KVT_impl::set_of<S>& y)
{
    static_cast<KVT_impl::set_of<S>&>(x).unite_with(y);
    return x;
}
template <class S, std::enable_if_t<KVT_impl::is_set<S> && !std::is_const<S>::value, int> = 0>
S& operator*=(S& x, const KVT_impl::set_of<S>& y)
{
    static_cast<KVT_impl::set_of<S>&>(x).intersect_with(y);
    return x;
}
template <class S, std::enable_if_t<KVT_impl::is_set<S> && !std::is_const<S>::value, int> = 0>
S& operator%=(S& x, const KVT_impl::set_of<S>& y)
{
    static_cast<KVT_impl::set_of<S>&>(x).subtract(y);
    return x;
}

namespace KVT_impl {

// "{e1,e2,...}" in enumeration order, "{}" when empty: the punctuation that
// input_SetToken reads. Appended to `out`, the elements in `tag`'s forms.
template <class Tag, class T>
void append_form(Tag tag, std::string& out, const KVTSet<T>& s)
{
    append_elements(tag, out, s, "{", "}");
}

} // namespace KVT_impl

// The text form of a set or of a type derived from one; a module's own form
// for its set type, or its template over KVTSet<T>, is chosen over it.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
std::string KVT_to_string(const S& s)
{
    std::string r;
    KVT_impl::append_form(KVT_impl::form_tag{}, r, static_cast<const KVT_impl::set_of<S>&>(s));
    return r;
}

// True when `pred` holds for every element, tested in enumeration order; stops
// at the first element for which it is false.
template <class T>
bool alls(bool (*pred)(T), const KVTSet<T>& s)
{
    return KVT_impl::all_in(pred, s);
}

// The same for any callable taking a T (by value or by const reference), such
// as a lambda with captures, over a set or a type derived from one. The
// callable is used in place, never copied.
template <class Pred, class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool alls(Pred&& pred, const S& s)
{
    return KVT_impl::all_in(pred, s);
}

// Builds the index set {1, ..., n} (empty for n <= 0). Its members are distinct
// by construction, so they are linked without a membership test: the same chain
// as inserting 1 to n, enumerated n first, in linear time. A template, so that
// a module's own function of the same name and parameters is chosen over it.
template <class = void>
KVTSet<int> KVT_index_set(int n);

extern template KVTSet<int> KVT_index_set<>(int);

// The runtime library holds every member of the integer set (core/KVT_set.cc)
// and of the character set (core/KVT_comp.cc); a unit that links it, which its build marks with
// KVT_RUNTIME_LIBRARY, uses those instead of instantiating its own. A unit
// that includes the body instantiates only the members it uses.
#if defined(KVT_RUNTIME_LIBRARY)
extern template class KVTSetNode<int>;
extern template class KVTSet<int>;
extern template bool alls<int>(bool (*)(int), const KVTSet<int>&);
#endif

// Set punctuation: "{", "}" and ",".
enum SetToken { st_error = 0, st_open_set = 1, st_close_set = 2, st_enumeration_separator = 3 };

void input_SetToken(std::istream& s, SetToken& t);

#endif
