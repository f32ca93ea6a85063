// Characters and texts as plain values, the quoted text form of a text and the escape form of a character.
#ifndef KVT_TEXT_H
#define KVT_TEXT_H

#include <cassert>
#include <functional>
#include <string>
#include <utility>

#include "core/KVT_hash.h"

// One 8-bit character; code 0 by default.
class KVT_char {
public:
    char KVT_f1;

    KVT_char() : KVT_f1(0) {}
    // A plain character converts to a KVT_char wherever one is expected.
    // cppcheck-suppress noExplicitConstructor
    KVT_char(char p1) : KVT_f1(p1) {} // NOLINT(google-explicit-constructor)
    bool operator==(const KVT_char& v) const { return KVT_f1 == v.KVT_f1; }
    bool operator!=(const KVT_char& v) const { return !(*this == v); }
};

// A text: a plain value owning its characters (any 8-bit code, 0 included).
// Copying gives an equal, independent text.
class KVT_string {
public:
    std::string KVT_f1;

    KVT_string() = default;
    // A standard string converts to a text wherever one is expected.
    // cppcheck-suppress noExplicitConstructor
    KVT_string(std::string p1) : KVT_f1(std::move(p1)) {} // NOLINT(google-explicit-constructor)
    // A text literal converts too: KVT_string n = "bolt"; Item(1, "nut", 2).
    // cppcheck-suppress noExplicitConstructor
    KVT_string(const char* p1) // NOLINT(google-explicit-constructor)
        : KVT_f1((assert(p1 != nullptr && "a text made from a null pointer"), p1))
    {
    }
    bool operator==(const KVT_string& v) const { return KVT_f1 == v.KVT_f1; }
    bool operator!=(const KVT_string& v) const { return !(*this == v); }
    // A new text: these characters followed by `v`.
    KVT_string operator+(const KVT_char& v) const
    {
        KVT_string r(*this);
        r.KVT_f1 += v.KVT_f1;
        return r;
    }
};

inline std::size_t std::hash<KVT_char>::operator()(const KVT_char& c) const noexcept
{
    return std::hash<char>{}(c.KVT_f1);
}

inline std::size_t std::hash<KVT_string>::operator()(const KVT_string& s) const noexcept
{
    return std::hash<std::string>{}(s.KVT_f1);
}

inline int len(const KVT_string& s) { return static_cast<int>(s.KVT_f1.size()); }

// The text between two double quotes, nothing escaped.
std::string KVT_string_to_string(const KVT_string& s);
inline std::string KVT_to_string(const KVT_string& s) { return KVT_string_to_string(s); }
// The same form appended to `out`.
inline void KVT_append_text(std::string& out, const KVT_string& s)
{
    out += '"';
    out += s.KVT_f1;
    out += '"';
}

// The quoted form of a character: an apostrophe, the escape form of the
// character, an apostrophe ('a', '\n', '\''). A plain char has the same form.
std::string KVT_to_string(const KVT_char& c);

// The written form of `c` inside a quoted literal: a backslash pair for the
// eleven characters that have one, otherwise `c` itself.
std::string KVT_escape_char(char c);

#endif
