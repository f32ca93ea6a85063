// Product records of one to eight fields with a constructor name, and the product token wrappers.
#ifndef KVT_PROD_H
#define KVT_PROD_H

#include <cstddef>
#include <istream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/KVT_hash.h"
#include "core/KVT_names.h"
#include "core/core_KVT.h"
#include "core/core_io.h"

// A constructor-name function: returns the name as a terminated string.
typedef const char* (*KVT_cons_fun)();

// The empty constructor name of plain tuples.
const char* KVT_constructor_fun();

namespace KVT_impl {

// What the runtime knows of a record type: its number of fields, its
// constructor name and its fields as a tuple of references. Specialised for
// each record template below; every other type has no shape.
template <class R>
struct record_shape {
    static constexpr bool is_record = false;
};

// Overloaded for each record template below: the record type that a pointer's
// target is or derives from. Every other type has none.
void record_base(const void*);

// Appends "name(f1,...,fN)", the form of a record or of a type derived from
// one, its fields in the forms that `tag` selects.
template <class Tag, class R>
void append_record(Tag tag, std::string& out, const R& r);

// The hash of a record R from its fields, in field order.
template <class R>
std::size_t hash_record(const R& r);

// Whether every one of the types T is moved without throwing: by
// construction, and by assignment.
template <class... T>
constexpr bool nothrow_move_constructible = (... && std::is_nothrow_move_constructible<T>::value);
template <class... T>
constexpr bool nothrow_move_assignable = (... && std::is_nothrow_move_assignable<T>::value);

// How a record's assignment keeps the old value of one field of type T alive
// until the whole assignment ends, so that a source that lives anywhere
// inside that value (in an element of a list, a set or a map, at any depth)
// is still there for the fields after it. For a field of type T:
// - `held` keeps the old value's parts; it is made empty beside the
//   assignment and released when the assignment ends;
// - `assign(to, from, h)` is the field's own assignment of `from` (a constant,
//   or a value to move from), `h` keeping what it replaces; when it fails,
//   `to` keeps its old value;
// - `hold(field, h)` keeps the old value's parts in `h` and may leave `field`
//   empty, and `restore(field, h)` gives them back to a field that is still
//   empty: for a field that another type's own assignment assigns.
// A list field keeps its nodes through a shared copy, one count more. A set
// or a map field hands its chain over to `h` (a few pointers change hands, no
// node or element moves), is assigned while empty and takes its chain back if
// the assignment fails. A record field keeps each of its own fields in the
// same way. No element is copied, moved or compared beyond the field's own
// assignment, and each keeper costs O(1). A field of any other type keeps
// nothing; a module may specialise the keeper for a type of its own that
// holds values of the runtime's containers.
template <class T, class = void>
struct field_keeper {
    struct held {};
    template <class S>
    static void assign(T& to, S&& from, held&)
    {
        to = std::forward<S>(from);
    }
    static void hold(T&, held&) noexcept {}
    static void restore(T&, held&) noexcept {}
};

// The keeper of a list: its old nodes stay counted by a shared copy.
template <class L>
struct shared_keeper {
    using held = L;
    template <class S>
    static void assign(L& to, S&& from, held& h)
    {
        hold(to, h);
        to = std::forward<S>(from);
    }
    static void hold(const L& field, held& h) noexcept { h = field; }
    static void restore(L&, held&) noexcept {}
};

// The keeper of a set or a map, which owns its chain alone: the chain moves
// to the holder, and back if the field's assignment fails (a failed copy
// leaves the field empty, as it was).
template <class C>
struct owning_keeper {
    using held = C;
    template <class S>
    static void assign(C& to, S&& from, held& h)
    {
        hold(to, h);
        try {
            to = std::forward<S>(from);
        } catch (...) {
            restore(to, h);
            throw;
        }
    }
    static void hold(C& field, held& h) noexcept { h = std::move(field); }
    static void restore(C& field, held& h) noexcept
    {
        if (field.empty()) {
            field = std::move(h);
        }
    }
};

// The keeper of a record type R, field by field; see below.
template <class R>
struct record_keeper;

} // namespace KVT_impl

