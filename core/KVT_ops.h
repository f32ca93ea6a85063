// Everyday operations on lists, sets and texts, and the order of characters, texts, lists and records.
#ifndef KVT_OPS_H
#define KVT_OPS_H

#include <string>
#include <type_traits>

#include "core/KVT_list.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_list.h"
#include "core/core_set.h"

// Every function and operator here is a template, so a module's own
// non-template function or operator with the same parameters is chosen before
// it. The element to look for is taken as the container's own T (not deduced
// from the argument), so isin(3, longs) and isin('a', chars) convert as a call
// of a plain function would.

namespace KVT_impl {

template <class T>
struct same_type {
    using type = T;
};
template <class T>
using element_of = typename same_type<T>::type;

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

// The number of elements of a set.
template <class T>
int card(const KVTSet<T>& s)
{
    return s.count;
}

// The set of the list's elements, inserted in list order: <.1,2,1,3.> gives
// {3,2,1}, the element whose first occurrence comes latest first.
template <class T>
KVTSet<T> elems(const KVTList<T>& l)
{
    KVTSet<T> r;
    for (const T& x : l) {
        if (!KVT_impl::holds(r, x)) {
            r.insert(x);
        }
    }
    return r;
}

// Membership by `x == e`, walking from the head or in enumeration order.
template <class T>
bool isin(const KVT_impl::element_of<T>& x, const KVTList<T>& l)
{
    return KVT_impl::holds(l, x);
}
template <class T>
bool isin(const KVT_impl::element_of<T>& x, const KVTSet<T>& s)
{
    return KVT_impl::holds(s, x);
}

// The elements in the opposite order, in new nodes (one copy of each).
template <class T>
KVTList<T> reverse(const KVTList<T>& l)
{
    KVTList<T> r;
    for (const T& x : l) {
        r = KVTList<T>(x, r);
    }
    return r;
}

// The distributed concatenation: the elements of every list of `ll`, in
// order. The last list is shared; every one before it is copied into new
// nodes, the first list's head first, as `+` copies its left operand. If a
// copy fails, the nodes made so far are released and `ll` is unchanged.
template <class T>
KVTList<T> conc(const KVTList<KVTList<T>>& ll)
{
    KVTList<T> r;
    core_ln** tail = &r.first;
    for (core_ln* p = ll.first; p != nullptr; p = p->next) {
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

// The quantifiers over sets (enumeration order) and lists (from the head):
// each visits the elements in that order and stops as soon as the result is
// known. As with alls over a set, each takes a plain function pointer (so an
// overloaded function's name selects the overload that takes T) or any other
// callable, used in place, never copied.
template <class T>
bool exists(bool (*pred)(T), const KVTSet<T>& s)
{
    return KVT_impl::some_in(pred, s);
}
template <class Pred, class T>
bool exists(Pred&& pred, const KVTSet<T>& s)
{
    return KVT_impl::some_in(pred, s);
}

namespace KVT_impl {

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

template <class T>
bool exists1(bool (*pred)(T), const KVTSet<T>& s)
{
    return KVT_impl::just_one_in(pred, s);
}
template <class Pred, class T>
bool exists1(Pred&& pred, const KVTSet<T>& s)
{
    return KVT_impl::just_one_in(pred, s);
}

template <class T>
bool alls(bool (*pred)(T), const KVTList<T>& l)
{
    return KVT_impl::all_in(pred, l);
}
template <class Pred, class T>
bool alls(Pred&& pred, const KVTList<T>& l)
{
    return KVT_impl::all_in(pred, l);
}

template <class T>
bool exists(bool (*pred)(T), const KVTList<T>& l)
{
    return KVT_impl::some_in(pred, l);
}
template <class Pred, class T>
bool exists(Pred&& pred, const KVTList<T>& l)
{
    return KVT_impl::some_in(pred, l);
}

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
template <class T>
bool operator<(const KVTList<T>& a, const KVTList<T>& b)
{
    const core_ln* p = a.first;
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

template <class T1, class T2, class T3, KVT_cons_fun NameFun>
bool operator<(const KVTProduct3<T1, T2, T3, NameFun>& a, const KVTProduct3<T1, T2, T3, NameFun>& b)
{
    if (a.KVT_f1 < b.KVT_f1) {
        return true;
    }
    if (b.KVT_f1 < a.KVT_f1) {
        return false;
    }
    if (a.KVT_f2 < b.KVT_f2) {
        return true;
    }
    if (b.KVT_f2 < a.KVT_f2) {
        return false;
    }
    return a.KVT_f3 < b.KVT_f3;
}

#endif
