// Readers of numbers, truth values, characters and texts, and the helpers of the container readers.
#include "core/KVT_read.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <limits>
#include <streambuf>
#include <system_error>

namespace KVT_impl {
namespace {

using traits = std::char_traits<char>;
constexpr int eof = traits::eof();

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_name_char(int c)
{
    return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '`';
}
constexpr bool is_hex_digit(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Runs `read` on the stream buffer after a read_start, which skips blanks as
// `>>` does (through the stream's sentry, unless a reader of a whole value on
// the same stream took it already). `read` looks at characters with sgetc and takes them with snextc, so
// the character that ends a value stays unread; it returns whether the value
// was stored, and `at_end` says whether the input ended where it stopped
// (eofbit, as `>>` sets it). A stream buffer that throws leaves badbit, and
// the exception goes on when the stream's mask asks for badbit.
template <class Read>
bool scan(std::istream& s, Read&& read)
{
    const core_io_impl::read_start ok(s);
    if (!ok) {
        return false;
    }
    bool at_end = false;
    bool stored = false;
    try {
        stored = read(*s.rdbuf(), at_end);
    } catch (...) {
        const bool rethrow = (s.exceptions() & std::ios_base::badbit) != 0;
        try {
            s.setstate(std::ios_base::badbit);
        } catch (...) {
            // The mask asked for another bit: the stream's own reads swallow that too.
        }
        if (rethrow) {
            throw;
        }
        return false;
    }
    if (at_end) {
        s.setstate(std::ios_base::eofbit);
    }
    return stored;
}

// The get area of a stream buffer, which the readers of numbers and texts
// scan in place: a numeral that ends inside it is parsed there, without
// taking its characters one by one.
class get_area : public std::streambuf {
public:
    static const char* next(const std::streambuf& sb) { return (sb.*&get_area::gptr)(); }
    static const char* end(const std::streambuf& sb) { return (sb.*&get_area::egptr)(); }
    // Takes the characters up to `to`, which lies in the get area.
    static void take_to(std::streambuf& sb, const char* to)
    {
        constexpr std::ptrdiff_t step = std::numeric_limits<int>::max();
        std::ptrdiff_t n = to - next(sb);
        for (; n > step; n -= step) {
            (sb.*&get_area::gbump)(static_cast<int>(step));
        }
        (sb.*&get_area::gbump)(static_cast<int>(n));
    }
};

// The integer written from `sign` (a "-", or `digits` when there is none)
// through the decimal digits [digits, last), into `v` when it is in T's
// range. `low` holds the value of the first 19 digits, all a wide holds.
template <class T>
bool integer_of(const char* sign, const char* digits, const char* last, unsigned long long low, T& v)
{
    using limits = std::numeric_limits<T>;
    using wide = unsigned long long;
    const bool negative = sign != digits;
    if (last - digits > 19 && std::from_chars(digits, last, low).ec != std::errc()) {
        return false; // beyond what a wide holds, leading zeros aside
    }
    if (!negative) {
        if (low > static_cast<wide>(limits::max())) {
            return false;
        }
        v = static_cast<T>(low);
        return true;
    }
    if (low == 0) {
        v = 0;
        return true;
    }
    // -low without overflow: the smallest value has no positive counterpart.
    const wide largest_negated = limits::is_signed ? static_cast<wide>(-(limits::min() + 1)) + 1 : 0;
    if (low > largest_negated) {
        return false;
    }
    v = static_cast<T>(-static_cast<long long>(low - 1) - 1);
    return true;
}

// Scans the numeral of an integer at `p` (an optional "-", then decimal
// digits) and gives its end when that lies before `e`, else `e`: the numeral
// may go on past the get area. Before `e`, `ok` says whether it has digits
// and is in T's range, and `v` then holds it.
template <class T>
const char* integer_in_place(const char* p, const char* e, T& v, bool& ok)
{
    const char* const digits = p != e && *p == '-' ? p + 1 : p;
    const char* q = digits;
    unsigned long long low = 0;
    const char* const wide_end = e - q > 19 ? q + 19 : e;
    for (; q < wide_end && is_digit(*q); ++q) {
        low = low * 10 + static_cast<unsigned long long>(*q - '0');
    }
    while (q < e && is_digit(*q)) {
        ++q;
    }
    if (q < e) {
        ok = q != digits && integer_of(p, digits, q, low, v);
    }
    return q;
}

// An optional "-" and decimal digits; the whole numeral is read, also when
// it is out of range.
template <class T>
bool read_integer(std::istream& s, T& v)
{
    using limits = std::numeric_limits<T>;
    using wide = unsigned long long;
    const bool stored = scan(s, [&v](std::streambuf& sb, bool& at_end) {
        // The numeral in place when it ends inside the get area.
        const char* const e = get_area::end(sb);
        bool ok = false;
        const char* const q = integer_in_place(get_area::next(sb), e, v, ok);
        if (q < e) {
            get_area::take_to(sb, q);
            return ok;
        }
        int c = sb.sgetc();
        const bool negative = c == '-';
        if (negative) {
            c = sb.snextc();
        }
        if (!is_digit(c)) {
            at_end = c == eof;
            return false;
        }
        // The whole numeral is read, also when it is too long for any type.
        wide magnitude = 0;
        bool too_large = false;
        for (; is_digit(c); c = sb.snextc()) {
            const auto d = static_cast<wide>(c - '0');
            if (magnitude > (std::numeric_limits<wide>::max() - d) / 10) {
                too_large = true;
            } else {
                magnitude = magnitude * 10 + d;
            }
        }
        at_end = c == eof;
        if (too_large) {
            return false;
        }
        if (!negative) {
            if (magnitude > static_cast<wide>(limits::max())) {
                return false;
            }
            v = static_cast<T>(magnitude);
            return true;
        }
        if (magnitude == 0) {
            v = 0;
            return true;
        }
        // -magnitude without overflow: the smallest value has no positive counterpart.
        const wide largest_negated = limits::is_signed ? static_cast<wide>(-(limits::min() + 1)) + 1 : 0;
        if (magnitude > largest_negated) {
            return false;
        }
        v = static_cast<T>(-static_cast<long long>(magnitude - 1) - 1);
        return true;
    });
    return stored || refuse(s);
}

// Appends a run of decimal digits to `out` and returns the character after it.
int take_digits(std::streambuf& sb, int c, std::string& out)
{
    for (; is_digit(c); c = sb.snextc()) {
        out += static_cast<char>(c);
    }
    return c;
}

enum class in_place { stored, refused, undecided };

// Reads a real's numeral at `p`, as read_real does: "-" and digits, then "."
// and digits, then "E" or "e", a sign and digits. Gives where read_real
// would stop, with `how` saying whether it stored the value in `v` or
// refused there; undecided when the numeral may go on past `e` (and for INF
// and NAN, which read_real reads itself).
template <class T>
const char* real_in_place(const char* p, const char* e, T& v, in_place& how)
{
    how = in_place::undecided;
    const char* q = p != e && *p == '-' ? p + 1 : p;
    if constexpr (std::is_same<T, double>::value) {
        // from_chars reads this form too, and where it stops before a
        // character that cannot go on the numeral it read the same one.
        // Otherwise (an exponent without digits, a value out of range, the
        // end of the get area) the scan below decides.
        double r = 0;
        const std::from_chars_result got
            = q < e && is_digit(*q) ? std::from_chars(p, e, r) : std::from_chars_result{};
        if (got.ptr != nullptr && got.ec == std::errc() && got.ptr < e && !is_digit(*got.ptr)
            && *got.ptr != '.' && *got.ptr != 'E' && *got.ptr != 'e') {
            v = r;
            how = in_place::stored;
            return got.ptr;
        }
    }
    const auto digits = [&q, e] {
        while (q < e && is_digit(*q)) {
            ++q;
        }
    };
    if (q == e || *q == 'I' || *q == 'N') {
        return p;
    }
    if (!is_digit(*q)) {
        how = in_place::refused;
        return q;
    }
    digits();
    if (q < e && *q == '.') {
        ++q;
        digits();
    }
    if (q < e && (*q == 'E' || *q == 'e')) {
        ++q;
        if (q < e && (*q == '+' || *q == '-')) {
            ++q;
        }
        if (q < e && !is_digit(*q)) {
            how = in_place::refused;
            return q;
        }
        digits();
    }
    if (q == e) {
        return p;
    }
    T r{};
    if (!parse_real(p, q, r)) {
        how = in_place::refused;
        return q;
    }
    v = r;
    how = in_place::stored;
    return q;
}

template <class T>
bool read_real(std::istream& s, T& v)
{
    const bool stored = scan(s, [&v](std::streambuf& sb, bool& at_end) {
        in_place how = in_place::undecided;
        const char* const q = real_in_place(get_area::next(sb), get_area::end(sb), v, how);
        if (how != in_place::undecided) {
            get_area::take_to(sb, q);
            return how == in_place::stored;
        }
        std::string text;
        int c = sb.sgetc();
        const bool negative = c == '-';
        if (negative) {
            text += '-';
            c = sb.snextc();
        }
        if (c == 'I' || c == 'N') {
            // INF or NAN, as "%#G" prints them, and no further letter.
            const char* word = c == 'I' ? "INF" : "NAN";
            for (const char* w = word; *w != 0; ++w, c = sb.snextc()) {
                if (c != *w) {
                    at_end = c == eof;
                    return false;
                }
            }
            at_end = c == eof;
            if (is_name_char(c)) {
                return false;
            }
            const T magnitude
                = *word == 'I' ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::quiet_NaN();
            v = negative ? -magnitude : magnitude;
            return true;
        }
        if (!is_digit(c)) {
            at_end = c == eof;
            return false;
        }
        c = take_digits(sb, c, text);
        if (c == '.') {
            text += '.';
            c = take_digits(sb, sb.snextc(), text);
        }
        if (c == 'E' || c == 'e') {
            text += 'E';
            c = sb.snextc();
            if (c == '+' || c == '-') {
                text += static_cast<char>(c);
                c = sb.snextc();
            }
            if (!is_digit(c)) {
                at_end = c == eof;
                return false;
            }
            c = take_digits(sb, c, text);
        }
        at_end = c == eof;
        T r{};
        if (!parse_real(text.data(), text.data() + text.size(), r)) {
            return false;
        }
        v = r;
        return true;
    });
    return stored || refuse(s);
}

// The code of an escaped character after its backslash, or -1.
int escaped(int c)
{
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 't': return 9;
    case 'n': return 10;
    case 'v': return 11;
    case 'f': return 12;
    case 'r': return 13;
    case '"': return 34;
    case '\'': return 39;
    case '?': return 63;
    case '\\': return 92;
    default: return -1;
    }
}

// The limit, and the levels of the readers running on this thread.
int depth_limit = KVT_read_default_depth_limit;
thread_local int depth = 0;

} // namespace

bool refuse(std::istream& s)
{
    s.setstate(std::ios_base::failbit);
    return false;
}

read_level::read_level() : too_deep_(++depth > depth_limit) {}

read_level::~read_level() { --depth; }

bool refuse_too_deep(std::istream& s)
{
    peek_after_blanks(s);
    return refuse(s);
}

text_buf::text_buf(const std::string& text)
{
    // The characters are only read: a put-back that would write one fails.
    char* const first = const_cast<char*>(text.data());
    setg(first, first, first + text.size());
}

text_buf::pos_type text_buf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which)
{
    if ((which & std::ios_base::in) == 0 || (which & std::ios_base::out) != 0) {
        return pos_type(off_type(-1));
    }
    off_type to = off;
    if (dir == std::ios_base::cur) {
        to += gptr() - eback();
    } else if (dir == std::ios_base::end) {
        to += egptr() - eback();
    }
    return seekpos(pos_type(to), which);
}

