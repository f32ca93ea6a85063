// Test support: the real form made with two snprintf conversions, and a deterministic sample of doubles that
// stresses it (powers of ten, rounding ties, subnormals, random bit patterns).
#ifndef TESTS_REAL_FORMS_H
#define TESTS_REAL_FORMS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace real_forms {

// "%#G" with six significant digits, the notation chosen by the exponent of
// the rounded value: "%#.5E" gives that exponent X, and -4 <= X < 6 selects
// "%#.*f" with 5 - X digits after the point.
inline std::string two_step(double f)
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
        const int x = std::atoi(e);
        if (x >= -4 && x < 6) {
            n = std::snprintf(buf, sizeof buf, "%#.*f", 5 - x, f);
        }
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

inline std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15U;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9U;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBU;
    return x ^ (x >> 31);
}

inline double from_bits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Values every sample starts with: zeros, infinities, not-a-number values,
// the extremes and the rounding boundaries of both notation changes.
constexpr double fixed_values[] = {0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(), DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
    999999.5, 999999.4999999999, 9.999995e-5, 9.9999949999e-5, 99999.95, 99999.96, 9.999995, 0.0001, 0.00001,
    1e6, 123456.0};
constexpr std::uint64_t fixed_count = sizeof fixed_values / sizeof fixed_values[0];

// Mantissas next to the carry into a new leading digit and to other rounding
// ties, scaled by every power of ten from 1e-324 to 1e308, each also one and
// two units in the last place on either side: 633 * 8 * 5 values.
constexpr double mantissas[] = {1.0, 1.5, 9.99999, 9.9999949, 9.999995, 9.9999951, 1.000005, 1.234565};
constexpr int lowest_power = -324;
constexpr int powers = 633;
constexpr std::uint64_t mantissa_count = sizeof mantissas / sizeof mantissas[0];
constexpr std::uint64_t power_count = std::uint64_t{powers} * mantissa_count * 5;

// The i-th value of the sample; the sign of every value after the fixed ones
// comes from a hashed bit. Past the fixed and power values the sample cycles
// through four kinds: any bit pattern, a subnormal, a value next to a tie of
// six significant digits at a random exponent, and a random six-digit value.
inline double sample(std::uint64_t i)
{
    if (i < fixed_count) {
        return fixed_values[i];
    }
    i -= fixed_count;
    const std::uint64_t h = mix(i);
    const double sign = (h >> 63) != 0 ? -1.0 : 1.0;
    if (i < power_count) {
        const std::uint64_t step = i % 5;
        const std::uint64_t m = (i / 5) % mantissa_count;
        const int d = lowest_power + static_cast<int>(i / 5 / mantissa_count);
        double v = mantissas[m] * std::pow(10.0, d);
        if (v == 0.0) {
            v = std::numeric_limits<double>::denorm_min();
        }
        for (std::uint64_t k = 0; k < (step + 1) / 2; ++k) {
            v = std::nextafter(v, step % 2 == 0 ? HUGE_VAL : 0.0);
        }
        return sign * v;
    }
    const std::uint64_t r = mix(h);
    switch (i % 4) {
    case 0: return from_bits(r);
    case 1: return sign * from_bits(r & 0x000FFFFFFFFFFFFFU);
    case 2: {
        // n.nnnnn5 times a power of ten, parsed to the nearest double, then
        // possibly one unit in the last place away.
        char text[40];
        const long long n = 100000 + static_cast<long long>(r % 900000);
        const int d = -329 + static_cast<int>((r >> 20) % 638);
        std::snprintf(text, sizeof text, "%lld5e%d", n, d);
        double v = std::strtod(text, nullptr);
        const std::uint64_t side = (r >> 40) % 3;
        if (side != 0 && std::isfinite(v)) {
            v = std::nextafter(v, side == 1 ? 0.0 : HUGE_VAL);
        }
        return sign * v;
    }
    default: {
        const double m = 1.0 + static_cast<double>(r % 9000000) / 1e6;
        return sign * m * std::pow(10.0, static_cast<int>((r >> 32) % 24) - 10);
    }
    }
}

} // namespace real_forms

#endif
