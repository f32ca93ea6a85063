// Tests of the token reader: product tokens and their wrappers, string equality, escape digits, set, list and
// map punctuation, and that no reader allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "core/KVT_typs.h"
#include "counting_heap.h"
#include "fuzz/guarded_buffer.h"

namespace {

using State = std::ios_base::iostate;
constexpr State good = std::ios_base::goodbit;
constexpr State bad = std::ios_base::badbit;
constexpr State eof_fail = std::ios_base::eofbit | std::ios_base::failbit;

static_assert(it_error == 1 && it_open_paren == 2 && it_close_paren == 3 && it_comma == 4 && it_name == 5);
static_assert(st_error == 0 && st_open_set == 1 && st_close_set == 2 && st_enumeration_separator == 3);
static_assert(lt_error == 0 && lt_open_list == 1 && lt_close_list == 2 && lt_enumeration_separator == 3
    && lt_range_separator == 4);
static_assert(mt_error == 0 && mt_open_map == 1 && mt_close_map == 2 && mt_enumeration_separator == 3
    && mt_maps_to == 4);

// The characters of the stream consumed so far, whatever its state.
std::size_t position(std::istream& is)
{
    return static_cast<std::size_t>(is.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

// Checks how far the reader got in `input` and the state it left.
void expect_stream(
    std::istream& is, const std::string& input, std::size_t consumed, State state, const std::string& what)
{
    EXPECT_EQ(is.rdstate(), state) << what;
    EXPECT_EQ(position(is), consumed) << what;
    const int next = consumed < input.size() ? static_cast<unsigned char>(input[consumed]) : EOF;
    EXPECT_EQ(is.rdbuf()->sgetc(), next) << what << ": next unread character";
}

// A name of `n` characters that uses every kind of later character.
std::string long_name(std::size_t n)
{
    const std::string later = "a1_'`Z9z";
    std::string s = "`";
    while (s.size() < n) {
        s += later[s.size() % later.size()];
    }
    return s;
}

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
        cases.push_back(
            {std::string("first character ") + first, std::string(first) + "a", it_error, none, 1, good});
    }
    cases.push_back({"= alone", "=", it_error, none, 1, good});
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
        GuardedBuffer nb;
        KVT_input_token_type token = 0;
        KVT_fetch_token(is, token, nb.buf);
        EXPECT_EQ(token, k.token) << k.what;
        EXPECT_TRUE(nb.guards_intact()) << k.what << ": written outside the buffer";
        if (k.buffer) {
            EXPECT_EQ(nb.contents(), *k.buffer) << k.what;
        } else {
            EXPECT_TRUE(nb.untouched()) << k.what << ": buffer touched";
        }
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

TEST(FetchToken, ReadsTheTextFormOfAProductTokenByToken)
{
    const std::string input = "mk_Transaction(3,\"payment\",-8)\n";
    struct Step {
        KVT_input_token_type token;
        const char* name;
    };
    const Step steps[] = {
        {it_name, "mk_Transaction"}, {it_open_paren, nullptr}, {it_error, nullptr}, {it_comma, nullptr},
        {it_error, nullptr}, {it_name, "payment"}, {it_error, nullptr}, {it_comma, nullptr}, {it_name, "-"},
        {it_error, nullptr}, {it_close_paren, nullptr},
        {it_error, nullptr}, // only the line end is left: end of input
    };
    std::istringstream is(input);
    int i = 0;
    for (const Step& step : steps) {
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
    ASSERT_EQ(is.rdstate(), bad);

    nb.reset();
    token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    EXPECT_TRUE(nb.untouched());
    EXPECT_TRUE(is.bad());
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(position(is), 3U);
}

TEST(FetchToken, WithoutWhiteSpaceSkippingABlankIsAnError)
{
    std::istringstream is(" (");
    is.unsetf(std::ios_base::skipws);
    GuardedBuffer nb;
    KVT_input_token_type token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    expect_stream(is, " (", 1, good, "blank consumed");
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_open_paren);
}

struct WrapperCase {
    const char* what;
    std::string input;
    const char* cons; // the expected constructor name; nullptr: KVT_input_token
    KVT_input_token_type token;
    std::size_t consumed;
    State state;
};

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

struct DigitCase {
    const char* what;
    char (*reader)(std::istream&);
    std::string input;
    State before; // the state the stream is put in first
    unsigned char value;
    std::size_t consumed;
    State state;
};

TEST(EscapeDigits, ReadARunOfDigitsKeepingTheLowEightBits)
{
    const DigitCase cases[] = {
        {"oct 17 then a letter", KVT_get_oct, "17a", good, 15, 2, good},
        {"oct 18: 8 and 9 count as digits", KVT_get_oct, "18", good, 16, 2, eof_fail},
        {"oct 99", KVT_get_oct, "99x", good, 81, 2, good},
        {"oct 400 wraps to 0", KVT_get_oct, "400", good, 0, 3, eof_fail},
        {"oct 377", KVT_get_oct, "377!", good, 255, 3, good},
        {"oct many digits", KVT_get_oct, std::string(1000, '7') + "x", good, 255, 1000, good},
        {"oct on a letter", KVT_get_oct, "a1", good, 0, 0, good},
        {"oct skips no blank", KVT_get_oct, " 7", good, 0, 0, good},
        {"oct on a hexadecimal letter", KVT_get_oct, "f", good, 0, 0, good},
        {"oct at end of input", KVT_get_oct, "", good, 0, 0, eof_fail},
        {"oct on a failed stream", KVT_get_oct, "12", std::ios_base::failbit, 0, 0, std::ios_base::failbit},
        {"oct after end of input", KVT_get_oct, "12", eof_fail, 0, 0, eof_fail},
        {"hex 4Af", KVT_get_hex, "4Af", good, 175, 3, eof_fail},
        {"hex 4Af then g", KVT_get_hex, "4Afg", good, 175, 3, good},
        {"hex FF", KVT_get_hex, "FFz", good, 255, 2, good},
        {"hex every digit", KVT_get_hex, "0123456789abcdefABCDEF-", good, 0xEF, 22, good},
        {"hex 100 wraps to 0", KVT_get_hex, "100 ", good, 0, 3, good},
        {"hex on g", KVT_get_hex, "g", good, 0, 0, good},
        {"hex on G", KVT_get_hex, "G1", good, 0, 0, good},
        {"hex on a character of 128 or above", KVT_get_hex, "\xE9", good, 0, 0, good},
        {"hex at end of input", KVT_get_hex, "", good, 0, 0, eof_fail},
        {"hex on a failed stream", KVT_get_hex, "ab", std::ios_base::failbit, 0, 0, std::ios_base::failbit},
        {"hex after end of input", KVT_get_hex, "ab", eof_fail, 0, 0, eof_fail},
    };
    for (const DigitCase& k : cases) {
        std::istringstream is(k.input);
        is.setstate(k.before);
        EXPECT_EQ(static_cast<unsigned char>(k.reader(is)), k.value) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

// The punctuation readers as one shape: the token as an integer. Each starts
// from a token value no error case expects, so a reader that leaves its token
// unset shows.
int read_set(std::istream& is)
{
    SetToken t = st_enumeration_separator;
    input_SetToken(is, t);
    return t;
}
int read_list(std::istream& is)
{
    ListToken t = lt_enumeration_separator;
    input_ListToken(is, t);
    return t;
}
int read_map(std::istream& is)
{
    MapToken t = mt_enumeration_separator;
    input_MapToken(is, t);
    return t;
}

struct PunctCase {
    const char* what;
    int (*reader)(std::istream&);
    std::string input;
    int token;
    std::size_t consumed;
    State state;
};

TEST(PunctuationTokens, EveryCaseGivesItsTokenAndStreamPosition)
{
    const PunctCase cases[] = {
        {"set {", read_set, "{1", st_open_set, 1, good},
        {"set } after blanks", read_set, " \n}", st_close_set, 3, good},
        {"set ,", read_set, ",", st_enumeration_separator, 1, good},
        {"set other character", read_set, "[{", st_error, 1, good},
        {"set character of 128 or above", read_set, "\xE9", st_error, 1, good},
        {"set end of input", read_set, "", st_error, 0, eof_fail},
        {"set only blanks", read_set, "  ", st_error, 2, eof_fail},

        {"list <.", read_list, "<.1", lt_open_list, 2, good},
        {"list < and . apart", read_list, " < \t\n.", lt_open_list, 6, good},
        {"list <.. leaves a full stop", read_list, "<..", lt_open_list, 2, good},
        {"list .>", read_list, ".>", lt_close_list, 2, good},
        {"list . and > apart", read_list, ". >", lt_close_list, 3, good},
        {"list ,", read_list, ",<", lt_enumeration_separator, 1, good},
        {"list two full stops", read_list, "..", lt_error, 2, good},
        {"list ..> consumes two", read_list, "..>", lt_error, 2, good},
        {"list <<. consumes two", read_list, "<<.", lt_error, 2, good},
        {"list < then a letter", read_list, "<a", lt_error, 2, good},
        {"list <>", read_list, "<>", lt_error, 2, good},
        {"list < at end", read_list, "<", lt_error, 1, eof_fail},
        {"list < and blanks at end", read_list, "< ", lt_error, 2, eof_fail},
        {"list . at end", read_list, ".", lt_error, 1, eof_fail},
        {"list >", read_list, ">.", lt_error, 1, good},
        {"list other character", read_list, "{", lt_error, 1, good},
        {"list end of input", read_list, "", lt_error, 0, eof_fail},

        {"map [", read_map, "[1", mt_open_map, 1, good},
        {"map ]", read_map, "\t]", mt_close_map, 2, good},
        {"map ,", read_map, ",", mt_enumeration_separator, 1, good},
        {"map +>", read_map, "+>1", mt_maps_to, 2, good},
        {"map + and > apart", read_map, "+ \n>", mt_maps_to, 4, good},
        {"map +>> leaves one", read_map, "+>>", mt_maps_to, 2, good},
        {"map +-", read_map, "+-", mt_error, 2, good},
        {"map ++> consumes two", read_map, "++>", mt_error, 2, good},
        {"map + at end", read_map, "+", mt_error, 1, eof_fail},
        {"map -> consumes one", read_map, "->", mt_error, 1, good},
        {"map other character", read_map, "{", mt_error, 1, good},
        {"map end of input", read_map, "", mt_error, 0, eof_fail},
    };
    for (const PunctCase& k : cases) {
        std::istringstream is(k.input);
        EXPECT_EQ(k.reader(is), k.token) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

TEST(PunctuationTokens, WithoutWhiteSpaceSkippingTheTwoCharactersMustTouch)
{
    std::istringstream list("< .");
    list.unsetf(std::ios_base::skipws);
    EXPECT_EQ(read_list(list), lt_error);
    expect_stream(list, "< .", 2, good, "list");

    std::istringstream map("+ >");
    map.unsetf(std::ios_base::skipws);
    EXPECT_EQ(read_map(map), mt_error);
    expect_stream(map, "+ >", 2, good, "map");
}

TEST(PunctuationTokens, NoInputOfUpToTwoCharactersGivesTheRangeSeparator)
{
    std::istringstream is;
    for (int a = 0; a < 256; ++a) {
        for (int b = -1; b < 256; ++b) {
            std::string input(1, static_cast<char>(a));
            if (b >= 0) {
                input += static_cast<char>(b);
            }
            is.clear();
            is.str(input);
            const int t = read_list(is);
            ASSERT_TRUE(
                t == lt_error || t == lt_open_list || t == lt_close_list || t == lt_enumeration_separator)
                << "token " << t << " for codes " << a << ", " << b;
        }
    }
}

TEST(TokenReaderAllocation, NoReaderAllocates)
{
    std::string input;
    for (int i = 0; i < 50; ++i) {
        input += "mk_Transaction(3,\"payment\",-8) <=x <. .> < . , { } [ ] +> + > 17a 4Afg `a'b_9 ";
        input += long_name(127) + "( " + long_name(300) + " %= */ \xE9 ";
    }
    input += "name_at_end";
    std::istringstream is(input);
    GuardedBuffer nb;
    char digits = 0;
    int names = 0;
    int calls = 0;

    // The counters see an allocation made here, so zero below means none happened.
    const long probe_before = heap::allocations;
    ::operator delete(::operator new(16));
    ASSERT_EQ(heap::allocations, probe_before + 1);

    const long allocations_before = heap::allocations;
    const long releases_before = heap::releases;
    while (!is.fail() && calls < 100000) {
        KVT_input_token_type token = 0;
        SetToken st = st_error;
        ListToken lt = lt_error;
        MapToken mt = mt_error;
        switch (calls % 8) {
        case 0: KVT_fetch_token(is, token, nb.buf); break;
        case 1: KVT_input_cons(is, token, "mk_Transaction"); break;
        case 2: KVT_input_token(is, token); break;
        case 3: input_SetToken(is, st); break;
        case 4: input_ListToken(is, lt); break;
        case 5: input_MapToken(is, mt); break;
        case 6: digits = static_cast<char>(digits ^ KVT_get_oct(is)); break;
        default: digits = static_cast<char>(digits ^ KVT_get_hex(is)); break;
        }
        names += token == it_name ? 1 : 0;
        ++calls;
    }
    // Every reader once more on the failed stream.
    KVT_input_token_type token = 0;
    SetToken st = st_error;
    ListToken lt = lt_error;
    MapToken mt = mt_error;
    KVT_fetch_token(is, token, nb.buf);
    KVT_input_cons(is, token, "mk_Transaction");
    KVT_input_token(is, token);
    input_SetToken(is, st);
    input_ListToken(is, lt);
    input_MapToken(is, mt);
    digits = static_cast<char>(digits ^ KVT_get_oct(is) ^ KVT_get_hex(is));
    const long allocated = heap::allocations - allocations_before;
    const long released = heap::releases - releases_before;

    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(is.fail());
    EXPECT_GT(position(is), input.size() / 2) << "the readers stopped early";
    EXPECT_GT(names, 100);
    EXPECT_TRUE(nb.guards_intact());
    (void)digits;
}

// A stream's blanks are those of its locale: this one counts ";" and code 0xA0
// as blanks and the tab as none.
class SemicolonBlanks : public std::ctype<char> {
public:
    SemicolonBlanks() : std::ctype<char>(table()) {}

private:
    static const mask* table()
    {
        static const std::vector<mask> t = [] {
            std::vector<mask> m(classic_table(), classic_table() + table_size);
            m[';'] |= space;
            m[0xA0] |= space;
            m['\t'] &= static_cast<mask>(~space);
            return m;
        }();
        return t.data();
    }
};

// The locale owns its facets.
const std::locale& semicolon_blanks()
{
    static const std::locale loc(std::locale::classic(), new SemicolonBlanks);
    return loc;
}

int read_fetch(std::istream& is)
{
    char buf[KVT_buf_size];
    KVT_input_token_type t = 0;
    KVT_fetch_token(is, t, buf);
    return t;
}
int read_oct(std::istream& is) { return static_cast<unsigned char>(KVT_get_oct(is)); }

TEST(TokenReaderBlanks, AreThoseOfTheStreamsLocaleAndOnlyWhileSkipwsIsSet)
{
    struct Case {
        const char* what;
        int (*reader)(std::istream&);
        std::string input;
        bool skipws;
        bool semicolon_blanks;
        int token;
        std::size_t consumed;
        State state;
    };
    const Case cases[] = {
        {"fetch, noskipws", read_fetch, " (", false, false, it_error, 1, good},
        {"set, noskipws", read_set, " {", false, false, st_error, 1, good},
        {"set, noskipws, at end", read_set, "", false, false, st_error, 0, eof_fail},
        {"list, noskipws, blank first", read_list, "\n<.", false, false, lt_error, 1, good},
        {"map, noskipws, blank first", read_map, " [", false, false, mt_error, 1, good},
        {"fetch, locale blanks", read_fetch, ";\xA0; (", true, true, it_open_paren, 5, good},
        {"fetch, tab no blank in the locale", read_fetch, "\t(", true, true, it_error, 1, good},
        {"fetch, 0xA0 no blank in the classic locale", read_fetch, "\xA0(", true, false, it_error, 1, good},
        {"fetch, only locale blanks", read_fetch, ";;", true, true, it_error, 2, eof_fail},
        {"fetch, a name ends at a locale blank", read_fetch, "ab;", true, true, it_name, 2, good},
        {"set, locale blanks", read_set, "; }", true, true, st_close_set, 3, good},
        {"list, locale blanks between", read_list, "<;.", true, true, lt_open_list, 3, good},
        {"list, locale blanks, noskipws", read_list, "<;.", false, true, lt_error, 2, good},
        {"map, locale blanks between", read_map, "+\xA0>", true, true, mt_maps_to, 3, good},
        {"escape digits skip no locale blank", read_oct, ";7", true, true, 0, 0, good},
    };
    for (const Case& k : cases) {
        std::istringstream is(k.input);
        if (k.semicolon_blanks) {
            is.imbue(semicolon_blanks());
        }
        if (!k.skipws) {
            is.unsetf(std::ios_base::skipws);
        }
        EXPECT_EQ(k.reader(is), k.token) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

TEST(TokenReaderFailedStream, EveryReaderGivesItsErrorReadsNothingAndAddsFailbit)
{
    struct Reader {
        const char* name;
        int (*read)(std::istream&);
        int error;
    };
    const Reader readers[] = {
        {"KVT_fetch_token", read_fetch, it_error},
        {"KVT_input_cons",
            [](std::istream& is) {
                KVT_input_token_type t = 0;
                KVT_input_cons(is, t, "ab");
                return t;
            },
            it_error},
        {"KVT_input_token",
            [](std::istream& is) {
                KVT_input_token_type t = 0;
                KVT_input_token(is, t);
                return t;
            },
            it_error},
        {"input_SetToken", read_set, st_error},
        {"input_ListToken", read_list, lt_error},
        {"input_MapToken", read_map, mt_error},
        {"KVT_get_oct", read_oct, 0},
        {"KVT_get_hex",
            [](std::istream& is) { return static_cast<int>(static_cast<unsigned char>(KVT_get_hex(is))); },
            0},
    };
    const State befores[] = {std::ios_base::failbit, std::ios_base::eofbit, std::ios_base::badbit, eof_fail,
        std::ios_base::badbit | std::ios_base::failbit};
    for (const Reader& r : readers) {
        for (const State before : befores) {
            for (const char* input : {"ab(", "{", "<.", "+>", "17", ""}) {
                const std::string what
                    = std::string(r.name) + " on \"" + input + "\", state " + std::to_string(before);
                std::istringstream is(input);
                is.setstate(before);
                EXPECT_EQ(r.read(is), r.error) << what;
                expect_stream(is, input, 0, before | std::ios_base::failbit, what);
            }
        }
    }
}

TEST(FetchToken, OnAFailedStreamLeavesTheBufferUntouched)
{
    std::istringstream is("ab(");
    is.setstate(std::ios_base::eofbit);
    GuardedBuffer nb;
    KVT_input_token_type token = 0;
    KVT_fetch_token(is, token, nb.buf);
    EXPECT_EQ(token, it_error);
    EXPECT_TRUE(nb.untouched());
    EXPECT_TRUE(nb.guards_intact());
}

// The readers written with the stream's own calls, one `>>` or `get` per
// character and `putback` for the character after a name or a digit run: the
// stream behaviour that the readers keep while they read from the stream buffer.
namespace by_stream_calls {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return is_letter(c) || c == '`'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '`'; }
bool is_op(char c) { return c != 0 && std::strchr("%*+-/<>", c) != nullptr; }

void fetch(std::istream& is, KVT_input_token_type& token, char* buf)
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

int digits(std::istream& is, unsigned base)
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
        value = (value * base + static_cast<unsigned>(w)) & 0xFFU;
        is.get(c);
    }
    if (!is.fail()) {
        is.putback(c);
    }
    return static_cast<int>(value);
}

int set(std::istream& is)
{
    char c = 0;
    is >> c;
    return c == '{' ? st_open_set : c == '}' ? st_close_set : c == ',' ? st_enumeration_separator : st_error;
}

int list(std::istream& is)
{
    char c = 0;
    is >> c;
    if (c == ',') {
        return lt_enumeration_separator;
    }
    if (c != '<' && c != '.') {
        return lt_error;
    }
    char d = 0;
    is >> d;
    return c == '<' && d == '.' ? lt_open_list : c == '.' && d == '>' ? lt_close_list : lt_error;
}

int map(std::istream& is)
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

// A device-like stream buffer over a text: it hands out `chunk` characters per
// refill and throws when a read reaches offset `fail_at`. Push-back of any
// character already read works, as it does in a string buffer.
class DeviceBuffer : public std::streambuf {
public:
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    DeviceBuffer(std::string text, std::size_t chunk, std::size_t fail_at)
        : text_(std::move(text)), chunk_(chunk), fail_at_(fail_at)
    {
        char* p = text_.data();
        setg(p, p, p + limit(0));
    }
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        const std::size_t at = consumed();
        if (at == fail_at_) {
            throw std::runtime_error("device read failed");
        }
        if (at == text_.size()) {
            return traits_type::eof();
        }
        setg(eback(), gptr(), eback() + limit(at));
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t limit(std::size_t at) const { return std::min({at + chunk_, fail_at_, text_.size()}); }

    std::string text_;
    std::size_t chunk_;
    std::size_t fail_at_;
};

// How a comparison stream is set up before the first call.
struct StreamSetup {
    bool skipws;
    bool semicolon_blanks;
    std::size_t chunk;
    std::size_t fail_at;
    State before;
    State exceptions;
};

// One reader call's observable outcome.
struct Outcome {
    int result = 0;
    std::string thrown; // the kind of exception that left the call, if any
    std::string name; // KVT_fetch_token's buffer: its contents after it_name, else whether it was emptied
    std::size_t consumed = 0;
    State state = good;

    bool operator==(const Outcome& o) const
    {
        return result == o.result && thrown == o.thrown && name == o.name && consumed == o.consumed
            && state == o.state;
    }
};

std::string describe(const Outcome& o)
{
    return "result " + std::to_string(o.result) + (o.thrown.empty() ? "" : ", threw " + o.thrown)
        + ", buffer \"" + o.name + "\", consumed " + std::to_string(o.consumed) + ", state "
        + std::to_string(o.state);
}

constexpr int comparison_readers = 8;

// Calls reader `r` (by stream calls or the reader itself) on a stream over `buffer`.
Outcome call_reader(int r, bool by_calls, std::istream& is, const DeviceBuffer& buffer)
{
    Outcome o;
    char buf[KVT_buf_size];
    buf[0] = '?';
    try {
        KVT_input_token_type t = 0;
        switch (r) {
        case 0:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
            } else {
                KVT_fetch_token(is, t, buf);
            }
            o.result = t;
            o.name = t == it_name ? std::string(buf) : buf[0] == 0 ? "<emptied>" : "<untouched>";
            break;
        case 1:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
                t = t == it_name && std::strcmp(buf, "ab") != 0 ? it_error : t;
            } else {
                KVT_input_cons(is, t, "ab");
            }
            o.result = t;
            break;
        case 2:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
                t = t == it_name ? it_error : t;
            } else {
                KVT_input_token(is, t);
            }
            o.result = t;
            break;
        case 3: o.result = by_calls ? by_stream_calls::set(is) : read_set(is); break;
        case 4: o.result = by_calls ? by_stream_calls::list(is) : read_list(is); break;
        case 5: o.result = by_calls ? by_stream_calls::map(is) : read_map(is); break;
        case 6: o.result = by_calls ? by_stream_calls::digits(is, 8) : read_oct(is); break;
        default:
            o.result
                = by_calls ? by_stream_calls::digits(is, 16) : static_cast<unsigned char>(KVT_get_hex(is));
            break;
        }
    } catch (const std::ios_base::failure&) {
        o.thrown = "ios_base::failure";
    } catch (const std::runtime_error&) {
        o.thrown = "runtime_error";
    }
    o.consumed = buffer.consumed();
    o.state = is.rdstate();
    return o;
}

// Runs reader `r` over `input` until the stream fails or a call throws, both
// ways side by side; returns the first difference, or "".
std::string compare_runs(int r, const std::string& input, const StreamSetup& s)
{
    DeviceBuffer calls_buf(input, s.chunk, s.fail_at);
    DeviceBuffer reader_buf(input, s.chunk, s.fail_at);
    std::istream calls(&calls_buf);
    std::istream reader(&reader_buf);
    for (std::istream* is : {&calls, &reader}) {
        if (s.semicolon_blanks) {
            is->imbue(semicolon_blanks());
        }
        if (!s.skipws) {
            is->unsetf(std::ios_base::skipws);
        }
        is->setstate(s.before);
        is->exceptions(s.exceptions);
    }
    for (std::size_t call = 0; call < 2 * input.size() + 3; ++call) {
        const Outcome want = call_reader(r, true, calls, calls_buf);
        const Outcome got = call_reader(r, false, reader, reader_buf);
        if (!(got == want)) {
            return "call " + std::to_string(call) + ": " + describe(got) + ", by stream calls "
                + describe(want);
        }
        if (!want.thrown.empty() || calls.fail()) {
            break;
        }
    }
    return "";
}

TEST(TokenReaderStreamBehaviour, MatchesTheReadersWrittenWithOneStreamCallPerCharacter)
{
    std::vector<std::string> inputs = {"", " ", "(", " \n(x", ")", ",,", "ab", "ab(", "ab cd", "a9-",
        "`a'b_9`(", "<", "<=", "<=a", "<.", "->", "+==", "+>", "+ >", "+-", "<.1", "< .", ".>", ". >", "..",
        "{", "}", "[x", "]", "17a", "18", "400", "4Afg", "4Af", "g", " 7", "=", "_a", "\xE9", "ab\xE9", ";(",
        "a;", "<;.", "\t(", std::string("\0a", 2), long_name(127) + "(", long_name(128) + "(", long_name(130),
        long_name(200) + " x"};
    const State befores[] = {good, std::ios_base::eofbit, std::ios_base::failbit, std::ios_base::badbit};
    const State masks[] = {good, std::ios_base::eofbit, std::ios_base::failbit, std::ios_base::badbit,
        std::ios_base::eofbit | std::ios_base::failbit | std::ios_base::badbit};
    int faults = 0;
    for (const std::string& input : inputs) {
        std::vector<StreamSetup> setups;
        for (const bool skipws : {true, false}) {
            for (const bool semicolons : {false, true}) {
                for (const std::size_t chunk : {input.size() + 1, std::size_t{1}}) {
                    for (const State before : befores) {
                        setups.push_back({skipws, semicolons, chunk, DeviceBuffer::never, before, good});
                    }
                    for (const State mask : masks) {
                        for (std::size_t at = 0; at <= input.size() + 1; at += input.size() > 16 ? 7 : 1) {
                            setups.push_back({skipws, semicolons, chunk, at, good, mask});
                        }
                    }
                }
            }
        }
        for (int r = 0; r < comparison_readers && faults < 10; ++r) {
            for (const StreamSetup& s : setups) {
                const std::string fault = compare_runs(r, input, s);
                if (!fault.empty() && faults++ < 10) {
                    ADD_FAILURE() << "reader " << r << " on \"" << input << "\" (skipws " << s.skipws
                                  << ", locale blanks " << s.semicolon_blanks << ", chunk " << s.chunk
                                  << ", fails at " << static_cast<long long>(s.fail_at) << ", state "
                                  << s.before << ", exceptions " << s.exceptions << "): " << fault;
                }
            }
        }
    }
}
} // namespace
