// Everyday operations on lists, sets and texts, and the order of characters, texts, lists and records.
#ifndef KVT_OPS_H
#define KVT_OPS_H

#include <string>
#include <type_traits>

#include "core/KVT_list.h"
#include "core/KVT_names.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_list.h"
#include "core/core_set.h"

// Every function and operator here takes the whole container type, a list or
// a set or a type derived from one, so a module's own function or operator
// with the same parameters, or its own template over KVTList<T> or KVTSet<T>,
// is chosen before it. The element to look for, and the parameter of a
// predicate function, are taken as the container's own T (not deduced from
// the argument), so isin(3, longs) and isin('a', chars) convert as a call of
// a plain function would, and an overloaded function's name selects the
// overload that takes T. The plain-named additions here (card, reverse,
// conc, exists, exists1) live in KVT_ops (see core/KVT_names.h); elems, isin
// and alls, whose names the runtime declares, stay at global scope.

namespace KVT_impl {

// Whether some element `e` of `r` has `x == e`, walking in iteration order:
// the probe on the left, as the set core's membership has it.
template <class T, class Range>
bool holds(const Range& r, const T& x)
{
    for (const auto& e : r) { // NOLINT(readability-use-anyofallof)
        if (x == e) {
            return true;
        }
    }
    return false;
}

// Whether `pred` holds for some element of `r`, in iteration order, stopping
// at the first that satisfies it.
template <class Pred, class Range>
bool some_in(Pred& pred, const Range& r)
{
    for (const auto& x : r) { // NOLINT(readability-use-anyofallof)
        if (pred(x)) {
            return true;
        }
    }
    return false;
}

} // namespace KVT_impl

// The set of the list's elements, inserted in list order: <.1,2,1,3.> gives
// {3,2,1}, the element whose first occurrence comes latest first.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVTSet<KVT_impl::list_element<L>> elems(const L& l)
{
    using T = KVT_impl::list_element<L>;
    KVTSet<T> r;
    for (const T& x : static_cast<const KVTList<T>&>(l)) {
        r.insert(x);
    }
    return r;
}

