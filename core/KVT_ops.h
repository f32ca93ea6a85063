// Everyday operations on lists, sets and texts, and the order of characters, texts, lists and records.
#ifndef KVT_OPS_H
#define KVT_OPS_H

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/KVT_list.h"
#include "core/KVT_names.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_list.h"
#include "core/core_set.h"

// Every function and operator here on lists and sets takes the whole
// container type, a list or a set or a type derived from one, so a module's
// own function or operator with the same parameters, or its own template over
// KVTList<T> or KVTSet<T>, is chosen before it. The element to look for, and the parameter of a
// predicate function, are taken as the container's own T (not deduced from
// the argument), so isin(3, longs) and isin('a', chars) convert as a call of
// a plain function would, and an overloaded function's name selects the
// overload that takes T. The plain-named additions here (card, reverse,
// conc, exists, exists1, filter, image, subseq, update, choose, dunion,
// dinter, power) live in KVT_ops (see core/KVT_names.h); elems, isin and
// alls, whose names the runtime declares, stay at global scope.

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

// Set operators: filter, image, choose, the distributed union and
// intersection, and the power set, each over the whole set type. `filter`
// and `image` take a plain function pointer taking the set's T or any other
// callable, used in place, never copied, and call it once per element in
// enumeration order. An overloaded function's name gives `image` no result
// type to deduce: `KVT_ops::image<R>(f, s)` names it, and the overload
// taking T is the one used.
namespace KVT_impl {

template <class Pred, class S>
set_of<S> kept_in(Pred& pred, const S& s)
{
    using T = set_element<S>;
    set_of<S> r;
    r.copy_where(s, [&pred](const KVTSetNode<T>& n) { return static_cast<bool>(pred(n.hd)); });
    return r;
}

template <class R, class F, class S>
KVTSet<R> images_of(F& f, const S& s)
{
    KVTSet<R> r;
    for (const auto& x : static_cast<const set_of<S>&>(s)) {
        r.insert(f(x));
    }
    return r;
}

template <class F, class T>
using image_of = std::decay_t<std::invoke_result_t<F&, const T&>>;

// Whether F is a pointer to a function taking exactly T, which the pointer
// form of `image` takes.
template <class F, class T>
struct function_of : std::false_type {
};
template <class R, class T>
struct function_of<R (*)(T), T> : std::true_type {
};

// Whether SS is a set of sets, and the element type of its members.
template <class SS, class = void>
struct set_of_sets : std::false_type {
};
template <class SS>
struct set_of_sets<SS, std::enable_if_t<is_set<SS> && is_set<set_element<SS>>>> : std::true_type {
    using element = set_element<set_element<SS>>;
};

} // namespace KVT_impl

