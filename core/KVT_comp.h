// Texts as collections: index and element sets, membership, quantifiers, choice and comprehension.
#ifndef KVT_COMP_H
#define KVT_COMP_H

#include "core/KVT_set.h"
#include "core/KVT_text.h"

extern template class KVTSetNode<KVT_char>;
extern template class KVTSet<KVT_char>;
extern template bool alls<KVT_char>(bool (*)(KVT_char), const KVTSet<KVT_char>&);

// The positions 1 to len(s), enumerated from len(s) down; the caller owns the set.
KVTSet<int> inds(const KVT_string& s);
// The distinct characters of `s`, the one whose first occurrence comes latest first.
KVTSet<KVT_char> elems(const KVT_string& s);
bool isin(const KVT_char& c, const KVT_string& s);

// The quantifiers visit the characters in text order and stop as soon as the
// result is known; each character is handed over as a fresh KVT_char.
bool allt(bool (*pred)(const KVT_char&), const KVT_string& s);
bool existst(bool (*pred)(const KVT_char&), const KVT_string& s);
// Exactly one distinct character value satisfies `pred`.
bool exists1t(bool (*pred)(const KVT_char&), const KVT_string& s);
// The first character that satisfies `pred`; fatal "Choose from empty text" when none does.
KVT_char KVT_chooset(bool (*pred)(const KVT_char&), const KVT_string& s);
// The text of g(a) for every character a of `s` with p(a), in text order.
KVT_string KVT_comptt(KVT_char (*g)(const KVT_char&), bool (*p)(const KVT_char&), const KVT_string& s);

#endif
