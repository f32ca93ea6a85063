// The integer set instance, index sets and the reader of set punctuation.
#include "core/KVT_set.h"

template class KVTSetNode<int>;
template class KVTSet<int>;
template bool alls<int>(bool (*)(int), const KVTSet<int>&);

KVTSet<int> KVT_index_set(int n)
{
    KVTSet<int> s;
    for (int i = 1; i <= n; ++i) {
        core_sn* e = new KVTSetNode<int>(i);
        e->next = s.first;
        s.first = e;
        ++s.count;
    }
    return s;
}

void input_SetToken(std::istream& s, SetToken& t)
{
    char c = 0;
    s >> c;
    switch (c) {
    case '{': t = st_open_set; break;
    case '}': t = st_close_set; break;
    case ',': t = st_enumeration_separator; break;
    default: t = st_error; break;
    }
}
