// The product token reader, the escape-digit readers and the stream helpers every reader shares.
#include "core/core_io.h"

#include <streambuf>
#include <string>

// Every reader takes its first character through the stream's sentry, as
// `>>` or `get` would (inside a reader of a whole value on the same stream,
// through the sentry's work without a sentry: see read_start), and the rest
// straight from the stream buffer: a character that ends a token is looked at
// (sgetc) and left there rather than read and pushed back. Each failure sets
// the stream's state exactly as the sequence of `>>`, `get` and `putback`
// calls that the readers stand for would.
namespace core_io_impl {
namespace {

using traits = std::char_traits<char>;
constexpr int none = -1;
static_assert(traits::eof() == none, "the readers report 'no character' as the end-of-input code");

// Character classes of the classic locale, ASCII only, so that codes of 128
// and above belong to none and no negative `char` meets <cctype>.
constexpr bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_name_start(int c) { return is_letter(c) || c == '`'; }
constexpr bool is_name_char_slow(int c)
{
    return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '`';
}

// The later characters of a name as a table over 0 to 255, as the name loop
// tests every character it reads.
struct NameChars {
    bool later[256] = {};
    constexpr NameChars()
    {
        for (int c = 0; c < 256; ++c) {
            later[c] = is_name_char_slow(c);
        }
    }
};
constexpr NameChars name_chars;
bool is_name_char(int c) { return c >= 0 && name_chars.later[c]; }

// The seven operator characters % * + - / < >.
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

int oct_worth(int c) { return is_digit(c) ? c - '0' : -1; }

int hex_worth(int c)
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

// After the stream buffer threw, set badbit as the stream's own reads do; they
// rethrow only when the exception mask holds badbit, so the caller's handler
// rethrows when this returns true.
bool buffer_threw(std::istream& is)
{
    const bool rethrow = (is.exceptions() & std::ios_base::badbit) != 0;
    try {
        is.setstate(std::ios_base::badbit);
    } catch (...) {
        // The mask asked for some other bit; the stream's reads swallow that too.
    }
    return rethrow;
}

// What `get` leaves when it found no character: at the end of input eofbit and
// failbit, after a throwing buffer (badbit already set) failbit.
void get_found_none(std::istream& is, bool threw)
{
    is.setstate(threw ? std::ios_base::failbit : std::ios_base::eofbit | std::ios_base::failbit);
}

// The stream that a read_of_value reads on this thread, and the blanks of
// its locale; none outside one.
thread_local std::istream* value_stream = nullptr;
thread_local const std::ctype<char>* value_blanks = nullptr;

} // namespace

// Inside a value's read the sentry's work but the flush, done as libstdc++'s
// sentry does it: a buffer that throws while the blanks are skipped leaves
// badbit (the exception goes on when the mask holds badbit), then failbit.
read_start::read_start(std::istream& is, bool noskip) : ok_(false)
{
    if (&is != value_stream) {
        const std::istream::sentry ok(is, noskip);
        ok_ = static_cast<bool>(ok);
        return;
    }
    std::ios_base::iostate err = std::ios_base::goodbit;
    if (is.good() && !noskip && (is.flags() & std::ios_base::skipws) != 0) {
        try {
            std::streambuf* const sb = is.rdbuf();
            int c = sb->sgetc();
            while (c != none && value_blanks->is(std::ctype_base::space, traits::to_char_type(c))) {
                c = sb->snextc();
            }
            if (c == none) {
                err = std::ios_base::eofbit;
            }
        } catch (...) {
            if (buffer_threw(is)) {
                throw;
            }
        }
    }
    if (is.good() && err == std::ios_base::goodbit) {
        ok_ = true;
        return;
    }
    is.setstate(err | std::ios_base::failbit);
}

read_of_value::read_of_value(std::istream& is)
    : outer_stream_(value_stream), outer_blanks_(value_blanks), ok_(false)
{
    const bool outermost = &is != value_stream;
    ok_ = static_cast<bool>(read_start(is));
    if (ok_ && outermost) {
        locale_.emplace(is.getloc());
        value_stream = &is;
        value_blanks = &std::use_facet<std::ctype<char>>(*locale_);
    }
}

read_of_value::~read_of_value()
{
    value_stream = outer_stream_;
    value_blanks = outer_blanks_;
}

const std::ctype<char>* value_read_blanks(const std::istream& is)
{
    return &is == value_stream ? value_blanks : nullptr;
}

int get_formatted(std::istream& is)
{
    const read_start ok(is);
    if (!ok) {
        return none;
    }
    int c = none;
    try {
        c = is.rdbuf()->sbumpc();
    } catch (...) {
        if (buffer_threw(is)) {
            throw;
        }
        return none; // `>>` sets nothing more
    }
    if (c == none) {
        is.setstate(std::ios_base::eofbit | std::ios_base::failbit);
    }
    return c;
}

namespace {

// Reads a run of the digits that `worth` values (it gives -1 for any other
// character; the octal reader takes 8 and 9 too), keeping the value modulo
// 256; the character after the run is left unread. On a stream that has
// already failed the sentry adds failbit and nothing is read.
template <unsigned base, int (*worth)(int)>
char get_digits(std::istream& is)
{
    const read_start ok(is, true);
    if (!ok) {
        return 0;
    }
    std::streambuf* const sb = is.rdbuf();
    unsigned value = 0;
    int c = none;
    bool threw = false;
    try {
        c = sb->sgetc();
        for (int w = 0; c != none && (w = worth(c)) >= 0; c = sb->snextc()) {
            value = (value * base + static_cast<unsigned>(w)) & 0xFFU;
        }
    } catch (...) {
        if (buffer_threw(is)) {
            throw;
        }
        threw = true;
    }
    if (threw || c == none) {
        get_found_none(is, threw);
    }
    return static_cast<char>(value);
}

} // namespace
} // namespace core_io_impl

