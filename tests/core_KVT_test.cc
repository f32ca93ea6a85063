// Tests of the diagnostics and the text forms of integers, reals and truth values.
#include "core/core_KVT.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fatal.h"
#include "real_forms.h"

namespace {

// Both ends of int are included because a conversion that negates a negative value first would
// overflow at INT_MIN, whose magnitude 2147483648 is one more than INT_MAX.
TEST(KVTIntText, DecimalNumeral)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {42, "42"},
        {-907, "-907"},
        {INT_MIN, "-2147483648"},
        {INT_MAX, "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KVT_int_to_string(c.value), c.text);
        // The overloaded name must reach the same form as the function named for int, so both are
        // checked on each value.
        EXPECT_EQ(KVT_to_string(c.value), c.text);
    }
}

TEST(KVTBoolText, LowerCaseWords)
{
    EXPECT_EQ(KVT_bool_to_string(true), "true");
    EXPECT_EQ(KVT_bool_to_string(false), "false");
}

// Whether `KVT_to_string` accepts a value of type T.
template <class T, class = void>
struct has_text_form : std::false_type {
};
// The decltype is void whenever the call compiles, which matches the primary template's default
// argument, so this specialization is chosen. When overload resolution finds no usable candidate,
// substitution fails silently and the primary template's false stands. The call is only examined,
// never run.
template <class T>
struct has_text_form<T, decltype(void(KVT_to_string(std::declval<T>())))> : std::true_type {
};

// An unscoped enumeration converts to an integer implicitly and a scoped one does not, so the
// tests expect blue to print as 2 and Scoped to have no form.
enum Colour { red, green, blue };
enum class Scoped { one };
// The value is the largest 64-bit unsigned number, so printing it through int or any signed 64-bit
// type would show a different numeral.
enum Wide : unsigned long long { widest = 18446744073709551615U };

TEST(KVTScalarText, EachScalarHasItsOwnForm)
{
    EXPECT_EQ(KVT_to_string(42), "42");
    // Six significant digits are kept with their trailing zeros. The zero before the point is not
    // significant, so -0.75 shows six decimals where 2.5 shows five.
    EXPECT_EQ(KVT_to_string(2.5), "2.50000");
    EXPECT_EQ(KVT_to_string(-0.75), "-0.750000");
    EXPECT_EQ(KVT_to_string(2.5F), "2.50000");
    // 0.1F is not exactly one tenth, but its error lies beyond the sixth digit and rounds away.
    EXPECT_EQ(KVT_to_string(0.1F), "0.100000");
    EXPECT_EQ(KVT_to_string(true), "true");
    EXPECT_EQ(KVT_to_string(false), "false");
    EXPECT_EQ(KVT_to_string('a'), "'a'");
    // The expected text has four characters: a quote, a backslash, the letter n and a quote. The
    // line feed is escaped, not written raw.
    EXPECT_EQ(KVT_to_string('\n'), "'\\n'");
    EXPECT_EQ(KVT_to_string('\''), "'\\''");
}