template <class T>
class KVTList;
template <class T>
class KVTSet;
template <class K, class V>
class KVTMap;

namespace KVT_impl {

template <class T>
struct field_keeper<KVTList<T>> : shared_keeper<KVTList<T>> {
};
template <class T>
struct field_keeper<KVTSet<T>> : owning_keeper<KVTSet<T>> {
};
template <class K, class V>
struct field_keeper<KVTMap<K, V>> : owning_keeper<KVTMap<K, V>> {
};

// Whether a record whose fields have the types F... is made field by field
// from arguments of the types A... only by naming the fields' constructors:
// each field is constructible from its argument, and at least one argument
// does not convert to its field. Exactly where the field constructor cannot
// take the arguments, so the two never compete; an argument that is the
// record itself, or a type derived from it, is left to its copy and move.
template <class Self, class Fields, class... A>
struct made_by_name : std::false_type {
};
template <class Self, class... F, class... A>
struct made_by_name<Self, std::tuple<F...>, A...>
    : std::bool_constant<(... && std::is_constructible<F, A&&>::value)
          && !(... && std::is_convertible<A&&, F>::value)
          && !(sizeof...(A) == 1 && (... && std::is_base_of<Self, std::decay_t<A>>::value))> {
};

} // namespace KVT_impl

// The record templates are written once, for every arity, by the macros below:
// KVT_PROD_EACH_n(M, S) expands to M(1) S() M(2) ... S() M(n).
#define KVT_PROD_COMMA() ,
#define KVT_PROD_AND() &&
#define KVT_PROD_NOTHING()
#define KVT_PROD_EACH_1(M, S) M(1)
#define KVT_PROD_EACH_2(M, S) KVT_PROD_EACH_1(M, S) S() M(2)
#define KVT_PROD_EACH_3(M, S) KVT_PROD_EACH_2(M, S) S() M(3)
#define KVT_PROD_EACH_4(M, S) KVT_PROD_EACH_3(M, S) S() M(4)
#define KVT_PROD_EACH_5(M, S) KVT_PROD_EACH_4(M, S) S() M(5)
#define KVT_PROD_EACH_6(M, S) KVT_PROD_EACH_5(M, S) S() M(6)
#define KVT_PROD_EACH_7(M, S) KVT_PROD_EACH_6(M, S) S() M(7)
#define KVT_PROD_EACH_8(M, S) KVT_PROD_EACH_7(M, S) S() M(8)

#define KVT_PROD_TYPE_PARAM(n) class T##n
#define KVT_PROD_TYPE_ARG(n) T##n
#define KVT_PROD_FIELD(n) T##n KVT_f##n;
#define KVT_PROD_VALUE_INIT(n) KVT_f##n()
#define KVT_PROD_PARAM(n) T##n KVT_p##n
#define KVT_PROD_FIELD_INIT(n) KVT_f##n(std::move(KVT_p##n))
#define KVT_PROD_ARG_PARAM(n) class KVT_A##n
#define KVT_PROD_ARG_TYPE(n) KVT_A##n
#define KVT_PROD_FWD_PARAM(n) KVT_A##n&& KVT_a##n
#define KVT_PROD_FWD_INIT(n) KVT_f##n(std::forward<KVT_A##n>(KVT_a##n))
#define KVT_PROD_FIELD_EQ(n) KVT_f##n == KVT_v.KVT_f##n
#define KVT_PROD_FIELD_REF(n) r.KVT_f##n

