// Product records of one to eight fields with a constructor name, and the product token wrappers.
#ifndef KVT_PROD_H
#define KVT_PROD_H

#include <istream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/KVT_hash.h"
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

// Appends "name(f1,...,fN)", the form of a record or of a type derived from one.
template <class R>
void append_record(std::string& out, const R& r);

// The hash of a record R from its fields, in field order.
template <class R>
std::size_t hash_record(const R& r);

// Whether every one of the types T is moved without throwing: by
// construction alone, and by construction and assignment.
template <class... T>
constexpr bool nothrow_move_constructible = (... && std::is_nothrow_move_constructible<T>::value);
template <class... T>
constexpr bool nothrow_moves
    = nothrow_move_constructible<T...> && (... && std::is_nothrow_move_assignable<T>::value);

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
#define KVT_PROD_FIELD_TAKE(n) KVT_f##n = std::move(made.KVT_f##n);
#define KVT_PROD_FIELD_EQ(n) KVT_f##n == KVT_v.KVT_f##n
#define KVT_PROD_FIELD_REF(n) r.KVT_f##n

// A record of N fields owned by value, whose type is told apart from others
// with the same fields by its constructor name `NameFun`. The default-made
// record has every field value-initialised (0, false, 0.0, null, the empty
// text). Copying copies the fields in order; nothing is shared. Both
// assignments first make the new value whole, a copy (or a move) of `KVT_v`,
// and then move its fields in, in order 1, 2, ...: `KVT_v` may live inside one
// of the old fields (in an element of a list field, reached through an
// iterator), and releasing that field would destroy it. A failure to make the
// new value leaves the record as it was. A move throws only where a field's
// move does. Each field type needs
// default construction, copying, assignment, `==` and a text form. Equality
// compares the fields in order and the first unequal field decides. The
// record has no base class and no members beyond its fields, its
// constructors and `==`. `EXPLICIT` is `explicit` for the one-field record, so
// that a bare field value does not silently convert to a record.
#define KVT_PROD_TEMPLATE(N)                                                                                 \
    template <KVT_PROD_EACH_##N(KVT_PROD_TYPE_PARAM, KVT_PROD_COMMA), KVT_cons_fun NameFun>
#define KVT_PROD_SELF(N) KVTProduct##N<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA), NameFun>

// clang-format off
#define KVT_DEFINE_PRODUCT(N, EXPLICIT)                                                                      \
    KVT_PROD_TEMPLATE(N)                                                                                     \
    class KVTProduct##N {                                                                                    \
    public:                                                                                                  \
        KVT_PROD_EACH_##N(KVT_PROD_FIELD, KVT_PROD_NOTHING)                                                  \
                                                                                                             \
        KVTProduct##N() : KVT_PROD_EACH_##N(KVT_PROD_VALUE_INIT, KVT_PROD_COMMA) {}                          \
        EXPLICIT KVTProduct##N(KVT_PROD_EACH_##N(KVT_PROD_PARAM, KVT_PROD_COMMA))                            \
            : KVT_PROD_EACH_##N(KVT_PROD_FIELD_INIT, KVT_PROD_COMMA)                                         \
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
                KVTProduct##N made(KVT_v);                                                                   \
                KVT_PROD_EACH_##N(KVT_PROD_FIELD_TAKE, KVT_PROD_NOTHING)                                     \
            }                                                                                                \
            return *this;                                                                                    \
        }                                                                                                    \
        KVTProduct##N& operator=(KVTProduct##N&& KVT_v) noexcept(                                            \
            KVT_impl::nothrow_moves<KVT_PROD_EACH_##N(KVT_PROD_TYPE_ARG, KVT_PROD_COMMA)>)                   \
        {                                                                                                    \
            if (this != &KVT_v) {                                                                            \
                KVTProduct##N made(std::move(KVT_v));                                                        \
                KVT_PROD_EACH_##N(KVT_PROD_FIELD_TAKE, KVT_PROD_NOTHING)                                     \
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
    KVT_PROD_TEMPLATE(N)                                                                                     \
    void append_form(form_tag, std::string& out, const KVT_PROD_SELF(N)& KVT_v)                              \
    {                                                                                                        \
        append_record(out, KVT_v);                                                                           \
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
        KVT_impl::append_record(s, KVT_v);                                                                   \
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

template <class R>
void append_record(std::string& out, const R& r)
{
    out += record_shape<record_of<R>>::name();
    out += '(';
    const char* separator = "";
    std::apply(
        [&](const auto&... field) {
            ((out += separator, KVT_append_text(out, field), separator = ","), ...);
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
