// Tests of quantifiers, choice and comprehension with any callable: the same applications as the function
// forms.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "builders.h"
#include "core/KVT_typs.h"
#include "counted.h"
#include "fatal.h"

namespace {

// The function forms read their context from here; the lambdas capture theirs.
std::string accepted; // the characters (or, for sets, the digits) a predicate accepts
std::string fn_calls; // every argument handed to a function, tagged p or g

bool fn_p(const KVT_char& c)
{
    fn_calls += {'p', c.KVT_f1};
    return accepted.find(c.KVT_f1) != std::string::npos;
}
KVT_char fn_g(const KVT_char& c)
{
    fn_calls += {'g', c.KVT_f1};
    return KVT_char(static_cast<char>(c.KVT_f1 ^ 0x20));
}
bool fn_int(int v)
{
    fn_calls += {'p', static_cast<char>('0' + v)};
    return accepted.find(static_cast<char>('0' + v)) != std::string::npos;
}

// The same predicate and function as lambdas with captures: what they accept
// and where they log.
struct Lambdas {
    std::string accept;
    std::string* log;
    auto p() const
    {
        return [accept = accept, log = log](const KVT_char& c) {
            *log += {'p', c.KVT_f1};
            return accept.find(c.KVT_f1) != std::string::npos;
        };
    }
    auto g() const
    {
        return [log = log](const KVT_char& c) {
            *log += {'g', c.KVT_f1};
            return KVT_char(static_cast<char>(c.KVT_f1 ^ 0x20));
        };
    }
};

// The specified forms keep their exact types: a caller may take their address.
bool (*const allt_form)(bool (*)(const KVT_char&), const KVT_string&) = allt;
bool (*const existst_form)(bool (*)(const KVT_char&), const KVT_string&) = existst;
bool (*const exists1t_form)(bool (*)(const KVT_char&), const KVT_string&) = exists1t;
KVT_char (*const chooset_form)(bool (*)(const KVT_char&), const KVT_string&) = KVT_chooset;
KVT_string (*const comptt_form)(KVT_char (*)(const KVT_char&), bool (*)(const KVT_char&), const KVT_string&)
    = KVT_comptt;
bool (*const alls_int_form)(bool (*)(int), const KVTSet<int>&) = alls<int>;
bool (*const alls_char_form)(bool (*)(KVT_char), const KVTSet<KVT_char>&) = alls;

struct TextCase {
    const char* text;
    const char* accept;
};

const TextCase text_cases[] = {
    {"", "a"},
    {"abc", ""},
    {"abc", "abc"},
    {"xab", "a"},
    {"aab", "a"},
    {"aaxyaa", "ay"},
    {"bab", "a"},
    {"abc", "bc"},
};

class CallableTest : public ::testing::Test {
protected:
    void SetUp() override { fn_calls.clear(); }
};

// The result's text form and the log of every application, for one run.
using Outcome = std::pair<std::string, std::string>;

template <class F>
Outcome logged(std::string& log, F run)
{
    log.clear();
    std::string r = run();
    return {r, log};
}

TEST_F(CallableTest, TextFormsApplyALambdaAsOftenAndInTheOrderOfAFunction)
{
    for (const TextCase& k : text_cases) {
        const KVT_string s{std::string(k.text)};
        accepted = k.accept;
        std::string lambda_calls;
        const Lambdas l{k.accept, &lambda_calls};
        // A lambda p beside the function g, logging where g does.
        const Lambdas mixed{k.accept, &fn_calls};
        const std::string where = std::string("\"") + k.text + "\" accepting \"" + k.accept + "\", ";

        const struct {
            const char* what;
            Outcome by_function;
            Outcome by_lambda;
        } runs[] = {
            {"allt", logged(fn_calls, [&] { return KVT_to_string(allt_form(fn_p, s)); }),
                logged(lambda_calls, [&] { return KVT_to_string(allt(l.p(), s)); })},
            {"existst", logged(fn_calls, [&] { return KVT_to_string(existst_form(fn_p, s)); }),
                logged(lambda_calls, [&] { return KVT_to_string(existst(l.p(), s)); })},
            {"exists1t", logged(fn_calls, [&] { return KVT_to_string(exists1t_form(fn_p, s)); }),
                logged(lambda_calls, [&] { return KVT_to_string(exists1t(l.p(), s)); })},
            {"comptt", logged(fn_calls, [&] { return KVT_to_string(comptt_form(fn_g, fn_p, s)); }),
                logged(lambda_calls, [&] { return KVT_to_string(KVT_comptt(l.g(), l.p(), s)); })},
            {"comptt, function g and lambda p",
                logged(fn_calls, [&] { return KVT_to_string(comptt_form(fn_g, fn_p, s)); }),
                logged(fn_calls, [&] { return KVT_to_string(KVT_comptt(fn_g, mixed.p(), s)); })},
        };
        for (const auto& r : runs) {
            EXPECT_EQ(r.by_function, r.by_lambda) << where << r.what;
        }
        if (existst_form(fn_p, s)) {
            EXPECT_EQ(logged(fn_calls, [&] { return KVT_to_string(chooset_form(fn_p, s)); }),
                logged(lambda_calls, [&] { return KVT_to_string(KVT_chooset(l.p(), s)); }))
                << where << "chooset";
        }
    }
}

// The log of each lambda form, pinned for one text, so that both forms
// agreeing cannot hide a walk that is wrong in both.
TEST_F(CallableTest, LambdaFormsStopWhereTheResultIsKnown)
{
    std::string calls;
    const Lambdas l{"ay", &calls};
    const KVT_string s{std::string("xaya")};
    const struct {
        const char* what;
        Outcome outcome;
        Outcome expected;
    } cases[] = {
        {"allt", logged(calls, [&] { return KVT_to_string(allt(l.p(), s)); }), {"false", "px"}},
        {"existst", logged(calls, [&] { return KVT_to_string(existst(l.p(), s)); }), {"true", "pxpa"}},
        {"exists1t", logged(calls, [&] { return KVT_to_string(exists1t(l.p(), s)); }), {"false", "pxpapy"}},
        {"chooset", logged(calls, [&] { return KVT_to_string(KVT_chooset(l.p(), s)); }), {"'a'", "pxpa"}},
        {"comptt", logged(calls, [&] { return KVT_to_string(KVT_comptt(l.g(), l.p(), s)); }),
            {"\"AYA\"", "pxpagapygypaga"}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.outcome, k.expected) << k.what;
    }
}

TEST_F(CallableTest, AllsAppliesALambdaAsOftenAndInTheOrderOfAFunction)
{
    const struct {
        Ints set;
        const char* accept;
    } cases[] = {
        {{}, ""},
        {{3, 2, 1}, "31"},
        {{3, 2, 1}, "321"},
        {{5}, ""},
        {{1, 4, 2}, "12"},
    };
    for (const auto& k : cases) {
        const KVTSet<int> s = enumerating<int>(k.set);
        accepted = k.accept;
        std::string calls;
        const auto pred = [&calls, accept = std::string(k.accept)](int v) {
            calls += {'p', static_cast<char>('0' + v)};
            return accept.find(static_cast<char>('0' + v)) != std::string::npos;
        };
        fn_calls.clear();
        EXPECT_EQ(alls_int_form(fn_int, s), alls(pred, s)) << "accepting " << k.accept;
        EXPECT_EQ(fn_calls, calls) << "accepting " << k.accept;
    }
}

TEST_F(CallableTest, OnePredicateServesACharacterSetAndATextAlike)
{
    int applied = 0;
    const KVT_string vowels{std::string("aeiou")};
    const auto is_vowel = [&](const KVT_char& c) {
        ++applied;
        return isin(c, vowels);
    };
    const KVT_string word{std::string("queue")};
    EXPECT_FALSE(alls(is_vowel, elems(word))); // enumerates e, u, q: stops at q
    EXPECT_EQ(applied, 3);
    applied = 0;
    EXPECT_FALSE(allt(is_vowel, word)); // q first
    EXPECT_EQ(applied, 1);
    applied = 0;
    EXPECT_TRUE(alls(is_vowel, elems(KVT_string(std::string("eau")))));
    EXPECT_TRUE(allt(is_vowel, KVT_string(std::string("eau"))));
    EXPECT_EQ(applied, 6);
    EXPECT_EQ(KVT_chooset(is_vowel, word).KVT_f1, 'u');
    // The specified form over a character set, with a function taking the element by value.
    EXPECT_TRUE(alls_char_form([](KVT_char c) { return c.KVT_f1 != 'x'; }, elems(word)));
    EXPECT_TRUE(exists1t(is_vowel, KVT_string(std::string("xaax"))));
}

// A callable is used in place: a functor that counts its copies is never
// copied, and a predicate taking a const reference gets the node's own element.
TEST_F(CallableTest, CallablesAreNeitherCopiedNorGivenCopies)
{
    struct Always {
        int* copies;
        explicit Always(int* c) : copies(c) {}
        Always(const Always& o) : copies(o.copies) { ++*copies; }
        Always& operator=(const Always&) = delete;
        bool operator()(const KVT_char&) const { return true; }
        KVT_char operator()(const KVT_char& c, int) const { return c; }
    };
    int copies = 0;
    const Always always(&copies);
    const KVT_string s{std::string("ab")};
    EXPECT_TRUE(allt(always, s));
    EXPECT_TRUE(existst(always, s));
    EXPECT_FALSE(exists1t(always, s));
    EXPECT_EQ(KVT_chooset(always, s).KVT_f1, 'a');
    EXPECT_EQ(KVT_comptt([](const KVT_char& c) { return c; }, always, s), s);
    EXPECT_TRUE(alls(always, elems(s)));
    EXPECT_EQ(copies, 0);

    const KVTSet<Counted> counted = enumerating<Counted>({1, 2, 3});
    Counted::reset();
    EXPECT_TRUE(alls([](const Counted& c) { return c.v > 0; }, counted));
    EXPECT_EQ(Counted::copies, 0);
    // The specified form's predicate takes each element by value.
    bool (*const by_value)(Counted)
        = [](Counted c) { return c.v > 0; }; // NOLINT(performance-unnecessary-value-param)
    EXPECT_TRUE(alls(by_value, counted));
    EXPECT_EQ(Counted::copies, 3);
}

TEST(CallableDeathTest, ChoosingWithALambdaFromNoSatisfyingCharacterIsFatal)
{
    const auto never = [](const KVT_char&) { return false; };
    EXPECT_FATAL_OUTPUT(KVT_chooset(never, KVT_string(std::string("xyz"))), "Choose from empty text\n");
}

} // namespace
