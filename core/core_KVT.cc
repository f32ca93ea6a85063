// Diagnostics and scalar text forms: reports on standard output and "%d" / "%#G" conversions.
#include "core/core_KVT.h"

#include <cmath>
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
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%d", f);
    return std::string(buf, static_cast<std::size_t>(n));
}

// "%#G" with six significant digits, done in two steps so that the notation is
// chosen by the exponent of the value after rounding on every C library: the
// exponent form gives that exponent X, then -4 <= X < 6 selects fixed point with
// 5 - X digits after the point.
std::string KVT_double_to_string(double f)
{
    char buf[32];
    int n;
    if (!std::isfinite(f)) {
        n = std::snprintf(buf, sizeof buf, "%#G", f);
    } else {
        n = std::snprintf(buf, sizeof buf, "%#.5E", f);
        const char* e = buf + n;
        while (e[-1] != 'E') {
            --e;
        }
        int x = std::atoi(e);
        if (x >= -4 && x < 6) {
            n = std::snprintf(buf, sizeof buf, "%#.*f", 5 - x, f);
        }
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string KVT_bool_to_string(bool b) { return b ? "true" : "false"; }
