// Texts as collections: index and element sets, membership, quantifiers, choice and comprehension.
#ifndef KVT_COMP_H
#define KVT_COMP_H

#include <string>

#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_KVT.h"

#if defined(KVT_RUNTIME_LIBRARY)
extern template class KVTSetNode<KVT_char>;
extern template class KVTSet<KVT_char>;
extern template bool alls<KVT_char>(bool (*)(KVT_char), const KVTSet<KVT_char>&);
#endif

// A new set of the positions 1 to len(s), returned by value and enumerated
// from len(s) down.
KVTSet<int> inds(const KVT_string& s);
// The distinct characters of `s`, the one whose first occurrence comes latest first.
KVTSet<KVT_char> elems(const KVT_string& s);
bool isin(const KVT_char& c, const KVT_string& s);

// The walks behind the quantifiers, the choice and the comprehension. The
// function-pointer forms and the forms for any callable both run these, so a
// callable is applied exactly as often and in the same order as a function.
// They are explicit loops rather than std::all_of and std::any_of, which
// promise neither the order of the applications nor that the callable is not
// copied.
namespace KVT_impl {

template <class Pred>
bool all_chars(Pred& pred, const KVT_string& s)
{
    for (char c : s.KVT_f1) { // NOLINT(readability-use-anyofallof)
        if (!pred(KVT_char(c))) {
            return false;
        }
    }
    return true;
}

template <class Pred>
bool some_char(Pred& pred, const KVT_string& s)
{
    for (char c : s.KVT_f1) { // NOLINT(readability-use-anyofallof)
        if (pred(KVT_char(c))) {
            return true;
        }
    }
    return false;
}

// Counts distinct satisfying values up to the second, which ends the walk.
template <class Pred>
bool one_char_value(Pred& pred, const KVT_string& s)
{
    int count = 0;
    KVT_char candidate;
    for (auto i = s.KVT_f1.begin(); count <= 1 && i != s.KVT_f1.end(); ++i) {
        const KVT_char a(*i);
        if (pred(a)) {
            if (count == 0) {
                candidate = a;
                count = 1;
            } else if (a != candidate) {
                ++count;
            }
        }
    }
    return count == 1;
}

template <class Pred>
KVT_char first_char(Pred& pred, const KVT_string& s)
{
    for (char c : s.KVT_f1) {
        const KVT_char a(c);
        if (pred(a)) {
            return a;
        }
    }
    KVT_fail("Choose from empty text");
}

template <class G, class P>
KVT_string comprehension(G& g, P& p, const KVT_string& s)
{
    KVT_string r;
    for (char c : s.KVT_f1) {
        const KVT_char a(c);
        if (p(a)) {
            const KVT_char b = g(a);
            r.KVT_f1 += b.KVT_f1;
        }
    }
    return r;
}

} // namespace KVT_impl

// The quantifiers visit the characters in text order and stop as soon as the
// result is known; each character is handed over as a fresh KVT_char. Each
// takes a function pointer or, through the template beside it, any callable
// taking a const KVT_char& (a lambda with captures, say), used in place.
bool allt(bool (*pred)(const KVT_char&), const KVT_string& s);
template <class Pred>
bool allt(Pred&& pred, const KVT_string& s)
{
    return KVT_impl::all_chars(pred, s);
}

bool existst(bool (*pred)(const KVT_char&), const KVT_string& s);
template <class Pred>
bool existst(Pred&& pred, const KVT_string& s)
{
    return KVT_impl::some_char(pred, s);
}

// Exactly one distinct character value satisfies `pred`.
bool exists1t(bool (*pred)(const KVT_char&), const KVT_string& s);
template <class Pred>
bool exists1t(Pred&& pred, const KVT_string& s)
{
    return KVT_impl::one_char_value(pred, s);
}

// The first character that satisfies `pred`; fatal "Choose from empty text" when none does.
KVT_char KVT_chooset(bool (*pred)(const KVT_char&), const KVT_string& s);
template <class Pred>
KVT_char KVT_chooset(Pred&& pred, const KVT_string& s)
{
    return KVT_impl::first_char(pred, s);
}

// The text of g(a) for every character a of `s` with p(a), in text order; g
// is applied after p and only to the characters that satisfy it.
KVT_string KVT_comptt(KVT_char (*g)(const KVT_char&), bool (*p)(const KVT_char&), const KVT_string& s);
template <class G, class P>
KVT_string KVT_comptt(G&& g, P&& p, const KVT_string& s)
{
    return KVT_impl::comprehension(g, p, s);
}

#endif
