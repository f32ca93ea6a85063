// Text collection operations and the character set instance.
#include "core/KVT_comp.h"

#include "core/core_KVT.h"

// Every member of the character set, for the units that link the library.
#if defined(KVT_RUNTIME_LIBRARY)
template class KVTSetNode<KVT_char>;
// These provide the definitions that the extern template declarations in KVT_comp.h leave to this
// unit; without them, units that rely on those declarations could fail to link.
template class KVTSet<KVT_char>;
template bool alls<KVT_char>(bool (*)(KVT_char), const KVTSet<KVT_char>&);
#endif

KVTSet<int> inds(const KVT_string& s) { return KVT_index_set(len(s)); }

KVTSet<KVT_char> elems(const KVT_string& s)
{
    KVTSet<KVT_char> r;
    for (char c : s.KVT_f1) {
        r.insert(KVT_char(c));
    }
    return r;
}

bool isin(const KVT_char& c, const KVT_string& s) { return s.KVT_f1.find(c.KVT_f1) != std::string::npos; }

// An empty text gives true here but false from existst and exists1t, because `pred` is never
// applied.
bool allt(bool (*pred)(const KVT_char&), const KVT_string& s) { return KVT_impl::all_chars(pred, s); }

bool existst(bool (*pred)(const KVT_char&), const KVT_string& s) { return KVT_impl::some_char(pred, s); }

// Counts values, not positions: if only 'a' satisfies `pred`, "aab" gives true.
bool exists1t(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    return KVT_impl::one_char_value(pred, s);
}

KVT_char KVT_chooset(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    return KVT_impl::first_char(pred, s);
}

KVT_string KVT_comptt(KVT_char (*g)(const KVT_char&), bool (*p)(const KVT_char&), const KVT_string& s)
{
    return KVT_impl::comprehension(g, p, s);
}
