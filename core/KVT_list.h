// Typed persistent lists over the list core, their text form, and the list punctuation tokens.
#ifndef KVT_LIST_H
#define KVT_LIST_H

#include <initializer_list>
#include <istream>
#include <iterator>
#include <string>
#include <type_traits>

#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
#include "core/KVT_names.h"
#include "core/KVT_set.h"
#include "core/core_KVT.h"
#include "core/core_list.h"

// A list node holding one element of type T. T needs default construction,
// assignment, copying, `==` and a text form `KVT_to_string(const T&)`.
template <class T>
class KVTListNode : public core_ln {
public:
    T hd;

    // The element is default-made, then assigned; if that fails, `new` returns
    // the storage and the failure reaches the caller.
    // cppcheck-suppress useInitializationList ; the element type promises default construction and assignment
    explicit KVTListNode(const T& h) : hd() { hd = h; }
    bool eq(core_ln* y) const override { return hd == static_cast<KVTListNode*>(y)->hd; }
    core_ln* cp() override { return new KVTListNode(hd); }
};

namespace KVT_impl {

// Whether `It` is an input iterator (or better) whose `*` converts to T: a
// type std::iterator_traits gives an input category, pointers among them.
template <class It, class T, class = void>
struct iterator_of : std::false_type {
};
template <class It, class T>
struct iterator_of<It, T,
    std::enable_if_t<std::is_base_of<std::input_iterator_tag,
        typename std::iterator_traits<It>::iterator_category>::value>>
    : std::is_convertible<typename std::iterator_traits<It>::reference, T> {
};

// Whether `C` has members begin() and end() of one input iterator type over
// elements that convert to T: a standard container, or any range like one.
// Arrays have no members, so a text literal is never taken for a range.
template <class C, class T, class = void>
struct container_of : std::false_type {
};
template <class C, class T>
struct container_of<C, T,
    std::enable_if_t<std::is_same<decltype(std::declval<const C&>().begin()),
        decltype(std::declval<const C&>().end())>::value>>
    : iterator_of<decltype(std::declval<const C&>().begin()), T> {
};

// Whether a value of type X may be taken apart into the elements of a
// KVTList<T>: never one of the runtime's own values (lists, sets, maps,
// records), which have their own meaning where they meet a list, and never one
// that converts to T itself or to the list (those are elements and tails, as
// in braces and in prepend). Then `Range` says whether it is a range. The
// tests run in that order and stop at the first that fails, so that a list's
// own copy, of an element that holds a list of its own type, asks nothing of
// that element's conversions.
template <class X, class T, class List, class Range>
using foreign_range = std::conjunction<std::negation<has_base_instance<KVT_ops::home, X>>,
    std::negation<has_base_instance<KVTList, X>>, std::negation<has_base_instance<KVTSet, X>>,
    std::negation<std::is_convertible<const X&, List>>, std::negation<std::is_convertible<const X&, T>>,
    Range>;

// Links a new node for each element from `from` up to `to`, in order, at
// `*tail`, which is null; each node is linked as soon as it is made, so the
// list that holds `*tail` releases them if a later one cannot be made.
template <class T, class It>
void link_elements(core_ln** tail, It from, It to)
{
    for (; from != to; ++from) {
        *tail = new KVTListNode<T>(*from);
        tail = &(*tail)->next;
    }
}

} // namespace KVT_impl

// A persistent list of T. A value is one counted reference to its first node:
// copying, assigning, prepending and tails share nodes and copy no element
// (prepending copies only its new head); of the list's own operations only `+`
// copies nodes, and only its left operand's. Lists never change once built.
// Iteration runs from the head and yields references to the elements in their
// nodes, valid while any list holds those nodes.
//
// Braces whose items all convert to T are the elements: KVTList<int>{1, 2, 3}
// is <.1,2,3.>, and KVTList<KVTList<int>>{a, b} has the two elements a and b.
// An empty brace and a list of T are never elements, so {x, {}} and {x, tl}
// prepend, as (x, {}) and (x, tl) do.
//
// A list can also be made, explicitly, from the elements of an iterator range
// or of a standard container, in their order: KVTList<int>(v.begin(), v.end())
// and KVTList<int>(v). Neither takes the runtime's own values nor anything
// that converts to T or to the list, so no call that prepends or copies
// changes its meaning; being explicit, neither joins an overload set that
// takes a container from braces.
template <class T>
class KVTList : public core_list, public KVT_ops::home<KVTList<T>> {
public:
    using value_type = T;
    using const_iterator = KVT_chain_iterator<KVTListNode<T>, T>;
    using iterator = const_iterator;