void KVT_fetch_token(std::istream& KVT_is, KVT_input_token_type& KVT_token, char* KVT_buf)
{
    namespace impl = core_io_impl;
    const int first = impl::get_formatted(KVT_is);
    switch (first) {
    case '(': KVT_token = it_open_paren; return;
    case ')': KVT_token = it_close_paren; return;
    case ',': KVT_token = it_comma; return;
    default: break;
    }
    const bool op = first != impl::none && impl::KVT_isop(static_cast<char>(first));
    if (!op && !impl::is_name_start(first)) {
        KVT_token = it_error; // also when nothing was read
        return;
    }
    std::streambuf* const sb = KVT_is.rdbuf();
    int n = 0;
    KVT_buf[n++] = static_cast<char>(first);
    int c = impl::none;
    bool threw = false;
    try {
        c = sb->sgetc();
        if (op) {
            if (c == '=') {
                KVT_buf[n++] = '=';
                c = sb->snextc();
            }
        } else {
            for (; c != impl::none && impl::is_name_char(c); c = sb->snextc()) {
                if (n < KVT_buf_size) {
                    KVT_buf[n++] = static_cast<char>(c);
                }
            }
        }
    } catch (...) {
        if (impl::buffer_threw(KVT_is)) {
            throw;
        }
        threw = true;
    }
    // A name or operator needs a character after it: without one the stream
    // is left in the bad state alone, so that the caller's later reads fail.
    if (threw || c == impl::none) {
        impl::get_found_none(KVT_is, threw);
        KVT_is.clear(std::ios_base::badbit);
        KVT_buf[0] = 0;
        KVT_token = it_error;
        return;
    }
    // A name too long for the buffer (n reached KVT_buf_size) is refused.
    if (n == KVT_buf_size) {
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

char KVT_get_oct(std::istream& KVT_is)
{
    return core_io_impl::get_digits<8, core_io_impl::oct_worth>(KVT_is);
}
char KVT_get_hex(std::istream& KVT_is)
{
    return core_io_impl::get_digits<16, core_io_impl::hex_worth>(KVT_is);
}