namespace KVT_ops {

// The elements for which `pred` holds, in the set's order; only those are copied.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVT_impl::set_of<S> filter(bool (*pred)(KVT_impl::set_element<S>), const S& s)
{
    return KVT_impl::kept_in(pred, s);
}
template <class Pred, class S,
    std::enable_if_t<KVT_impl::is_set<S> && KVT_impl::other_callable<Pred, KVT_impl::set_element<S>>,
        int> = 0>
KVT_impl::set_of<S> filter(Pred&& pred, const S& s)
{
    return KVT_impl::kept_in(pred, s);
}

// The set of f(x) for every element x, as if each f(x) were inserted in the
// enumeration order of `s`: an image met again makes nothing and stays where
// it was first put. The result's element type is f's result without
// reference or const.
template <class R, class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVTSet<std::decay_t<R>> image(R (*f)(KVT_impl::set_element<S>), const S& s)
{
    return KVT_impl::images_of<std::decay_t<R>>(f, s);
}
template <class F, class S,
    std::enable_if_t<
        KVT_impl::is_set<S> && !KVT_impl::function_of<std::decay_t<F>, KVT_impl::set_element<S>>::value,
        int> = 0>
KVTSet<KVT_impl::image_of<F, KVT_impl::set_element<S>>> image(F&& f, const S& s)
{
    return KVT_impl::images_of<KVT_impl::image_of<F, KVT_impl::set_element<S>>>(f, s);
}

// The first element in enumeration order, so that equal sets built alike,
// and a set and its copy, choose the same; fatal on the empty set.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVT_impl::set_element<S> choose(const S& s)
{
    using T = KVT_impl::set_element<S>;
    const KVTSet<T>& a = s;
    if (a.first == nullptr) {
        KVT_fail("Choose from empty set");
    }
    return static_cast<const KVTSetNode<T>*>(a.first)->hd;
}

// The union of the members of `ss`: as if each member's elements were
// inserted in turn, the members in the enumeration order of `ss`, so the
// last member's new elements come first. Each element is copied once.
template <class SS, std::enable_if_t<KVT_impl::set_of_sets<SS>::value, int> = 0>
KVTSet<typename KVT_impl::set_of_sets<SS>::element> dunion(const SS& ss)
{
    KVTSet<typename KVT_impl::set_of_sets<SS>::element> r;
    for (const auto& m : static_cast<const KVT_impl::set_of<SS>&>(ss)) {
        r.unite_with(m);
    }
    return r;
}

// The intersection of the members of `ss`: the elements of its first member
// (in enumeration order) that every other member holds, in that member's
// order; only those are copied, and each element's search ends at the first
// member that lacks it. Fatal when `ss` is empty.
template <class SS, std::enable_if_t<KVT_impl::set_of_sets<SS>::value, int> = 0>
KVTSet<typename KVT_impl::set_of_sets<SS>::element> dinter(const SS& ss)
{
    using T = typename KVT_impl::set_of_sets<SS>::element;
    using M = KVT_impl::set_element<SS>;
    const core_set& a = static_cast<const KVT_impl::set_of<SS>&>(ss);
    if (a.first == nullptr) {
        KVT_fail("Distributed intersection of empty set");
    }
    const KVTSet<T>& head = static_cast<const KVTSetNode<M>*>(a.first)->hd;
    KVTSet<T> r;
    r.copy_where(head, [rest = a.first->next](const KVTSetNode<T>& n) {
        for (const core_sn* p = rest; p != nullptr; p = p->next) {
            const KVTSet<T>& m = static_cast<const KVTSetNode<M>*>(p)->hd;
            if (!m.contains(n.hd)) {
                return false;
            }
        }
        return true;
    });
    return r;
}

// The set of all subsets. With e0, e1, ..., e(n-1) the elements in
// enumeration order, it is as if the subsets were inserted for the numbers
// 0, 1, ..., 2^n - 1 in turn, the subset of a number holding the e(i) whose
// bit i is set, in the set's order: power of a set enumerating 1, 2
// enumerates {1,2}, {2}, {1}, {}. Each subset is distinct by construction,
// so none is compared. Fatal when 2^n does not fit in an int (n > 30).
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
KVTSet<KVTSet<KVT_impl::set_element<S>>> power(const S& s)
{
    using T = KVT_impl::set_element<S>;
    using Sub = KVTSet<T>;
    const Sub& a = s;
    constexpr int widest = 30;
    if (a.count > widest) {
        KVT_fail("Power set of " + KVT_to_string(s) + " too large");
    }
    KVTSet<Sub> r;
    KVT_impl::chain_appender out(r);
    for (unsigned mask = (1U << a.count); mask-- > 0;) {
        Sub sub;
        KVT_impl::chain_appender in(sub);
        unsigned bit = 1;
        for (core_sn* p = a.first; p != nullptr; p = p->next, bit <<= 1U) {
            if ((mask & bit) != 0) {
                in.append_copy(p->cp(), p, a);
            }
        }
        auto* node = new KVTSetNode<Sub>(Sub());
        node->hd = std::move(sub);
        out.append(node);
    }
    return r;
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

// The list operators beyond the quantifiers: filter, image, subseq, update
// and exists1. Each leaves its operand as it was; positions count from 1. The predicates and functions are
// taken as the quantifiers take them: a plain function pointer on T, or any other callable, used in place,
// never copied, and applied in list order. The comprehension [f(x) | x in l & p(x)] is image(f, filter(p,
// l)).
namespace KVT_impl {

// Whether F is a pointer to a function of one parameter of type T: the type
// that image's pointer form takes.
template <class F, class T>
struct list_function_of : std::false_type {
};
template <class R, class T>
struct list_function_of<R (*)(T), T> : std::true_type {
};

// The element type of image(f, l) over a list of T: the decayed result of f.
template <class F, class T>
using list_image_element = std::decay_t<decltype(std::declval<F&>()(std::declval<const T&>()))>;

// The elements of `l` for which `pred` holds, in order. `pred` is applied to
// each element once, in list order, before any node is made; then the elements
// kept before the last one it rejects are copied into new nodes, and the nodes
// after that one are shared. When it keeps every element the result is `l`.
template <class Pred, class T>
KVTList<T> list_kept(Pred& pred, const KVTList<T>& l)
{
    std::vector<bool> keep;
    core_ln* shared = l.first;
    for (core_ln* p = l.first; p != nullptr; p = p->next) {
        const T& x = static_cast<const KVTListNode<T>*>(p)->hd;
        keep.push_back(static_cast<bool>(pred(x)));
        if (!keep.back()) {
            shared = p->next;
        }
    }
    KVTList<T> r;
    core_ln** tail = &r.first;
    auto k = keep.begin();
    for (core_ln* p = l.first; p != shared; p = p->next, ++k) {
        if (*k) {
            *tail = p->cp();
            tail = &(*tail)->next;
        }
    }
    core_ln::up(shared);
    *tail = shared;
    return r;
}

// The list of f(x) for the elements x of `l`, in order, one new node each.
// If f or a node fails, the nodes made so far are released.
template <class F, class T, class R = list_image_element<F, T>>
KVTList<R> list_images(F& f, const KVTList<T>& l)
{
    KVTList<R> r;
    core_ln** tail = &r.first;
    for (const T& x : l) {
        *tail = new KVTListNode<R>(f(x));
        tail = &(*tail)->next;
    }
    return r;
}

// The elements at positions i to j that exist (i below 1 counts from 1). When
// j reaches the end the result shares the nodes from position i; otherwise it
// copies the elements into new nodes.
template <class T>
KVTList<T> list_part(const KVTList<T>& l, int i, int j)
{
    core_ln* from = l.first;
    for (int n = 1; from != nullptr && n < i; ++n) {
        from = from->next;
    }
    const long long count = static_cast<long long>(j) - (i < 1 ? 1 : i) + 1;
    if (from == nullptr || count <= 0) {
        return KVTList<T>();
    }
    core_ln* end = from;
    for (long long n = 0; end != nullptr && n < count; ++n) {
        end = end->next;
    }
    if (end == nullptr) {
        core_ln::up(from);
        return KVTList<T>(from);
    }
    KVTList<T> r;
    core_ln** tail = &r.first;
    for (core_ln* p = from; p != end; p = p->next) {
        *tail = p->cp();
        tail = &(*tail)->next;
    }
    return r;
}

// `l` with the element at position i replaced by a copy of `x`: new nodes for
// positions 1 to i, the nodes after i shared. Fatal, in the manner of `[]`,
// when i is not a position of `l`.
template <class T>
KVTList<T> list_updated(const KVTList<T>& l, int i, const T& x)
{
    core_ln* at = i >= 1 ? l.first : nullptr;
    for (int n = 1; at != nullptr && n < i; ++n) {
        at = at->next;
    }
    if (at == nullptr) {
        KVT_fail("List " + KVT_to_string(l) + " updated at non-index " + KVT_to_string(i));
    }
    KVTList<T> r;
    core_ln** tail = &r.first;
    for (core_ln* p = l.first; p != at; p = p->next) {
        *tail = p->cp();
        tail = &(*tail)->next;
    }
    *tail = new KVTListNode<T>(x);
    core_ln::up(at->next);
    (*tail)->next = at->next;
    return r;
}

// Exactly one distinct value of `l` satisfies `pred`: the first that does is
// the candidate, its repetitions count as it, and the walk ends at the first
// satisfying element that differs from it (by `x == candidate`).
template <class Pred, class T>
bool list_one_value(Pred& pred, const KVTList<T>& l)
{
    const T* candidate = nullptr;
    for (const T& x : l) {
        if (pred(x)) {
            if (candidate == nullptr) {
                candidate = &x;
            } else if (!(x == *candidate)) {
                return false;
            }
        }
    }
    return candidate != nullptr;
}

} // namespace KVT_impl

namespace KVT_ops {

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVT_impl::list_of<L> filter(bool (*pred)(KVT_impl::list_element<L>), const L& l)
{
    return KVT_impl::list_kept(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}
template <class Pred, class L,
    std::enable_if_t<KVT_impl::is_list<L> && KVT_impl::other_callable<Pred, KVT_impl::list_element<L>>,
        int> = 0>
KVT_impl::list_of<L> filter(Pred&& pred, const L& l)
{
    return KVT_impl::list_kept(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}

// The pointer form takes the result type from the function. An overloaded
// name needs it named, KVT_ops::image<long>(twice, l), and then the overload
// of `twice` that takes the list's T is the one taken.
template <class R, class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVTList<std::decay_t<R>> image(R (*f)(KVT_impl::list_element<L>), const L& l)
{
    return KVT_impl::list_images(f, static_cast<const KVT_impl::list_of<L>&>(l));
}
template <class F, class L,
    std::enable_if_t<KVT_impl::is_list<
                         L> && !KVT_impl::list_function_of<std::decay_t<F>, KVT_impl::list_element<L>>::value,
        int> = 0>
KVTList<KVT_impl::list_image_element<F, KVT_impl::list_element<L>>> image(F&& f, const L& l)
{
    return KVT_impl::list_images(f, static_cast<const KVT_impl::list_of<L>&>(l));
}

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVT_impl::list_of<L> subseq(const L& l, int i, int j)
{
    return KVT_impl::list_part(static_cast<const KVT_impl::list_of<L>&>(l), i, j);
}

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVT_impl::list_of<L> update(const L& l, int i, const KVT_impl::list_element<L>& x)
{
    return KVT_impl::list_updated(static_cast<const KVT_impl::list_of<L>&>(l), i, x);
}

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool exists1(bool (*pred)(KVT_impl::list_element<L>), const L& l)
{
    return KVT_impl::list_one_value(pred, static_cast<const KVT_impl::list_of<L>&>(l));
}
template <class Pred, class L,
    std::enable_if_t<KVT_impl::is_list<L> && KVT_impl::other_callable<Pred, KVT_impl::list_element<L>>,
        int> = 0>
bool exists1(Pred&& pred, const L& l)
{
    return KVT_impl::list_one_value(pred, static_cast<const KVT_impl::list_of<L>&>(l));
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
