// The program's one unit: the runtime, the ledger BOOK1, the global account and the four test cases.
#include "TBOOK1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#include "core/KVT_typs.cc"

const char* KVT_mk_Transaction_fun() { return "mk_Transaction"; }

const int zero = 0;

Transaction mk_Transaction(int KVT_p1, const KVT_string& KVT_p2, int KVT_p3)
{
    return Transaction(KVT_p1, KVT_p2, KVT_p3);
}

int date(const Transaction& KVT_v) { return KVT_v.KVT_f1; }

int balance(const Transaction& KVT_v) { return KVT_v.KVT_f3; }

// The closure lists, in the order the ledger makes them. Each starts empty by
// constant initialisation, so it is valid before any dynamic initialiser runs,
// `ac`'s included, and, complete before `ac` is made, it is destroyed after it.
Account KVT_Temp_2::l_B01;
int KVT_Temp_2::i_BBE = 0;
Account KVT_Temp_0::l_B01;

bool KVT_Temp_2::KVT_Temp_3(int j_C24)
{
    if (!KVT_is_Nat(j_C24)) {
        return true;
    }
    if (!(i_BBE < j_C24)) {
        return true;
    }
    const int dj = date(l_B01[j_C24]);
    const int di = date(l_B01[i_BBE]);
    return dj <= di;
}

bool KVT_Temp_0::KVT_Temp_1(int i_BBE)
{
    if (!KVT_is_Nat(i_BBE)) {
        return true;
    }
    KVT_Temp_2::l_B01 = l_B01;
    KVT_Temp_2::i_BBE = i_BBE;
    return alls(KVT_Temp_2::KVT_Temp_3, inds(l_B01));
}

bool is_date_ordered(const Account& l_B01)
{
    KVT_Temp_0::l_B01 = l_B01;
    return alls(KVT_Temp_0::KVT_Temp_1, inds(l_B01));
}

bool KVT_is_Account(const Account& l_B01) { return is_date_ordered(l_B01); }

int balance(const Account& ac_1071)
{
    if (!KVT_is_Account(ac_1071)) {
        KVT_warn("BOOK1:27:1: Arguments of balance not in subtypes");
    }
    // The case analysis works on its own shared copy of the account.
    const Account KVT_case(ac_1071); // NOLINT(performance-unnecessary-copy-initialization)
    if (len(KVT_case) == 0) {
        return zero;
    }
    if (len(KVT_case) > 0) {
        const Transaction t_119B = KVT_case[1];
        // cppcheck-suppress unreadVariable ; the pattern binds the rest, which the result does not use
        const Account ac1_119F = tl_n(KVT_case, 1);
        return balance(t_119B);
    }
    KVT_fail("BOOK1:32:3: Case exhausted");
}

Account add(int d_1329, const KVT_string& desc_132C, int a_1332, const Account& ac_1335)
{
    if (!(KVT_is_Nat(d_1329) && KVT_is_Account(ac_1335))) {
        KVT_warn("BOOK1:34:1: Arguments of add not in subtypes");
    }
    if (!(ac_1335 == Account()) && date(hd(ac_1335)) > d_1329) {
        KVT_warn("BOOK1:34:1: Precondition of add not satisfied");
    }
    const Account E;
    const int b = balance(ac_1335);
    // A running balance outside 32 bits cannot be represented: no value to go on with.
    const long long sum = static_cast<long long>(a_1332) + b;
    if (sum < std::numeric_limits<int>::min() || sum > std::numeric_limits<int>::max()) {
        KVT_fail("BOOK1:34:1: Balance out of range");
    }
    const Transaction t = mk_Transaction(d_1329, desc_132C, static_cast<int>(sum));
    return Account(t, E) + ac_1335;
}

bool in_the_red(const Account& ac_13AF)
{
    if (!KVT_is_Account(ac_13AF)) {
        KVT_warn("BOOK1:39:1: Arguments of in_the_red not in subtypes");
    }
    return balance(ac_13AF) < 0;
}

// The test module's global account, built after the closure lists above, each
// text just before the call that takes it.
Account ac = [] {
    const Account E;
    const KVT_string demand(std::string("demand"));
    const Account first_entry = add(2, demand, -53, E);
    const KVT_string payment(std::string("payment"));
    return add(3, payment, 45, first_entry);
}();

Account KVT_test_case_t1() { return ac; }

Account KVT_test_case_t2() { return add(2, KVT_string(std::string("payment")), 8, ac); }

bool KVT_test_case_t3() { return balance(ac) == -8; }

// The test case states its expected value.
bool KVT_test_case_t4()
{
    return in_the_red(ac) == true; // NOLINT(readability-simplify-boolean-expr)
}

#ifndef TBOOK1_NO_MAIN
int main()
{
    // The error of the first write or flush that failed, taken right after
    // it. std::cout writes through C's stdout (the streams stay synchronised),
    // and a line-buffered stdout (a terminal) can fail to write a line without
    // std::cout noticing: its error indicator shows that failure.
    int write_error = 0;
    const auto written = [&write_error] {
        if (write_error == 0 && (!std::cout || std::ferror(stdout) != 0)) {
            write_error = errno != 0 ? errno : EIO;
        }
    };
    // One line of the report. The result's text form is an argument, so the
    // test case runs, and writes any warning, before the prefix; its result is
    // released after the line.
    const auto report = [&written](const char* prefix, const std::string& form) {
        std::cout << prefix << form << "\n";
        written();
    };
    errno = 0;
    report("[t1] ", KVT_to_string(KVT_test_case_t1()));
    report("[t2] ", KVT_to_string(KVT_test_case_t2()));
    report("[t3] ", KVT_bool_to_string(KVT_test_case_t3()));
    report("[t4] ", KVT_bool_to_string(KVT_test_case_t4()));
    // Standard output is buffered when it is not a terminal: a full disk or a
    // closed descriptor shows only when the buffer goes out, so flush it here
    // rather than at exit, where a failure would pass unnoticed.
    if (write_error == 0) {
        errno = 0;
        std::cout.flush();
        written();
    }
    if (write_error != 0) {
        std::fprintf(stderr, "TBOOK1: cannot write standard output: %s\n", std::strerror(write_error));
        return 1;
    }
    return 0;
}
#endif
