// The integer set instance, index sets and the reader of set punctuation.
#include "core/KVT_set.h"

#include "core/core_io.h"

// Every member of the integer set, for the units that link the library. A
// module that includes the body compiles only the members it uses.
#if defined(KVT_RUNTIME_LIBRARY)
template class KVTSetNode<int>;
template class KVTSet<int>;
template bool alls<int>(bool (*)(int), const KVTSet<int>&);
#endif

// Appends n, n - 1, ..., 1 at the back of the chain: counting down cannot
// overflow, whatever n is. `count` follows every link, so when an allocation
// fails the destructor releases a sound chain.
template <class>
KVTSet<int> KVT_index_set(int n)
{
    KVTSet<int> s;
    KVT_impl::chain_appender out(s);
    for (int i = n; i >= 1; --i) {
        out.append(new KVTSetNode<int>(i));
    }
    return s;
}
template KVTSet<int> KVT_index_set<>(int);

void input_SetToken(std::istream& s, SetToken& t)
{
    switch (core_io_impl::get_formatted(s)) {
    case '{': t = st_open_set; break;
    case '}': t = st_close_set; break;
    case ',': t = st_enumeration_separator; break;
    default: t = st_error; break;
    }
}