// Every integer type in decimal, with no narrowing; the small character-sized
// integers and enumerations as numbers.
TEST(KVTScalarText, IntegersOfEveryWidthAreExact)
{
    const unsigned length = 3;
    // The texts are made while the table is being built, because the values have different types
    // and no single field could hold them without converting them first. Each call therefore picks
    // its overload from the type written in its row.
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {KVT_to_string(42L), "42"},
        {KVT_to_string(5000000000LL), "5000000000"},
        {KVT_to_string(LLONG_MIN), "-9223372036854775808"},
        {KVT_to_string(ULLONG_MAX), "18446744073709551615"},
        {KVT_to_string(length + 0U), "3"},
        {KVT_to_string(UINT_MAX), "4294967295"},
        {KVT_to_string(static_cast<short>(-3)), "-3"},
        {KVT_to_string(static_cast<unsigned char>(65)), "65"},
        {KVT_to_string(static_cast<unsigned char>(255)), "255"},
        {KVT_to_string(static_cast<signed char>(-128)), "-128"},
        {KVT_to_string(sizeof(int)), "4"},
        {KVT_to_string(std::int64_t{-1}), "-1"},
        {KVT_to_string(u'a'), "97"},
        {KVT_to_string(U'\U0001F600'), "128512"},
        {KVT_to_string(L'z'), "122"},
        {KVT_to_string(blue), "2"},
        {KVT_to_string(widest), "18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

// A scalar without a form of its own is refused at compile time instead of
// taking the form of whatever it converts to.
static_assert(has_text_form<int>::value && has_text_form<double>::value && has_text_form<bool>::value
    && has_text_form<char>::value && has_text_form<const int&>::value);
// These types convert implicitly to int, double or another scalar, so a form must exist for each
// without the call being ambiguous.
static_assert(has_text_form<long>::value && has_text_form<unsigned>::value && has_text_form<short>::value
    && has_text_form<long long>::value && has_text_form<signed char>::value
    && has_text_form<unsigned char>::value && has_text_form<float>::value && has_text_form<long double>::value
    && has_text_form<Colour>::value && has_text_form<char16_t>::value);
// Object pointers, arrays, function pointers and pointers to members all convert implicitly to
// bool. An overload set that let that conversion through would print them as true or false, so the
// call must not compile for them.
static_assert(!has_text_form<Scoped>::value && !has_text_form<const char*>::value
    && !has_text_form<int*>::value && !has_text_form<std::nullptr_t>::value
    && !has_text_form<const char (&)[4]>::value && !has_text_form<int std::pair<int, int>::*>::value
    && !has_text_form<void (*)()>::value);

} // namespace

// A module may define its own form for a scalar type that the runtime gives a
// form to as well: its non-template overload compiles and takes precedence.
std::string KVT_to_string(unsigned short v) { return "us" + std::to_string(v); }

namespace {

TEST(KVTScalarText, AModulesOwnScalarFormTakesPrecedence)
{
    EXPECT_EQ(KVT_to_string(static_cast<unsigned short>(7)), "us7");
    // Turning a short into the unsigned short of the overload above would need a conversion, so a
    // closer match still wins and the module's form stays confined to its own type.
    EXPECT_EQ(KVT_to_string(static_cast<short>(7)), "7");
}

TEST(KVTIsNat, ZeroAndAboveOnly)
{
    const struct {
        int value;
        bool nat;
    } cases[] = {
        {0, true},
        {1, true},
        {INT_MAX, true},
        {-1, false},
        {INT_MIN, false},
        {INT_MIN + 1, false},
    };
    // The streamed value identifies the failing row, since the table has no names.
    for (const auto& c : cases) {
        EXPECT_EQ(KVT_is_Nat(c.value), c.nat) << c.value;
    }
}

TEST(KVTDoubleText, SixSignificantDigitsWithPointAlwaysShown)
{
    const double denorm_min = std::numeric_limits<double>::denorm_min();
    // Fixed notation applies while the decimal exponent after rounding is from -4 to 5. For
    // example 0.0000999999 keeps exponent -5 and prints with E, while 0.000099999994 rounds up to
    // exponent -4 and prints as 0.000100000. The value 99999.95 has no exact binary form and is
    // stored just below the tie, so it gives 99999.9, where 99999.96 carries to 100000.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.00000"},
        {0.5, "0.500000"},
        {100.0, "100.000"},
        {123456.0, "123456."},
        {1234567.0, "1.23457E+06"},
        {1e10, "1.00000E+10"},
        {0.0001, "0.000100000"},
        {0.00001, "1.00000E-05"},
        {-2.5, "-2.50000"},
        {0.0, "0.00000"},
        {-0.0, "-0.00000"},
        {3.14159265, "3.14159"},
        {0.00012345, "0.000123450"},
        {1e100, "1.00000E+100"},
        {1e-100, "1.00000E-100"},
        // Lower notation boundary: the exponent after rounding decides.
        {0.0000999999, "9.99999E-05"},
        {0.00009999949, "9.99995E-05"},
        {0.000099999994, "0.000100000"},
        {0.00009999995, "0.000100000"},
        {-0.0001, "-0.000100000"},
        {-0.0000999999, "-9.99999E-05"},
        {-0.00009999995, "-0.000100000"},
        // Upper notation boundary. Rounding 999999.5 carries into the seventh
        // digit; some C libraries' "%#G" then print "1.E+06".
        {999999.0, "999999."},
        {999999.4, "999999."},
        {999999.5, "1.00000E+06"},
        {1e6, "1.00000E+06"},
        {99999.95, "99999.9"},
        {99999.96, "100000."},
        {-999999.0, "-999999."},
        {-999999.4, "-999999."},
        {-999999.5, "-1.00000E+06"},
        {-99999.95, "-99999.9"},
        {-99999.96, "-100000."},
        // Extremes; the negative three-digit exponent form is the longest text.
        {DBL_MAX, "1.79769E+308"},
        {-DBL_MAX, "-1.79769E+308"},
        {DBL_MIN, "2.22507E-308"},
        {denorm_min, "4.94066E-324"},
        {-denorm_min, "-4.94066E-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KVT_double_to_string(c.value), c.text);
        EXPECT_EQ(KVT_to_string(c.value), c.text);
        // The text starts non-empty so that a function that replaced its target instead of
        // appending to it would fail.
        std::string appended = "<";
        KVT_append_text(appended, c.value);
        EXPECT_EQ(appended, "<" + std::string(c.text));
    }
}

// A long double is rounded once, from its own value, to the same form.
TEST(KVTDoubleText, LongDoubleInTheSameForm)
{
    // valgrind carries out long double arithmetic in double precision, which
    // changes the values below; the form itself is checked wherever the
    // arithmetic keeps the type's precision.
    volatile long double one = 1.0L;
    // Where long double is wider than double, adding its epsilon to one must change the result. If
    // the sum still equals one, the arithmetic ran at a lower precision. The volatile variable
    // keeps the compiler from folding the sum in full precision beforehand.
    if (LDBL_MANT_DIG > DBL_MANT_DIG && one + LDBL_EPSILON == one) {
        GTEST_SKIP() << "long double arithmetic here does not keep its precision";
    }
    // Some rows fail if the value passes through double on the way. The power 10^400 would become
    // infinity, and 9.9999949999999999 lies only 1e-16 below the rounding tie, less than the
    // spacing of doubles there, so that difference would be lost.
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {2.5L, "2.50000"},
        {-0.0001L, "-0.000100000"},
        {999999.5L, "1.00000E+06"},
        {123456.0L, "123456."},
        {1e-5L, "1.00000E-05"},
        {std::pow(10.0L, 400), "1.00000E+400"},
        {9.9999949999999999L, "9.99999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVT_to_string(c.value), c.text);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#LG", HUGE_VALL);
    EXPECT_EQ(KVT_to_string(HUGE_VALL), buf);
}

TEST(KVTDoubleText, NonFiniteAsThePlatformPrintsThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected text comes from snprintf because the spelling of infinities and NaNs, and
    // whether a NaN shows its sign, differ between C libraries.
    for (const double v : {inf, -inf, nan, -nan}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%#G", v);
        EXPECT_EQ(KVT_double_to_string(v), buf);
    }
}

// The form of a finite value derived from its six-digit exponent form by
// moving the point, without a second conversion.
std::string placed_form(double f)
{
    char buf[32];
    // One digit before the point and five after make six significant digits. All rounding happens
    // here, so the exponent read below already includes any carry.
    std::snprintf(buf, sizeof buf, "%.5E", f);
    std::string s = buf;
    const std::string sign = s[0] == '-' ? "-" : "";
    s.erase(0, sign.size());
    const std::size_t e = s.find('E');
    const int x = std::atoi(s.c_str() + e + 1);
    if (x < -4 || x >= 6) {
        return buf;
    }
    // The point at index 1 is left out: 1.23457E+04 has its E at index 7, so the digits become
    // 123457.
    const std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    if (x >= 0) {
        // With exponent 4 the digits 123457 become 12345.7. With exponent 5 all six stand before
        // the point and nothing follows it, as in 123456.
        const std::size_t whole = static_cast<std::size_t>(x) + 1;
        return sign + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    // Exponent -4 puts three zeros after the point, as in 0.000123450, and exponent -1 puts none.
    return sign + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
}

TEST(KVTDoubleText, AgreesWithPointPlacementAcrossTheRange)
{
    // Each mantissa is scaled to every power of ten from 1e-323 to 1e307 and joined by its two
    // neighbouring doubles, so values fall on both sides of the points where rounding changes a
    // digit or the notation.
    std::vector<double> values;
    const double mantissas[] = {1.0, 1.5, 9.99999, 9.9999949, 9.999995, 9.9999951, 1.000005, 1.234565};
    for (int d = -323; d <= 307; ++d) {
        for (const double m : mantissas) {
            const double v = m * std::pow(10.0, d);
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, HUGE_VAL));
        }
    }
    // The seed is fixed and unsigned arithmetic wraps, so every run tests the same bit patterns.
    // Copying the bits into a double can also give infinities and NaNs, which the comparison loop
    // skips.
    std::uint64_t bits = 0x9E3779B97F4A7C15U;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005U + 1442695040888963407U;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    int mismatches = 0;
    for (const double v : values) {
        for (const double s : {v, -v}) {
            // The order of the conditions matters: placed_form looks for an E and so needs a
            // finite value, and the counter rises only on a real mismatch. At most ten are
            // printed, but all are counted for the final check.
            if (std::isfinite(s) && KVT_double_to_string(s) != placed_form(s) && ++mismatches <= 10) {
                ADD_FAILURE() << "value " << s << ": " << KVT_double_to_string(s) << " vs " << placed_form(s);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The form made in one conversion is byte for byte the one that two snprintf
// conversions make, over a bounded part of the sample (bench/real_form_check
// runs more than ten million values).
TEST(KVTDoubleText, MatchesTheTwoStepConversion)
{
    constexpr std::uint64_t count = real_forms::fixed_count + real_forms::power_count + 200000;
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double v = real_forms::sample(i);
        const std::string expected = real_forms::two_step(v);
        if (KVT_double_to_string(v) != expected && ++mismatches <= 10) {
            // The hexadecimal form shows the exact value, where a short decimal form could be the
            // same for neighbouring doubles.
            char bits[40];
            std::snprintf(bits, sizeof bits, "%a", v);
            ADD_FAILURE() << "value " << bits << ": " << KVT_double_to_string(v) << " vs " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0U);
}

TEST(KVTWarn, WritesEachMessageAndALineFeedToStandardOutputOnly)
{
    const struct {
        const char* name;
        std::vector<std::string> messages;
        // This is a std::string rather than a C string so that a nul inside the output counts. The
        // embedded nul row gives explicit lengths for the same reason: x, nul, y and the line feed
        // make four characters.
        std::string out;
    } cases[] = {
        {"empty message", {""}, "\n"},
        {"call order", {"first", "second"}, "first\nsecond\n"},
        {"text unchanged", {"a\nb\r\nc\t\"q\""}, "a\nb\r\nc\t\"q\"\n"},
        {"embedded nul", {std::string("x\0y", 3)}, std::string("x\0y\n", 4)},
        {"ledger form", {"BOOK1:34:1: Precondition of add not satisfied"},
            "BOOK1:34:1: Precondition of add not satisfied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (const std::string& m : c.messages) {
            KVT_warn(m);
        }
        // Both captures end before the expectations run, so that a failure report is not swallowed
        // by the capture, and so that the next row can start its own.
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, "");
    }
}

TEST(KVTWarn, SharesTheStreamWithOtherOutputInOrder)
{
    testing::internal::CaptureStdout();
    std::printf("[t1] ");
    std::cout << "true";
    KVT_warn("");
    KVT_warn("w");
    std::printf("[t2] x\n");
    // The empty warning adds only the line feed that ends the line begun by the stream, which is
    // why no blank line appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[t1] true\nw\n[t2] x\n");
}

// This text would show up if the process ended through exit, which runs registered handlers. abort
// does not run them.
void print_exit_handler_text() { std::fputs("exit handler ran\n", stdout); }

TEST(KVTFailDeathTest, AbortsAfterAllOutputReachedStandardOutput)
{
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*run)();
        std::string out;
    } cases[] = {
        {"message alone", [] { KVT_fail("Head of empty list"); }, "Head of empty list\n"},
        {"empty message", [] { KVT_fail(""); }, "\n"},
        {"after stream and stdio output",
            [] {
                std::cout << "one\n";
                std::printf("two\n");
                // No line feed follows, so this text may still sit in a buffer when the failure is
                // reported. It must come out ahead of the message.
                std::cout << "three ";
                KVT_fail("Choose from empty text");
            },
            "one\ntwo\nthree Choose from empty text\n"},
        {"after an unfinished stdio line",
            [] {
                // abort need not flush stdio, so this unfinished line reaches the output only if
                // it is flushed before the process stops.
                std::printf("partial");
                KVT_fail("!");
            },
            "partial!\n"},
        {"after warnings",
            [] {
                KVT_warn("w1");
                KVT_warn("w2");
                KVT_fail("f");
            },
            "w1\nw2\nf\n"},
        {"stream not synchronised with stdio",
            [] {
                // Once unsynchronised, std::cout may keep its own buffer apart from stdio's, and
                // flushing stdio alone would leave this line behind.
                std::ios::sync_with_stdio(false);
                std::cout << "buffered\n";
                KVT_fail("f");
            },
            "buffered\nf\n"},
        {"stdio output with the streams not synchronised",
            [] {
                std::ios::sync_with_stdio(false);
                std::printf("stdio\n");
                KVT_fail("f");
            },
            "stdio\nf\n"},
        {"stdio, then stream output, not synchronised",
            [] {
                std::ios::sync_with_stdio(false);
                // Two separate buffers now hold text. The expected order requires stdio's to be
                // written out before the stream's, with the message last.
                std::printf("stdio ");
                std::cout << "stream ";
                KVT_fail("f");
            },
            "stdio stream f\n"},
        {"no exit handlers",
            [] {
                std::atexit(print_exit_handler_text);
                KVT_fail("f");
            },
            "f\n"},
    };
    const struct {
        const char* name;
        // Output to a pipe or file is normally held back in full blocks rather than sent at each
        // line feed, so text left unflushed would really go missing here.
        StdoutSink sink;
    } sinks[] = {{"pipe", StdoutSink::pipe}, {"file", StdoutSink::file}};
    for (const auto& s : sinks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " into a " + s.name);
            const FatalOutcome r = run_fatal(c.run, s.sink);
            EXPECT_TRUE(r.aborted) << r.describe();
            // The comparison is exact, so lost, repeated or reordered text fails, as does anything
            // printed after the message.
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
        }
    }
}

// The helper itself tells a normal end from an abort, for either sink.
TEST(KVTFailDeathTest, NormalEndIsNotTakenForAnAbort)
{
    for (const StdoutSink sink : {StdoutSink::pipe, StdoutSink::file}) {
        const FatalOutcome r = run_fatal([] { KVT_warn("only a warning"); }, sink);
        // Without this check, a helper that reported every run as aborted would let the test above
        // pass even if KVT_fail returned.
        EXPECT_FALSE(r.aborted);
        EXPECT_TRUE(r.exited_normally);
        EXPECT_EQ(r.out, "only a warning\n");
    }
}

} // namespace
