// Diagnostics (warning and fatal reports) and the text forms of integers, reals and truth values.
#ifndef CORE_KVT_H
#define CORE_KVT_H

#include <string>
#include <type_traits>
#include <utility>

// Writes the message and one line feed to standard output; evaluation goes on.
void KVT_warn(const std::string& s);

// Writes the message and one line feed to standard output, makes sure that all
// output so far has reached it, then ends the process through abort.
[[noreturn]] void KVT_fail(const std::string& s);

// True exactly for 0 and every positive integer.
inline bool KVT_is_Nat(int i) { return i >= 0; }

std::string KVT_int_to_string(int f);
std::string KVT_double_to_string(double f);
std::string KVT_bool_to_string(bool b);

inline std::string KVT_to_string(int f) { return KVT_int_to_string(f); }

class KVT_string;

namespace KVT_impl {

// The integer types written in decimal: all but bool and plain char, which
// have forms of their own. signed char and unsigned char are small numbers.
template <class T>
using is_decimal = std::bool_constant<std::is_integral<T>::value && !std::is_same<T, bool>::value
    && !std::is_same<T, char>::value && sizeof(T) <= sizeof(long long)>;

// An enumeration whose values convert to integers by themselves: written as its value.
template <class T>
using is_unscoped_enum
    = std::bool_constant<std::is_enum<T>::value && std::is_convertible<T, long long>::value>;

template <class T>
using is_real
    = std::disjunction<std::is_same<T, float>, std::is_same<T, double>, std::is_same<T, long double>>;

template <class T>
using has_scalar_form = std::disjunction<is_decimal<T>, is_unscoped_enum<T>, is_real<T>,
    std::is_same<T, bool>, std::is_same<T, char>>;

// Scalars that convert to no integer by themselves and so have no form. A
// class, not an alias, so that a compiler's message on a call names it.
template <class T>
struct no_text_form_for_pointers_or_scoped_enums
    : std::bool_constant<std::is_pointer<T>::value || std::is_member_pointer<T>::value
          || std::is_null_pointer<T>::value || (std::is_enum<T>::value && !is_unscoped_enum<T>::value)> {
};

// The argument that selects the runtime's own in-place forms (`append_form`),
// which each facility declares in this namespace: the forms KVT_to_string
// gives.
struct form_tag {};

// The argument that selects the forms `<<` writes, which the readers read back
// to an equal value: the same as form_tag's but for texts and reals. Inside a
// text `"` is written `\"` and `\` is written `\\`; a real whose six digits do
// not read back as itself is written in the shortest digits that do. Lists,
// sets, maps and records pass the tag they were given on to their elements.
struct save_tag {};

// "%#G" of a finite or non-finite value, appended: see KVT_double_to_string.
void append_real(std::string& out, double f);
void append_real(std::string& out, long double f);
// The saved form of a real: its "%#G" form when that reads back as the same
// value (non-finite values always do), otherwise the shortest digits that read
// back as it, with an upper-case "E" ("0.30000000000000004", "1234567",
// "1.7976931348623157E+308"). A float's "%#G" form is its double's.
void append_saved_real(std::string& out, float f);
void append_saved_real(std::string& out, double f);
void append_saved_real(std::string& out, long double f);
// The real that the numeral [first, last) stands for, as the readers read it;
// false when it is not one numeral or is beyond the type's range (a value too
// small for any subnormal is beyond it too). A float is parsed as a double
// and rounded once, so that the "%#G" forms of float subnormals read back.
bool parse_real(const char* first, const char* last, float& v);
bool parse_real(const char* first, const char* last, double& v);
bool parse_real(const char* first, const char* last, long double& v);
// The quoted form of a character: an apostrophe, its escape form, an apostrophe.
void append_quoted(std::string& out, char c);

// The decimal numeral, as "%d" writes an int: a "-" for negative values, no
// padding and no leading zeros.
void append_decimal(std::string& out, int v);
void append_decimal(std::string& out, unsigned v);
void append_decimal(std::string& out, long long v);
void append_decimal(std::string& out, unsigned long long v);

// The same for any integer type, widened to one of those without narrowing.
template <class I>
void append_integer(std::string& out, I v)
{
    constexpr bool narrow = sizeof(I) <= sizeof(int);
    using Signed = std::conditional_t<narrow, int, long long>;
    using Unsigned = std::conditional_t<narrow, unsigned, unsigned long long>;
    append_decimal(out, static_cast<std::conditional_t<std::is_signed<I>::value, Signed, Unsigned>>(v));
}

template <class T, std::enable_if_t<has_scalar_form<T>::value, int> = 0>
void append_form(form_tag, std::string& out, T v)
{
    if constexpr (std::is_same<T, bool>::value) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same<T, char>::value) {
        append_quoted(out, v);
    } else if constexpr (std::is_same<T, long double>::value) {
        append_real(out, v);
    } else if constexpr (is_real<T>::value) {
        append_real(out, static_cast<double>(v));
    } else if constexpr (std::is_enum<T>::value) {
        append_integer(out, static_cast<std::underlying_type_t<T>>(v));
    } else {
        append_integer(out, v);
    }
}

