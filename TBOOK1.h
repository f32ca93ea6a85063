// The ledger module BOOK1 and its test module: types, operations and test cases.
#ifndef TBOOK1_H
#define TBOOK1_H

#include "core/KVT_typs.h"

const char* KVT_mk_Transaction_fun();

typedef int Date;
typedef KVT_string Description;
typedef int Amount;
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Transaction_fun> Transaction;
typedef KVTList<Transaction> KVT_lTransaction_788;
typedef KVT_lTransaction_788 Account;

extern const int zero;

Transaction mk_Transaction(int KVT_p1, const KVT_string& KVT_p2, int KVT_p3);
int date(const Transaction& KVT_v);
int balance(const Transaction& KVT_v);

bool is_date_ordered(const Account& l_B01);

// The closure state of `is_date_ordered`: its two quantifier predicates read
// the values they need from these variables, since `alls` passes no context.
// Not reentrant.
class KVT_Temp_0 {
public:
    static Account l_B01;
    static bool KVT_Temp_1(int i_BBE);
};

class KVT_Temp_2 {
public:
    static Account l_B01;
    static int i_BBE;
    static bool KVT_Temp_3(int j_C24);
};

bool KVT_is_Account(const Account& l_B01);
int balance(const Account& ac_1071);
Account add(int d_1329, const KVT_string& desc_132C, int a_1332, const Account& ac_1335);
bool in_the_red(const Account& ac_13AF);

extern Account ac;

Account KVT_test_case_t1();
Account KVT_test_case_t2();
bool KVT_test_case_t3();
bool KVT_test_case_t4();

#endif
