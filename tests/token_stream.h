// Test support for the token readers: stream position and state, the readers as one shape, other blanks.
#ifndef TESTS_TOKEN_STREAM_H
#define TESTS_TOKEN_STREAM_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <istream>
#include <locale>
#include <string>
#include <vector>

#include "core/KVT_typs.h"

using State = std::ios_base::iostate;
constexpr State good = std::ios_base::goodbit;
constexpr State bad = std::ios_base::badbit;
constexpr State eof_fail = std::ios_base::eofbit | std::ios_base::failbit;

// The characters of the stream consumed so far, whatever its state.
inline std::size_t position(std::istream& is)
{
    return static_cast<std::size_t>(is.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

// Checks how far the reader got in `input` and the state it left.
inline void expect_stream(
    std::istream& is, const std::string& input, std::size_t consumed, State state, const std::string& what)
{
    EXPECT_EQ(is.rdstate(), state) << what;
    EXPECT_EQ(position(is), consumed) << what;
    const int next = consumed < input.size() ? static_cast<unsigned char>(input[consumed]) : EOF;
    EXPECT_EQ(is.rdbuf()->sgetc(), next) << what << ": next unread character";
}

// A name of `n` characters that uses every kind of later character.
inline std::string long_name(std::size_t n)
{
    const std::string later = "a1_'`Z9z";
    std::string s = "`";
    while (s.size() < n) {
        s += later[s.size() % later.size()];
    }
    return s;
}

// The readers as one shape: the token (or the value read) as an integer. The
// punctuation readers start from a token value no error case expects, so a
// reader that leaves its token unset shows.
inline int read_set(std::istream& is)
{
    SetToken t = st_enumeration_separator;
    input_SetToken(is, t);
    return t;
}
inline int read_list(std::istream& is)
{
    ListToken t = lt_enumeration_separator;
    input_ListToken(is, t);
    return t;
}
inline int read_map(std::istream& is)
{
    MapToken t = mt_enumeration_separator;
    input_MapToken(is, t);
    return t;
}

inline int read_fetch(std::istream& is)
{
    char buf[KVT_buf_size];
    KVT_input_token_type t = 0;
    KVT_fetch_token(is, t, buf);
    return t;
}
inline int read_oct(std::istream& is) { return static_cast<unsigned char>(KVT_get_oct(is)); }

// A stream's blanks are those of its locale: this one counts ";" and code 0xA0
// as blanks and the tab as none.
class SemicolonBlanks : public std::ctype<char> {
public:
    SemicolonBlanks() : std::ctype<char>(table()) {}

private:
    static const mask* table()
    {
        static const std::vector<mask> t = [] {
            std::vector<mask> m(classic_table(), classic_table() + table_size);
            m[';'] |= space;
            m[0xA0] |= space;
            m['\t'] &= static_cast<mask>(~space);
            return m;
        }();
        return t.data();
    }
};

// The locale owns its facets.
inline const std::locale& semicolon_blanks()
{
    static const std::locale loc(std::locale::classic(), new SemicolonBlanks);
    return loc;
}

#endif
