// The lending register's driver: a week of loans, the holders, sets, texts, counts and fines of the register,
// and its printed forms read back.
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "lending.h"

namespace {

void show(const std::string& label, const std::string& value) { std::cout << label << ": " << value << "\n"; }

// The result of the core's pointer algebra is a new set on the free store,
// owned here: its chain moves into a typed set, and the husk is deleted.
template <class T>
KVTSet<T> take(core_set* p)
{
    const std::unique_ptr<core_set> owner(p);
    return KVTSet<T>(std::move(*owner));
}

template <class T>
void compare(const std::string& what, KVTSet<T>& a, KVTSet<T>& b)
{
    // The typed forms take sets by reference, the core forms take a pointer.
    const bool typed[] = {a == b, a != b, a <= b, a < b};
    const bool core[] = {a == &b, a != &b, a <= &b, a < &b};
    std::string r;
    const char* names[] = {"==", "!=", "<=", "<"};
    for (int i = 0; i < 4; ++i) {
        r += std::string(i == 0 ? "" : " ") + names[i] + " " + KVT_to_string(typed[i]);
        if (typed[i] != core[i]) {
            r += "(core differs)";
        }
    }
    show(what + " " + KVT_to_string(a) + " vs " + KVT_to_string(b), r);
}

template <class T>
void algebra(KVTSet<T>& a, KVTSet<T>& b)
{
    const std::string ab = KVT_to_string(a) + " and " + KVT_to_string(b);
    show("union of " + ab, KVT_to_string(a + b) + ", core " + KVT_to_string(take<T>(a + &b)));
    show("intersection of " + ab, KVT_to_string(a * b) + ", core " + KVT_to_string(take<T>(a * &b)));
    show("difference of " + ab, KVT_to_string(a % b) + ", core " + KVT_to_string(take<T>(a % &b)));
}

} // namespace

