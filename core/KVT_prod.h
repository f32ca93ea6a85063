// Three-field product records with a constructor name, and the product token wrappers.
#ifndef KVT_PROD_H
#define KVT_PROD_H

#include <istream>
#include <string>
#include <type_traits>
#include <utility>

#include "core/core_KVT.h"
#include "core/core_io.h"

// A constructor-name function: returns the name as a terminated string.
typedef const char* (*KVT_cons_fun)();

// The empty constructor name of plain tuples.
const char* KVT_constructor_fun();

namespace KVT_impl {

// Whether every one of the types T is moved without throwing: by
// construction alone, and by construction and assignment.
template <class... T>
constexpr bool nothrow_move_constructible = (... && std::is_nothrow_move_constructible<T>::value);
template <class... T>
constexpr bool nothrow_moves
    = nothrow_move_constructible<T...> && (... && std::is_nothrow_move_assignable<T>::value);

} // namespace KVT_impl

// A record of three fields owned by value, whose type is told apart from others
// with the same fields by its constructor name `NameFun`. Copying copies the
// fields in order; nothing is shared. Each field type needs default
// construction, copying, assignment, `==` and a text form `KVT_to_string`.
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
class KVTProduct3 {
public:
    T1 KVT_f1;
    T2 KVT_f2;
    T3 KVT_f3;

    // Every field value-initialised: 0, false, 0.0 and null for scalars, the
    // default value of every other type (mk_Rec(0,"",false)).
    KVTProduct3() : KVT_f1(), KVT_f2(), KVT_f3() {}
    KVTProduct3(T1 KVT_p1, T2 KVT_p2, T3 KVT_p3)
        : KVT_f1(std::move(KVT_p1)), KVT_f2(std::move(KVT_p2)), KVT_f3(std::move(KVT_p3))
    {
    }
    KVTProduct3(const KVTProduct3&) = default;
    // A move throws only where a field's move does.
    // NOLINTNEXTLINE(performance-noexcept-move-constructor)
    KVTProduct3(KVTProduct3&&) noexcept(KVT_impl::nothrow_move_constructible<T1, T2, T3>) = default;
    ~KVTProduct3() = default;

    // Both assignments assign the fields in order 1, 2, 3. The old fields are
    // moved aside first and released only after the new values are in:
    // `KVT_v` may live inside one of them (in an element of a list field,
    // reached through an iterator), and then releasing that field destroys it.
    KVTProduct3& operator=(const KVTProduct3& KVT_v)
    {
        if (this != &KVT_v) {
            [[maybe_unused]] const KVTProduct3 old(std::move(*this));
            KVT_f1 = KVT_v.KVT_f1;
            KVT_f2 = KVT_v.KVT_f2;
            KVT_f3 = KVT_v.KVT_f3;
        }
        return *this;
    }
    // NOLINTNEXTLINE(performance-noexcept-move-constructor)
    KVTProduct3& operator=(KVTProduct3&& KVT_v) noexcept(KVT_impl::nothrow_moves<T1, T2, T3>)
    {
        if (this != &KVT_v) {
            [[maybe_unused]] const KVTProduct3 old(std::move(*this));
            KVT_f1 = std::move(KVT_v.KVT_f1);
            KVT_f2 = std::move(KVT_v.KVT_f2);
            KVT_f3 = std::move(KVT_v.KVT_f3);
        }
        return *this;
    }

    // Field by field in order; the first unequal field decides.
    bool operator==(const KVTProduct3& KVT_v) const
    {
        return KVT_f1 == KVT_v.KVT_f1 && KVT_f2 == KVT_v.KVT_f2 && KVT_f3 == KVT_v.KVT_f3;
    }
};

// The negation of `==`: a template, so that a module's own `operator!=` for
// its record type is chosen over it without ambiguity.
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
bool operator!=(const KVTProduct3<T1, T2, T3, NameFun>& KVT_a, const KVTProduct3<T1, T2, T3, NameFun>& KVT_b)
{
    return !(KVT_a == KVT_b);
}

// "name(f1,f2,f3)", with no blanks and the field forms unchanged, appended to `out`.
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
void KVT_append_text(std::string& out, const KVTProduct3<T1, T2, T3, NameFun>& KVT_v)
{
    out += NameFun();
    out += '(';
    KVT_append_text(out, KVT_v.KVT_f1);
    out += ',';
    KVT_append_text(out, KVT_v.KVT_f2);
    out += ',';
    KVT_append_text(out, KVT_v.KVT_f3);
    out += ')';
}

template <class T1, class T2, class T3, KVT_cons_fun NameFun>
std::string KVT_to_string(const KVTProduct3<T1, T2, T3, NameFun>& KVT_v)
{
    std::string s;
    KVT_append_text(s, KVT_v);
    return s;
}

// Reads one product token and accepts a name only when it equals `KVT_cons_string`.
void KVT_input_cons(std::istream& KVT_is, KVT_input_token_type& KVT_token, const char* KVT_cons_string);
// Reads one product token and accepts punctuation only.
void KVT_input_token(std::istream& KVT_is, KVT_input_token_type& KVT_token);

#endif