// Membership: in a list by `x == e` from the head, in a set as the set's own
// membership test finds it.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool isin(const KVT_impl::list_element<L>& x, const L& l)
{
    return KVT_impl::holds(static_cast<const KVT_impl::list_of<L>&>(l), x);
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool isin(const KVT_impl::set_element<S>& x, const S& s)
{
    return static_cast<const KVT_impl::set_of<S>&>(s).contains(x);
}

namespace KVT_ops {

// The number of elements of a set.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
int card(const S& s)
{
    const KVT_impl::set_of<S>& a = s;
    return a.count;
}

// The elements in the opposite order, in new nodes (one copy of each).
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVT_impl::list_of<L> reverse(const L& l)
{
    using T = KVT_impl::list_element<L>;
    KVTList<T> r;
    for (const T& x : static_cast<const KVTList<T>&>(l)) {
        r = KVTList<T>(x, r);
    }
    return r;
}

// The distributed concatenation: the elements of every list of `ll`, in
// order. The last list is shared; every one before it is copied into new
// nodes, the first list's head first, as `+` copies its left operand. If a
// copy fails, the nodes made so far are released and `ll` is unchanged.
template <class LL, std::enable_if_t<KVT_impl::is_list<LL>, int> = 0,
    class T = KVT_impl::list_element<KVT_impl::list_element<LL>>,
    std::enable_if_t<std::is_same<KVT_impl::list_element<LL>, KVTList<T>>::value, int> = 0>
KVTList<T> conc(const LL& ll)
{
    KVTList<T> r;
    core_ln** tail = &r.first;
    for (core_ln* p = static_cast<const KVTList<KVTList<T>>&>(ll).first; p != nullptr; p = p->next) {
        const KVTList<T>& l = static_cast<KVTListNode<KVTList<T>>*>(p)->hd;
        if (p->next == nullptr) {
            core_ln::up(l.first);
            *tail = l.first;
            break;
        }
        for (core_ln* q = l.first; q != nullptr; q = q->next) {
            *tail = q->cp();
            tail = &(*tail)->next;
        }
    }
    return r;
}

} // namespace KVT_ops

// The quantifiers over sets (enumeration order) and lists (from the head):
// each visits the elements in that order and stops as soon as the result is
// known. As with alls over a set, each takes a plain function pointer (so an
// overloaded function's name selects the overload that takes T) or any other
// callable, used in place, never copied. A function or pointer of exactly the
// pointer's type takes the pointer form alone.
namespace KVT_impl {

template <class Pred, class T>
constexpr bool other_callable = !std::is_same<std::decay_t<Pred>, bool (*)(T)>::value;

// Exactly one element satisfies `pred`; the walk ends at the second that does.
template <class Pred, class T>
bool just_one_in(Pred& pred, const KVTSet<T>& s)
{
    int found = 0;
    for (auto i = s.begin(); found <= 1 && i != s.end(); ++i) {
        if (pred(*i)) {
            ++found;
        }
    }
    return found == 1;
}

} // namespace KVT_impl

namespace KVT_ops {

template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool exists(bool (*pred)(KVT_impl::set_element<S>), const S& s)
{
    return KVT_impl::some_in(pred, static_cast<const KVT_impl::set_of<S>&>(s));
}
template <class Pred, class S,
    std::enable_if_t<KVT_impl::is_set<S> && KVT_impl::other_callable<Pred, KVT_impl::set_element<S>>,
        int> = 0>
bool exists(Pred&& pred, const S& s)
{
    return KVT_impl::some_in(pred, static_cast<const KVT_impl::set_of<S>&>(s));
}

template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool exists1(bool (*pred)(KVT_impl::set_element<S>), const S& s)
{
    return KVT_impl::just_one_in(pred, static_cast<const KVT_impl::set_of<S>&>(s));
}
template <class Pred, class S,
    std::enable_if_t<KVT_impl::is_set<S> && KVT_impl::other_callable<Pred, KVT_impl::set_element<S>>,
        int> = 0>
bool exists1(Pred&& pred, const S& s)
{
    return KVT_impl::just_one_in(pred, static_cast<const KVT_impl::set_of<S>&>(s));
}

} // namespace KVT_ops

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool alls(bool (*pred)(KVT_impl::list_element<L>), const L& l)
{
    return KVT_impl::all_in(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}
template <class Pred, class L,
    std::enable_if_t<KVT_impl::is_list<L> && KVT_impl::other_callable<Pred, KVT_impl::list_element<L>>,
        int> = 0>
bool alls(Pred&& pred, const L& l)
{
    return KVT_impl::all_in(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}

namespace KVT_ops {

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool exists(bool (*pred)(KVT_impl::list_element<L>), const L& l)
{
    return KVT_impl::some_in(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}
template <class Pred, class L,
    std::enable_if_t<KVT_impl::is_list<L> && KVT_impl::other_callable<Pred, KVT_impl::list_element<L>>,
        int> = 0>
bool exists(Pred&& pred, const L& l)
{
    return KVT_impl::some_in(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}

} // namespace KVT_ops

// Two texts one after the other, beside the text + character of KVT_string.
template <class S, std::enable_if_t<std::is_same<S, KVT_string>::value, int> = 0>
S operator+(const S& a, const S& b)
{
    S r(a);
    r.KVT_f1 += b.KVT_f1;
    return r;
}

// The order. Characters by their code as 0 to 255; texts and lists
// lexicographically, a proper prefix first; records field by field, the first
// field that differs deciding. Each uses only the elements' and fields' `<`,
// so records, texts and lists (and lists of them) key std::map and std::set.
// Sets keep their own `<`, the proper subset, which is no total order.
template <class C, std::enable_if_t<std::is_same<C, KVT_char>::value, int> = 0>
bool operator<(const C& a, const C& b)
{
    return static_cast<unsigned char>(a.KVT_f1) < static_cast<unsigned char>(b.KVT_f1);
}

template <class S, std::enable_if_t<std::is_same<S, KVT_string>::value, int> = 0>
bool operator<(const S& a, const S& b)
{
    return a.KVT_f1 < b.KVT_f1;
}

// A node both lists share ends the walk: from there on they are equal.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool operator<(const L& a, const KVT_impl::list_of<L>& b)
{
    using T = KVT_impl::list_element<L>;
    const core_ln* p = static_cast<const KVTList<T>&>(a).first;
    const core_ln* q = b.first;
    for (; p != q && p != nullptr && q != nullptr; p = p->next, q = q->next) {
        const T& x = static_cast<const KVTListNode<T>*>(p)->hd;
        const T& y = static_cast<const KVTListNode<T>*>(q)->hd;
        if (x < y) {
            return true;
        }
        if (y < x) {
            return false;
        }
    }
    return p != q && p == nullptr;
}

template <class R, std::enable_if_t<KVT_impl::is_record<R>, int> = 0>
bool operator<(const R& a, const R& b)
{
    return KVT_impl::fields(a) < KVT_impl::fields(b);
}

#endif
