// Tests of the ledger BOOK1 and its test cases: results, the exact warning lines and their order, the global
// account.
#include "TBOOK1.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "fatal.h"

namespace {

// Runs the ledger's functions on hand-built accounts and compares both the result and the exact
// text written to standard output. Accounts are built by prepending entries directly, so even one
// with its dates out of order can be set up silently, and the captured text belongs to the call
// under test. A failed argument check or precondition prints a line and the call still returns a
// result, whereas a balance that does not fit an int is fatal. The last tests work on the global
// `ac`, which must come through the test cases unchanged.
const std::string args_of_add = "BOOK1:34:1: Arguments of add not in subtypes\n";
const std::string precondition = "BOOK1:34:1: Precondition of add not satisfied\n";
// Also expected after the lines of add and in_the_red when they are given an unordered account, so
// the order of concatenation in the tables matters.
const std::string args_of_balance = "BOOK1:27:1: Arguments of balance not in subtypes\n";
const std::string args_of_red = "BOOK1:39:1: Arguments of in_the_red not in subtypes\n";

KVT_string text(const char* s) { return KVT_string(std::string(s)); }

// Everything `f` writes to standard output.
template <class F>
std::string output_of(F f)
{
    testing::internal::CaptureStdout();
    f();
    // Text still buffered in std::cout would otherwise be missing from the captured string and
    // could turn up in a later capture.
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
}

// Entries given head first as (date, balance), built by prepending, so no check runs.
Account entries(std::initializer_list<std::pair<int, int>> head_first)
{
    const std::vector<std::pair<int, int>> v(head_first);
    Account l;
    // Each prepend makes a new head, so the walk goes from last to first: {{1, -1}, {2, 0}} starts
    // with the entry of date 2 and then puts date 1 in front of it.
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        l = Account(mk_Transaction(it->first, text("e"), it->second), l);
    }
    return l;
}

// The accounts of the program's run.
const Account empty;
Account one_entry() { return entries({{2, -53}}); }
// The balance is a running one: -53 from the older entry plus a payment of 45 gives -8.
Account two_entries() { return Account(mk_Transaction(3, text("payment"), -8), one_entry()); }
// Dates 2, 3, 2: what t2 yields; not date-ordered.
Account three_entries() { return Account(mk_Transaction(2, text("payment"), 0), two_entries()); }

// Kept as a character pointer so that `form_one + 2` skips the opening `<.`; the two longer forms
// are strings and use substr(2) for the same purpose.
const char* const form_one = "<.mk_Transaction(2,\"e\",-53).>";
const std::string form_two = "<.mk_Transaction(3,\"payment\",-8),mk_Transaction(2,\"e\",-53).>";
const std::string form_three = "<.mk_Transaction(2,\"payment\",0),mk_Transaction(3,\"payment\",-8),"
                               "mk_Transaction(2,\"e\",-53).>";

TEST(Transaction, ConstructorAndAccessors)
{
    const Transaction t = mk_Transaction(3, text("payment"), -8);
    EXPECT_EQ(date(t), 3);
    EXPECT_EQ(balance(t), -8);
    EXPECT_TRUE(t.KVT_f2 == text("payment"));
    EXPECT_EQ(KVT_to_string(t), "mk_Transaction(3,\"payment\",-8)");
}

// Read from the head, dates may stay equal or fall but never rise: {3, 3} passes and {2, 3} does
// not. The longer rows put the only rise at one end, {1, 5, 4, 3} at the first pair and {5, 4, 3,
// 2, 6} at the last, so a check that stops early or skips the head fails.
TEST(IsDateOrdered, Table)
{
    struct Case {
        std::vector<int> dates; // head first
        bool ordered;
    };
    const Case cases[] = {
        {{}, true},
        {{5}, true},
        {{-1}, true},
        {{3, 3}, true},
        {{3, 2, 2}, true},
        {{5, 4, 3, 2, 1}, true},
        {{2, 3}, false},
        {{2, 3, 2}, false},
        {{3, 2, 3}, false},
        {{5, 4, 3, 2, 6}, false},
        {{1, 5, 4, 3}, false},
        {{3, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.dates));
        Account l;
        for (auto it = c.dates.rbegin(); it != c.dates.rend(); ++it) {
            l = Account(mk_Transaction(*it, text("e"), 0), l);
        }
        bool ordered = false;
        bool is_account = false;
        // Both predicates must stay silent even for an unordered list; they report it through
        // their result alone, and they must agree on every row.
        EXPECT_EQ(output_of([&] {
            ordered = is_date_ordered(l);
            is_account = KVT_is_Account(l);
        }),
            "");
        EXPECT_EQ(ordered, c.ordered);
        EXPECT_EQ(is_account, c.ordered);
    }
}

