// Test support: the token readers written with one stream call per character, the behaviour the readers keep.
#ifndef TESTS_REFERENCE_READER_H
#define TESTS_REFERENCE_READER_H

#include <cstring>
#include <istream>

#include "core/KVT_typs.h"

// The readers written with the stream's own calls, one `>>` or `get` per
// character and `putback` for the character after a name or a digit run: the
// stream behaviour that the readers keep while they read from the stream buffer.
namespace by_stream_calls {

// Reads tokens by single-character stream calls, so skipws and the state bits act as the standard
// library defines them. fetch handles parentheses, commas, operators and names, digits takes a run
// of digits, and set, list and map read their punctuation; what they share is the caller's stream.
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_name_start(char c) { return is_letter(c) || c == '`'; }
inline bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '`'; }
// strchr also finds the terminating zero, so without the test for 0 the character left by a failed
// read would count as an operator.
inline bool is_op(char c) { return c != 0 && std::strchr("%*+-/<>", c) != nullptr; }

inline void fetch(std::istream& is, KVT_input_token_type& token, char* buf)
{
    char c = 0;
    is >> c;
    if (c == '(' || c == ')' || c == ',') {
        token = c == '(' ? it_open_paren : c == ')' ? it_close_paren : it_comma;
        return;
    }
    int n = 0;
    bool too_long = false;
    if (is_op(c)) {
        buf[n++] = c;
        is.get(c);
        if (!is.fail() && c == '=') {
            buf[n++] = c;
            is.get(c);
        }
    } else if (is_name_start(c)) {
        buf[n++] = c;
        // An overlong name is read to its end though its tail is not stored, so the next token
        // does not start in the middle of it.
        while (is.get(c) && is_name_char(c)) {
            if (n < KVT_buf_size - 1) {
                buf[n++] = c;
            } else {
                too_long = true;
            }
        }
    } else {
        token = it_error;
        return;
    }
    // A name or operator needs a character after it: "abc" at the end of the input gives it_error,
    // an empty buf and badbit alone, since clear() replaces eofbit and failbit.
    if (is.fail()) {
        is.clear(std::ios_base::badbit);
        buf[0] = 0;
        token = it_error;
        return;
    }
    is.putback(c);
    buf[too_long ? 0 : n] = 0;
    token = too_long ? it_error : it_name;
}

inline int digits(std::istream& is, unsigned base)
{
    unsigned value = 0;
    char c = 0;
    is.get(c);
    while (!is.fail()) {
        const int w = is_digit(c)                ? c - '0'
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (w < 0) {
            break;
        }
        // Only the low eight bits are kept: decimal 300 goes 3, 30, then 300 & 255 = 44.
        value = (value * base + static_cast<unsigned>(w)) & 0xFFU;
        is.get(c);
    }
    // At the end of the input there is nothing to put back, and eofbit and failbit stay set even
    // after valid digits.
    if (!is.fail()) {
        is.putback(c);
    }
    return static_cast<int>(value);
}

inline int set(std::istream& is)
{
    char c = 0;
    is >> c;
    return c == '{' ? st_open_set : c == '}' ? st_close_set : c == ',' ? st_enumeration_separator : st_error;
}

inline int list(std::istream& is)
{
    char c = 0;
    is >> c;
    if (c == ',') {
        return lt_enumeration_separator;
    }
    if (c != '<' && c != '.') {
        return lt_error;
    }
    // d stays 0 if the input ends here, which matches neither pair and gives lt_error.
    char d = 0;
    is >> d;
    return c == '<' && d == '.' ? lt_open_list : c == '.' && d == '>' ? lt_close_list : lt_error;
}

inline int map(std::istream& is)
{
    char c = 0;
    is >> c;
    switch (c) {
    case '[': return mt_open_map;
    case ']': return mt_close_map;
    case ',': return mt_enumeration_separator;
    case '+': {
        char d = 0;
        is >> d;
        return d == '>' ? mt_maps_to : mt_error;
    }
    default: return mt_error;
    }
}

} // namespace by_stream_calls

#endif
