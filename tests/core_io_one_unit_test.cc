// The token reader in a module built as one unit whose own global helpers share the reader's helper names.
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <string>

// The module's own functions, declared before the runtime's body, with the
// names (and some with the very signatures) of the reader's internal helpers
// but other meanings.
bool KVT_isop(char c) { return c == '='; }
bool is_letter(int c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
// The cast picks the int overload; without it the call would choose this char overload again and
// recurse without end.
bool is_letter(char c) { return is_letter(static_cast<int>(c)); }
bool is_digit(int c) { return c == '0' || c == '1'; }
bool is_digit(char c) { return is_digit(static_cast<int>(c)); }
bool is_name_start(int c) { return c == '$'; }
bool is_name_char(int c) { return c == '$'; }
int oct_worth(int c) { return c == '7' ? 0 : -1; }
int hex_worth(int c) { return c == 'x' ? 0 : -1; }
int hex_worth(char c) { return hex_worth(static_cast<int>(c)); }
// This and get_formatted return 'm' without touching the stream, so an 'm' shows that the module's
// version ran.
char get_digits(std::istream&, unsigned) { return 'm'; }
int get_formatted(std::istream&) { return 'm'; }
void buffer_threw(std::istream&) {}
void get_found_none(std::istream&, bool) {}

#include "core/KVT_typs.h"

#include "core/KVT_typs.cc"

namespace {

// The reader's source is already included above, so these unqualified calls would turn ambiguous
// or change meaning if it added clashing global names. 'b' and '7' are picked because these
// helpers refuse what an ordinary letter or digit test accepts.
TEST(TokenReaderInOneUnit, TheModulesOwnHelpersKeepTheirMeaning)
{
    EXPECT_TRUE(KVT_isop('='));
    EXPECT_FALSE(KVT_isop('+'));
    EXPECT_TRUE(is_letter('e'));
    EXPECT_FALSE(is_letter('b'));
    EXPECT_FALSE(is_digit('7'));
    EXPECT_EQ(hex_worth('x'), 0);
    std::istringstream is("(");
    EXPECT_EQ(get_formatted(is), 'm');
    EXPECT_EQ(get_digits(is, 8), 'm');
}

TEST(TokenReaderInOneUnit, TheReaderUsesItsOwnHelpers)
{
    // All steps below share this one stream, each starting where the last stopped, so a change to
    // the text or the order shifts what follows.
    std::istringstream is("mk_Transaction(<= =9 {<.+>x) ");
    char buf[KVT_buf_size];
    KVT_input_token_type t = 0;
    KVT_fetch_token(is, t, buf);
    EXPECT_EQ(t, it_name);
    EXPECT_EQ(std::string(buf), "mk_Transaction");
    KVT_fetch_token(is, t, buf);
    EXPECT_EQ(t, it_open_paren);
    KVT_fetch_token(is, t, buf);
    EXPECT_EQ(t, it_name);
    EXPECT_EQ(std::string(buf), "<=");
    KVT_fetch_token(is, t, buf);
    EXPECT_EQ(t, it_error) << "= is no operator of the reader's";
    EXPECT_EQ(static_cast<unsigned char>(KVT_get_oct(is)), 9);
    SetToken st = st_error;
    input_SetToken(is, st);
    EXPECT_EQ(st, st_open_set);
    ListToken lt = lt_error;
    input_ListToken(is, lt);
    EXPECT_EQ(lt, lt_open_list);
    MapToken mt = mt_error;
    input_MapToken(is, mt);
    EXPECT_EQ(mt, mt_maps_to);
    // The x must stay unread here: the next call has to refuse it as a name before the one after
    // it finds the closing parenthesis.
    EXPECT_EQ(static_cast<unsigned char>(KVT_get_hex(is)), 0) << "x is no hexadecimal digit of the reader's";
    KVT_input_token(is, t);
    EXPECT_EQ(t, it_error) << "x is a name";
    KVT_input_token(is, t);
    EXPECT_EQ(t, it_close_paren);
    // Just the last blank remains, so skipping it runs into the end of input and sets both eofbit
    // and failbit.
    KVT_input_token(is, t);
    EXPECT_EQ(t, it_error);
    EXPECT_EQ(is.rdstate(), std::ios_base::eofbit | std::ios_base::failbit);
}

} // namespace