int main()
{
    // A week of loans, each lent onto the register before it.
    const Register none;
    const Register monday = lend(3, KVT_string("Ada Lovelace"), 1, none);
    const Register tuesday = lend(7, KVT_string("Alan Turing"), 2, monday);
    const Register wednesday = lend(12, KVT_string("Grace Hopper"), 3, tuesday);
    show("register", KVT_to_string(wednesday));
    show("newest first", KVT_to_string(is_newest_first(wednesday)));

    // A map from each book out to its holder, looked up by key.
    const Holders with = holders(wednesday);
    show("holders", KVT_to_string(with));
    show("book 7 is with", KVT_to_string(with[7]) + ", book 5 is out " + KVT_to_string(with.contains(5)));

    // Preconditions that do not hold are reported, and the loan is made.
    const Register doubtful = lend(7, KVT_string("r2d2"), 2, wednesday);
    show("after a doubtful loan",
        KVT_to_string(hd(doubtful)) + ", newest first " + KVT_to_string(is_newest_first(doubtful)));

    // A return copies the loans before the book's and shares the ones after it.
    const Register thursday = give_back(7, wednesday);
    show("after book 7 comes back", KVT_to_string(thursday));
    show("shares monday's loans", KVT_to_string(tl_n(thursday, 1).first == monday.first));
    show("wednesday unchanged", KVT_to_string(len(wednesday)) + " loans");
    const Holders back_with = holders(thursday);
    show("holders after book 7 comes back",
        KVT_to_string(back_with) + ", wednesday's but book 7 "
            + KVT_to_string(back_with == restrict_by(with, KVTSet<int>{7})));
    give_back(99, thursday);

    // Range-for over a list of records.
    std::string names;
    for (const Loan& l : wednesday) {
        names += (names.empty() ? "" : ", ") + l.KVT_f2.KVT_f1 + " (" + monogram(l.KVT_f2).KVT_f1 + ")";
    }
    show("borrowers", names);

    // Sets of integers, in both forms.
    KVTSet<int> out = books_out(wednesday);
    KVTSet<int> back = books_out(thursday);
    KVTSet<int> wanted{12, 5, 3};
    show("books out", KVT_to_string(out));
    compare("books", back, out);
    compare("books", out, back);
    compare("books", out, wanted);
    KVTSet<int> again(out);
    compare("books", out, again);
    algebra(out, wanted);

    // Sets of characters, in both forms.
    KVTSet<KVT_char> firsts = initials(wednesday);
    KVTSet<KVT_char> ada = elems(KVT_string("ADA"));
    show("initials", KVT_to_string(firsts));
    compare("letters", ada, firsts);
    algebra(firsts, ada);

    // Texts as collections.
    const KVT_string grace("Grace Hopper");
    show("positions of \"Ada\"", KVT_to_string(inds(KVT_string("Ada"))));
    show("letters of \"Ada Lovelace\"", KVT_to_string(elems(KVT_string("Ada Lovelace"))));
    show("'z' in " + KVT_to_string(grace), KVT_to_string(isin(KVT_char('z'), grace)));
    show("'H' in " + KVT_to_string(grace), KVT_to_string(isin(KVT_char('H'), grace)));
    // Each quantifier with a lambda that counts the characters it is shown.
    for (const char* s : {"Grace Hopper", "r2d2", "Ada Adams"}) {
        const KVT_string t(s);
        int looked_at = 0;
        const auto capital = [&looked_at](const KVT_char& c) {
            ++looked_at;
            return c.KVT_f1 >= 'A' && c.KVT_f1 <= 'Z';
        };
        std::string r = "name " + KVT_to_string(is_name(t));
        const auto report = [&](const char* what, bool result) {
            r += std::string(", ") + what + " " + KVT_to_string(result) + " after "
                + KVT_to_string(looked_at);
            looked_at = 0;
        };
        report("all capitals", allt(capital, t));
        report("some capital", existst(capital, t));
        report("one capital", exists1t(capital, t));
        show(KVT_to_string(t), r);
    }
    show("first vowel of " + KVT_to_string(grace), KVT_to_string(first_vowel(grace)));
    const KVT_char blank(' ');
    show("shouted",
        KVT_to_string(
            KVT_comptt([](const KVT_char& c) { return KVT_char(static_cast<char>(c.KVT_f1 & ~0x20)); },
                [&blank](const KVT_char& c) { return c != blank; }, grace)));
    // One predicate over characters serves a character set and a text alike.
    const auto in_ada = [&ada](const KVT_char& c) { return ada.contains(c); };
    show("initials all in \"ADA\"", KVT_to_string(alls(in_ada, firsts)));
    show("\"DADA\" all in \"ADA\"", KVT_to_string(allt(in_ada, KVT_string("DADA"))));

    // Brace lists and a quantifier over the register's positions.
    const KVTList<int> days{1, 2, 3};
    const KVTList<KVTList<int>> weeks{days, KVTList<int>{8, 9}};
    show("days", KVT_to_string(days) + ", weeks " + KVT_to_string(weeks));
    show("every loan on a lending day",
        KVT_to_string(alls(
            [&](int i) { return std::find(days.begin(), days.end(), wednesday[i].KVT_f3) != days.end(); },
            inds(wednesday))));

    // A second loan for one borrower: counts and sums per borrower in maps.
    const Register friday = lend(5, KVT_string("Ada Lovelace"), 5, thursday);
    show("loans per borrower on friday", KVT_to_string(loans_per_borrower(friday)));
    show("borrowers on friday", KVT_to_string(rng(holders(friday))));

    // Fines, records of five fields with a real and a truth-value field.
    const KVTList<Fine> owed = fines(friday, 26);
    const KVTList<Fine> paid = pay(3, owed);
    show("fines on day 26", KVT_to_string(owed));
    show("owed by borrower", KVT_to_string(owed_by(owed)));
    show("after book 3's fine is paid", KVT_to_string(paid));
    const Balances balances = owed_by(paid);
    show("owed by borrower", KVT_to_string(balances));
    double total = 0;
    for (const auto& [borrower, amount] : balances) {
        total += amount;
    }
    show("still owed", KVT_to_string(total));

    // The printed forms read back with KVT_read, one value after another from one stream.
    Register read;
    std::istringstream register_form(KVT_to_string(wednesday));
    show("register read back", KVT_to_string(KVT_read(register_form, read) && read == wednesday));
    KVTList<Fine> read_paid;
    KVTList<Fine> read_none{Fine(1, "Ada Lovelace", 4, 1.0, true)};
    std::istringstream fines_form(KVT_to_string(paid) + " " + KVT_to_string(KVTList<Fine>()));
    const bool fines_read = KVT_read(fines_form, read_paid) && KVT_read(fines_form, read_none);
    show("fines read back", KVT_to_string(fines_read && read_paid == paid && read_none == KVTList<Fine>()));
    Balances read_balances;
    show("balances read back",
        KVT_to_string(KVT_from_string(KVT_to_string(balances), read_balances) && read_balances == balances));
    KVTList<int> read_days;
    KVT_from_string(KVT_to_string(days), read_days);
    show("days read back", KVT_to_string(read_days));
    std::istringstream out_form(KVT_to_string(out) + KVT_to_string(KVTSet<int>()));
    KVTSet<int> read_out;
    KVTSet<int> read_empty{0};
    const bool sets_read = KVT_read(out_form, read_out) && KVT_read(out_form, read_empty);
    show("books out read back",
        KVT_to_string(read_out) + ", equal " + KVT_to_string(sets_read && read_out == out) + ", then "
            + KVT_to_string(read_empty));
    KVTList<Fine> not_fines;
    show("a register read as fines",
        KVT_from_string("<.mk_Loan(3,\"Ada\",1).>", not_fines) ? "accepted" : "refused");
    return 0;
}
