// Tests of texts as collections: index and element sets, membership, quantifiers, choice and comprehension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders.h"
#include "core/KVT_typs.h"
#include "fatal.h"

namespace {

// Every character handed to a predicate or character function, in call order;
// the comprehension tests tag each with the function that received it.
std::string calls;

// Logs the character before testing it, so the log also shows the application that fails or stops
// a walk. The log only grows here; clearing it is left to the fixture and to the tests.
bool is_a(const KVT_char& c)
{
    calls += c.KVT_f1;
    return c.KVT_f1 == 'a';
}
bool is_a_or_y(const KVT_char& c)
{
    calls += c.KVT_f1;
    return c.KVT_f1 == 'a' || c.KVT_f1 == 'y';
}
bool always(const KVT_char& c)
{
    calls += c.KVT_f1;
    return true;
}
bool never(const KVT_char& c)
{
    calls += c.KVT_f1;
    return false;
}

// The tag goes in front of the character so that calls to p and g can be told apart in one log:
// for "xa" with g_upper it reads "pxpaga".
bool p_a_or_y(const KVT_char& c)
{
    calls += 'p';
    calls += c.KVT_f1;
    return c.KVT_f1 == 'a' || c.KVT_f1 == 'y';
}
KVT_char g_upper(const KVT_char& c)
{
    calls += 'g';
    calls += c.KVT_f1;
    // Right only for the letters a to z: 'y' is 121, and 121 - 97 + 65 gives 89, 'Y'. Any other
    // character would be shifted to an unrelated code.
    return KVT_char(static_cast<char>(c.KVT_f1 - 'a' + 'A'));
}
KVT_char g_identity(const KVT_char& c)
{
    calls += 'g';
    calls += c.KVT_f1;
    return c;
}

// The alls predicate over character sets takes its element by value.
bool not_b_by_value(KVT_char c)
{
    calls += c.KVT_f1;
    return c.KVT_f1 != 'b';
}

// Walks the raw links, so the result shows the set's enumeration order and not just its members.
// The links are of the base node type, hence the cast to reach the element. An empty set gives "".
std::string members(const KVTSet<KVT_char>& s)
{
    std::string r;
    for (core_sn* p = s.first; p != nullptr; p = p->next) {
        r += static_cast<KVTSetNode<KVT_char>*>(p)->hd.KVT_f1;
    }
    return r;
}

// The log is shared by the whole file, so a test that reads it must use this fixture or it would
// start with what an earlier test left behind.
class TextCollection : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST(TextSets, IndsArePositionsEnumeratedFromTheLast)
{
    const KVTSet<int> none = inds(text(""));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.first, nullptr);

    const KVTSet<int> three = inds(text("xyz"));
    EXPECT_EQ(three.count, 3);
    // Positions count from 1, not 0, so the last index equals the length.
    EXPECT_EQ(values(three), (Ints{3, 2, 1}));
}

TEST(TextSets, ElemsHoldEachCharacterOnceLatestFirstOccurrenceFirst)
{
    const KVTSet<KVT_char> none = elems(text(""));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.first, nullptr);

    const KVTSet<KVT_char> abca = elems(text("abca"));
    EXPECT_EQ(abca.count, 3);
    // New characters go to the front: "a", then "ba", then "cba". The second 'a' is already a
    // member and neither adds a node nor moves the first.
    EXPECT_EQ(members(abca), "cba");

    // Code 0 and codes above 127 are members like any other character.
    const KVTSet<KVT_char> odd = elems(text(std::string("\0\xE9\0\xE9", 4)));
    EXPECT_EQ(odd.count, 2);
    // The length is given because a plain literal would end at the zero byte and drop it from the
    // comparison.
    EXPECT_EQ(members(odd), std::string("\xE9\0", 2));
}

