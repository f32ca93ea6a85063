// Readers of whole values: round trips of every kind and nesting, every refusal leaving the value as it was,
// stream state and position, a module's own readers, and the stream operators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "broken_preconditions.h"
#include "core/KVT_typs.h"
#include "counted.h"
#include "counted_read.h"
#include "read_refusal.h"
#include "small_stack.h"

// A module's type in a namespace of its own, with its form "sku-n" and its
// reader beside it.
namespace shop {
struct Sku {
    int n = 0;
    bool operator==(const Sku& o) const { return n == o.n; }
};
std::string KVT_to_string(const Sku& k) { return "sku-" + ::KVT_to_string(k.n); }
bool KVT_read(std::istream& s, Sku& k)
{
    char c[4] = {};
    int n = 0;
    if (!(s >> c[0] >> c[1] >> c[2] >> c[3]) || std::string(c, 4) != "sku-" || !::KVT_read(s, n)) {
        s.setstate(std::ios::failbit);
        return false;
    }
    k.n = n;
    return true;
}
} // namespace shop

namespace {

const char* KVT_mk_Item_fun() { return "mk_Item"; }
const char* KVT_mk_Fine_fun() { return "mk_Fine"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;
typedef KVTProduct3<int, double, bool, KVT_mk_Fine_fun> Fine;
typedef KVTProduct3<KVT_char, KVTList<int>, KVTSet<KVT_string>, KVT_constructor_fun> Tuple;
typedef KVTList<KVTSet<KVTList<Item>>> Deep;

// Each value prints, reads back from its form to an equal value, and prints the same.
template <class T>
void expect_round_trips(const std::vector<T>& values)
{
    for (const T& v : values) {
        const std::string form = KVT_to_string(v);
        T r{};
        ASSERT_TRUE(KVT_from_string(form, r)) << form;
        EXPECT_TRUE(r == v) << form;
        EXPECT_EQ(KVT_to_string(r), form);
    }
}

TEST(KVTRead, EveryKindAndNestingReadsBackEqualAndPrintsTheSame)
{
    expect_round_trips<int>({0, -1, 42, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
    expect_round_trips<bool>({true, false});
    expect_round_trips<double>({1.0, 0.5, 100.0, 123456.0, 1.0e10, 0.0001, 1.0e-5, -2.5, 0.0, 1.0e100});
    expect_round_trips<KVT_string>({KVT_string(), KVT_string("a b"), KVT_string("<.,.>{}()'\\\n"),
        KVT_string(std::string("\0\xff", 2))});
    expect_round_trips<KVTList<int>>({{}, {1}, {1, -2, 3}});
    const KVTList<int> none;
    const KVTList<int> two{1, 2};
    expect_round_trips<KVTList<KVTList<int>>>(
        {KVTList<KVTList<int>>(), KVTList<KVTList<int>>(none, {}), KVTList<KVTList<int>>(two, {none})});
    expect_round_trips<KVTList<KVT_char>>({{',', '.', '>', '\''}});
    // "123456." ends in a point, so a list of it ends "..>".
    expect_round_trips<KVTList<double>>({{123456.0}, {123456.0, -0.5}});
    expect_round_trips<KVTSet<int>>({{}, {1}, {1, 2, 3}, {3, 1, 2}});
    expect_round_trips<KVTSet<KVT_string>>({{"b", "a", ""}});
    expect_round_trips<Item>({Item(1, "nut", -2), Item(0, "", 0), Item(-7, "mk_Item(", 3)});
    expect_round_trips<Fine>({Fine(12, 2.25, false), Fine(3, -0.75, true)});
    expect_round_trips<Tuple>({Tuple('x', {1, 2}, {"p", "q"}), Tuple()});
    const KVTList<Item> items{Item(1, "bolt", 40), Item(2, "nut", 120)};
    KVTSet<KVTList<Item>> shelf;
    shelf.insert(items);
    const KVTSet<KVTList<Item>> one = shelf;
    shelf.insert(KVTList<Item>());
    expect_round_trips<Deep>({Deep(), Deep(KVTSet<KVTList<Item>>(), {}), Deep(shelf, Deep(one, {}))});
}

// The set that prints {3,2,1} is read from {3,2,1}: the written order is the
// enumeration order, whichever order the elements were inserted in.
TEST(KVTRead, SetsKeepTheWrittenEnumerationOrder)
{
    for (const std::string form : {"{3,2,1}", "{1,2,3}", "{2,3,1}"}) {
        KVTSet<int> s;
        ASSERT_TRUE(KVT_from_string(form, s));
        EXPECT_EQ(KVT_to_string(s), form);
        EXPECT_EQ(card(s), 3);
    }
}

TEST(KVTRead, EveryCharactersFormReadsBack)
{
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        char r = 0;
        KVT_char k;
        ASSERT_TRUE(KVT_from_string(KVT_to_string(c), r)) << code;
        EXPECT_EQ(r, c) << code;
        ASSERT_TRUE(KVT_from_string(KVT_to_string(KVT_char(c)), k)) << code;
        EXPECT_TRUE(k == KVT_char(c)) << code;
    }
}

TEST(KVTRead, TextsHoldEveryCodeButTheQuote)
{
    std::string all;
    for (int code = 0; code < 256; ++code) {
        if (code != '"') {
            all += static_cast<char>(code);
        }
    }
    expect_round_trips<KVT_string>({KVT_string(all)});
}

// The form of a text is not escaped, so its quote ends it: the first `"`
// after the opening one closes the text.
TEST(KVTRead, ATextEndsAtItsSecondQuote)
{
    std::istringstream s("\"say \"hi\"\"");
    KVT_string t;
    ASSERT_TRUE(KVT_read(s, t));
    EXPECT_EQ(t.KVT_f1, "say ");
    EXPECT_EQ(s.peek(), 'h');

    const KVTList<KVT_string> one{"a\",\"b"};
    KVTList<KVT_string> r;
    ASSERT_TRUE(KVT_from_string(KVT_to_string(one), r));
    EXPECT_EQ(len(r), 2);
    EXPECT_EQ(KVT_to_string(r), KVT_to_string(one));
}

TEST(KVTRead, EscapedAndNumericCharacterForms)
{
    const struct {
        const char* form;
        char code;
    } cases[] = {{"'\\n'", '\n'}, {"'\\\\'", '\\'}, {"'\\''", '\''}, {"'\\\"'", '"'}, {"'\\?'", '?'},
        {"'\\101'", 'A'}, {"'\\0'", '\0'}, {"'\\x41'", 'A'}, {"'\\xff'", '\xff'}, {"'\"'", '"'},
        // Every hexadecimal letter, in both cases, alone and after a digit.
        {"'\\xA'", '\x0a'}, {"'\\xB'", '\x0b'}, {"'\\xC'", '\x0c'}, {"'\\xD'", '\x0d'}, {"'\\xE'", '\x0e'},
        {"'\\xF'", '\x0f'}, {"'\\xa'", '\x0a'}, {"'\\xb'", '\x0b'}, {"'\\xc'", '\x0c'}, {"'\\xd'", '\x0d'},
        {"'\\xe'", '\x0e'}, {"'\\xf'", '\x0f'}, {"'\\x9F'", '\x9f'}, {"'\\xcA'", '\xca'}};
    for (const auto& c : cases) {
        char r = 0;
        ASSERT_TRUE(KVT_from_string(c.form, r)) << c.form;
        EXPECT_EQ(r, c.code) << c.form;
    }
}

template <class T>
void expect_limits_read()
{
    using limits = std::numeric_limits<T>;
    T r = 1;
    ASSERT_TRUE(KVT_from_string(std::to_string(limits::max()), r));
    EXPECT_EQ(r, limits::max());
    ASSERT_TRUE(KVT_from_string(std::to_string(limits::min()), r));
    EXPECT_EQ(r, limits::min());
    ASSERT_TRUE(KVT_from_string("-0", r));
    EXPECT_EQ(r, T(0));
    // One past each end, and far past, is refused.
    const std::string above = std::to_string(static_cast<unsigned long long>(limits::max()) + 1ULL);
    const std::string below = limits::is_signed
        ? "-" + std::to_string(static_cast<unsigned long long>(limits::max()) + 2ULL)
        : "-1";
    // The whole numeral is read before the refusal.
    for (const std::string& bad : {above, below, std::string("99999999999999999999999")}) {
        expect_refused<T>({bad.c_str(), "", refused_at_end}, T(7));
    }
    expect_refused<T>({"-x", "x"}, T(7));
}

TEST(KVTRead, IntegersOfEveryWidthInRangeOnly)
{
    expect_limits_read<signed char>();
    expect_limits_read<unsigned char>();
    expect_limits_read<short>();
    expect_limits_read<unsigned short>();
    expect_limits_read<int>();
    expect_limits_read<unsigned>();
    expect_limits_read<long>();
    expect_limits_read<long long>();
    // The unsigned 64-bit types have no wider type to go one past with.
    for (const char* bad : {"18446744073709551616", "-1"}) {
        expect_refused<unsigned long long>({bad, "", refused_at_end}, 7);
        expect_refused<unsigned long>({bad, "", refused_at_end}, 7);
    }
    unsigned long long u = 0;
    ASSERT_TRUE(KVT_from_string("18446744073709551615", u));
    EXPECT_EQ(u, std::numeric_limits<unsigned long long>::max());
    unsigned long ul = 0;
    ASSERT_TRUE(KVT_from_string(std::to_string(std::numeric_limits<unsigned long>::max()), ul));
    EXPECT_EQ(ul, std::numeric_limits<unsigned long>::max());
    ASSERT_TRUE(KVT_from_string("4294967296", ul));
    EXPECT_EQ(ul, 4294967296UL);
    long long ll = 0;
    ASSERT_TRUE(KVT_from_string("-9223372036854775808", ll));
    EXPECT_EQ(ll, std::numeric_limits<long long>::min());
}

// A real reads back as the value its six digits show; the infinities and
// not-a-number as printed.
TEST(KVTRead, RealsReadAsTheirDigitsShow)
{
    double r = 0;
    ASSERT_TRUE(KVT_from_string(KVT_to_string(1.0 / 3), r));
    EXPECT_EQ(r, 0.333333);
    EXPECT_EQ(KVT_to_string(r), "0.333333");
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {inf, -inf, std::nan(""), -std::nan(""), 4.94066e-324, 1.79769e308};
    for (const double d : specials) {
        const std::string form = KVT_to_string(d);
        ASSERT_TRUE(KVT_from_string(form, r)) << form;
        EXPECT_EQ(KVT_to_string(r), form);
        EXPECT_EQ(std::signbit(r), std::signbit(d)) << form;
    }
    // Below about 1E-313 the nearest double to the digits may print one digit
    // off; its own form then reads back to it.
    ASSERT_TRUE(KVT_from_string("1.00000E-318", r));
    EXPECT_EQ(KVT_to_string(r), "9.99999E-319");
    double again = 0;
    ASSERT_TRUE(KVT_from_string(KVT_to_string(r), again));
    EXPECT_EQ(again, r);
    EXPECT_TRUE(KVT_from_string("5", r));
    EXPECT_EQ(r, 5.0);
    float f = 0;
    ASSERT_TRUE(KVT_from_string("2.50000", f));
    EXPECT_EQ(f, 2.5F);
    ASSERT_TRUE(KVT_from_string("1.40130E-45", f));
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
    expect_refused<float>({"1E+39", "", refused_at_end}, 1.5F);
    expect_refused<float>({"3.4028236E+38", "", refused_at_end}, 1.5F);
    // The largest float, to the last digit, is in range.
    for (const char* max :
        {"340282346638528859811704183484516925440", "3.40282346638528859811704183484516925440E+38"}) {
        ASSERT_TRUE(KVT_from_string(max, f)) << max;
        EXPECT_EQ(f, std::numeric_limits<float>::max()) << max;
    }
    // A long double reads as one, past the range of a double, up to its own.
    expect_refused<long double>({"1E+5000", "", refused_at_end}, 1.5L);
    if (std::numeric_limits<long double>::max_exponent10 > 4000) {
        long double x = 0;
        ASSERT_TRUE(KVT_from_string("1E+4000", x));
        EXPECT_EQ(x, std::strtold("1E+4000", nullptr));
        EXPECT_GT(x, std::numeric_limits<double>::max());
    }
    // A real in a list ends where the list's ".>" begins, after INF too.
    KVTList<double> l;
    ASSERT_TRUE(KVT_from_string("<.INF,1.0.>", l));
    EXPECT_EQ(KVT_to_string(l), "<.INF,1.00000.>");
    ASSERT_TRUE(KVT_from_string("<.-INF,123456..>", l));
    EXPECT_EQ(KVT_to_string(l), "<.-INF,123456..>");
}

// Records of one and of eight fields read as the three-field record does,
// and only with their own number of fields.
const char* KVT_mk_W_fun() { return "mk_W"; }
typedef KVTProduct1<KVT_string, KVT_mk_Item_fun> Name;
typedef KVTProduct8<int, int, int, int, int, int, KVTList<Name>, bool, KVT_mk_W_fun> W;

TEST(KVTRead, RecordsOfEveryArityReadBack)
{
    const KVTList<Name> names{Name("a"), Name("b")};
    expect_round_trips(std::vector<Name>{Name(""), Name("solo")});
    expect_round_trips(std::vector<W>{W(), W(1, 2, 3, 4, 5, 6, names, true)});
    const KVTList<W> ws(W(), KVTList<W>(W(-1, 0, 0, 0, 0, 0, {}, false), KVTList<W>()));
    expect_round_trips(std::vector<KVTList<W>>{ws});
    // A name that is not the type's own is consumed, the "(" after it not.
    expect_refused_all<W>({{"mk_W(1,2,3,4,5,6,<..>)", ""}, {"mk_W(1,2,3,4,5,6,<..>,true,1)", "1)"},
                              {"mk_Item(\"a\",\"b\")", "(\"a\",\"b\")"}, {"mk_Item()", "()"},
                              {"mk_W(1,2,3,4,5,6,<.mk_Item(1).>,true)", "1).>,true)"}},
        W());
    expect_refused_all<Name>({{"mk_W(1,2,3,4,5,6,<..>)", "(1,2,3,4,5,6,<..>)"},
                                 {"mk_W(1,2,3,4,5,6,<..>,true,1)", "(1,2,3,4,5,6,<..>,true,1)"},
                                 {"mk_Item(\"a\",\"b\")", "\"b\")"}, {"mk_Item()", ")"}},
        Name("kept"));
}

// Each malformed form is refused with the value as it was. A token that does
// not fit is consumed (as the token readers consume it); a number, truth
// value, character or text leaves the character that decided the refusal
// unread; and a read that needs the character after the end sets eofbit.
TEST(KVTRead, MalformedFormsAreRefusedAndLeaveTheValue)
{
    expect_refused_all<KVTList<int>>(
        {
            {"<.1,2", "", refused_at_end}, // unterminated
            {"<.", "", refused_at_end},
            {"<.1,2.", "", refused_at_end},
            {"<.1 2.>", ".>", refused, "2.>"}, // missing or doubled separator
            {"<.1,,2.>", ",2.>"},
            {"<.,1.>", ",1.>"},
            {"<.1,.>", ".>"},
            {"<.,.>", ",.>"},
            {"<.\"a\".>", "\"a\".>"}, // wrong element kind
            {"<.1.5.>", ".>"},
            {"<.true.>", "true.>"},
            {"<.2147483648.>", ".>"}, // integer out of range
            {"<.-2147483649.>", ".>"},
            {"{1,2}", "1,2}"}, // a set form for a list
            {"{}", "}"},
            {"", "", refused_at_end},
            {"   ", "", refused_at_end, "  "},
            {"1", ""},
            {"<,.>", ".>"},
            {". >", "", refused, ">"},
        },
        KVTList<int>{9});
    expect_refused_all<Item>(
        {
            {"mk_Itemx(1,\"a\",2)", "(1,\"a\",2)"},
            {"mk_Fine(1,\"a\",2)", "(1,\"a\",2)"},
            {"(1,\"a\",2)", "1,\"a\",2)"},
            {"mk_Item(1,\"a\")", ""},
            {"mk_Item(1,\"a\",2,3)", "3)"},
            {"mk_Item()", ")"},
            {"mk_Item(1;\"a\",2)", "\"a\",2)"},
            {"mk_Item(1,\"a,2)", "", refused_at_end},
            // A name at the very end leaves the token reader's badbit, and no eofbit.
            {"mk_Item", "", std::ios_base::badbit | std::ios_base::failbit},
        },
        Item(1, "x", 2));
    expect_refused<Tuple>({"mk_Item(1,\"a\",2)", "(1,\"a\",2)"}, Tuple());
    expect_refused_all<KVT_string>(
        {{"\"abc", "", refused_at_end}, {"abc", "abc"}, {"'a'", "'a'"}, {"\"", "", refused_at_end}},
        KVT_string("kept"));
    expect_refused_all<KVTSet<int>>({{"{1,1}", ""}, {"{1,2", "", refused_at_end},
                                        {"{1 2}", "}", refused, "2}"}, {"<.1.>", ".1.>"}, {"{,}", ",}"}},
        KVTSet<int>{5});
    // The apostrophe is written '\'', as its escape form is \', so ''' is no character.
    expect_refused_all<KVT_char>(
        {
            {"''", "'"},
            {"'''", "''"},
            {"'ab'", "b'"},
            {"'\\q'", "q'"},
            {"'\\x'", "'"},
            {"'\\xg'", "g'"},
            {"'\\'", "", refused_at_end},
            {"'a", "", refused_at_end},
            {"a", "a"},
        },
        KVT_char('k'));
    expect_refused<char>({"'''", "''"}, 'k');
    // A truth value is refused as soon as its name is longer than "false".
    expect_refused_all<bool>(
        {
            {"truex", "", refused_at_end},
            {"trueA", "", refused_at_end},
            {"true1", "", refused_at_end},
            {"false_", "", refused_at_end},
            {"truthful", "ul"},
            {"true_false", "alse"},
            {"tru", "", refused_at_end},
            {"TRUE", "", refused_at_end},
            {"1", "", refused_at_end},
        },
        false);
    expect_refused_all<double>(
        {
            {"-", "", refused_at_end},
            {"1.5E", "", refused_at_end},
            {"1.5E+", "", refused_at_end},
            {".5", ".5"},
            {"INFX", "X"},
            {"INFZ", "Z"},
            {"-INFZ", "Z"},
            {"NANA", "A"},
            {"IN", "", refused_at_end},
            {"nan", "nan"},
            {"1E+999", "", refused_at_end},
        },
        7.0);
}

// A form that begins with a whole value reads up to where the rest begins,
// with and without skipws.
TEST(KVTRead, AFormThatBeginsWithAValueReadsUpToTheRest)
{
    const struct {
        const char* form;
        const char* value;
        const char* rest;
    } cases[] = {{"<..>x", "<..>", "x"}, {"<..><..>", "<..>", "<..>"}, {"<.1.>,rest", "<.1.>", ",rest"},
        {"<.1.> .>", "<.1.>", " .>"}};
    for (const auto& c : cases) {
        for (const bool skip : {true, false}) {
            std::istringstream s(c.form);
            if (!skip) {
                s.unsetf(std::ios_base::skipws);
            }
            KVTList<int> l{9};
            ASSERT_TRUE(KVT_read(s, l)) << c.form;
            EXPECT_EQ(KVT_to_string(l), c.value) << c.form;
            EXPECT_EQ(s.rdstate(), std::ios_base::goodbit) << c.form;
            EXPECT_EQ(unread(s), c.rest) << c.form;
        }
    }
}

// Nothing made for a refused value outlives the read: the element type counts its instances.
TEST(KVTRead, ARefusedReadReleasesWhatItMade)
{
    {
        KVTList<Counted> l;
        KVTSet<Counted> s;
        KVTList<KVTSet<Counted>> ls;
        const int live = Counted::live;
        EXPECT_FALSE(KVT_from_string("<.#1,#2,#3,x.>", l));
        EXPECT_FALSE(KVT_from_string("{#1,#2,#1}", s));
        EXPECT_FALSE(KVT_from_string("<.{#1,#2},{#3,#4}", ls));
        EXPECT_EQ(Counted::live, live);
        ASSERT_TRUE(KVT_from_string("<.{#1,#2},{#3}.>", ls));
        EXPECT_EQ(KVT_to_string(ls), "<.{#1,#2},{#3}.>");
    }
    EXPECT_EQ(Counted::live, 0);
}

// An element is moved from level to level: reading it inside sets and lists
// copies it as often as reading it in the innermost set alone does, however
// deep that set is nested.
TEST(KVTRead, ANestedElementIsNotCopiedOncePerLevel)
{
    KVTSet<Counted> alone;
    Counted::reset();
    ASSERT_TRUE(KVT_from_string("{#1}", alone));
    const int copies = Counted::copies;
    KVTList<KVTSet<KVTSet<KVTSet<Counted>>>> nested;
    Counted::reset();
    ASSERT_TRUE(KVT_from_string("<.{{{#1}}}.>", nested));
    EXPECT_EQ(Counted::copies, copies);
    EXPECT_EQ(KVT_to_string(nested), "<.{{{#1}}}.>");
}

TEST(KVTRead, LeavesTheStreamJustAfterTheValue)
{
    std::istringstream s(" 12 <.1, 2.>\n{3} \"t u\"'c'mk_Item(1,\"x\",2)true");
    int i = 0;
    KVTList<int> l;
    KVTSet<int> set;
    KVT_string t;
    KVT_char c;
    Item item;
    bool b = false;
    ASSERT_TRUE(KVT_read(s, i) && KVT_read(s, l) && KVT_read(s, set) && KVT_read(s, t) && KVT_read(s, c)
        && KVT_read(s, item) && KVT_read(s, b));
    EXPECT_EQ(KVT_to_string(i) + KVT_to_string(l) + KVT_to_string(set) + KVT_to_string(t) + KVT_to_string(c)
            + KVT_to_string(item) + KVT_to_string(b),
        "12<.1,2.>{3}\"t u\"'c'mk_Item(1,\"x\",2)true");
    // A value at the very end leaves eofbit alone, never failbit or badbit.
    EXPECT_TRUE(s.eof());
    EXPECT_FALSE(s.fail());

    std::istringstream after("<.1.>,rest");
    ASSERT_TRUE(KVT_read(after, l));
    EXPECT_EQ(after.get(), ',');
}

TEST(KVTRead, AFailedStreamReadsNothing)
{
    std::istringstream s("12");
    s.setstate(std::ios::failbit);
    int i = 3;
    EXPECT_FALSE(KVT_read(s, i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(s.fail());
}

TEST(KVTRead, BlanksAreSkippedOnlyWhileSkipwsIsSet)
{
    std::istringstream s(" 1 <. 2 .>");
    int i = 0;
    KVTList<int> l;
    s >> std::noskipws;
    EXPECT_FALSE(KVT_read(s, i));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s.rdstate(), refused);
    s.clear();
    EXPECT_EQ(s.peek(), ' ');
    s >> std::skipws;
    ASSERT_TRUE(KVT_read(s, i) && KVT_read(s, l));
    EXPECT_EQ(KVT_to_string(l), "<.2.>");
}

// A stream buffer that gives `text` and then throws instead of reporting the end.
class ThrowingBuffer : public std::streambuf {
public:
    explicit ThrowingBuffer(std::string text) : text(std::move(text))
    {
        setg(this->text.data(), this->text.data(), this->text.data() + this->text.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("device lost"); }

private:
    std::string text;
};

// Reads `form` as a T from a stream whose buffer throws at the end of `form`:
// the read fails with badbit and the value as it was, or, with badbit in the
// mask, the exception goes on.
template <class T>
void expect_buffer_failure(const char* form, const T& before)
{
    ThrowingBuffer quiet(form);
    std::istream s(&quiet);
    T v = before;
    EXPECT_FALSE(KVT_read(s, v)) << form;
    EXPECT_TRUE(s.bad()) << form;
    EXPECT_EQ(KVT_to_string(v), KVT_to_string(before)) << form;

    ThrowingBuffer loud(form);
    std::istream r(&loud);
    r.exceptions(std::ios::badbit);
    EXPECT_THROW(KVT_read(r, v), std::runtime_error) << form;
    EXPECT_EQ(KVT_to_string(v), KVT_to_string(before)) << form;
}

TEST(KVTRead, AThrowingStreamBufferLeavesBadbit)
{
    expect_buffer_failure("<.1,2", KVTList<int>{9});
    expect_buffer_failure("{1,2", KVTSet<int>{9});
    expect_buffer_failure("12", 9);
    expect_buffer_failure("1.5", 9.0);
    expect_buffer_failure("tru", true);
    expect_buffer_failure("'a", KVT_char('k'));
    expect_buffer_failure("\"ab", KVT_string("kept"));
    expect_buffer_failure("mk_Item(1,\"a\",2", Item(9, "kept", 9));
    const int live = Counted::live;
    expect_buffer_failure("<.#1,#2", KVTList<Counted>());
    EXPECT_EQ(Counted::live, live);
}

// With failbit in the exception mask the refusal throws; the value and the count of elements are as before.
TEST(KVTRead, ARefusalThrowsWhenTheStreamAsksForIt)
{
    KVTList<Counted> l;
    const int live = Counted::live;
    std::istringstream s("<.#1,#2");
    s.exceptions(std::ios::failbit);
    EXPECT_THROW(KVT_read(s, l), std::ios::failure);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(Counted::live, live);
}

// A module's own reader for one of its record types replaces the generic one, inside lists too.
const char* KVT_mk_Stock_fun() { return "mk_Stock"; }
typedef KVTProduct3<int, int, int, KVT_mk_Stock_fun> Stock;

} // namespace

bool KVT_read(std::istream& s, Stock& v)
{
    // cppcheck-suppress unreadVariable ; read into before it is looked at
    char hash = 0;
    int n = 0;
    if (!(s >> hash) || hash != '#' || !KVT_read(s, n)) {
        s.setstate(std::ios::failbit);
        return false;
    }
    v = Stock(n, n, n);
    return true;
}
std::ostream& operator<<(std::ostream& o, const Stock& v) { return o << "Stock#" << v.KVT_f1; }
// A module's own reader for a built-in type: no clash with the runtime's.
bool KVT_read(std::istream&, long double& v)
{
    v = 42;
    return true;
}

namespace {

TEST(KVTRead, AModulesOwnReaderAndPrinterWin)
{
    KVTList<Stock> l;
    ASSERT_TRUE(KVT_from_string("<.#1,#2.>", l));
    EXPECT_TRUE(l == (KVTList<Stock>{Stock(1, 1, 1), Stock(2, 2, 2)}));
    std::ostringstream o;
    o << Stock(3, 4, 5);
    EXPECT_EQ(o.str(), "Stock#3");
    // The module's calls take its reader for long double; the runtime's
    // readers, which no lookup can lead to it, keep their own.
    std::istringstream s("1.5");
    long double x = 0;
    ASSERT_TRUE(KVT_read(s, x));
    EXPECT_EQ(x, 42);
    ASSERT_TRUE(KVT_from_string("1.5", x));
    EXPECT_EQ(x, 1.5L);
}

TEST(KVTRead, AModulesOwnTypeReadsInsideEveryContainer)
{
    typedef KVTProduct3<shop::Sku, KVTSet<shop::Sku>, int, KVT_mk_Item_fun> Line;
    KVTSet<shop::Sku> skus;
    skus.insert(shop::Sku{2});
    skus.insert(shop::Sku{3});
    expect_round_trips<KVTList<Line>>({KVTList<Line>(Line(shop::Sku{1}, skus, 4), {})});
    // The module's reader decides where its refusal leaves the stream.
    expect_refused_all<KVTSet<shop::Sku>>(
        {{"{sku-1,sku-2,sku-1}", ""}, {"{sku-1,sk-2}", "}"}}, KVTSet<shop::Sku>());
}

TEST(KVTRead, StreamOperatorsWriteAndReadTheTextForms)
{
    std::ostringstream o;
    o << KVTList<int>{1, 2} << KVTSet<int>{1, 2} << KVT_string("t") << KVT_char('c') << Item(1, "x", 2);
    EXPECT_EQ(o.str(), "<.1,2.>{2,1}\"t\"'c'mk_Item(1,\"x\",2)");

    std::istringstream i(o.str());
    KVTList<int> l;
    KVTSet<int> s;
    KVT_string t;
    KVT_char c;
    Item item;
    ASSERT_TRUE(i >> l >> s >> t >> c >> item);
    EXPECT_EQ(KVT_to_string(l) + KVT_to_string(s) + KVT_to_string(t) + KVT_to_string(c) + KVT_to_string(item),
        o.str());

    std::istringstream bad("<.1,,2.>");
    EXPECT_FALSE(bad >> l);
    EXPECT_EQ(KVT_to_string(l), "<.1,2.>");
    EXPECT_EQ(bad.rdstate(), refused);
    EXPECT_EQ(unread(bad), ",2.>");
}

// The saved form: what `<<` writes, which `>>` reads back.

const char* KVT_mk_Fare_fun() { return "mk_Fare"; }
const char* KVT_mk_Ledger_fun() { return "mk_Ledger"; }
typedef KVTProduct3<KVT_string, double, KVT_char, KVT_mk_Fare_fun> Fare;
typedef KVTProduct3<KVTList<Fare>, KVTMap<KVT_string, KVTSet<KVT_string>>, long double, KVT_mk_Ledger_fun>
    Ledger;

template <class T>
std::string written(const T& v)
{
    std::ostringstream o;
    o << v;
    return o.str();
}

// Equal, a NaN to a NaN and a zero with its sign.
template <class R>
bool same_real(R a, R b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// `v` written with `<<` and read with `>>` from the whole of the form gives
// a value equal by `eq` that writes the same form, and KVT_to_string of it is
// KVT_to_string of `v`.
template <class T, class Eq>
void expect_saved_round_trip(const T& v, Eq eq)
{
    const std::string form = written(v);
    std::istringstream i(form);
    T r{};
    ASSERT_TRUE(i >> r) << form;
    EXPECT_EQ(i.peek(), std::char_traits<char>::eof()) << form;
    EXPECT_TRUE(eq(r, v)) << form;
    EXPECT_EQ(written(r), form);
    EXPECT_EQ(KVT_to_string(r), KVT_to_string(v)) << form;
}

template <class T>
void expect_saved_round_trip(const T& v)
{
    expect_saved_round_trip(v, [](const T& a, const T& b) { return a == b; });
}

// The reals of a list read back one by one as they were.
template <class R>
void expect_reals_round_trip(const std::vector<R>& values)
{
    KVTList<R> l;
    for (auto x = values.rbegin(); x != values.rend(); ++x) {
        l = KVTList<R>(*x, l);
    }
    expect_saved_round_trip(l, [](const KVTList<R>& a, const KVTList<R>& b) {
        return len(a) == len(b) && std::equal(a.begin(), a.end(), b.begin(), same_real<R>);
    });
}

// A value's saved form and text form beside the ones expected.
struct Forms {
    std::string saved;
    std::string plain;
    const char* want_saved;
    const char* want_plain;
};

template <class T>
Forms forms_of(const T& v, const char* want_saved, const char* want_plain)
{
    return {written(v), KVT_to_string(v), want_saved, want_plain};
}

// `<<` escapes `"` and `\` inside texts, and writes the reals six digits do
// not hold in their shortest digits; KVT_to_string keeps its form. Where
// neither occurs the two are one form.
TEST(KVTSavedForm, DiffersFromTheTextFormOnlyInTextsWithQuoteOrBackslashAndInexactReals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Forms rows[] = {
        forms_of(KVT_string("O\"Neil"), "\"O\\\"Neil\"", "\"O\"Neil\""),
        forms_of(KVT_string("a\\"), "\"a\\\\\"", "\"a\\\""),
        forms_of(KVT_string("\\\""), "\"\\\\\\\"\"", "\"\\\"\""),
        forms_of(KVT_string("tulip \n\t'"), "\"tulip \n\t'\"", "\"tulip \n\t'\""),
        forms_of(KVT_char('"'), "'\\\"'", "'\\\"'"),
        forms_of(KVT_char('\\'), "'\\\\'", "'\\\\'"),
        forms_of(KVTList<double>{0.1, 0.1 + 0.2, 1.0 / 3, 1e300, 1.234567e-300, -0.0, 123456.0, 1234567.0,
                     5e-324, std::numeric_limits<double>::max(), nan, inf, -inf},
            "<.0.100000,0.30000000000000004,0.3333333333333333,1.00000E+300,1.234567E-300,-0.00000,123456.,"
            "1234567,4.94066E-324,1.7976931348623157E+308,NAN,INF,-INF.>",
            "<.0.100000,0.300000,0.333333,1.00000E+300,1.23457E-300,-0.00000,123456.,1.23457E+06,4.94066E-"
            "324,"
            "1.79769E+308,NAN,INF,-INF.>"),
        forms_of(KVTList<float>{0.1F, 1.0F / 3, 2.5F}, "<.0.100000,0.33333334,2.50000.>",
            "<.0.100000,0.333333,2.50000.>"),
        forms_of(Item(1, "say \"hi\"", 2), "mk_Item(1,\"say \\\"hi\\\"\",2)", "mk_Item(1,\"say \"hi\"\",2)"),
        forms_of(KVTMap<KVT_string, KVTSet<KVT_string>>{{"C:\\", {"a\"b"}}}, "[\"C:\\\\\"+>{\"a\\\"b\"}]",
            "[\"C:\\\"+>{\"a\"b\"}]"),
        forms_of(Fine(7, 0.25, true), "mk_Fine(7,0.250000,true)", "mk_Fine(7,0.250000,true)"),
        // The ledger's account: texts without `"` or `\`, and integers.
        forms_of(KVTList<Item>{Item(3, "payment", -8), Item(1, "lodgement", 7)},
            "<.mk_Item(3,\"payment\",-8),mk_Item(1,\"lodgement\",7).>",
            "<.mk_Item(3,\"payment\",-8),mk_Item(1,\"lodgement\",7).>"),
    };
    for (const Forms& r : rows) {
        EXPECT_EQ(r.saved, r.want_saved);
        EXPECT_EQ(r.plain, r.want_plain);
    }
    // valgrind carries out long double arithmetic in double precision, which
    // changes 1/3; the long double forms are checked where the arithmetic
    // keeps the type's precision.
    volatile long double one = 1.0L;
    if (!(std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits
            && one + std::numeric_limits<long double>::epsilon() == one)) {
        const Forms r = forms_of(KVTList<long double>{0.1L, 1.0L / 3}, "<.0.100000,0.33333333333333333334.>",
            "<.0.100000,0.333333.>");
        EXPECT_EQ(r.saved, r.want_saved);
        EXPECT_EQ(r.plain, r.want_plain);
    }
}

TEST(KVTSavedForm, TextsWithEveryByteReadBack)
{
    std::vector<KVT_string> texts
        = {KVT_string(), KVT_string("O\"Neil"), KVT_string("\\"), KVT_string("\\\\"), KVT_string("\""),
            KVT_string("\\\""), KVT_string("\"\\"), KVT_string("a\\\"b\\\\\"\"c\\"), KVT_string("<.\",\".>")};
    std::string all;
    for (int code = 0; code < 256; ++code) {
        const std::string one(1, static_cast<char>(code));
        texts.emplace_back(one);
        texts.emplace_back("\\" + one);
        texts.emplace_back(one + "\"");
        all += one;
    }
    texts.emplace_back(all);
    for (const KVT_string& t : texts) {
        expect_saved_round_trip(t);
    }
    // A list, a set and a map of them all, and records holding them.
    KVTList<KVT_string> list;
    KVTSet<KVT_string> set;
    KVTMap<KVT_string, KVT_string> map;
    KVTList<Fare> fares;
    for (const KVT_string& t : texts) {
        list = KVTList<KVT_string>(t, list);
        set.insert(t);
        map.put(t, t + KVT_char('"'));
        fares = KVTList<Fare>(Fare(t, 0.1, '\\'), fares);
    }
    expect_saved_round_trip(list);
    expect_saved_round_trip(set);
    expect_saved_round_trip(map);
    expect_saved_round_trip(Ledger(fares, {{"\"", set}}, 0.1L));
}

TEST(KVTSavedForm, EveryCharacterReadsBack)
{
    KVTList<KVT_char> chars;
    KVTList<char> plain;
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        expect_saved_round_trip(KVT_char(c));
        chars = KVTList<KVT_char>(KVT_char(c), chars);
        plain = KVTList<char>(c, plain);
    }
    expect_saved_round_trip(chars);
    expect_saved_round_trip(plain);
    EXPECT_EQ(written(chars), KVT_to_string(chars));
}

TEST(KVTSavedForm, EveryRealReadsBackAsItself)
{
    using dl = std::numeric_limits<double>;
    using fl = std::numeric_limits<float>;
    using ll = std::numeric_limits<long double>;
    std::vector<double> doubles = {0.1, 1.0 / 3, -2.0 / 3, 1e300, -0.0, 0.0, 2.5, 1e22, 1e21, 1e-5, 123456.0,
        1234567.0, 999999.5, dl::denorm_min(), -dl::denorm_min(), 1e-318, dl::min(), dl::max(), -dl::max(),
        dl::epsilon(), 1 + dl::epsilon(), dl::quiet_NaN(), -dl::quiet_NaN(), dl::infinity(), -dl::infinity()};
    std::vector<float> floats = {0.1F, 1.0F / 3, -0.0F, 16777217.0F, fl::denorm_min(), fl::min(), fl::max(),
        -fl::max(), fl::epsilon(), fl::quiet_NaN(), fl::infinity(), -fl::infinity(),
        // Their shortest digits, read through a double, round twice and come out one off.
        std::ldexp(0x1.5c87fap0F, -84), -std::ldexp(0x1.5c87fap0F, -84)};
    std::vector<long double> longs = {0.1L, 1.0L / 3, -0.0L, 1e300L, ll::denorm_min(), ll::min(), ll::max(),
        -ll::max(), ll::epsilon(), static_cast<long double>(dl::max()) * 2, ll::quiet_NaN(), ll::infinity()};
    // Values over the whole range of bit patterns, the same on every run.
    std::uint64_t bits = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        double d = 0;
        float f = 0;
        std::memcpy(&d, &bits, sizeof d);
        const auto low = static_cast<std::uint32_t>(bits >> 32);
        std::memcpy(&f, &low, sizeof f);
        doubles.push_back(d);
        floats.push_back(f);
        longs.push_back(std::ldexp(static_cast<long double>(bits | 1ULL << 63),
            static_cast<int>(bits % (ll::max_exponent - ll::min_exponent + 80)) + ll::min_exponent - 140));
    }
    expect_reals_round_trip(doubles);
    expect_reals_round_trip(floats);
    expect_reals_round_trip(longs);
}

// The saved form of a text reads back; KVT_to_string's reads back where the
// two agree, and a `\` in it before a `"` or a `\` reads as the saved form's.
TEST(KVTSavedForm, ATextReadsTheEscapedQuoteAndBackslash)
{
    const struct {
        const char* form;
        const char* text;
    } cases[] = {{"\"O\\\"Neil\"", "O\"Neil"}, {"\"a\\\\\"", "a\\"}, {"\"a\\\\\\\\\"", "a\\\\"},
        {"\"C:\\tmp\"", "C:\\tmp"}, {"\"\\n\"", "\\n"}, {"\"\\\"\\\"\"", "\"\""}, {"\"\\ \"", "\\ "}};
    for (const auto& c : cases) {
        KVT_string t;
        ASSERT_TRUE(KVT_from_string(c.form, t)) << c.form;
        EXPECT_EQ(t.KVT_f1, c.text) << c.form;
    }
    // "a\" is the text form of a\ and no saved form: the quote after the
    // backslash does not end it.
    expect_refused_all<KVT_string>(
        {{"\"a\\\"", "", refused_at_end}, {"\"\\", "", refused_at_end}}, KVT_string("x"));
    std::istringstream s("\"a\\\"b\"c");
    KVT_string t;
    ASSERT_TRUE(s >> t);
    EXPECT_EQ(t.KVT_f1, "a\"b");
    EXPECT_EQ(unread(s), "c");
}

// The limit on nesting. Each test sets the limits it needs; the fixture puts
// back the one it found.
class KVTReadDepth : public ::testing::Test {
protected:
    void TearDown() override { KVT_read_depth_limit(before); }

private:
    const int before = KVT_read_depth_limit();
};

// The record of the deep inputs: a number and a list of records of its kind.
// Its instances are counted, so that a refused deep read shows it kept none.
const char* KVT_mk_Node_fun() { return "mk_Node"; }
struct Node : KVTProduct2<int, KVTList<Node>, KVT_mk_Node_fun> {
    static inline long live = 0;

    Node() { ++live; }
    Node(const Node& o) : KVTProduct2(o) { ++live; }
    Node& operator=(const Node&) = default;
    ~Node() { --live; }
};

// A set of sets of its kind and a map to maps of its kind, read and printed
// as the container each holds, as a module writes such types.
struct Nest {
    KVTSet<Nest> inner;
    bool operator==(const Nest& o) const { return inner == o.inner; }
};
std::string KVT_to_string(const Nest& n) { return KVT_to_string(n.inner); }
bool KVT_read(std::istream& s, Nest& n) { return ::KVT_read(s, n.inner); }

struct Chart {
    KVTMap<int, Chart> inner;
    bool operator==(const Chart& o) const { return inner == o.inner; }
};
std::string KVT_to_string(const Chart& c) { return KVT_to_string(c.inner); }
bool KVT_read(std::istream& s, Chart& c) { return ::KVT_read(s, c.inner); }

// A list of numbers written inside a text, "\"<.1,2.>\"": its reader reads
// the text and then the list from the text's characters, through a stream of
// its own.
struct Quoted {
    KVTList<int> l;
    bool operator==(const Quoted& o) const { return l == o.l; }
};
std::string KVT_to_string(const Quoted& q) { return "\"" + KVT_to_string(q.l) + "\""; }
bool KVT_read(std::istream& s, Quoted& q)
{
    KVT_string t;
    if (!::KVT_read(s, t) || !KVT_from_string(t.KVT_f1, q.l)) {
        s.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

// `open` n times, `middle`, `close` n times.
std::string nested(const char* open, int n, const char* middle, const char* close)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += open;
    }
    s += middle;
    for (int i = 0; i < n; ++i) {
        s += close;
    }
    return s;
}

// Records nested `levels` deep (an even number: each record and its list are two levels).
std::string nodes(int levels) { return nested("mk_Node(0,<.", levels / 2 - 1, "mk_Node(0,<..>)", ".>)"); }

// With the limit at the form's depth the form reads and prints the same but
// for its blanks; one
// level lower it is refused as `past` says.
template <class T>
void expect_depth(int depth, const Refusal& past)
{
    KVT_read_depth_limit(depth);
    T v{};
    EXPECT_TRUE(KVT_from_string(past.form, v)) << past.form;
    std::string printed = past.form;
    printed.erase(std::remove(printed.begin(), printed.end(), ' '), printed.end());
    EXPECT_EQ(KVT_to_string(v), printed);
    KVT_read_depth_limit(depth - 1);
    expect_refused(past, T{});
}

// Each list, set, map and record is one level, empty or not, wherever it
// stands: as an element, a key, a value or a field. The value one level too
// deep is refused before any of it is read, so the stream stands at its first
// character, and every reader around it is refused too.
TEST_F(KVTReadDepth, EachListSetMapAndRecordIsOneLevel)
{
    expect_depth<KVTList<int>>(1, {"<.1,2.>", "<.1,2.>"});
    expect_depth<KVTList<int>>(1, {" <..>", "<..>", refused, " <..>"});
    expect_depth<KVTList<KVTList<int>>>(2, {"<.<..>,<.1.>.>", "<..>,<.1.>.>"});
    expect_depth<KVTList<KVTList<int>>>(2, {"<. <..>.>", "<..>.>", refused, " <..>.>"});
    expect_depth<KVTSet<KVTList<int>>>(2, {"{<.1.>}", "<.1.>}"});
    expect_depth<KVTMap<int, KVTSet<int>>>(2, {"[1+>{2}]", "{2}]"});
    expect_depth<KVTMap<KVTList<int>, int>>(2, {"[<.1.>+>2]", "<.1.>+>2]"});
    expect_depth<Item>(1, {"mk_Item(1,\"a\",2)", "mk_Item(1,\"a\",2)"});
    expect_depth<KVTList<Item>>(2, {"<.mk_Item(1,\"a\",2).>", "mk_Item(1,\"a\",2).>"});
    expect_depth<Tuple>(2, {"('c',<.1.>,{\"p\"})", "<.1.>,{\"p\"})"});
    expect_depth<Deep>(4, {"<.{<.mk_Item(1,\"a\",2).>}.>", "mk_Item(1,\"a\",2).>}.>"});
    expect_depth<Node>(4, {"mk_Node(1,<.mk_Node(2,<..>).>)", "<..>).>)"});
    expect_depth<Nest>(3, {"{{},{{}}}", "{}}}"});
    expect_depth<Chart>(2, {"[1+>[],2+>[]]", "[],2+>[]]"});
    // A module's own type is no level; the containers its reader reads are,
    // also through a stream of its own.
    expect_depth<KVTList<shop::Sku>>(1, {"<.sku-1.>", "<.sku-1.>"});
    expect_depth<KVTList<Quoted>>(2, {"<.\"<.1.>\".>", ".>"});
    EXPECT_EQ(Node::live, 0);
}

// The reader of a level too deep meets the end of the input: eofbit too.
TEST_F(KVTReadDepth, AValueTooDeepAtTheEndOfTheInputSetsEofbit)
{
    KVT_read_depth_limit(1);
    expect_refused<Node>({"mk_Node(1,", "", refused_at_end}, Node());
    KVT_read_depth_limit(0);
    expect_refused<KVTList<int>>({"", "", refused_at_end}, KVTList<int>{9});
    expect_refused<KVTList<int>>({"  ", "", refused_at_end, "  "}, KVTList<int>{9});
}

TEST_F(KVTReadDepth, OneFunctionSetsTheLimitAndReturnsTheOneBefore)
{
    EXPECT_EQ(KVT_read_depth_limit(), KVT_read_default_depth_limit);
    // cppcheck-suppress knownConditionTrueFalse ; the default is promised, not computed
    EXPECT_GE(KVT_read_default_depth_limit, 1000);
    EXPECT_EQ(KVT_read_depth_limit(3), KVT_read_default_depth_limit);
    EXPECT_EQ(KVT_read_depth_limit(0), 3);
    EXPECT_EQ(KVT_read_depth_limit(), 0);
    // With no level allowed, numbers, truth values, characters and texts
    // still read; no list, set, map or record does.
    int i = 0;
    bool b = false;
    KVT_char c;
    KVT_string t;
    EXPECT_TRUE(KVT_from_string("5", i) && KVT_from_string("true", b) && KVT_from_string("'c'", c)
        && KVT_from_string("\"t\"", t));
    EXPECT_EQ(
        ::KVT_to_string(i) + ::KVT_bool_to_string(b) + KVT_to_string(c) + KVT_to_string(t), "5true'c'\"t\"");
    expect_refused<KVTList<int>>({"<..>", "<..>"}, KVTList<int>{9});
    expect_refused<KVTSet<int>>({"{}", "{}"}, KVTSet<int>{9});
    expect_refused<KVTMap<int, int>>({"[]", "[]"}, KVTMap<int, int>{{9, 9}});
    expect_refused<Item>({"mk_Item(1,\"a\",2)", "mk_Item(1,\"a\",2)"}, Item(9, "x", 9));
}

#ifndef NDEBUG
TEST(KVTReadDepthDeathTest, ANegativeLimitStopsWithItsMessage)
{
    expect_each_stops_with_its_message(
        {{"a limit of -1", [] { KVT_read_depth_limit(-1); }, "a negative depth limit for the readers"}});
}
#endif

// Reading at the default limit fits the default stack of a thread in every
// build; one level more is refused, keeping nothing. (Sets and maps so deep:
// the keyed container tests.)
TEST_F(KVTReadDepth, AtTheDefaultLimitRecordsReadOnAnEightMebibyteStack)
{
    constexpr int limit = KVT_read_default_depth_limit;
    on_stack_of(std::size_t{8} << 20, [] {
        const std::string at_limit = nodes(limit);
        Node n;
        ASSERT_TRUE(KVT_from_string(at_limit, n));
        EXPECT_EQ(KVT_to_string(n), at_limit);
        KVTList<Node> l{n};
        EXPECT_FALSE(KVT_from_string("<." + at_limit + ".>", l));
        EXPECT_EQ(KVT_to_string(l), "<." + at_limit + ".>");
        EXPECT_FALSE(KVT_from_string(nodes(limit + 2), n));
        EXPECT_EQ(KVT_to_string(n), at_limit);
    });
    EXPECT_EQ(Node::live, 0);
}

// A stream buffer that hands out one character per refill and counts them.
class Counting : public std::streambuf {
public:
    explicit Counting(const std::string& text) : text(text) {}
    std::size_t handed = 0;

protected:
    int_type underflow() override
    {
        if (handed == text.size()) {
            return traits_type::eof();
        }
        one = text[handed++];
        setg(&one, &one, &one + 1);
        return traits_type::to_int_type(one);
    }

private:
    const std::string& text;
    char one = 0;
};

// Input a million levels deep is refused at the first level past the limit:
// nothing after it is read, so the refusal takes the time of the levels
// before it. The stream stands at that level's first character.
TEST_F(KVTReadDepth, AMillionLevelsAreRefusedAtTheFirstLevelPastTheLimit)
{
    constexpr int limit = KVT_read_default_depth_limit;
    constexpr int million = 1000000;
    const std::string sets = nested("{", million, "", "}");
    Counting one_by_one(sets);
    std::istream s(&one_by_one);
    Nest n;
    n.inner.insert(Nest());
    EXPECT_FALSE(KVT_read(s, n));
    EXPECT_EQ(s.rdstate(), refused);
    EXPECT_EQ(one_by_one.handed, std::size_t{limit} + 1);
    EXPECT_EQ(unread(s), sets.substr(limit));
    EXPECT_EQ(KVT_to_string(n), "{{}}");

    // Through >> and KVT_from_string, records and lists as deep.
    const std::string records = nodes(million);
    std::istringstream r(records);
    Node x;
    EXPECT_TRUE((r >> x).fail());
    EXPECT_EQ(r.rdstate(), refused);
    EXPECT_EQ(unread(r), records.substr((limit / 2) * std::string("mk_Node(0,<.").size()));
    EXPECT_FALSE(KVT_from_string(records, x));
    EXPECT_EQ(KVT_to_string(x), "mk_Node(0,<..>)");
    EXPECT_EQ(Node::live, 1);
}

// A module may raise the limit, and reads deeper then, or lower it.
TEST_F(KVTReadDepth, ARaisedLimitReadsDeeperALoweredOneLess)
{
    KVT_read_depth_limit(KVT_read_default_depth_limit + 500);
    on_stack_of(std::size_t{8} << 20, [] {
        Nest n;
        const std::string deeper = nested("{", KVT_read_default_depth_limit + 500, "", "}");
        ASSERT_TRUE(KVT_from_string(deeper, n));
        EXPECT_EQ(KVT_to_string(n), deeper);
        EXPECT_FALSE(KVT_from_string(nested("{", KVT_read_default_depth_limit + 501, "", "}"), n));
    });
    KVT_read_depth_limit(10);
    Nest n;
    EXPECT_TRUE(KVT_from_string(nested("{", 10, "", "}"), n));
    EXPECT_FALSE(KVT_from_string(nested("{", 11, "", "}"), n));
    EXPECT_EQ(KVT_to_string(n), nested("{", 10, "", "}"));
}

// A refusal that throws (failbit in the exception mask) unwinds every level it
// had entered: the levels are counted again from none.
TEST_F(KVTReadDepth, ARefusalThatThrowsUncountsItsLevels)
{
    KVT_read_depth_limit(2);
    for (int round = 0; round < 3; ++round) {
        std::istringstream s("<.<.<..>.>.>");
        s.exceptions(std::ios_base::failbit);
        KVTList<KVTList<KVTList<int>>> l;
        EXPECT_THROW(KVT_read(s, l), std::ios_base::failure);
        EXPECT_EQ(unread(s), "<..>.>.>");
    }
    KVTList<KVTList<int>> two;
    EXPECT_TRUE(KVT_from_string("<.<.1.>.>", two));
    EXPECT_EQ(KVT_to_string(two), "<.<.1.>.>");
}

} // namespace
