// Tests of characters and texts: equality, appending, the quoted text form and the character escape table.
#include "core/KVT_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "builders.h"

namespace {

TEST(KVTChar, DefaultIsCodeZeroAndCaseMatters)
{
    EXPECT_TRUE(KVT_char() == KVT_char(0));
    EXPECT_EQ(KVT_char().KVT_f1, '\0');
    EXPECT_FALSE(KVT_char('a') == KVT_char('A'));
    EXPECT_TRUE(KVT_char('\xff') == KVT_char(static_cast<char>(255)));
}

TEST(KVTString, EmptyText)
{
    const KVT_string e;
    EXPECT_EQ(len(e), 0);
    EXPECT_TRUE(e == text(std::string()));
    EXPECT_EQ(KVT_string_to_string(e), "\"\"");
    EXPECT_EQ(KVT_to_string(e), "\"\"");
}

TEST(KVTString, AppendingMakesANewTextAndLeavesTheOperand)
{
    const KVT_string e;
    const KVT_string x = e + KVT_char('x');
    EXPECT_EQ(len(x), 1);
    EXPECT_TRUE(x == text("x"));
    EXPECT_EQ(len(e), 0);

    const KVT_string abc = text("abc");
    const KVT_string with_nul = abc + KVT_char(0);
    EXPECT_EQ(len(with_nul), 4);
    EXPECT_EQ(with_nul.KVT_f1, std::string("abc\0", 4));
    EXPECT_TRUE(abc == text("abc"));
    EXPECT_FALSE(with_nul == abc);
}

TEST(KVTString, EqualityNeedsSameLengthAndCharacters)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true},
        {"ab", "abc", false},
        {"", "a", false},
        {"abc", "abd", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
        {std::string("a\0", 2), "a", false},
        {"\x80\xff", "\x80\xff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        EXPECT_EQ(text(c.a) == text(c.b), c.equal);
        EXPECT_EQ(text(c.b) == text(c.a), c.equal);
    }
}

TEST(KVTString, CopiesAreIndependent)
{
    const KVT_string original = text(std::string(40, 'o')); // longer than any short-string buffer
    KVT_string copy(original);
    EXPECT_TRUE(copy == original);
    copy = text("changed");
    EXPECT_EQ(copy.KVT_f1, "changed");
    EXPECT_EQ(original.KVT_f1, std::string(40, 'o'));
    KVT_string assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
}

TEST(KVTString, TextFormQuotesAndEscapesNothing)
{
    struct Case {
        std::string chars, form;
    };
    const Case cases[] = {
        {"payment", "\"payment\""},
        {"say \"hi", "\"say \"hi\""},
        {"back\\slash\n\t", "\"back\\slash\n\t\""},
        {std::string("a\0b", 3), std::string("\"a\0b\"", 5)},
        {"\x80\xfe\xff", "\"\x80\xfe\xff\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.chars));
        EXPECT_EQ(KVT_string_to_string(text(c.chars)), c.form);
        EXPECT_EQ(KVT_to_string(text(c.chars)), c.form);
        std::string appended = "x";
        KVT_append_text(appended, text(c.chars));
        EXPECT_EQ(appended, "x" + c.form);
    }
    const std::string quoted = KVT_to_string(text("a\"b"));
    EXPECT_EQ(std::count(quoted.begin(), quoted.end(), '"'), 3);
}

// Every one of the 256 codes. A code with a backslash form is one of the
// eleven characters that C++ writes as a backslash and a letter or mark (the
// simple escape sequences), and its form is that sequence: the same source
// text, read once as a raw and once as an ordinary literal, gives the forms
// and the codes. Every other code (0, the other control characters, 128 to
// 255) is itself. Each code goes in once through a `char` and once through an
// `unsigned char`, so the result holds whichever signedness plain `char` has.
TEST(KVTEscapeChar, AllCodes)
{
    const std::string sequences = R"(\a\b\t\n\v\f\r\"\'\?\\)";
    const std::string escaped = "\a\b\t\n\v\f\r\"\'\?\\";
    ASSERT_EQ(escaped.size(), 11U);
    ASSERT_EQ(sequences.size(), 2 * escaped.size());
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const auto u = static_cast<unsigned char>(code);
        const char c = static_cast<char>(u);
        const std::size_t at = escaped.find(c);
        const std::string expected
            = at == std::string::npos ? std::string(1, c) : sequences.substr(2 * at, 2);
        EXPECT_EQ(KVT_escape_char(c), expected);
        EXPECT_EQ(KVT_escape_char(static_cast<char>(code)), expected);
        EXPECT_EQ(KVT_escape_char(u), expected);
    }
    EXPECT_EQ(KVT_escape_char('\n'), std::string({'\\', 'n'}));
    EXPECT_EQ(KVT_escape_char('A'), "A");
    EXPECT_EQ(KVT_escape_char('\x1b'), "\x1b");
    EXPECT_EQ(KVT_escape_char('\0'), std::string(1, '\0'));
}

TEST(KVTChar, TextFormIsTheQuotedEscapeForm)
{
    const struct {
        char c;
        std::string form;
    } cases[] = {
        {'a', "'a'"},
        {'\n', "'\\n'"},
        {'\'', "'\\''"},
        {'"', "'\\\"'"},
        {'\\', "'\\\\'"},
        {'\0', std::string("'\0'", 3)},
        {'\x1b', "'\x1b'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVT_to_string(KVT_char(c.c)), c.form) << static_cast<int>(c.c);
        EXPECT_EQ(KVT_to_string(c.c), c.form) << "plain char " << static_cast<int>(c.c);
    }
    // Appended in place, every code takes the quoted escape form.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        std::string appended = "x";
        KVT_append_text(appended, KVT_char(c));
        KVT_append_text(appended, c);
        std::string expected = "x'" + KVT_escape_char(c);
        expected += "''";
        expected += KVT_escape_char(c);
        expected += '\'';
        EXPECT_EQ(appended, expected) << code;
    }
}

TEST(KVTTextValues, InequalityIsTheNegationOfEquality)
{
    EXPECT_FALSE(KVT_char('a') != KVT_char('a'));
    EXPECT_TRUE(KVT_char('a') != KVT_char('A'));
    EXPECT_FALSE(text("ab") != text("ab"));
    EXPECT_TRUE(text("ab") != text("abc"));
    EXPECT_TRUE(text("") != text(std::string(1, '\0')));
}

// A standard string is taken wherever a text is expected.
TEST(KVTString, StandardStringsConvert)
{
    const std::string p = "tulip";
    const KVT_string a = p;
    EXPECT_EQ(a.KVT_f1, "tulip");
    EXPECT_TRUE(a == p);
    EXPECT_EQ(len(p), 5);
    EXPECT_EQ(KVT_to_string(p), "\"tulip\"");
}

} // namespace
