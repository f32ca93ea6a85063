// Characters and texts as plain values, the quoted text form of a text and the escape form of a character.
#ifndef KVT_TEXT_H
#define KVT_TEXT_H

#include <cassert>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/KVT_hash.h"
#include "core/KVT_names.h"
#include "core/core_KVT.h"

// One 8-bit character; code 0 by default.
class KVT_char {
public:
    char KVT_f1;

    KVT_char() : KVT_f1(0) {}
    // A plain character converts to a KVT_char wherever one is expected.
    // cppcheck-suppress noExplicitConstructor
    KVT_char(char p1) : KVT_f1(p1) {} // NOLINT(google-explicit-constructor)
    bool operator==(const KVT_char& v) const { return KVT_f1 == v.KVT_f1; }
};

// A text: a plain value owning its characters (any 8-bit code, 0 included).
// Copying gives an equal, independent text. Its empty base makes calls on a
// text look in KVT_ops too, where the runtime's hints for the collection
// operations that a text spells otherwise (`card(t)` for `len(t)`) are.
class KVT_string : public KVT_ops::home<KVT_string> {
public:
    std::string KVT_f1;

    KVT_string() = default;
    // A standard string converts to a text wherever one is expected.
    // cppcheck-suppress noExplicitConstructor
    KVT_string(std::string p1) : KVT_f1(std::move(p1)) {} // NOLINT(google-explicit-constructor)
    // A text made from a literal when asked for by name: KVT_string("bolt").
    // Explicit, so that a literal reaches a text only through a standard
    // string, and `f("x")` with both `f(std::string)` and `f(KVT_string)`
    // takes the first.
    explicit KVT_string(const char* p1)
        : KVT_f1((assert(p1 != nullptr && "a text made from a null pointer"), p1))
    {
    }
    bool operator==(const KVT_string& v) const { return KVT_f1 == v.KVT_f1; }
    // A new text: these characters followed by `v`.
    KVT_string operator+(const KVT_char& v) const
    {
        KVT_string r(*this);
        r.KVT_f1 += v.KVT_f1;
        return r;
    }
};

// The negations of `==`. They are templates, so that a module's own
// `operator!=` with the same parameters is chosen over them without ambiguity.
template <class = void>
bool operator!=(const KVT_char& a, const KVT_char& b)
{
    return !(a == b);
}
template <class = void>
bool operator!=(const KVT_string& a, const KVT_string& b)
{
    return !(a == b);
}

inline std::size_t KVT_impl::hash_rule<KVT_char>::apply(const KVT_char& c) noexcept
{
    return std::hash<char>{}(c.KVT_f1);
}

inline std::size_t KVT_impl::hash_rule<KVT_string>::apply(const KVT_string& s) noexcept
{
    return std::hash<std::string>{}(s.KVT_f1);
}

inline int len(const KVT_string& s) { return static_cast<int>(s.KVT_f1.size()); }

// The text between two double quotes, nothing escaped.
std::string KVT_string_to_string(const KVT_string& s);
inline std::string KVT_to_string(const KVT_string& s) { return KVT_string_to_string(s); }

namespace KVT_impl {

// The characters of a text between double quotes, `"` written `\"` and `\`
// written `\\`, every other character as it is: the text's saved form.
void append_saved_text(std::string& out, const std::string& s);

// The forms of a text and of a character appended to `out`. Templates, so
// that a value which merely converts to a text or a character takes neither.
// A character's escape form reads back as it, so both tags write it alike.
template <class S, std::enable_if_t<std::is_same<S, KVT_string>::value, int> = 0>
void append_form(form_tag, std::string& out, const S& s)
{
    out += '"';
    out += s.KVT_f1;
    out += '"';
}

template <class S, std::enable_if_t<std::is_same<S, KVT_string>::value, int> = 0>
void append_form(save_tag, std::string& out, const S& s)
{
    append_saved_text(out, s.KVT_f1);
}

template <class Tag, class C, std::enable_if_t<std::is_base_of<KVT_char, C>::value, int> = 0>
void append_form(Tag, std::string& out, const C& c)
{
    append_quoted(out, c.KVT_f1);
}

} // namespace KVT_impl

// The quoted form of a character: an apostrophe, the escape form of the
// character, an apostrophe ('a', '\n', '\''). A plain char has the same form.
template <class C, std::enable_if_t<std::is_base_of<KVT_char, C>::value, int> = 0>
std::string KVT_to_string(const C& c)
{
    std::string s;
    KVT_impl::append_quoted(s, c.KVT_f1);
    return s;
}

// The written form of `c` inside a quoted literal: a backslash pair for the
// eleven characters that have one, otherwise `c` itself.
std::string KVT_escape_char(char c);

#endif