// A record of N fields owned by value, whose type is told apart from others
// with the same fields by its constructor name `NameFun`. The default-made
// record has every field value-initialised (0, false, 0.0, null, the empty
// text). Copying copies the fields in order; nothing is shared. Both
// assignments assign the fields of `KVT_v` in order 1, 2, ..., each by its
// own assignment alone: no field is copied or moved beyond that. `KVT_v` may
// live inside one of the old fields (in an element of a list, a set or a map
// field, at any depth), so each old field value is kept alive until the last
// field is assigned (see KVT_impl::field_keeper), at O(1) per field. When a
// field's assignment fails, the fields before it have their new values, it
// and the fields after it their old ones, and nothing leaks. A move throws
// only where a field's move assignment does. Each field type needs
// default construction, copying, assignment, `==` and a text form. Equality
// compares the fields in order and the first unequal field decides. The
// record has no members beyond its fields, its constructors, its assignments
// and `==`, and
// no base but the empty KVT_ops::home, which adds no storage. `EXPLICIT` is
// `explicit` for the one-field record, so that a bare field value does not
// silently convert to a record.
#define KVT_PROD_TEMPLATE(N)                                                                                 \
    template <KVT_PROD_EACH_##N(KVT_PROD_TYPE_PARAM, KVT_PROD_COMMA), KVT_cons_fun NameFun>
#define KVT_PROD_SELF(N) KVTProduct##N<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA), NameFun>

// clang-format off
#define KVT_DEFINE_PRODUCT(N, EXPLICIT)                                                                      \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    class KVTProduct##N : public KVT_ops::home<KVT_PROD_SELF(N)> {                                           \
    public:                                                                                                  \
        KVT_PROD_EACH_##N(KVT_PROD_FIELD, KVT_PROD_NOTHING)                                                  \
                                                                                                             \
        KVTProduct##N() : KVT_PROD_EACH_##N(KVT_PROD_VALUE_INIT, KVT_PROD_COMMA) {}                          \
        EXPLICIT KVTProduct##N(KVT_PROD_EACH_##N(KVT_PROD_PARAM, KVT_PROD_COMMA))                            \
            : KVT_PROD_EACH_##N(KVT_PROD_FIELD_INIT, KVT_PROD_COMMA)                                         \
        {                                                                                                    \
        }                                                                                                    \
        /* Fields made in place by their own constructors, explicit ones too: */                             \
        /* Item(1, "nut", 2) for a text field. Only where the constructor above */                           \
        /* does not take the arguments, and explicit, so that it neither changes */                          \
        /* nor adds to what braces or an implicit conversion to a record mean. */                            \
        template <KVT_PROD_EACH_##N(KVT_PROD_ARG_PARAM, KVT_PROD_COMMA),                                     \
            std::enable_if_t<KVT_impl::made_by_name<KVTProduct##N,                                           \
                                 std::tuple<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA)>,           \
                                 KVT_PROD_EACH_##N(KVT_PROD_ARG_TYPE, KVT_PROD_COMMA)>::value,               \
                int> = 0>                                                                                    \
        explicit KVTProduct##N(KVT_PROD_EACH_##N(KVT_PROD_FWD_PARAM, KVT_PROD_COMMA))                        \
            : KVT_PROD_EACH_##N(KVT_PROD_FWD_INIT, KVT_PROD_COMMA)                                           \
        {                                                                                                    \
        }                                                                                                    \
        KVTProduct##N(const KVTProduct##N&) = default;                                                       \
        KVTProduct##N(KVTProduct##N&&) noexcept(                                                             \
            KVT_impl::nothrow_move_constructible<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA)>)      \
            = default;                                                                                       \
        ~KVTProduct##N() = default;                                                                          \
        KVTProduct##N& operator=(const KVTProduct##N& KVT_v)                                                 \
        {                                                                                                    \
            if (this != &KVT_v) {                                                                            \
                typename KVT_impl::record_keeper<KVTProduct##N>::held kept;                                  \
                KVT_impl::record_keeper<KVTProduct##N>::assign(*this, KVT_v, kept);                          \
            }                                                                                                \
            return *this;                                                                                    \
        }                                                                                                    \
        KVTProduct##N& operator=(KVTProduct##N&& KVT_v) noexcept(                                            \
            KVT_impl::nothrow_move_assignable<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA)>)         \
        {                                                                                                    \
            if (this != &KVT_v) {                                                                            \
                typename KVT_impl::record_keeper<KVTProduct##N>::held kept;                                  \
                KVT_impl::record_keeper<KVTProduct##N>::assign(*this, std::move(KVT_v), kept);               \
            }                                                                                                \
            return *this;                                                                                    \
        }                                                                                                    \
        bool operator==(const KVTProduct##N& KVT_v) const                                                    \
        {                                                                                                    \
            return KVT_PROD_EACH_##N(KVT_PROD_FIELD_EQ, KVT_PROD_AND);                                       \
        }                                                                                                    \
    };                                                                                                       \
                                                                                                             \
    namespace KVT_impl {                                                                                     \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    struct record_shape<KVT_PROD_SELF(N)> {                                                                  \
        static constexpr bool is_record = true;                                                              \
        static constexpr int arity = N;                                                                      \
        static const char* name() { return NameFun(); }                                                      \
        template <class R>                                                                                   \
        static auto tie(R& r)                                                                                \
        {                                                                                                    \
            return std::tie(KVT_PROD_EACH_##N(KVT_PROD_FIELD_REF, KVT_PROD_COMMA));                          \
        }                                                                                                    \
    };                                                                                                       \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    KVT_PROD_SELF(N) record_base(const KVT_PROD_SELF(N)*);                                                   \
    /* The record's in-place form, also taken by a class derived from it. */                                 \
    template <class Tag, KVT_PROD_EACH_##N(KVT_PROD_TYPE_PARAM, KVT_PROD_COMMA), KVT_cons_fun NameFun>       \
    void append_form(Tag tag, std::string& out, const KVT_PROD_SELF(N)& KVT_v)                               \
    {                                                                                                        \
        append_record(tag, out, KVT_v);                                                                      \
    }                                                                                                        \
    /* Hashed by KVT_hash exactly when every field is. */                                                    \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    struct hash_rule<KVT_PROD_SELF(N)> {                                                                     \
        static constexpr bool enabled = all_hashable<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA)>;  \
        static std::size_t apply(const KVT_PROD_SELF(N)& KVT_v) { return hash_record(KVT_v); }               \
    };                                                                                                       \
    }                                                                                                        \
                                                                                                             \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    std::string KVT_to_string(const KVT_PROD_SELF(N)& KVT_v)                                                 \
    {                                                                                                        \
        std::string s;                                                                                       \
        KVT_impl::append_record(KVT_impl::form_tag{}, s, KVT_v);                                             \
        return s;                                                                                            \
    }
