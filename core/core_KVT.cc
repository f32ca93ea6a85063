// Diagnostics and scalar text forms: reports on standard output, decimal numerals, the "%#G" form of reals.
#include "core/core_KVT.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <sstream>
#include <system_error>

void KVT_warn(const std::string& s) { std::cout << s << '\n'; }

void KVT_fail(const std::string& s)
{
    // abort runs no exit handlers, so nothing else would ever flush these
    // buffers. C stdio goes first: when the streams are not synchronised, what
    // was written through it before this report stays before the message.
    std::fflush(stdout);
    KVT_warn(s);
    std::cout.flush();
    std::fflush(stdout);
    std::abort();
}

std::string KVT_int_to_string(int f)
{
    std::string s;
    KVT_impl::append_decimal(s, f);
    return s;
}

namespace {

// The sign, then the magnitude `m` in decimal. Signed values convert their
// magnitude as unsigned, so that only the two unsigned conversions are
// compiled; the minimum of a type has its magnitude there too.
template <class U>
void append_numeral(std::string& out, bool negative, U m)
{
    char buf[24];
    buf[0] = '-';
    char* const digits = buf + (negative ? 1 : 0);
    const std::to_chars_result r = std::to_chars(digits, buf + sizeof buf, m);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

template <class S, class U = std::make_unsigned_t<S>>
void append_signed(std::string& out, S v)
{
    const U m = static_cast<U>(v);
    append_numeral(out, v < 0, v < 0 ? static_cast<U>(U{0} - m) : m);
}

// Infinities and not-a-number values lie outside (NaN compares false) the
// range of the finite values. (This spares the unit <cmath>, which a module
// built as one unit would otherwise parse for std::isfinite alone.)
bool is_finite(double f) { return f >= -DBL_MAX && f <= DBL_MAX; }
bool is_finite(long double f) { return f >= -LDBL_MAX && f <= LDBL_MAX; }

// Appends the "%#G" form of a finite value given its exponent form with six
// significant digits, "[-]d.ddddde[+-]XX": the exponent X of the value after
// rounding chooses the notation. For -4 <= X < 6 the same six digits are
// written in fixed point, with 5 - X of them after the point (the point stays
// when none follows it); "%#.*f" rounds at that same digit, since a value whose
// rounding carried into a new leading digit ends in zeros at either position.
// Otherwise the exponent form is the result, with an upper-case "E".
void place_point(std::string& out, char* text, const char* end)
{
    char* m = text[0] == '-' ? text + 1 : text;
    char* e = m + 7;
    int magnitude = 0;
    for (const char* d = e + 2; d != end; ++d) {
        magnitude = magnitude * 10 + (*d - '0');
    }
    const int x = e[1] == '-' ? -magnitude : magnitude;
    if (x < -4 || x >= 6) {
        *e = 'E';
        out.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    const char digits[6] = {m[0], m[2], m[3], m[4], m[5], m[6]};
    char fixed[16];
    char* p = fixed;
    if (m != text) {
        *p++ = '-';
    }
    if (x >= 0) {
        for (int i = 0; i <= x; ++i) {
            *p++ = digits[i];
        }
        *p++ = '.';
        for (int i = x + 1; i < 6; ++i) {
            *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > x; --i) {
            *p++ = '0';
        }
        for (const char d : digits) {
            *p++ = d;
        }
    }
    out.append(fixed, static_cast<std::size_t>(p - fixed));
}

} // namespace

void KVT_impl::append_decimal(std::string& out, int v) { append_signed(out, v); }
void KVT_impl::append_decimal(std::string& out, unsigned v) { append_numeral(out, false, v); }
void KVT_impl::append_decimal(std::string& out, long long v) { append_signed(out, v); }
void KVT_impl::append_decimal(std::string& out, unsigned long long v) { append_numeral(out, false, v); }

// One conversion: the exponent form with six significant digits, from which
// the fixed form takes its digits. Infinities and not-a-number values are
// written as "%#G" writes them.
void KVT_impl::append_real(std::string& out, double f)
{
    char buf[32];
    if (!is_finite(f)) {
        const int n = std::snprintf(buf, sizeof buf, "%#G", f);
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific, 5);
    place_point(out, buf, r.ptr);
}

void KVT_impl::append_real(std::string& out, long double f)
{
    char buf[48];
    if (!is_finite(f)) {
        const int n = std::snprintf(buf, sizeof buf, "%#LG", f);
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    const int n = std::snprintf(buf, sizeof buf, "%.5Le", f);
    place_point(out, buf, buf + n);
}

bool KVT_impl::parse_real(const char* first, const char* last, double& v)
{
    const std::from_chars_result got = std::from_chars(first, last, v);
    return got.ec == std::errc() && got.ptr == last;
}

// from_chars refuses a long double subnormal as out of range (the C library
// flags its rounding); such a numeral is read again through the classic
// locale, which takes it, and accepted when it gives a value above zero in
// magnitude, as a double's subnormals are.
bool KVT_impl::parse_real(const char* first, const char* last, long double& v)
{
    const std::from_chars_result got = std::from_chars(first, last, v);
    if (got.ec == std::errc()) {
        return got.ptr == last;
    }
    if (got.ec != std::errc::result_out_of_range) {
        return false;
    }
    std::istringstream in(std::string(first, last));
    in.imbue(std::locale::classic());
    long double r = 0;
    if (!(in >> r) || in.peek() != std::char_traits<char>::eof() || !is_finite(r) || r == 0) {
        return false;
    }
    v = r;
    return true;
}

bool KVT_impl::parse_real(const char* first, const char* last, float& v)
{
    double d = 0;
    if (!parse_real(first, last, d) || d > FLT_MAX || d < -FLT_MAX) {
        return false;
    }
    v = static_cast<float>(d);
    return true;
}

namespace {

// Appends the shortest digits of `f` that read back as it, with an upper-case
// "E", and returns whether the readers read them back as `f`: a float's are
// read through a double and so rounded twice, and for two floats,
// +-0x1.5c87fap-84, that comes out one off.
template <class T>
bool append_shortest(std::string& out, T f)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, f);
    for (char* p = buf; p != r.ptr; ++p) {
        if (*p == 'e') {
            *p = 'E';
        }
    }
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
    T back = 0;
    return KVT_impl::parse_real(buf, r.ptr, back) && back == f;
}

// The "%#G" form of `f` (`wide` is `f` as append_real writes it) when it reads
// back as `f`; a zero keeps its sign in it, so `==` decides. Otherwise the
// shortest digits of `f`, or where they do not read back those of `wide`,
// which read back exactly and narrow to `f` exactly.
template <class T, class Wide>
void append_saved(std::string& out, T f, Wide wide)
{
    const std::size_t start = out.size();
    KVT_impl::append_real(out, wide);
    T back = 0;
    if (!is_finite(wide)
        || (KVT_impl::parse_real(out.data() + start, out.data() + out.size(), back) && back == f)) {
        return;
    }
    out.resize(start);
    if (!append_shortest(out, f)) {
        out.resize(start);
        append_shortest(out, wide);
    }
}

} // namespace

void KVT_impl::append_saved_real(std::string& out, float f) { append_saved(out, f, static_cast<double>(f)); }
void KVT_impl::append_saved_real(std::string& out, double f) { append_saved(out, f, f); }
void KVT_impl::append_saved_real(std::string& out, long double f) { append_saved(out, f, f); }

std::string KVT_double_to_string(double f)
{
    std::string s;
    KVT_impl::append_real(s, f);
    return s;
}

std::string KVT_bool_to_string(bool b) { return b ? "true" : "false"; }