text_buf::pos_type text_buf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    const off_type to(pos);
    if ((which & std::ios_base::in) == 0 || to < 0 || to > egptr() - eback()) {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + to, egptr());
    return pos;
}

int peek_after_blanks(std::istream& s)
{
    int c = eof;
    scan(s, [&c](std::streambuf& sb, bool& at_end) {
        c = sb.sgetc();
        at_end = c == eof;
        return true;
    });
    return c;
}

bool read_punct(std::istream& s, KVT_input_token_type want)
{
    KVT_input_token_type t = it_error;
    KVT_input_token(s, t);
    return t == want;
}

bool read_cons(std::istream& s, const char* name)
{
    if (*name == 0) {
        return true;
    }
    KVT_input_token_type t = it_error;
    KVT_input_cons(s, t, name);
    return t == it_name;
}

namespace {

bool read_truth(std::istream& s, bool& v)
{
    const bool stored = scan(s, [&v](std::streambuf& sb, bool& at_end) {
        // The name that starts here, up to one character longer than "false".
        char word[7] = {};
        int n = 0;
        int c = sb.sgetc();
        for (; n < 6 && is_name_char(c); c = sb.snextc()) {
            word[n++] = static_cast<char>(c);
        }
        at_end = c == eof;
        if (is_name_char(c)) {
            return false;
        }
        if (KVT_streq(word, "true") || KVT_streq(word, "false")) {
            v = word[0] == 't';
            return true;
        }
        return false;
    });
    return stored || refuse(s);
}

bool read_character(std::istream& s, char& v)
{
    const bool stored = scan(s, [&s, &v](std::streambuf& sb, bool& at_end) {
        if (sb.sgetc() != '\'') {
            return false;
        }
        // An apostrophe here ends the form early: the apostrophe is written \'.
        int c = sb.snextc();
        if (c == eof || c == '\'') {
            at_end = c == eof;
            return false;
        }
        char r = static_cast<char>(c);
        if (c == '\\') {
            c = sb.snextc();
            const int e = escaped(c);
            // The digit readers leave the character after the digits unread.
            if (e >= 0) {
                r = static_cast<char>(e);
                c = sb.snextc();
            } else if (is_digit(c)) {
                r = KVT_get_oct(s);
                c = sb.sgetc();
            } else if (c == 'x' && is_hex_digit(sb.snextc())) {
                r = KVT_get_hex(s);
                c = sb.sgetc();
            } else {
                at_end = sb.sgetc() == eof;
                return false;
            }
        } else {
            c = sb.snextc();
        }
        if (c != '\'') {
            at_end = c == eof;
            return false;
        }
        sb.sbumpc();
        v = r;
        return true;
    });
    return stored || refuse(s);
}

bool read_text(std::istream& s, std::string& v)
{
    std::string r;
    const bool stored = scan(s, [&r](std::streambuf& sb, bool& at_end) {
        if (sb.sgetc() != '"') {
            return false;
        }
        // \" and \\ stand for the character after the backslash; any other
        // backslash stands for itself, and the character after it is read as
        // if no backslash came before it.
        int c = sb.snextc();
        while (c != eof && c != '"') {
            if (c == '\\') {
                c = sb.snextc();
                if (c == '"' || c == '\\') {
                    r += static_cast<char>(c);
                    c = sb.snextc();
                } else {
                    r += '\\';
                }
            } else {
                // The run of plain characters in the get area, in one piece.
                const char* const p = get_area::next(sb);
                const char* const e = get_area::end(sb);
                const char* q = p;
                while (q < e && *q != '"' && *q != '\\') {
                    ++q;
                }
                if (q == p) {
                    r += static_cast<char>(c);
                    c = sb.snextc();
                } else {
                    r.append(p, q);
                    get_area::take_to(sb, q);
                    c = sb.sgetc();
                }
            }
        }
        if (c == eof) {
            at_end = true;
            return false;
        }
        sb.sbumpc();
        return true;
    });
    if (!stored) {
        return refuse(s);
    }
    v = std::move(r);
    return true;
}

} // namespace

