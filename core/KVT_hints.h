// Hints for calls that mix up lists, sets, maps and texts or swap arguments: each names the call meant.
#ifndef KVT_HINTS_H
#define KVT_HINTS_H

#include <type_traits>

#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_names.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

// A call such as `card(l)` on a list has no meaning, and without a hint the
// compiler lists every `card` it knows. Each hint here is a function of the
// mistaken name whose parameter, for the mistaken kind, is a small class that
// the argument reaches only through its converting constructor, and whose
// result fails a static_assert that says what to write instead: the call's
// first error line.
//
// A hint never changes a call that compiles without it:
// - its argument needs a user-defined conversion, so the runtime's own
//   operation, and a module's function or template that takes the argument
//   exactly or through a standard conversion (a derived type to its base),
//   is always the better match;
// - it is a function template, so a module's non-template that also takes
//   the argument through a conversion of its own wins the tie;
// - its first template parameter is a `hint_only*` with a default, so an
//   explicit template argument (`&len<int>`) never names it;
// - a hint for swapped arguments takes a list, set, map or text first and
//   anything else second, which no operation of the runtime takes.
// A call that selects a hint never compiles. An unevaluated use, such as
// `decltype(card(l))`, names the hint's result type without instantiating
// it, so a test of whether such a call is well-formed now finds that it is.
// Hints for names that live in KVT_ops (see core/KVT_names.h) live there too,
// found through the argument's type; the others are at global scope, beside
// the runtime's functions of the name.

namespace KVT_impl {

// Through the pointers, so that a type still incomplete at the call (a
// module's own, declared ahead) is simply no text.
template <class X>
constexpr bool is_text = std::is_convertible<const X*, const KVT_string*>::value;
template <class X>
constexpr bool is_collection = is_list<X> || is_set<X> || is_map<X>;
template <class X>
constexpr bool is_container = is_collection<X> || is_text<X>;

// The kinds of argument a hint takes, and whether X is of the kind K.
enum class kind { list, set, map, text, collection, container };
template <kind K, class X>
constexpr bool of_kind = K == kind::list ? is_list<X>
    : K == kind::set                     ? is_set<X>
    : K == kind::map                     ? is_map<X>
    : K == kind::text                    ? is_text<X>
    : K == kind::collection              ? is_collection<X>
                                         : is_container<X>;

// What a value of the kind K converts to: a hint's parameter derives from it.
template <kind K>
struct taking {
    template <class X, std::enable_if_t<of_kind<K, X>, int> = 0>
    // cppcheck-suppress noExplicitConstructor
    constexpr taking(const X&) noexcept // NOLINT(google-explicit-constructor)
    {
    }
};

// The parameter `Name` of a hint that takes a value of the kind `Kind`, and
// the hint's result, `Name::fails<>`, a class whose instantiation stops the
// build with `Message`. A call's result must be complete, so the compiler
// instantiates it as it compiles the call, before any later error; it
// converts to every type, so that the call's context adds no error of its
// own.
#define KVT_HINT(Name, Kind, Message)                                                                        \
    struct Name : taking<kind::Kind> {                                                                       \
        using taking::taking;                                                                                \
        template <hint_only* Dependent = nullptr>                                                            \
        struct fails {                                                                                       \
            static_assert(dependent_false<fails>, Message);                                                  \
            template <class T>                                                                               \
            operator T() const; /* NOLINT(google-explicit-constructor) */                                    \
        };                                                                                                   \
    }

// The wrong kind of argument.
KVT_HINT(card_of_list, list, "card(l) counts a set or a map; a list's length is len(l)");
KVT_HINT(card_of_text, text, "card(t) counts a set or a map; a text's length is len(t)");
KVT_HINT(len_of_set, set, "len(s) is a list's or a text's length; a set's size is card(s)");
KVT_HINT(len_of_map, map, "len(m) is a list's or a text's length; a map's size is card(m)");
KVT_HINT(hd_of_set, set, "hd(s) is a list's first element; a set's element is choose(s)");
KVT_HINT(choose_of_list, list, "choose(l) picks from a set; a list's first element is hd(l)");
KVT_HINT(choose_of_text, text,
    "choose(t) picks from a set; a text's first character that satisfies p is KVT_chooset(p, t)");
KVT_HINT(dom_of_list, list, "dom(l) is a map's keys; a list's positions are inds(l)");
KVT_HINT(rng_of_list, list, "rng(l) is a map's values; a list's elements are elems(l)");
KVT_HINT(inds_of_map, map, "inds(m) is a list's positions; a map's keys are dom(m)");
KVT_HINT(elems_of_set, set, "elems(s) is the set of a list's elements; a set is its own: use s itself");
KVT_HINT(elems_of_map, map, "elems(m) is the set of a list's elements; a map's values are rng(m)");
KVT_HINT(
    isin_of_map, map, "isin(k, m) tests a set, a list or a text; a map's keys are dom(m): isin(k, dom(m))");
KVT_HINT(conc_of_two, list, "conc(l1, l2) takes one list of lists, conc(ll); two lists join with l1 + l2");
KVT_HINT(
    exists_over_text, text, "exists(p, t) is over a set, a list or a map; over a text it is existst(p, t)");
KVT_HINT(exists1_over_text, text,
    "exists1(p, t) is over a set, a list or a map; over a text it is exists1t(p, t)");
KVT_HINT(alls_over_text, text, "alls(p, t) is over a set, a list or a map; over a text it is allt(p, t)");
KVT_HINT(allt_over_collection, collection,
    "allt(p, c) is over a text; over a set, a list or a map it is alls(p, c)");
KVT_HINT(existst_over_collection, collection,
    "existst(p, c) is over a text; over a set, a list or a map it is exists(p, c)");
KVT_HINT(exists1t_over_collection, collection,
    "exists1t(p, c) is over a text; over a set, a list or a map it is exists1(p, c)");

// The arguments swapped: the predicate, function or element comes first.
KVT_HINT(alls_swapped, collection, "alls(c, p): the predicate comes first, alls(p, c)");
KVT_HINT(exists_swapped, collection, "exists(c, p): the predicate comes first, exists(p, c)");
KVT_HINT(exists1_swapped, collection, "exists1(c, p): the predicate comes first, exists1(p, c)");
KVT_HINT(filter_swapped, collection, "filter(c, p): the predicate comes first, filter(p, c)");
KVT_HINT(image_swapped, collection, "image(c, f): the function comes first, image(f, c)");
KVT_HINT(isin_swapped, container, "isin(c, x): the element comes first, isin(x, c)");
KVT_HINT(alls_swapped_text, text, "alls(t, p) over a text is allt(p, t), the predicate first");
KVT_HINT(exists_swapped_text, text, "exists(t, p) over a text is existst(p, t), the predicate first");
KVT_HINT(exists1_swapped_text, text, "exists1(t, p) over a text is exists1t(p, t), the predicate first");
KVT_HINT(allt_swapped, text, "allt(t, p): the predicate comes first, allt(p, t)");
KVT_HINT(existst_swapped, text, "existst(t, p): the predicate comes first, existst(p, t)");
KVT_HINT(exists1t_swapped, text, "exists1t(t, p): the predicate comes first, exists1t(p, t)");

#undef KVT_HINT

// The second argument of a hint for swapped arguments: anything but a list,
// set, map or text.
template <class P>
using not_container = std::enable_if_t<!is_container<P>, int>;

} // namespace KVT_impl