    constexpr KVTList() noexcept = default;
    KVTList(const KVTList& x) = default;
    KVTList(KVTList&& x) noexcept = default;
    // Prepend: one new node for `hd` before the shared nodes of `tl`.
    KVTList(const T& hd, const KVTList& tl) : core_list(new KVTListNode<T>(hd), &tl) {}
    // The elements in written order, one new node each. If a node cannot be
    // made, the nodes made so far are released by the list's destructor.
    KVTList(std::initializer_list<KVT_impl::brace_item<T, KVTList, core_ln>> items)
    {
        core_ln** tail = &first;
        for (const auto& x : items) {
            *tail = new KVTListNode<T>(x.value());
            tail = &(*tail)->next;
        }
    }
    // Takes over the count that `p` carries.
    explicit KVTList(core_ln* p) { first = p; }
    // The elements from `from` up to `to`, in order, one new node each. If a
    // node cannot be made, the nodes made so far are released by the list's
    // destructor.
    template <class It,
        std::enable_if_t<KVT_impl::foreign_range<It, T, KVTList, KVT_impl::iterator_of<It, T>>::value,
            int> = 0>
    explicit KVTList(It from, It to)
    {
        KVT_impl::link_elements<T>(&first, from, to);
    }
    // The elements of the container `c`, in its iteration order.
    template <class C,
        std::enable_if_t<KVT_impl::foreign_range<C, T, KVTList, KVT_impl::container_of<C, T>>::value,
            int> = 0>
    explicit KVTList(const C& c)
    {
        KVT_impl::link_elements<T>(&first, c.begin(), c.end());
    }

    // Both assignments take the new first node before they release the old
    // one: `x` may live in an element of this list (reached through an
    // iterator), and then the release destroys `x` itself.
    KVTList& operator=(const KVTList& x)
    {
        core_ln* p = x.first;
        core_ln::up(p);
        core_ln* old = first;
        first = p;
        core_ln::down(old);
        return *this;
    }
    KVTList& operator=(KVTList&& x) noexcept
    {
        core_ln* p = x.first;
        x.first = nullptr;
        core_ln* old = first;
        first = p;
        core_ln::down(old);
        return *this;
    }

    bool operator==(const KVTList& y) const { return core_list::operator==(y); }
    KVTList operator+(const KVTList& y) const { return KVTList(core_list::operator+(y)); }
    // A copy of the n-th element from 1; n <= 1 selects the first. Fatal on the
    // empty list and past the end.
    T operator[](int n) const;

    const_iterator begin() const noexcept { return const_iterator(first); }
    const_iterator end() const noexcept { return const_iterator(); }

    // Whether the list has no element; its length is len(l), which walks.
    bool empty() const noexcept { return first == nullptr; }
};

namespace KVT_impl {

// The list type that L is or derives from, its element type, and whether
// there is one.
template <class L>
using list_of = typename base_instance<KVTList, L>::type;
template <class L>
using list_element = typename list_of<L>::value_type;
template <class L>
constexpr bool is_list = has_base_instance<KVTList, L>::value;

} // namespace KVT_impl

// The negation of `==`, for a list or a type derived from one. Like every
// operator and function the runtime adds to the list's own, it takes the whole
// type, so that a module's own `operator!=` for its list type (a function, or
// a template over KVTList<T>) is chosen over it without ambiguity.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool operator!=(const L& x, const KVT_impl::list_of<L>& y)
{
    const KVT_impl::list_of<L>& a = x;
    return !(a == y);
}

template <class T>
std::string KVT_to_string(const KVTList<T>& x);

template <class T>
T KVTList<T>::operator[](int n) const
{
    core_ln* pn = first;
    for (int c = n; pn != nullptr && c > 1; --c) {
        pn = pn->next;
    }
    if (pn == nullptr) {
        KVT_fail("List " + KVT_to_string(*this) + " applied to non-index " + KVT_to_string(n));
    }
    return static_cast<KVTListNode<T>*>(pn)->hd;
}

template <class T>
int len(const KVTList<T>& x)
{
    return !x;
}

template <class T>
T hd(const KVTList<T>& x)
{
    if (x.first == nullptr) {
        KVT_fail("Head of empty list");
    }
    return x[1];
}

// The list after its first n elements, sharing the nodes that follow them;
// n <= 0 gives `x`. Fatal when the list has fewer than n elements.
template <class T>
KVTList<T> tl_n(const KVTList<T>& x, int n)
{
    core_ln* pn = x.first;
    for (; pn != nullptr && n > 0; --n) {
        pn = pn->next;
    }
    if (n > 0) {
        KVT_fail("Tail of empty list");
    }
    core_ln::up(pn);
    return KVTList<T>(pn);
}

template <class T>
KVTSet<int> inds(const KVTList<T>& x)
{
    return KVT_index_set(len(x));
}

namespace KVT_impl {

// "<.e1,e2,...,en.>": "<.", the element forms separated by ",", then ".>", with no
// blanks; "<..>" when empty. Appended to `out`, the elements in `tag`'s forms.
template <class Tag, class T>
void append_form(Tag tag, std::string& out, const KVTList<T>& x)
{
    append_elements(tag, out, x, "<.", ".>");
}

} // namespace KVT_impl

template <class T>
std::string KVT_to_string(const KVTList<T>& x)
{
    std::string s;
    KVT_impl::append_form(KVT_impl::form_tag{}, s, x);
    return s;
}

// List punctuation: "<.", ".>" and ",".
enum ListToken {
    lt_error = 0,
    lt_open_list = 1,
    lt_close_list = 2,
    lt_enumeration_separator = 3,
    lt_range_separator = 4
};

void input_ListToken(std::istream& s, ListToken& t);

#endif