// The number at `p` for read_numbers: its end before `e`, or nullptr when
// the item's own reader must read it.
template <class T>
const char* number_in_place(const char* p, const char* e, T& v)
{
    if constexpr (std::is_integral<T>::value) {
        bool ok = false;
        const char* const q = integer_in_place(p, e, v, ok);
        return q < e && ok ? q : nullptr;
    } else {
        in_place how = in_place::undecided;
        const char* const q = real_in_place(p, e, v, how);
        return how == in_place::stored ? q : nullptr;
    }
}

template <class T>
int numbers_in_place(std::istream& s, T* out, int max, const char* close, run_end& end)
{
    end = run_end::at_item;
    const std::ctype<char>* const blanks = core_io_impl::value_read_blanks(s);
    if (blanks == nullptr || !s.good()) {
        return 0;
    }
    const bool skip = (s.flags() & std::ios_base::skipws) != 0;
    const std::size_t close_size = std::char_traits<char>::length(close);
    const auto blank = [skip, blanks](char c) { return skip && blanks->is(std::ctype_base::space, c); };
    // Where the stream's locale counts a character of the punctuation as a
    // blank, the token readers skip it: that is theirs to read.
    if (blank(',') || std::any_of(close, close + close_size, blank)) {
        return 0;
    }
    std::streambuf& sb = *s.rdbuf();
    const char* p = get_area::next(sb);
    const char* const e = get_area::end(sb);
    int n = 0;
    while (n < max) {
        while (p < e && blank(*p)) {
            ++p;
        }
        const char* const q = number_in_place(p, e, out[n]);
        if (q == nullptr) {
            break;
        }
        ++n;
        p = q;
        if (blank(*p)) {
            end = run_end::at_punct;
            break;
        }
        if (*p == ',') {
            ++p;
            continue;
        }
        if (static_cast<std::size_t>(e - p) >= close_size && std::equal(close, close + close_size, p)) {
            p += close_size;
            end = run_end::closed;
        } else {
            end = run_end::at_punct;
        }
        break;
    }
    get_area::take_to(sb, p);
    return n;
}

