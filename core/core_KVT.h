// Diagnostics (warning and fatal reports) and the text forms of integers, reals and truth values.
#ifndef CORE_KVT_H
#define CORE_KVT_H

#include <string>
#include <type_traits>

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

// The scalar members of the text-form family; lists, sets, records, texts and
// characters add theirs. Each scalar type has its own form: an integer in
// decimal, a real as KVT_double_to_string, a truth value as "true"/"false", and
// a plain char as a quoted character like a KVT_char ('a', '\n').
inline std::string KVT_to_string(int f) { return KVT_int_to_string(f); }
inline std::string KVT_to_string(double f) { return KVT_double_to_string(f); }
inline std::string KVT_to_string(bool b) { return KVT_bool_to_string(b); }
std::string KVT_to_string(char c);

// Every other scalar (other integer widths, float, enumerations, pointers) has
// no text form of its own: without this, it would silently take the form of
// whichever scalar it converts to (a pointer would print as a truth value).
template <class T, std::enable_if_t<std::is_scalar<T>::value, int> = 0>
std::string KVT_to_string(T) = delete;

// Appends the text form of `v` to `out`. Lists, sets, records and texts have
// their own forms that append in place, so a nested value's text is built in
// one string, in time linear in its length. Any other type appends its
// KVT_to_string. A module's own recursive type (a tree whose children are a
// list of trees) gets a linear text form by defining its own
// `void KVT_append_text(std::string&, const Tree&)` that appends its parts
// through KVT_append_text, and a KVT_to_string that calls it.
template <class T>
void KVT_append_text(std::string& out, const T& v)
{
    out += KVT_to_string(v);
}

#endif