template <class T, std::enable_if_t<has_scalar_form<T>::value, int> = 0>
void append_form(save_tag, std::string& out, T v)
{
    if constexpr (is_real<T>::value) {
        append_saved_real(out, v);
    } else {
        append_form(form_tag{}, out, v);
    }
}

} // namespace KVT_impl

// The other scalar members of the text-form family; lists, sets, maps,
// records, texts and characters add theirs. Every integer type is written in decimal,
// exactly (5000000000LL gives 5000000000; signed and unsigned char are numbers),
// an unscoped enumeration as its value, float, double and long double as
// KVT_double_to_string writes a real, a truth value as "true"/"false", and a
// plain char as a quoted character like a KVT_char ('a', '\n'). They are
// templates, so a module's own non-template KVT_to_string for one of these
// types takes precedence in its calls.
template <class T, std::enable_if_t<KVT_impl::has_scalar_form<T>::value, int> = 0>
std::string KVT_to_string(T v)
{
    std::string s;
    KVT_impl::append_form(KVT_impl::form_tag{}, s, v);
    return s;
}

// Pointers, scoped enumerations and null pointer constants have no text form.
// A call with one selects this deleted overload, whose condition names the
// cause, instead of failing against every other member of the family.
template <class T, std::enable_if_t<KVT_impl::no_text_form_for_pointers_or_scoped_enums<T>::value, int> = 0>
std::string KVT_to_string(T) = delete;

namespace KVT_impl {

// Converts to `const T&` and to nothing else. A call KVT_to_string(probe<T>)
// cannot deduce any function template's parameters (deduction sees no
// conversions), so it finds exactly the non-template KVT_to_string overloads
// that take a T, among them those in T's own namespace through the probe's
// template argument.
template <class T>
struct probe {
    operator const T&() const; // NOLINT(google-explicit-constructor)
};

// Whether a non-template KVT_to_string takes a T: a module's own form for a
// class type, which then decides what T looks like inside other values. The
// runtime's own text form of a KVT_string is not a module's.
template <class T, class = void>
struct has_own_form : std::false_type {
};
template <class T>
struct has_own_form<T, std::void_t<decltype(KVT_to_string(std::declval<probe<T>>()))>>
    : std::bool_constant<!std::is_same<T, KVT_string>::value> {
};

// Whether the runtime appends a T in place: true for its own types, for types
// derived from them, and for the scalars.
template <class T, class = void>
struct has_runtime_form : std::false_type {
};
template <class T>
struct has_runtime_form<T,
    std::void_t<decltype(append_form(form_tag{}, std::declval<std::string&>(), std::declval<const T&>()))>>
    : std::true_type {
};

// Whether any KVT_to_string takes a T.
template <class T, class = void>
struct has_text_form : std::false_type {
};
template <class T>
struct has_text_form<T, std::void_t<decltype(KVT_to_string(std::declval<const T&>()))>> : std::true_type {
};

template <class T>
constexpr bool lacks_text_form = !has_text_form<T>::value;

// The runtime's own form is the one to append unless a module has its own.
template <class T>
using appends_in_place = std::conjunction<has_runtime_form<T>,
    std::negation<std::conjunction<std::is_class<T>, has_own_form<T>>>>;

} // namespace KVT_impl

// Appends the text form of `v` to `out`: exactly the text KVT_to_string(v)
// returns. Lists, sets, maps, records (also as the base of a module's class),
// texts, characters and scalars append in place, so a nested value's text is
// built in one string, in time linear in its length. A class type for which a
// module defines its own non-template KVT_to_string, and every other type,
// appends that KVT_to_string. A module's own recursive type (a tree whose children are
// a list of trees) gets a linear text form by defining its own
// `void KVT_append_text(std::string&, const Tree&)` that appends its parts
// through KVT_append_text, and a KVT_to_string that calls it.
template <class T>
void KVT_append_text(std::string& out, const T& v)
{
    if constexpr (KVT_impl::appends_in_place<T>::value) {
        append_form(KVT_impl::form_tag{}, out, v);
    } else if constexpr (KVT_impl::has_text_form<T>::value) {
        out += KVT_to_string(v);
    } else {
        static_assert(!KVT_impl::lacks_text_form<T>,
            "this type has no text form: define std::string KVT_to_string(const T&) for it");
    }
}

namespace KVT_impl {

// Appends the form of `v` that the tag selects, as an element or field of a
// list, set, map or record. The plain form is KVT_append_text's, so that a
// module's own KVT_append_text takes part. The saved form of a value the
// runtime appends in place is its save_tag form; a module's own type is
// written as its KVT_append_text or KVT_to_string writes it, in both forms.
template <class T>
void append_text(form_tag, std::string& out, const T& v)
{
    KVT_append_text(out, v);
}

template <class T>
void append_text(save_tag tag, std::string& out, const T& v)
{
    if constexpr (appends_in_place<T>::value) {
        append_form(tag, out, v);
    } else {
        KVT_append_text(out, v);
    }
}

// The form `<<` writes of `v`, which KVT_read reads back to an equal value.
template <class T>
std::string saved_form(const T& v)
{
    std::string s;
    append_text(save_tag{}, s, v);
    return s;
}

} // namespace KVT_impl

#endif
