// The lending register module: loans of books kept newest first, who holds each book, and fines.
#ifndef LENDING_H
#define LENDING_H

#include "core/KVT_typs.h"

const char* KVT_mk_Loan_fun();
const char* KVT_mk_Fine_fun();

// A loan: the book's number, the borrower, the day it was lent.
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Loan_fun> Loan;
// A fine on a book kept too long: the book's number, the borrower, the days
// beyond the loan's time, the amount, whether it is paid.
typedef KVTProduct5<int, KVT_string, int, double, bool, KVT_mk_Fine_fun> Fine;
// The loans, newest first: a persistent list, so every register value a
// caller keeps stays as it was while later ones share its loans.
typedef KVTList<Loan> Register;
// The borrower of each book out.
typedef KVTMap<int, KVT_string> Holders;
// A sum of money or a count per borrower.
typedef KVTMap<KVT_string, double> Balances;
typedef KVTMap<KVT_string, int> Counts;

// Days a book may be kept, and the fine for each day beyond them.
constexpr int loan_days = 14;
constexpr double fine_per_day = 0.25;

// The register with the loan of `book` to `borrower` on `day` in front. Warns
// when the book is already out (naming its holder), the borrower's name is not
// a name, or the day comes before the newest loan's, and lends all the same.
Register lend(int book, const KVT_string& borrower, int day, const Register& r);
// The register without the loan of `book`: the loans before it are copied, the
// ones after it shared. Warns when the book is not out.
Register give_back(int book, const Register& r);
// Every position's day is at least the next position's.
bool is_newest_first(const Register& r);

// Who holds each book: the newest loan of a book names its holder.
Holders holders(const Register& r);
// The books of holders(r).
KVTSet<int> books_out(const Register& r);
// The number of loans of each borrower.
Counts loans_per_borrower(const Register& r);
// The first letter of every borrower's name.
KVTSet<KVT_char> initials(const Register& r);
// The fines owed on `today`, in the register's order: one per book out longer than loan_days.
KVTList<Fine> fines(const Register& r, int today);
// The fines with the one on `book` marked paid.
KVTList<Fine> pay(int book, const KVTList<Fine>& f);
// What each borrower still owes: the sum of the unpaid fines, for every
// borrower with one.
Balances owed_by(const KVTList<Fine>& f);

// Letters and blanks only, with a capital somewhere.
bool is_name(const KVT_string& s);
// The capitals of a name, in order: "Grace Hopper" gives "GH".
KVT_string monogram(const KVT_string& s);
// The first vowel of a name; fatal when it has none.
KVT_char first_vowel(const KVT_string& s);

#endif
