// The lending register module: lending and return, and the holders, sets, counts and fines of a register.
#include "lending.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

// Keeps a lending register as a persistent list and derives the holders, counts and fines from it
// on demand. Lending puts a loan in front and giving back takes one out, each yielding a new
// register and leaving the old one unchanged. Lookups rely on newest-first order, but a failed
// check in lend only warns, so later functions may meet repeated books or odd names. Fines are
// separate records: they are computed for a given day, marked paid, then summed per borrower.
const char* KVT_mk_Loan_fun() { return "mk_Loan"; }
const char* KVT_mk_Fine_fun() { return "mk_Fine"; }

namespace {

// The cast matters because std::isupper is undefined for a negative char other than EOF.
bool is_capital(const KVT_char& c) { return std::isupper(static_cast<unsigned char>(c.KVT_f1)) != 0; }
bool is_letter_or_blank(const KVT_char& c)
{
    return c.KVT_f1 == ' ' || std::isalpha(static_cast<unsigned char>(c.KVT_f1)) != 0;
}
KVT_char same(const KVT_char& c) { return c; }

} // namespace

Register lend(int book, const KVT_string& borrower, int day, const Register& r)
{
    const Holders out = holders(r);
    if (out.contains(book)) {
        KVT_warn("LENDING: book " + KVT_to_string(book) + " is already out, to " + KVT_to_string(out[book]));
    }
    if (!is_name(borrower)) {
        KVT_warn("LENDING: " + KVT_to_string(borrower) + " is not a name");
    }
    // The emptiness test must come first, since hd needs a loan to read. A loan on the same day
    // passes.
    if (r != Register() && day < hd(r).KVT_f3) {
        KVT_warn("LENDING: day " + KVT_to_string(day) + " comes before the newest loan");
    }
    return Register(Loan(book, borrower, day), r);
}

Register give_back(int book, const Register& r)
{
    const auto at = std::find_if(r.begin(), r.end(), [book](const Loan& l) { return l.KVT_f1 == book; });
    if (at == r.end()) {
        KVT_warn("LENDING: book " + KVT_to_string(book) + " is not out");
        return r;
    }
    // Only the newest loan of the book goes. With books 12, 7, 3, returning 7 finds distance 1, so
    // tl_n drops 2 loans and leaves book 3's.
    return Register(r.begin(), at) + tl_n(r, static_cast<int>(std::distance(r.begin(), at)) + 1);
}

// The ledger's double quantifier over positions, with the context captured
// instead of kept in static variables.
bool is_newest_first(const Register& r)
{
    const KVTSet<int> positions = inds(r);
    const auto no_older_than_later
        = [&](int i) { return alls([&](int j) { return j <= i || r[i].KVT_f3 >= r[j].KVT_f3; }, positions); };
    return alls(no_older_than_later, positions);
}

Holders holders(const Register& r)
{
    Holders h;
    for (const Loan& l : r) {
        // The first loan met is the newest, so older loans of the same book must not overwrite it.
        if (!h.contains(l.KVT_f1)) {
            h.put(l.KVT_f1, l.KVT_f2);
        }
    }
    return h;
}

KVTSet<int> books_out(const Register& r) { return dom(holders(r)); }

Counts loans_per_borrower(const Register& r)
{
    Counts n;
    for (const Loan& l : r) {
        const auto at = n.find(l.KVT_f2);
        n.put(l.KVT_f2, at == n.end() ? 1 : at->second + 1);
    }
    return n;
}

KVTSet<KVT_char> initials(const Register& r)
{
    // Takes the first capital, not the first character; a borrower without one is fatal here, as
    // in first_vowel.
    return elems(image([](const Loan& l) { return KVT_chooset(is_capital, l.KVT_f2); }, r));
}

// [mk_Fine(...) | l in r & late(l) > 0]: the image of the filter.
KVTList<Fine> fines(const Register& r, int today)
{
    // A loan of day 1 seen on day 26 is 26 - 1 - 14 = 11 days late and costs 2.75; at exactly 14
    // days nothing is due.
    const auto late = [today](const Loan& l) { return today - l.KVT_f3 - loan_days; };
    return image(
        [&late](const Loan& l) { return Fine(l.KVT_f1, l.KVT_f2, late(l), late(l) * fine_per_day, false); },
        filter([&late](const Loan& l) { return late(l) > 0; }, r));
}

KVTList<Fine> pay(int book, const KVTList<Fine>& f)
{
    return image(
        [book](Fine x) {
            // The or keeps fines that are already paid as they are.
            x.KVT_f5 = x.KVT_f5 || x.KVT_f1 == book;
            return x;
        },
        f);
}

Balances owed_by(const KVTList<Fine>& f)
{
    Balances b;
    for (const Fine& x : f) {
        // A borrower whose fines are all paid gets no entry, rather than a zero.
        if (!x.KVT_f5) {
            const auto at = b.find(x.KVT_f2);
            b.put(x.KVT_f2, (at == b.end() ? 0 : at->second) + x.KVT_f4);
        }
    }
    return b;
}

// The empty text fails, since existst finds no capital in it.
bool is_name(const KVT_string& s) { return allt(is_letter_or_blank, s) && existst(is_capital, s); }

KVT_string monogram(const KVT_string& s) { return KVT_comptt(same, is_capital, s); }

KVT_char first_vowel(const KVT_string& s)
{
    const KVT_string vowels(std::string("aeiouAEIOU"));
    return KVT_chooset([&vowels](const KVT_char& c) { return isin(c, vowels); }, s);
}