// clang-format on

// A record's move is noexcept exactly when its fields' moves are.
// NOLINTBEGIN(performance-noexcept-move-constructor)
KVT_DEFINE_PRODUCT(1, explicit)
KVT_DEFINE_PRODUCT(2, )
KVT_DEFINE_PRODUCT(3, )
KVT_DEFINE_PRODUCT(4, )
KVT_DEFINE_PRODUCT(5, )
KVT_DEFINE_PRODUCT(6, )
KVT_DEFINE_PRODUCT(7, )
KVT_DEFINE_PRODUCT(8, )
// NOLINTEND(performance-noexcept-move-constructor)

namespace KVT_impl {

// The record type that R is or derives from (a `struct Node : KVTProduct3<...>`
// has its base's shape); void for every other type.
template <class R>
using record_of = decltype(record_base(static_cast<const R*>(nullptr)));

// Whether R is a record or derives from one; false for every type that is no
// class (a function, such as a stream manipulator, included).
template <class R, class = void>
struct is_record_type : std::false_type {
};
template <class R>
struct is_record_type<R, std::enable_if_t<std::is_class<R>::value>>
    : std::integral_constant<bool, record_shape<record_of<R>>::is_record> {
};
template <class R>
constexpr bool is_record = is_record_type<R>::value;

// The fields of `r`, a record or a type derived from one, as a tuple of references.
template <class R>
auto fields(R& r)
{
    return record_shape<record_of<R>>::tie(r);
}

// The holders of the fields of a record, as a tuple of the fields' `held`.
template <class Fields>
struct fields_held;
template <class... F>
struct fields_held<std::tuple<F&...>> {
    using type = std::tuple<typename field_keeper<F>::held...>;
};

// A field of the source passed on as the assignment takes it: moved from a
// source that is moved (S is not a reference), as a constant otherwise.
template <class S, class F>
constexpr decltype(auto) source_field(F& f) noexcept
{
    if constexpr (std::is_reference<S>::value) {
        return static_cast<const F&>(f);
    } else {
        return std::move(f);
    }
}

// A record of exactly the type R: its fields are assigned, held and restored
// in field order, each through its own keeper.
template <class R>
struct record_keeper {
    using field_refs = decltype(record_shape<R>::tie(std::declval<R&>()));
    using held = typename fields_held<field_refs>::type;
    using order = std::make_index_sequence<std::tuple_size<field_refs>::value>;
    template <std::size_t I>
    using keeper = field_keeper<std::remove_reference_t<std::tuple_element_t<I, field_refs>>>;

