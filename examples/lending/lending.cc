// The lending register module: lending and return, the sets and fines of a register, and its readers.
#include "lending.h"

#include <cctype>
#include <string>
#include <vector>

const char* KVT_mk_Loan_fun() { return "mk_Loan"; }
const char* KVT_mk_Fine_fun() { return "mk_Fine"; }

namespace {

bool is_capital(const KVT_char& c) { return std::isupper(static_cast<unsigned char>(c.KVT_f1)) != 0; }
bool is_letter_or_blank(const KVT_char& c)
{
    return c.KVT_f1 == ' ' || std::isalpha(static_cast<unsigned char>(c.KVT_f1)) != 0;
}
KVT_char same(const KVT_char& c) { return c; }

// The list of `front` followed by the nodes of `tail`, shared.
template <class T>
KVTList<T> prepend_all(const std::vector<T>& front, KVTList<T> tail)
{
    for (auto i = front.rbegin(); i != front.rend(); ++i) {
        tail = KVTList<T>(*i, tail);
    }
    return tail;
}

void fail(std::istream& is) { is.setstate(std::ios::failbit); }

// Reads the punctuation token `want` of a record, or fails the stream.
void expect(std::istream& is, KVT_input_token_type want)
{
    KVT_input_token_type t = it_error;
    KVT_input_token(is, t);
    if (t != want) {
        fail(is);
    }
}

void expect_name(std::istream& is, const char* name)
{
    KVT_input_token_type t = it_error;
    KVT_input_cons(is, t, name);
    if (t != it_name) {
        fail(is);
    }
}

// A text form: the characters between two double quotes.
KVT_string read_text(std::istream& is)
{
    char quote = 0;
    std::string s;
    if (!(is >> quote) || quote != '"' || !std::getline(is, s, '"')) {
        fail(is);
    }
    return KVT_string(s);
}

bool read_truth_value(std::istream& is)
{
    char buf[KVT_buf_size];
    KVT_input_token_type t = it_error;
    KVT_fetch_token(is, t, buf);
    if (t == it_name && KVT_streq(buf, "true")) {
        return true;
    }
    if (t != it_name || !KVT_streq(buf, "false")) {
        fail(is);
    }
    return false;
}

Loan read_loan(std::istream& is)
{
    Loan l;
    expect_name(is, KVT_mk_Loan_fun());
    expect(is, it_open_paren);
    is >> l.KVT_f1;
    expect(is, it_comma);
    l.KVT_f2 = read_text(is);
    expect(is, it_comma);
    is >> l.KVT_f3;
    expect(is, it_close_paren);
    return l;
}

Fine read_fine(std::istream& is)
{
    Fine f;
    expect_name(is, KVT_mk_Fine_fun());
    expect(is, it_open_paren);
    is >> f.KVT_f1;
    expect(is, it_comma);
    is >> f.KVT_f2;
    expect(is, it_comma);
    f.KVT_f3 = read_truth_value(is);
    expect(is, it_close_paren);
    return f;
}

int read_number(std::istream& is)
{
    int v = 0;
    is >> v;
    return v;
}

// "<." elements separated by "," ".>", each read by `element`.
template <class T, class Read>
KVTList<T> read_list(std::istream& is, Read element)
{
    std::vector<T> items;
    ListToken t = lt_error;
    input_ListToken(is, t);
    if (t != lt_open_list) {
        fail(is);
        return KVTList<T>();
    }
    if ((is >> std::ws).peek() == '.') {
        input_ListToken(is, t);
    } else {
        do {
            items.push_back(element(is));
            input_ListToken(is, t);
        } while (is && t == lt_enumeration_separator);
    }
    if (t != lt_close_list) {
        fail(is);
    }
    return prepend_all(items, KVTList<T>());
}

} // namespace

Register lend(int book, const KVT_string& borrower, int day, const Register& r)
{
    if (books_out(r).contains(book)) {
        KVT_warn("LENDING: book " + KVT_to_string(book) + " is already out");
    }
    if (!is_name(borrower)) {
        KVT_warn("LENDING: " + KVT_to_string(borrower) + " is not a name");
    }
    if (r != Register() && day < hd(r).KVT_f3) {
        KVT_warn("LENDING: day " + KVT_to_string(day) + " comes before the newest loan");
    }
    return Register(Loan(book, borrower, day), r);
}

Register give_back(int book, const Register& r)
{
    std::vector<Loan> before;
    for (const Loan& l : r) {
        if (l.KVT_f1 == book) {
            return prepend_all(before, tl_n(r, static_cast<int>(before.size()) + 1));
        }
        before.push_back(l);
    }
    KVT_warn("LENDING: book " + KVT_to_string(book) + " is not out");
    return r;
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

KVTSet<int> books_out(const Register& r)
{
    KVTSet<int> s;
    for (const Loan& l : r) {
        s.insert(l.KVT_f1);
    }
    return s;
}

KVTSet<KVT_char> initials(const Register& r)
{
    KVTSet<KVT_char> s;
    for (const Loan& l : r) {
        s.insert(KVT_chooset(is_capital, l.KVT_f2));
    }
    return s;
}

KVTList<Fine> fines(const Register& r, int today)
{
    std::vector<Fine> owed;
    for (const Loan& l : r) {
        const int late = today - l.KVT_f3 - loan_days;
        if (late > 0) {
            owed.emplace_back(l.KVT_f1, late * fine_per_day, false);
        }
    }
    return prepend_all(owed, KVTList<Fine>());
}

KVTList<Fine> pay(int book, const KVTList<Fine>& f)
{
    std::vector<Fine> v(f.begin(), f.end());
    for (Fine& x : v) {
        x.KVT_f3 = x.KVT_f3 || x.KVT_f1 == book;
    }
    return prepend_all(v, KVTList<Fine>());
}

bool is_name(const KVT_string& s) { return allt(is_letter_or_blank, s) && existst(is_capital, s); }

KVT_string monogram(const KVT_string& s) { return KVT_comptt(same, is_capital, s); }

KVT_char first_vowel(const KVT_string& s)
{
    const KVT_string vowels(std::string("aeiouAEIOU"));
    return KVT_chooset([&vowels](const KVT_char& c) { return isin(c, vowels); }, s);
}

Register read_register(std::istream& is) { return read_list<Loan>(is, read_loan); }
KVTList<Fine> read_fines(std::istream& is) { return read_list<Fine>(is, read_fine); }
KVTList<int> read_numbers(std::istream& is) { return read_list<int>(is, read_number); }

KVTSet<int> read_number_set(std::istream& is)
{
    KVTSet<int> s;
    std::vector<int> items;
    SetToken t = st_error;
    input_SetToken(is, t);
    if (t != st_open_set) {
        fail(is);
        return s;
    }
    if ((is >> std::ws).peek() == '}') {
        input_SetToken(is, t);
    } else {
        do {
            items.push_back(read_number(is));
            input_SetToken(is, t);
        } while (is && t == st_enumeration_separator);
    }
    if (t != st_close_set) {
        fail(is);
    }
    // The printed form enumerates the newest element first: insert from the back.
    for (auto i = items.rbegin(); i != items.rend(); ++i) {
        s.insert(*i);
    }
    return s;
}
