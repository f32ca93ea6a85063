// Tests of the product token reader: tokens, buffer, stream position, its wrappers and string equality.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVT_typs.h"
#include "device_buffer.h"
#include "fuzz/guarded_buffer.h"
#include "token_stream.h"

namespace {

// Fixes the numeric token values at compile time. None of them is 0, so the tests can start a
// token at 0 and notice when a call failed to set it.
static_assert(it_error == 1 && it_open_paren == 2 && it_close_paren == 3 && it_comma == 4 && it_name == 5);

// One input and what a single KVT_fetch_token call must leave behind. An empty string in buffer
// means that a terminator was written at the front, which is a different result from no value,
// where the buffer keeps its earlier bytes.
struct FetchCase {
    std::string what;
    std::string input;
    KVT_input_token_type token;
    std::optional<std::string> buffer; // the terminated contents afterwards; none: not touched
    std::size_t consumed;
    State state;
};

std::vector<FetchCase> fetch_cases()
{
    const auto none = std::nullopt;
    // The consumed count includes skipped blanks: the first case has seven of them and a
    // parenthesis, so 8. A name or operator that runs into the end of input is refused with an
    // emptied buffer and a bad stream. 127 characters is the longest name accepted; a longer one
    // is still consumed to its end but gives it_error and an empty string. "\xFF" and "a" are
    // separate literals because the hexadecimal escape would otherwise take in the a, and "\0a"
    // needs its explicit length because construction would otherwise stop at the null.
    std::vector<FetchCase> cases = {
        {"blanks and line ends before (", " \t\n\r\v\f (x", it_open_paren, none, 8, good},
        {") at end", ")", it_close_paren, none, 1, good},
        {", then more", ",,", it_comma, none, 1, good},
        {"name then (", "mk_Transaction(3", it_name, "mk_Transaction", 14, good},
        {"name at end of input", "mk_Transaction", it_error, "", 14, bad},
        {"name then blank", "  ab cd", it_name, "ab", 4, good},
        {"name ends before an operator", "a9-", it_name, "a9", 2, good},
        {"backquote name with apostrophes, underscores, digits", "`a'b_c9`d'' x", it_name, "`a'b_c9`d''", 11,
            good},
        {"<= then a letter", "<=a", it_name, "<=", 2, good},
        {"< then a letter", "<a", it_name, "<", 1, good},
        {"<. leaves the full stop", "<.", it_name, "<", 1, good},
        {"-> is - with > unread", "->", it_name, "-", 1, good},
        {"operator and = then =", "+==", it_name, "+=", 2, good},
        {"operator at end", "<", it_error, "", 1, bad},
        {"operator and = at end", "<=", it_error, "", 2, bad},
        {"a character of 128 or above is no letter", std::string(1, '\xE9') + "a", it_error, none, 1, good},
        {"a name stops before a character of 128 or above", "ab\xE9", it_name, "ab", 2, good},
        {"code 255 is no letter",
            "\xFF"
            "a",
            it_error, none, 1, good},
        {"a name stops before code 255", "ab\xFF", it_name, "ab", 2, good},
        {"a name stops before code 255 at the end of the name table", "Zz9_\xFF(", it_name, "Zz9_", 4, good},
        {"code 0 is no token", std::string("\0a", 2), it_error, none, 1, good},
        {"empty input", "", it_error, none, 0, eof_fail},
        {"only blanks", " \n ", it_error, none, 3, eof_fail},
        {"name of 126 characters", long_name(126) + "(", it_name, long_name(126), 126, good},
        {"name of 127 characters", long_name(127) + "(", it_name, long_name(127), 127, good},
        {"name of 128 characters", long_name(128) + "(", it_error, "", 128, good},
        {"name of 10000 characters", long_name(10000) + " x", it_error, "", 10000, good},
        {"name of 128 characters at end", long_name(128), it_error, "", 128, bad},
        {"name of 10000 characters at end", long_name(10000), it_error, "", 10000, bad},
    };
    // Characters that start no token are consumed, the buffer left alone.
    for (const char* first : {"=", "7", "_", "\"", "'", ".", "[", "{", "\\"}) {
        // The letter after the refused character shows that reading stops after one character: a
        // count of 2 would mean that the a was swallowed too.
        cases.push_back(
            {std::string("first character ") + first, std::string(first) + "a", it_error, none, 1, good});
    }
    // Unlike "<" at the end of input, which leaves the stream bad, a lone = is refused at once
    // without looking for a next character, so the stream stays good.
    cases.push_back({"= alone", "=", it_error, none, 1, good});
    // The loop runs over a std::string because a range-for over the bare literal would also visit
    // its terminating null. Each operator is tried alone and with =, for instance "+x" giving "+"
    // after 1 character and "+=x" giving "+=" after 2.
    for (const char op : std::string("%*+-/<>")) {
        const std::string one(1, op);
        cases.push_back({"operator " + one, one + "x", it_name, one, 1, good});
        cases.push_back({"operator " + one + "=", one + "=x", it_name, one + "=", 2, good});
    }
    return cases;
}

TEST(FetchToken, EveryCaseGivesItsTokenBufferAndStreamPosition)
{
    for (const FetchCase& k : fetch_cases()) {
        std::istringstream is(k.input);
        // A new guarded buffer for each case keeps one case's writes from hiding or faking those
        // of the next.
        GuardedBuffer nb;
        KVT_input_token_type token = 0;
        KVT_fetch_token(is, token, nb.buf);
        EXPECT_EQ(token, k.token) << k.what;
        EXPECT_TRUE(nb.guards_intact()) << k.what << ": written outside the buffer";
        // Tests whether a value is present, not whether it is empty, so the cases that expect ""
        // still compare the contents.
        if (k.buffer) {
            EXPECT_EQ(nb.contents(), *k.buffer) << k.what;
        } else {
            EXPECT_TRUE(nb.untouched()) << k.what << ": buffer touched";
        }
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

// Digits and quotes start no token, so each is reported as it_error and costs one character, after
// which reading goes on. The string "payment" therefore takes three steps: an error for the quote,
// a name, and an error for the closing quote. In the same way -8 gives the operator - and then an
// error.
TEST(FetchToken, ReadsTheTextFormOfAProductTokenByToken)
{
    const std::string input = "mk_Transaction(3,\"payment\",-8)\n";
    struct Step {
        KVT_input_token_type token;
        const char* name;
    };
    // A null name marks a step that must leave the buffer alone, which covers punctuation as well
    // as errors.
    const Step steps[] = {
        {it_name, "mk_Transaction"}, {it_open_paren, nullptr}, {it_error, nullptr}, {it_comma, nullptr},
        {it_error, nullptr}, {it_name, "payment"}, {it_error, nullptr}, {it_comma, nullptr}, {it_name, "-"},
        {it_error, nullptr}, {it_close_paren, nullptr},
        {it_error, nullptr}, // only the line end is left: end of input
    };
    std::istringstream is(input);
    int i = 0;
    for (const Step& step : steps) {
        // Made anew for each step; a buffer kept from the step before would still hold the last
        // name and untouched() could not be judged.
        GuardedBuffer nb;
        KVT_input_token_type token = 0;
        KVT_fetch_token(is, token, nb.buf);
        EXPECT_EQ(token, step.token) << "token " << i;
        if (step.name != nullptr) {
            EXPECT_EQ(nb.contents(), step.name) << "token " << i;
        } else {
            EXPECT_TRUE(nb.untouched()) << "token " << i;
        }
        ++i;
    }
    expect_stream(is, input, input.size(), eof_fail, "after the last token");
}

TEST(FetchToken, AfterANameAtEndOfInputLaterReadsFail)
{
    std::istringstream is("abc");
    GuardedBuffer nb;
    KVT_input_token_type token = 0;
    KVT_fetch_token(is, token, nb.buf);
    // Stops the test here if the state differs, because the checks below are about reading from a
    // stream that is already bad.
    ASSERT_EQ(is.rdstate(), bad);

    // The first call has written an empty string and set the token to it_error. Both are put back
    // so that the checks below see the second call's effect alone.
    nb.reset();
    token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    EXPECT_TRUE(nb.untouched());
    // The bits are asked for one by one instead of comparing the whole state, so eofbit is left
    // open. fail() is also true when just badbit is set.
    EXPECT_TRUE(is.bad());
    EXPECT_TRUE(is.fail());
    // The failed second read must not move the stream: it stays behind the three letters of abc.
    EXPECT_EQ(position(is), 3U);
}

TEST(FetchToken, WithoutWhiteSpaceSkippingABlankIsAnError)
{
    std::istringstream is(" (");
    // With skipws off the blank is itself the first character of the token. It starts none, so it
    // is consumed as an error, and the second call then finds the parenthesis.
    is.unsetf(std::ios_base::skipws);
    GuardedBuffer nb;
    KVT_input_token_type token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    expect_stream(is, " (", 1, good, "blank consumed");
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_open_paren);
}

// One input given to one of the two wrappers, with the token and the stream expected afterwards.
// There is no buffer field because the wrappers take no buffer from the caller.
struct WrapperCase {
    const char* what;
    std::string input;
    const char* cons; // the expected constructor name; nullptr: KVT_input_token
    KVT_input_token_type token;
    std::size_t consumed;
    State state;
};

// A refused name is consumed all the same: "mk_Account(" against mk_Transaction gives it_error
// with 10 characters gone, so a caller cannot try another name at the same place. Punctuation
// passes through KVT_input_cons whatever name is expected, and the caller has to look at the token
// to tell it from a match.
TEST(ProductTokenWrappers, AcceptOnlyTheExpectedNameOrOnlyPunctuation)
{
    const WrapperCase cases[] = {
        {"expected name then (", "mk_Transaction(", "mk_Transaction", it_name, 14, good},
        {"a shorter name", "mk_Transactio(", "mk_Transaction", it_error, 13, good},
        {"a longer name", "mk_Transactions(", "mk_Transaction", it_error, 15, good},
        {"another name", "mk_Account(", "mk_Transaction", it_error, 10, good},
        {"expected name at end", "mk_Transaction", "mk_Transaction", it_error, 14, bad},
        {"( passes", " (", "mk_Transaction", it_open_paren, 2, good},
        {") passes", ")", "mk_Transaction", it_close_paren, 1, good},
        {", passes", ",", "mk_Transaction", it_comma, 1, good},
        {"an operator as the expected name", "<=(", "<=", it_name, 2, good},
        {"an operator that is not", "<(", "<=", it_error, 1, good},
        {"the empty name refuses every name", "a(", "", it_error, 1, good},
        {"the empty name, punctuation", "(", "", it_open_paren, 1, good},
        {"end of input", "", "mk_Transaction", it_error, 0, eof_fail},
        {"a name where punctuation is wanted", "a(", nullptr, it_error, 1, good},
        {"an operator where punctuation is wanted", "<=(", nullptr, it_error, 2, good},
        {"punctuation: (", "(", nullptr, it_open_paren, 1, good},
        {"punctuation: )", "\n)", nullptr, it_close_paren, 2, good},
        {"punctuation: ,", ",x", nullptr, it_comma, 1, good},
        {"a name at end where punctuation is wanted", "ab", nullptr, it_error, 2, bad},
        {"= where punctuation is wanted", "=(", nullptr, it_error, 1, good},
        {"end of input where punctuation is wanted", "  ", nullptr, it_error, 2, eof_fail},
    };
    for (const WrapperCase& k : cases) {
        std::istringstream is(k.input);
        KVT_input_token_type token = 0;
        // Selects by null pointer and not by empty string, since "" is itself an expected name in
        // two of the cases.
        if (k.cons != nullptr) {
            KVT_input_cons(is, token, k.cons);
        } else {
            KVT_input_token(is, token);
        }
        EXPECT_EQ(token, k.token) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

TEST(StringEquality, ComparesWholeTerminatedStrings)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The pairs cover a difference in the first and in the last character, and a prefix on either
    // side, where a comparison that stopped at the shorter string would wrongly report equality.
    // The two codes above 127 differ by one.
    const Case cases[] = {
        {"", "", true},
        {"a", "", false},
        {"", "a", false},
        {"abc", "abc", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"abc", "abd", false},
        {"xbc", "abc", false},
        {"\xE9", "\xE9", true},
        {"\xE9", "\xE8", false},
        {"mk_T", "mk_T", true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(KVT_streq(k.a, k.b), k.equal) << '"' << k.a << "\" vs \"" << k.b << '"';
    }
}

TEST(FetchToken, OnAFailedStreamLeavesTheBufferUntouched)
{
    std::istringstream is("ab(");
    // eofbit alone already makes good() false, and that is enough for a formatted read to fail
    // without taking a character, although ab( is still waiting in the stream.
    is.setstate(std::ios_base::eofbit);
    GuardedBuffer nb;
    KVT_input_token_type token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    EXPECT_TRUE(nb.untouched());
    EXPECT_TRUE(nb.guards_intact());
}

// The first character of every token comes through get_formatted: its code
// as 0 to 255, or -1 when none came, whichever way none came.
TEST(FormattedCharacter, GivesTheCodeOrMinusOneWhenNoCharacterCame)
{
    struct Case {
        const char* what;
        std::string input;
        bool skipws;
        std::size_t fail_at; // where the buffer throws
        int code;
        std::size_t consumed;
        State state;
    };
    // Code 255 must come back as 255 and not as -1, or a real character would look like the end of
    // input. The last two cases differ in where the exception strikes: at offset 1 it hits while
    // blanks are skipped, after one was consumed, and leaves badbit and failbit; at offset 0 with
    // skipping off it hits the read of the character and leaves badbit alone.
    const Case cases[] = {
        {"a letter", " a", true, DeviceBuffer::never, 'a', 2, good},
        {"code 255 is a character", "\xFF", true, DeviceBuffer::never, 255, 1, good},
        {"code 0 is a character", std::string("\0", 1), true, DeviceBuffer::never, 0, 1, good},
        {"end of input", "", true, DeviceBuffer::never, -1, 0, eof_fail},
        {"end of input after blanks", " \n ", true, DeviceBuffer::never, -1, 3, eof_fail},
        {"end of input without skipping", "", false, DeviceBuffer::never, -1, 0, eof_fail},
        {"the buffer throws while blanks are skipped", "  a", true, 1, -1, 1, bad | std::ios_base::failbit},
        {"the buffer throws on the character itself", "a", false, 0, -1, 0, bad},
    };
    for (const Case& k : cases) {
        // Declared before the stream, which keeps a pointer to it, so that the buffer is destroyed
        // after the stream.
        DeviceBuffer buffer(k.input, 1, k.fail_at);
        std::istream is(&buffer);
        if (!k.skipws) {
            is.unsetf(std::ios_base::skipws);
        }
        EXPECT_EQ(core_io_impl::get_formatted(is), k.code) << k.what;
        // Neither exception escapes to the test: a failing buffer shows up just as state bits
        // together with the -1 checked above.
        EXPECT_EQ(is.rdstate(), k.state) << k.what;
        EXPECT_EQ(buffer.consumed(), k.consumed) << k.what;
    }
}

} // namespace