    template <class S>
    static void assign(R& to, S&& from, held& h)
    {
        assign_each<S>(to, from, h, order{});
    }
    static void hold(R& field, held& h) noexcept { hold_each(field, h, order{}); }
    static void restore(R& field, held& h) noexcept { restore_each(field, h, order{}); }

private:
    template <class S, class From, std::size_t... I>
    static void assign_each(R& to, From& from, held& h, std::index_sequence<I...>)
    {
        const field_refs t = record_shape<R>::tie(to);
        const auto f = record_shape<R>::tie(from);
        (keeper<I>::assign(std::get<I>(t), source_field<S>(std::get<I>(f)), std::get<I>(h)), ...);
    }
    template <std::size_t... I>
    static void hold_each(R& field, held& h, std::index_sequence<I...>) noexcept
    {
        const field_refs t = record_shape<R>::tie(field);
        (keeper<I>::hold(std::get<I>(t), std::get<I>(h)), ...);
    }
    template <std::size_t... I>
    static void restore_each(R& field, held& h, std::index_sequence<I...>) noexcept
    {
        const field_refs t = record_shape<R>::tie(field);
        (keeper<I>::restore(std::get<I>(t), std::get<I>(h)), ...);
    }
};

// A record field of exactly a record type.
template <class R>
struct field_keeper<R, std::enable_if_t<is_record<R> && std::is_same<record_of<R>, R>::value>>
    : record_keeper<R> {
};

// A field of a class derived from a record is assigned by the class's own
// assignment; beforehand the fields of its record are held, and where that
// assignment fails, those left empty take their old values back (a set or a
// map field that it had assigned an empty value included).
template <class D>
struct field_keeper<D, std::enable_if_t<is_record<D> && !std::is_same<record_of<D>, D>::value>> {
    using base = record_keeper<record_of<D>>;
    using held = typename base::held;
    template <class S>
    static void assign(D& to, S&& from, held& h)
    {
        hold(to, h);
        try {
            to = std::forward<S>(from);
        } catch (...) {
            restore(to, h);
            throw;
        }
    }
    static void hold(D& field, held& h) noexcept { base::hold(field, h); }
    static void restore(D& field, held& h) noexcept { base::restore(field, h); }
};

template <class Tag, class R>
void append_record(Tag tag, std::string& out, const R& r)
{
    out += record_shape<record_of<R>>::name();
    out += '(';
    const char* separator = "";
    std::apply(
        [&](const auto&... field) {
            ((out += separator, append_text(tag, out, field), separator = ","), ...);
        },
        fields(r));
    out += ')';
}

template <class R>
std::size_t hash_record(const R& r)
{
    return std::apply([](const auto&... field) { return hash_fields(field...); }, fields(r));
}

} // namespace KVT_impl

// The negation of `==`, for a record or a type derived from one: a template,
// so that a module's own `operator!=` for its record type is chosen over it
// without ambiguity.
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int> = 0>
bool operator!=(const R& a, const R& b)
{
    return !(a == b);
}

// Reads one product token and accepts a name only when it equals `KVT_cons_string`.
void KVT_input_cons(std::istream& KVT_is, KVT_input_token_type& KVT_token, const char* KVT_cons_string);
// Reads one product token and accepts punctuation only.
void KVT_input_token(std::istream& KVT_is, KVT_input_token_type& KVT_token);

#endif