TEST(Balance, IsTheHeadsRunningBalance)
{
    struct Case {
        const char* what;
        Account account;
        int balance;
        std::string output;
    };
    // The two-entry account gives -8, the head's figure, and not the sum -61. The unordered
    // account still yields its head's balance of 0 after the warning.
    const Case cases[] = {
        {"empty account", empty, 0, ""},
        {"one entry", one_entry(), -53, ""},
        {"head only, not a sum", two_entries(), -8, ""},
        {"not date-ordered", three_entries(), 0, args_of_balance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects 1, so a result that was never assigned cannot pass for a correct one.
        int b = 1;
        EXPECT_EQ(output_of([&] { b = balance(c.account); }), c.output);
        EXPECT_EQ(b, c.balance);
    }
    EXPECT_EQ(zero, 0);
}

// Each case: the messages in their order, the new account, and the argument
// account left as it was.
TEST(Add, MessagesAndResults)
{
    const Account top = entries({{1, INT_MAX}});
    const Account bottom = entries({{1, INT_MIN}});
    struct Case {
        const char* what;
        int d;
        const char* desc;
        int a;
        Account account;
        std::string output;
        std::string result;
    };
    // The new head carries the old head's balance plus the amount, or the amount alone on an empty
    // account: 45 on -53 gives -8. At the limits, INT_MAX plus INT_MIN gives -1, and -1 plus
    // INT_MIN + 1 gives exactly INT_MIN, which is still accepted. Warnings come in a fixed order:
    // arguments of add, its precondition, then arguments of balance. A negative date on an empty
    // account breaks only the first, as there is no head date to be earlier than.
    const Case cases[] = {
        {"first entry", 2, "demand", -53, empty, "", "<.mk_Transaction(2,\"demand\",-53).>"},
        {"later entry", 3, "payment", 45, one_entry(), "",
            "<.mk_Transaction(3,\"payment\",-8)," + std::string(form_one + 2)},
        {"earlier date", 2, "payment", 8, two_entries(), precondition,
            "<.mk_Transaction(2,\"payment\",0)," + form_two.substr(2)},
        {"equal dates", 3, "again", 1, two_entries(), "",
            "<.mk_Transaction(3,\"again\",-7)," + form_two.substr(2)},
        {"date 0", 0, "zero", 0, empty, "", "<.mk_Transaction(0,\"zero\",0).>"},
        {"negative date, empty account", -1, "x", 5, empty, args_of_add, "<.mk_Transaction(-1,\"x\",5).>"},
        {"negative date before the head", -1, "x", 5, two_entries(), args_of_add + precondition,
            "<.mk_Transaction(-1,\"x\",-3)," + form_two.substr(2)},
        {"unordered, earlier date", 1, "x", 1, three_entries(), args_of_add + precondition + args_of_balance,
            "<.mk_Transaction(1,\"x\",1)," + form_three.substr(2)},
        {"unordered, later date", 5, "x", 1, three_entries(), args_of_add + args_of_balance,
            "<.mk_Transaction(5,\"x\",1)," + form_three.substr(2)},
        {"unordered, negative date", -1, "x", 1, three_entries(),
            args_of_add + precondition + args_of_balance,
            "<.mk_Transaction(-1,\"x\",1)," + form_three.substr(2)},
        {"largest balance", 2, "max", 0, top, "",
            "<.mk_Transaction(2,\"max\",2147483647),mk_Transaction(1,\"e\",2147483647).>"},
        {"down from the largest", 2, "y", INT_MIN, top, "",
            "<.mk_Transaction(2,\"y\",-1),mk_Transaction(1,\"e\",2147483647).>"},
        {"down to exactly the smallest", 2, "z", INT_MIN + 1, entries({{1, -1}}), "",
            "<.mk_Transaction(2,\"z\",-2147483648),mk_Transaction(1,\"e\",-1).>"},
        {"up from the smallest", 2, "y", INT_MAX, bottom, "",
            "<.mk_Transaction(2,\"y\",-1),mk_Transaction(1,\"e\",-2147483648).>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded before the call, because the result shares the argument's nodes and a change
        // made through them would show up in the argument too.
        const std::string before = KVT_to_string(c.account);
        Account r;
        EXPECT_EQ(output_of([&] { r = add(c.d, text(c.desc), c.a, c.account); }), c.output);
        EXPECT_EQ(KVT_to_string(r), c.result);
        EXPECT_EQ(KVT_to_string(c.account), before);
        // The old entries are shared, not copied.
        EXPECT_EQ(tl_n(r, 1).first, c.account.first);
    }
}

TEST(AddDeathTest, BalanceOutsideThirtyTwoBitsIsFatal)
{
    const Account top = entries({{1, INT_MAX}});
    const Account bottom = entries({{1, INT_MIN}});
    // One step past each end: 2147483647 + 1 here and -2147483648 - 1 on the next line.
    EXPECT_FATAL_OUTPUT(add(2, text("more"), 1, top), "BOOK1:34:1: Balance out of range\n");
    EXPECT_FATAL_OUTPUT(add(2, text("less"), -1, bottom), "BOOK1:34:1: Balance out of range\n");
    // The exact sum is -4294967296, which would become 0 if wrapped to 32 bits, so a
    // plausible-looking balance must not hide the overflow.
    EXPECT_FATAL_OUTPUT(add(2, text("most"), INT_MIN, bottom), "BOOK1:34:1: Balance out of range\n");
    // The warnings come first, then the fatal line.
    EXPECT_FATAL_OUTPUT(add(-1, text("more"), INT_MAX, entries({{2, 1}, {3, 0}})),
        args_of_add + precondition + args_of_balance + "BOOK1:34:1: Balance out of range\n");
}

TEST(InTheRed, Table)
{
    struct Case {
        const char* what;
        Account account;
        bool red;
        std::string output;
    };
    // Only a balance strictly below 0 is red. The row with 1 in front of -5 shows that the head
    // decides, not an older debt. An unordered account gives two lines, in_the_red's own and then
    // balance's, and the answer still follows the head.
    const Case cases[] = {
        {"empty account", empty, false, ""},
        {"balance 0", entries({{1, 0}}), false, ""},
        {"balance -1", entries({{1, -1}}), true, ""},
        {"balance 1", entries({{4, 1}, {1, -5}}), false, ""},
        {"unordered, balance 0", three_entries(), false, args_of_red + args_of_balance},
        {"unordered, balance -1", entries({{1, -1}, {2, 0}}), true, args_of_red + args_of_balance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected answer, so the comparison passes only if the call
        // really assigned it.
        bool red = !c.red;
        EXPECT_EQ(output_of([&] { red = in_the_red(c.account); }), c.output);
        EXPECT_EQ(red, c.red);
    }
}

// Same dates and balances as form_two; only the text of the oldest entry differs.
const std::string form_ac = "<.mk_Transaction(3,\"payment\",-8),mk_Transaction(2,\"demand\",-53).>";

TEST(TestCases, ResultsAndMessages)
{
    Account r1;
    Account r2;
    bool r3 = false;
    bool r4 = false;
    EXPECT_EQ(output_of([&] { r1 = KVT_test_case_t1(); }), "");
    // The entry t2 adds has date 2, earlier than the head date 3 of `ac`, hence the one warning;
    // the entry is added all the same and takes the balance from -8 to 0.
    EXPECT_EQ(output_of([&] { r2 = KVT_test_case_t2(); }), precondition);
    EXPECT_EQ(output_of([&] { r3 = KVT_test_case_t3(); }), "");
    EXPECT_EQ(output_of([&] { r4 = KVT_test_case_t4(); }), "");

    EXPECT_EQ(KVT_to_string(r1), form_ac);
    // Compares node addresses, not contents: t1 must yield the very chain that `ac` holds. The
    // same test on the tail of r2 shows that t2 put one node in front of that chain.
    EXPECT_EQ(r1.first, ac.first);
    EXPECT_EQ(KVT_to_string(r2), "<.mk_Transaction(2,\"payment\",0)," + form_ac.substr(2));
    EXPECT_EQ(tl_n(r2, 1).first, ac.first);
    EXPECT_TRUE(r3);
    EXPECT_TRUE(r4);
    // t2 left `ac` as it was.
    EXPECT_EQ(KVT_to_string(ac), form_ac);
    EXPECT_EQ(balance(ac), -8);
}

// Building `ac` ran `is_date_ordered`, which assigned the closure lists. Had
// they been constructed after `ac`, their construction would have overwritten
// those holds without releasing them, and `ac`'s nodes would stay over-counted
// for good. Once the closures move on to another list, nothing but `ac`'s own
// chain holds its nodes.
TEST(StaticInitialisation, ClosureListsWereBuiltBeforeAc)
{
    EXPECT_EQ(KVT_to_string(ac), form_ac);
    // Must come before the counts are read, since this call is what moves the closures on to an
    // unrelated list.
    EXPECT_TRUE(is_date_ordered(entries({{1, 0}})));
    // ASSERT ends the test on a null pointer, which the lines after it would dereference.
    ASSERT_NE(ac.first, nullptr);
    ASSERT_NE(ac.first->next, nullptr);
    // One hold each: `ac` on its head node, and the head node on the next. Any account still
    // sharing this chain would raise the count; r1 and r2 of the test above are locals and release
    // theirs when that test ends.
    EXPECT_EQ(ac.first->ref, 1);
    EXPECT_EQ(ac.first->next->ref, 1);
}

} // namespace