bool read_scalar(std::istream& s, bool& v) { return read_truth(s, v); }
bool read_scalar(std::istream& s, char& v) { return read_character(s, v); }
bool read_scalar(std::istream& s, KVT_char& v) { return read_character(s, v.KVT_f1); }
bool read_scalar(std::istream& s, KVT_string& v) { return read_text(s, v.KVT_f1); }

bool read_scalar(std::istream& s, signed char& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, unsigned char& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, short& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, unsigned short& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, int& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, unsigned& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, long& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, unsigned long& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, long long& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, unsigned long long& v) { return read_integer(s, v); }
bool read_scalar(std::istream& s, float& v) { return read_real(s, v); }
bool read_scalar(std::istream& s, double& v) { return read_real(s, v); }
bool read_scalar(std::istream& s, long double& v) { return read_real(s, v); }

int read_numbers(std::istream& s, signed char* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, unsigned char* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, short* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, unsigned short* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, int* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, unsigned* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, long* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, unsigned long* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, long long* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, unsigned long long* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, float* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, double* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}
int read_numbers(std::istream& s, long double* out, int max, const char* close, run_end& end)
{
    return numbers_in_place(s, out, max, close, end);
}

} // namespace KVT_impl

int KVT_read_depth_limit() { return KVT_impl::depth_limit; }

int KVT_read_depth_limit(int levels)
{
    assert(levels >= 0 && "a negative depth limit for the readers");
    const int old = KVT_impl::depth_limit;
    KVT_impl::depth_limit = levels;
    return old;
}
