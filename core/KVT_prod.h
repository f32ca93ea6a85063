// Three-field product records with a constructor name, and the product token wrappers.
#ifndef KVT_PROD_H
#define KVT_PROD_H

#include <istream>
#include <string>
#include <utility>

#include "core/KVT_hash.h"
#include "core/core_KVT.h"
#include "core/core_io.h"

// A constructor-name function: returns the name as a terminated string.
typedef const char* (*KVT_cons_fun)();

// The empty constructor name of plain tuples.
const char* KVT_constructor_fun();

// A record of three fields owned by value, whose type is told apart from others
// with the same fields by its constructor name `NameFun`. Copying copies the
// fields in order; nothing is shared. Each field type needs default
// construction, copying, assignment, `==` and a text form `KVT_to_string`.
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
class KVTProduct3 {
public:
    T1 KVT_f1;
    T2 KVT_f2;
    T3 KVT_f3;

    KVTProduct3() = default;
    KVTProduct3(T1 KVT_p1, T2 KVT_p2, T3 KVT_p3)
        : KVT_f1(std::move(KVT_p1)), KVT_f2(std::move(KVT_p2)), KVT_f3(std::move(KVT_p3))
    {
    }

    // Field by field in order; the first unequal field decides.
    bool operator==(const KVTProduct3& KVT_v) const
    {
        return KVT_f1 == KVT_v.KVT_f1 && KVT_f2 == KVT_v.KVT_f2 && KVT_f3 == KVT_v.KVT_f3;
    }
    bool operator!=(const KVTProduct3& KVT_v) const { return !(*this == KVT_v); }
};

// "name(f1,f2,f3)", with no blanks and the field forms unchanged, appended to `out`.
template <class T1, class T2, class T3, KVT_cons_fun NameFun>
void KVT_append_text(std::string& out, const KVTProduct3<T1, T2, T3, NameFun>& KVT_v)
{
    out += NameFun();
    out += '(';
    KVT_append_text(out, KVT_v.KVT_f1);
    out += ',';
    KVT_append_text(out, KVT_v.KVT_f2);
    out += ',';
    KVT_append_text(out, KVT_v.KVT_f3);
    out += ')';
}

template <class T1, class T2, class T3, KVT_cons_fun NameFun>
std::string KVT_to_string(const KVTProduct3<T1, T2, T3, NameFun>& KVT_v)
{
    std::string s;
    KVT_append_text(s, KVT_v);
    return s;
}

// Reads one product token and accepts a name only when it equals `KVT_cons_string`.
void KVT_input_cons(std::istream& KVT_is, KVT_input_token_type& KVT_token, const char* KVT_cons_string);
// Reads one product token and accepts punctuation only.
void KVT_input_token(std::istream& KVT_is, KVT_input_token_type& KVT_token);

#endif