namespace KVT_ops {

template <KVT_impl::hint_only* H = nullptr>
KVT_impl::card_of_list::fails<H> card(KVT_impl::card_of_list)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::card_of_text::fails<H> card(KVT_impl::card_of_text)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::choose_of_list::fails<H> choose(KVT_impl::choose_of_list)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::choose_of_text::fails<H> choose(KVT_impl::choose_of_text)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::dom_of_list::fails<H> dom(KVT_impl::dom_of_list)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::rng_of_list::fails<H> rng(KVT_impl::rng_of_list)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
KVT_impl::conc_of_two::fails<H> conc(KVT_impl::conc_of_two, const L&)
{
    return {};
}

template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::exists_over_text::fails<H> exists(const P&, KVT_impl::exists_over_text)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::exists1_over_text::fails<H> exists1(const P&, KVT_impl::exists1_over_text)
{
    return {};
}

template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::exists_swapped::fails<H> exists(KVT_impl::exists_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::exists_swapped_text::fails<H> exists(KVT_impl::exists_swapped_text, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::exists1_swapped::fails<H> exists1(KVT_impl::exists1_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::exists1_swapped_text::fails<H> exists1(KVT_impl::exists1_swapped_text, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::filter_swapped::fails<H> filter(KVT_impl::filter_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class F, KVT_impl::not_container<F> = 0>
KVT_impl::image_swapped::fails<H> image(KVT_impl::image_swapped, const F&)
{
    return {};
}

} // namespace KVT_ops

template <KVT_impl::hint_only* H = nullptr>
KVT_impl::len_of_set::fails<H> len(KVT_impl::len_of_set)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::len_of_map::fails<H> len(KVT_impl::len_of_map)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::hd_of_set::fails<H> hd(KVT_impl::hd_of_set)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::inds_of_map::fails<H> inds(KVT_impl::inds_of_map)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::elems_of_set::fails<H> elems(KVT_impl::elems_of_set)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr>
KVT_impl::elems_of_map::fails<H> elems(KVT_impl::elems_of_map)
{
    return {};
}

template <KVT_impl::hint_only* H = nullptr, class X>
KVT_impl::isin_of_map::fails<H> isin(const X&, KVT_impl::isin_of_map)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class X, KVT_impl::not_container<X> = 0>
KVT_impl::isin_swapped::fails<H> isin(KVT_impl::isin_swapped, const X&)
{
    return {};
}

template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::alls_over_text::fails<H> alls(const P&, KVT_impl::alls_over_text)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::alls_swapped::fails<H> alls(KVT_impl::alls_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::alls_swapped_text::fails<H> alls(KVT_impl::alls_swapped_text, const P&)
{
    return {};
}

template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::allt_over_collection::fails<H> allt(const P&, KVT_impl::allt_over_collection)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::existst_over_collection::fails<H> existst(const P&, KVT_impl::existst_over_collection)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P>
KVT_impl::exists1t_over_collection::fails<H> exists1t(const P&, KVT_impl::exists1t_over_collection)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::allt_swapped::fails<H> allt(KVT_impl::allt_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::existst_swapped::fails<H> existst(KVT_impl::existst_swapped, const P&)
{
    return {};
}
template <KVT_impl::hint_only* H = nullptr, class P, KVT_impl::not_container<P> = 0>
KVT_impl::exists1t_swapped::fails<H> exists1t(KVT_impl::exists1t_swapped, const P&)
{
    return {};
}

#endif
