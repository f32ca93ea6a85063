// The product token reader and the escape-digit readers.
#include "core/core_io.h"

namespace {

// Character classes of the classic locale, ASCII only, so that codes of 128
// and above belong to none and no negative `char` meets <cctype>.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return is_letter(c) || c == '`'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '`'; }

int hex_worth(char c)
{
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads a run of digits in base `base`, keeping the value modulo 256.
char get_digits(std::istream& is, unsigned base)
{
    unsigned value = 0;
    char c = 0;
    is.get(c);
    while (!is.fail()) {
        int w = base == 8 ? (is_digit(c) ? c - '0' : -1) : hex_worth(c);
        if (w < 0) {
            break;
        }
        value = (value * base + static_cast<unsigned>(w)) & 0xFFU;
        is.get(c);
    }
    if (!is.fail()) {
        is.putback(c);
    }
    return static_cast<char>(value);
}

} // namespace

bool KVT_isop(char c)
{
    switch (c) {
    case '%':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '>': return true;
    default: return false;
    }
}

void KVT_fetch_token(std::istream& KVT_is, KVT_input_token_type& KVT_token, char* KVT_buf)
{
    char c = 0;
    KVT_is >> c;
    if (c == '(') {
        KVT_token = it_open_paren;
        return;
    }
    if (c == ')') {
        KVT_token = it_close_paren;
        return;
    }
    if (c == ',') {
        KVT_token = it_comma;
        return;
    }
    int n = 0;
    bool too_long = false;
    if (KVT_isop(c)) {
        KVT_buf[n++] = c;
        KVT_is.get(c);
        if (!KVT_is.fail() && c == '=') {
            KVT_buf[n++] = c;
            KVT_is.get(c);
        }
    } else if (is_name_start(c)) {
        KVT_buf[n++] = c;
        while (KVT_is.get(c) && is_name_char(c)) {
            if (n < KVT_buf_size - 1) {
                KVT_buf[n++] = c;
            } else {
                too_long = true;
            }
        }
    } else {
        KVT_token = it_error;
        return;
    }
    if (KVT_is.fail()) {
        KVT_is.clear(std::ios_base::badbit);
        KVT_buf[0] = 0;
        KVT_token = it_error;
        return;
    }
    KVT_is.putback(c);
    if (too_long) {
        KVT_buf[0] = 0;
        KVT_token = it_error;
        return;
    }
    KVT_buf[n] = 0;
    KVT_token = it_name;
}

bool KVT_streq(const char* a, const char* b)
{
    while (*a == *b && *a != 0) {
        ++a;
        ++b;
    }
    return *a == *b;
}

char KVT_get_oct(std::istream& KVT_is) { return get_digits(KVT_is, 8); }
char KVT_get_hex(std::istream& KVT_is) { return get_digits(KVT_is, 16); }
