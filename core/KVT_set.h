// Typed sets over the set core, the quantifier `alls`, and the set punctuation tokens.
#ifndef KVT_SET_H
#define KVT_SET_H

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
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
// - a value that converts to T, except a `Whole` (or a type derived from it)
//   and a pointer to a node, which the container's other constructors take;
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
        std::enable_if_t<!std::is_same<D, T>::value && std::is_convertible<U&&, T>::value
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

// The hash of `v` in `h`; false when hashing it failed.
template <class T>
bool try_hash(const T& v, std::size_t& h) noexcept
{
    try {
        h = hash_of(v);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace KVT_impl

// A set node owning one element of type T (which needs `==` and copying). When
// std::hash<T> is usable the node has its element's hash, and sets of it are
// indexed once they are large. A class derived from it that gives `eq`
// another meaning overrides `hash` too.
template <class T>
class KVTSetNode : public core_sn {
public:
    T hd;

    // The element is copied in, as a set node's published constructor takes it.
    explicit KVTSetNode(const T& h) : hd(h) {} // NOLINT(modernize-pass-by-value)
    bool eq(core_sn* y) const override { return hd == static_cast<KVTSetNode*>(y)->hd; }
    core_sn* cp() override { return new KVTSetNode(hd); }
    void del() override { delete this; }
    bool hash(std::size_t& h) const override
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            h = KVT_impl::hash_of(hd);
            return true;
        } else {
            static_cast<void>(h);
            return false;
        }
    }
};

// A set of T: the core set with nodes of type KVTSetNode<T>. It owns its chain,
// copies deeply and releases its nodes when it goes away. Beside the core's
// pointer forms (`a + &b` gives a new `core_set*` that the caller deletes),
// the comparisons and the algebra take typed sets by reference and return
// results by value (`a + b` gives a KVTSet<T>). Iteration follows the
// enumeration order and yields references to the elements in their nodes.
// When std::hash<T> is usable a large set keeps the core's hash index, which
// it owns beside its chain; copies build their own.
template <class T>
class KVTSet : public core_set {
public:
    using value_type = T;
    using const_iterator = KVT_chain_iterator<KVTSetNode<T>, T>;
    using iterator = const_iterator;

    constexpr KVTSet() noexcept = default;
    explicit KVTSet(core_set&& s) noexcept : core_set(static_cast<core_set&&>(s)) {}
    // As if each item were inserted in written order: {1, 2, 3, 2} enumerates
    // 3, 2, 1, and the node made for the repeated 2 is released. An empty
    // brace is not an item, so KVTSet<int>{1, {}} does not compile.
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
        if constexpr (KVT_impl::hashable<T>::value) {
            if (has_index()) {
                indexed_insert(v);
                return;
            }
        }
        if (!linear_contains(v)) {
            link_absent(new KVTSetNode<T>(v));
        }
    }
    // Membership of the value `v`.
    bool contains(const T& v) const
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            if (has_index()) {
                return indexed_contains(v);
            }
        }
        return linear_contains(v);
    }

    const_iterator begin() const noexcept { return const_iterator(first); }
    const_iterator end() const noexcept { return const_iterator(); }

    // The number of elements, as card(s) gives it.
    std::size_t size() const noexcept { return static_cast<std::size_t>(count); }
    bool empty() const noexcept { return count == 0; }
    void reserve(std::size_t n) { core_set::reserve(n); }
    // Removes the element `e` with `v == e`, keeping the order of the others,
    // and returns whether there was one. `v` may be that element itself.
    bool erase(const T& v)
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            // The index tells at once that `v` is absent; the walk below finds
            // the node before it in the chain.
            if (has_index() && !contains(v)) {
                return false;
            }
        }
        core_sn* before = nullptr;
        for (core_sn* p = first; p != nullptr; before = p, p = p->next) {
            if (v == static_cast<KVTSetNode<T>*>(p)->hd) {
                if (before == nullptr) {
                    remove_first();
                } else {
                    remove_next(before);
                }
                return true;
            }
        }
        return false;
    }

private:
    // The index's side of `contains` and `insert`; a value whose hash fails
    // takes the linear path.
    KVT_INDEX_OUT_OF_LINE bool indexed_contains(const T& v) const
    {
        std::size_t h = 0;
        const KVT_impl::set_index* ix = live_index();
        return ix != nullptr && KVT_impl::try_hash(v, h) ? ix->find(h, same_as(v)) != nullptr
                                                         : linear_contains(v);
    }
    KVT_INDEX_OUT_OF_LINE void indexed_insert(const T& v)
    {
        std::size_t h = 0;
        const KVT_impl::set_index* ix = live_index();
        if (ix == nullptr || !KVT_impl::try_hash(v, h)) {
            if (!linear_contains(v)) {
                link_absent(new KVTSetNode<T>(v));
            }
        } else if (ix->find(h, same_as(v)) == nullptr) {
            link_absent(new KVTSetNode<T>(v), h);
        }
    }
    // Compares as a probe node for `v` would: `v` on the left of `==`.
    static auto same_as(const T& v)
    {
        return [&v](core_sn* n) { return v == static_cast<KVTSetNode<T>*>(n)->hd; };
    }
    bool linear_contains(const T& v) const
    {
        for (const core_sn* n = first; n != nullptr; n = n->next) {
            if (v == static_cast<const KVTSetNode<T>*>(n)->hd) {
                return true;
            }
        }
        return false;
    }
};

// The comparisons and the algebra on typed sets, beside the core's forms that
// take a `core_set*`. They are templates, so that a module's own operator with
// the same parameters is chosen over them without ambiguity.
template <class T>
bool operator==(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return x.count == y.count && x.is_subset_of(y);
}
template <class T>
bool operator!=(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return !(x == y);
}
template <class T>
bool operator<=(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return x.count <= y.count && x.is_subset_of(y);
}
template <class T>
bool operator<(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return x.count < y.count && x.is_subset_of(y);
}
template <class T>
KVTSet<T> operator*(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return KVTSet<T>(x.intersection(y));
}
template <class T>
KVTSet<T> operator+(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return KVTSet<T>(x.set_union(y));
}
template <class T>
KVTSet<T> operator%(const KVTSet<T>& x, const KVTSet<T>& y)
{
    return KVTSet<T>(x.difference(y));
}

namespace KVT_impl {

// "{e1,e2,...}" in enumeration order, "{}" when empty: the punctuation that
// input_SetToken reads. Appended to `out`.
template <class T>
void append_form(form_tag, std::string& out, const KVTSet<T>& s)
{
    append_elements(out, s, "{", "}");
}

} // namespace KVT_impl

template <class T>
std::string KVT_to_string(const KVTSet<T>& s)
{
    std::string r;
    KVT_impl::append_form(KVT_impl::form_tag{}, r, s);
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
// as a lambda with captures. The callable is used in place, never copied.
template <class Pred, class T>
bool alls(Pred&& pred, const KVTSet<T>& s)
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

// The runtime library holds every member of the integer and character sets
// (see core/KVT_set.cc); a unit that links it, which its build marks with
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