TEST(TextSets, IsinFindsAnyCodeAndNothingInTheEmptyText)
{
    // The text is a std::string so that a case can hold code 0 inside it, which a C string could
    // not.
    struct Case {
        char c;
        std::string s;
        bool in;
    };
    const Case cases[] = {
        {'a', "", false},
        {'\0', "", false},
        {'\0', std::string("a\0b", 3), true},
        {'\0', "ab", false},
        {'b', "ab", true},
        {'c', "ab", false},
        {'\xE9', "x\xE9", true},
        {'A', "a", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(isin(KVT_char(k.c), text(k.s)), k.in) << "code " << int(k.c) << " in \"" << k.s << "\"";
    }
}

// How often and in what order each quantifier applies its predicate.
struct QuantCase {
    const char* what;
    // Naming the exact pointer type picks the function form when an overloaded quantifier is put
    // in the table.
    bool (*quant)(bool (*)(const KVT_char&), const KVT_string&);
    bool (*pred)(const KVT_char&);
    const char* s;
    bool result;
    const char* applied_to;
};

TEST_F(TextCollection, QuantifiersApplyThePredicateInTextOrderAndStopWhenDecided)
{
    // exists1t counts distinct values, not positions, so "aa" is true. It can stop early only on
    // false: in "aaxyaa" the repeated 'a' is accepted, 'x' is rejected, and 'y' is a second value,
    // which ends the walk with "aaxy" logged. A true result needs the whole text.
    const QuantCase cases[] = {
        {"allt, empty", allt, always, "", true, ""},
        {"allt, all hold", allt, is_a, "aaa", true, "aaa"},
        {"allt, first fails", allt, is_a, "xaa", false, "x"},
        {"allt, last fails", allt, is_a, "aab", false, "aab"},
        {"existst, empty", existst, always, "", false, ""},
        {"existst, second holds", existst, is_a, "xab", true, "xa"},
        {"existst, none holds", existst, is_a, "xyz", false, "xyz"},
        {"exists1t, empty", exists1t, always, "", false, ""},
        {"exists1t, one value twice", exists1t, is_a, "aa", true, "aa"},
        {"exists1t, one value among others", exists1t, is_a, "bab", true, "bab"},
        {"exists1t, no value", exists1t, is_a, "bc", false, "bc"},
        {"exists1t, always, one value repeated", exists1t, always, "aaaa", true, "aaaa"},
        {"exists1t, always, second value stops", exists1t, always, "abc", false, "ab"},
        {"exists1t, second value after repeats", exists1t, is_a_or_y, "aaxyaa", false, "aaxy"},
    };
    for (const QuantCase& k : cases) {
        // SetUp runs once for the whole test, so each row has to empty the log itself.
        calls.clear();
        EXPECT_EQ(k.quant(k.pred, text(k.s)), k.result) << k.what;
        EXPECT_EQ(calls, k.applied_to) << k.what;
    }
}

TEST_F(TextCollection, ChoosetReturnsTheFirstSatisfyingCharacterAndStops)
{
    EXPECT_EQ(KVT_chooset(is_a_or_y, text("xay")).KVT_f1, 'a');
    EXPECT_EQ(calls, "xa");

    calls.clear();
    EXPECT_EQ(KVT_chooset(is_a_or_y, text("y")).KVT_f1, 'y');
    EXPECT_EQ(calls, "y");

    calls.clear();
    EXPECT_EQ(KVT_chooset(always, text(std::string("\0a", 2))).KVT_f1, '\0');
    // Built by count, since the literal "\0" would convert to an empty string and not match one
    // logged zero character.
    EXPECT_EQ(calls, std::string(1, '\0'));
}

TEST_F(TextCollection, ComprehensionAppliesGOnlyAfterPAndOnlyToSatisfyingCharacters)
{
    EXPECT_EQ(KVT_comptt(g_upper, p_a_or_y, text("xaya")), text("AYA"));
    // 'x' is only tested; 'a', 'y' and the last 'a' are each tested and then mapped before the
    // next character is looked at. A version that filtered first and mapped afterwards would give
    // the same text but another log.
    EXPECT_EQ(calls, "pxpagapygypaga");

    calls.clear();
    EXPECT_EQ(KVT_comptt(g_upper, never, text("abc")), text(""));
    EXPECT_EQ(calls, "abc"); // p saw every character, g none

    calls.clear();
    EXPECT_EQ(KVT_comptt(g_upper, never, text("")), text(""));
    EXPECT_EQ(calls, "");

    // Identity over an always-true predicate keeps every character, code 0 and repeats included.
    const KVT_string s(std::string("ab\0b\xE9", 5));
    calls.clear();
    EXPECT_EQ(KVT_comptt(g_identity, always, s), s);
    std::string expected; // the untagged predicate, then g, for each character
    for (char c : s.KVT_f1) {
        expected += {c, 'g', c};
    }
    EXPECT_EQ(calls, expected);
}

// The inserts of "abab" leave two nodes, with 'b' in front of 'a'.
TEST(CharacterSet, HoldsRepeatedCharactersOnceAndCopiesDeeply)
{
    KVTSet<KVT_char> s;
    for (char c : std::string("abab")) {
        s.insert(KVT_char(c));
    }
    EXPECT_EQ(s.count, 2);
    EXPECT_TRUE(s.contains(KVT_char('a')));
    EXPECT_TRUE(s.contains(KVT_char('b')));
    EXPECT_FALSE(s.contains(KVT_char('A')));
    EXPECT_EQ(members(s), "ba");

    KVTSet<KVT_char> copy(s);
    // If the copy shared nodes with its source, this insert could show up in s; the checks on s
    // below rule that out.
    copy.insert(KVT_char('c'));
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(s.count, 2);
    EXPECT_FALSE(s.contains(KVT_char('c')));
    EXPECT_TRUE(elems(text("abba")) == s);
}

TEST_F(TextCollection, AllsOverACharacterSetFollowsEnumerationOrderAndStops)
{
    // A set without elements satisfies any predicate, and the predicate is not called.
    EXPECT_TRUE(alls(not_b_by_value, KVTSet<KVT_char>()));
    EXPECT_EQ(calls, "");

    EXPECT_FALSE(alls(not_b_by_value, elems(text("abc"))));
    // The set enumerates c, b, a: 'c' passes, 'b' fails, and 'a' is not reached.
    EXPECT_EQ(calls, "cb");

    calls.clear();
    EXPECT_TRUE(alls(not_b_by_value, elems(text("acca"))));
    EXPECT_EQ(calls, "ca");
}

TEST(ChoosetDeathTest, NoSatisfyingCharacterIsFatal)
{
    // Covers both ways to find nothing: a text with no character to offer even to a predicate that
    // accepts everything, and a text walked to its end without a match.
    EXPECT_FATAL_OUTPUT(KVT_chooset(always, text("")), "Choose from empty text\n");
    EXPECT_FATAL_OUTPUT(KVT_chooset(is_a, text("xyz")), "Choose from empty text\n");
}

} // namespace
