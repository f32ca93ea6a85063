// Diagnostics and scalar text forms: reports on standard output, decimal numerals, the "%#G" form of reals.
#include "core/core_KVT.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>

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

std::string KVT_double_to_string(double f)
{
    std::string s;
    KVT_impl::append_real(s, f);
    return s;
}

std::string KVT_bool_to_string(bool b) { return b ? "true" : "false"; }
