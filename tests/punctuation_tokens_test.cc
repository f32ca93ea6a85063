// Tests of the set, list and map punctuation readers: tokens, stream position and the two-character tokens.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "core/KVT_typs.h"
#include "token_stream.h"

namespace {

// Feeds short inputs to read_set, read_list and read_map, compares the token code each returns,
// then passes the same stream to expect_stream with the expected character count and state. A
// table covers streams that skip white space, a second test turns skipping off, and a third runs
// read_list over every input of one or two bytes. The readers return plain int, so the enumerator
// values are pinned at compile time.
static_assert(st_error == 0 && st_open_set == 1 && st_close_set == 2 && st_enumeration_separator == 3);
static_assert(lt_error == 0 && lt_open_list == 1 && lt_close_list == 2 && lt_enumeration_separator == 3
    && lt_range_separator == 4);
static_assert(mt_error == 0 && mt_open_map == 1 && mt_close_map == 2 && mt_enumeration_separator == 3
    && mt_maps_to == 4);

// Rows are filled by position, so the field order must match them. `consumed` includes skipped
// blanks: a blank, a line feed and } make three characters for one token.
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
    // A character that rules out the token is consumed as well: "<<." stops after two with '.'
    // unread, while "->" stops after one because '-' starts no map token. The state is eof_fail
    // only when a read runs into the end, so a token that ends at the last character leaves the
    // stream good.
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
        // Each row gets its own stream, so the failure bits of one row cannot reach the next.
        std::istringstream is(k.input);
        EXPECT_EQ(k.reader(is), k.token) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

TEST(PunctuationTokens, WithoutWhiteSpaceSkippingTheTwoCharactersMustTouch)
{
    // The second read now takes the blank itself, so '.' stays unread and the state remains good.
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
        // -1 stands for no second character, which makes 257 inputs for each first one.
        for (int b = -1; b < 256; ++b) {
            std::string input(1, static_cast<char>(a));
            if (b >= 0) {
                input += static_cast<char>(b);
            }
            // Inputs such as "<" alone leave the stream failed, and str() does not reset the state
            // bits. Without clear() the later reads would fail and yield lt_error, and the
            // assertion would pass without testing anything.
            is.clear();
            is.str(input);
            const int t = read_list(is);
            ASSERT_TRUE(
                t == lt_error || t == lt_open_list || t == lt_close_list || t == lt_enumeration_separator)
                << "token " << t << " for codes " << a << ", " << b;
        }
    }
}

} // namespace
