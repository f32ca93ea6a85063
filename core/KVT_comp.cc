// Text collection operations and the character set instance.
#include "core/KVT_comp.h"

#include "core/core_KVT.h"

template class KVTSetNode<KVT_char>;
template class KVTSet<KVT_char>;
template bool alls<KVT_char>(bool (*)(KVT_char), const KVTSet<KVT_char>&);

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

bool allt(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    bool r = true;
    for (auto i = s.KVT_f1.begin(); r && i != s.KVT_f1.end(); ++i) {
        r = pred(KVT_char(*i));
    }
    return r;
}

bool existst(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    bool r = false;
    for (auto i = s.KVT_f1.begin(); !r && i != s.KVT_f1.end(); ++i) {
        r = pred(KVT_char(*i));
    }
    return r;
}

bool exists1t(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    int count = 0;
    KVT_char candidate;
    for (auto i = s.KVT_f1.begin(); count <= 1 && i != s.KVT_f1.end(); ++i) {
        const KVT_char a(*i);
        if (pred(a)) {
            if (count == 0) {
                candidate = a;
                count = 1;
            } else if (!(a == candidate)) {
                ++count;
            }
        }
    }
    return count == 1;
}

KVT_char KVT_chooset(bool (*pred)(const KVT_char&), const KVT_string& s)
{
    for (char c : s.KVT_f1) {
        const KVT_char a(c);
        if (pred(a)) {
            return a;
        }
    }
    KVT_fail("Choose from empty text");
}

KVT_string KVT_comptt(KVT_char (*g)(const KVT_char&), bool (*p)(const KVT_char&), const KVT_string& s)
{
    KVT_string r;
    for (char c : s.KVT_f1) {
        const KVT_char a(c);
        if (p(a)) {
            r.KVT_f1 += g(a).KVT_f1;
        }
    }
    return r;
}
