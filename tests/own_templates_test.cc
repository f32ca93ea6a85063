// Tests of a module's own templates over the runtime's containers beside the runtime's own operators and
// functions: each compiles beside the runtime's, is chosen for the container types themselves, and leaves the
// runtime's to serve the types derived from them.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "core/KVT_hints.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_read.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

// Passed as the KVT_cons_fun argument of KVTProduct3. The name it returns heads the record's text
// form, as in mk_Item(1,"bolt",40).
const char* KVT_mk_Item_fun() { return "mk_Item"; }
// An alias, so an Item is the KVTProduct3 type itself and the module's record templates match it
// exactly. Part below is a struct derived from such a record, which takes the other path through
// overload resolution.
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;

// A module's own templates, at namespace scope as the module declares them,
// over the list, set, map and record templates themselves. Each notes its
// name in `chosen` and answers as the runtime's would not, so that a result
// tells which ran.
std::string chosen;

// The container argument is unnamed because its contents are never read. The fixed word "own" goes
// to the stream instead, so the test can recognise the module's output without relying on `chosen`
// alone.
template <class T>
std::ostream& operator<<(std::ostream& o, const KVTList<T>&)
{
    chosen = "<< list";
    return o << "own";
}
template <class T>
std::ostream& operator<<(std::ostream& o, const KVTSet<T>&)
{
    chosen = "<< set";
    return o << "own";
}
template <class K, class V>
std::ostream& operator<<(std::ostream& o, const KVTMap<K, V>&)
{
    chosen = "<< map";
    return o << "own";
}
template <class A, class B, class C, KVT_cons_fun F>
std::ostream& operator<<(std::ostream& o, const KVTProduct3<A, B, C, F>&)
{
    chosen = "<< record";
    return o << "own";
}

// The four `>>` templates read nothing and leave their target alone. That lets one input stream
// and the same variables serve case after case, and the test later checks that the targets still
// hold their first values.
template <class T>
std::istream& operator>>(std::istream& i, KVTList<T>&)
{
    chosen = ">> list";
    return i;
}
template <class T>
std::istream& operator>>(std::istream& i, KVTSet<T>&)
{
    chosen = ">> set";
    return i;
}
template <class K, class V>
std::istream& operator>>(std::istream& i, KVTMap<K, V>&)
{
    chosen = ">> map";
    return i;
}
template <class A, class B, class C, KVT_cons_fun F>
std::istream& operator>>(std::istream& i, KVTProduct3<A, B, C, F>&)
{
    chosen = ">> record";
    return i;
}

// The answer is false even for lists that differ, such as {1,2} and {1,3}, so a false result there
// cannot come from a true comparison.
template <class T>
bool operator!=(const KVTList<T>&, const KVTList<T>&)
{
    chosen = "!= list";
    return false;
}
template <class T>
bool operator!=(const KVTSet<T>&, const KVTSet<T>&)
{
    chosen = "!= set";
    return false;
}
template <class K, class V>
bool operator!=(const KVTMap<K, V>&, const KVTMap<K, V>&)
{
    chosen = "!= map";
    return false;
}
template <class A, class B, class C, KVT_cons_fun F>
bool operator!=(const KVTProduct3<A, B, C, F>&, const KVTProduct3<A, B, C, F>&)
{
    chosen = "!= record";
    return false;
}

template <class T>
bool operator<(const KVTList<T>&, const KVTList<T>&)
{
    chosen = "< list";
    return false;
}
// The test asks whether {1} is below {1,2}. It is a proper subset, so the false answer here marks
// the module's operator.
template <class T>
bool operator<(const KVTSet<T>&, const KVTSet<T>&)
{
    chosen = "< set";
    return false;
}
template <class K, class V>
bool operator<(const KVTMap<K, V>&, const KVTMap<K, V>&)
{
    chosen = "< map";
    return false;
}
template <class A, class B, class C, KVT_cons_fun F>
bool operator<(const KVTProduct3<A, B, C, F>&, const KVTProduct3<A, B, C, F>&)
{
    chosen = "< record";
    return false;
}

// False even when a set is compared with itself. This operator is also reached indirectly: the
// runtime's `!=` on a type derived from a set calls it and negates the answer. Tests on sets
// therefore compare counts or text forms instead of the sets themselves.
template <class T>
bool operator==(const KVTSet<T>&, const KVTSet<T>&)
{
    chosen = "== set";
    return false;
}
template <class K, class V>
bool operator==(const KVTMap<K, V>&, const KVTMap<K, V>&)
{
    chosen = "== map";
    return false;
}
template <class T>
bool operator<=(const KVTSet<T>&, const KVTSet<T>&)
{
    chosen = "<= set";
    return false;
}
// The three binary set operators give an empty set, the left operand and the right operand in
// turn. For {1,2} and {3} the counts are 0, 2 and 1, where a real union, intersection and
// difference would count 3, 0 and 2.
template <class T>
KVTSet<T> operator+(const KVTSet<T>&, const KVTSet<T>&)
{
    chosen = "+ set";
    return {};
}
template <class T>
KVTSet<T> operator*(const KVTSet<T>& a, const KVTSet<T>&)
{
    chosen = "* set";
    return a;
}
template <class T>
KVTSet<T> operator%(const KVTSet<T>&, const KVTSet<T>& b)
{
    chosen = "% set";
    return b;
}

// A cardinality cannot be negative, so -1 can be told from any real count. The overload for Bin<T>
// further down answers -2 to be told from this one as well.
template <class T>
int card(const KVTSet<T>&)
{
    chosen = "card set";
    return -1;
}
template <class K, class V>
int card(const KVTMap<K, V>&)
{
    chosen = "card map";
    return -1;
}
// The module's text forms of sets and maps: a word, then the elements or
// pairs separated by blanks.
template <class T>
std::string KVT_to_string(const KVTSet<T>& s)
{
    // Unlike the other templates, the two text forms do not touch `chosen`. Tests print results
    // through them and then still check which operator ran, or that `chosen` is empty.
    std::string r = "set";
    for (const T& x : s) {
        // The call depends on T, so the text form for the element type is picked at instantiation:
        // an int prints as 2, a Part as mk_Part(2,"nut",7). Elements come in the set's own
        // iteration order, which is why {1,2} gives "set 2 1".
        r += " " + KVT_to_string(x);
    }
    return r;
}
template <class K, class V>
std::string KVT_to_string(const KVTMap<K, V>& m)
{
    std::string r = "map";
    for (const auto& p : m) {
        // Each pair is written key, then +>, then value, so {1 to 10, 2 to 20} gives "map 2+>20
        // 1+>10" in the map's iteration order.
        r += " " + KVT_to_string(p.first) + "+>" + KVT_to_string(p.second);
    }
    return r;
}

// Returns the list in its old order, so {1,2} prints as <.1,2.> where a true reversal would print
// <.2,1.>.
template <class T>
KVTList<T> reverse(const KVTList<T>& l)
{
    chosen = "reverse";
    return l;
}
// T is the element type of the inner lists. Joining {1,2} and {1,3} would give four elements; the
// empty result has length 0.
template <class T>
KVTList<T> conc(const KVTList<KVTList<T>>&)
{
    chosen = "conc";
    return {};
}
template <class T>
KVTSet<T> elems(const KVTList<T>&)
{
    chosen = "elems";
    return {};
}
// T is deduced from both the element and the list, so the two must agree exactly. The test looks
// for 1 in {1,2}, where a real search would answer true.
template <class T>
bool isin(const T&, const KVTList<T>&)
{
    chosen = "isin list";
    return false;
}
template <class T>
bool isin(const T&, const KVTSet<T>&)
{
    chosen = "isin set";
    return false;
}

// Predicates come in two overloads. A plain function such as `positive` fits both this one and the
// callable one below, and partial ordering prefers the function pointer as the more specialised.
// Without this overload a plain function would fall to a less specialised template than a
// function-pointer form of the runtime's.
template <class T>
bool exists(bool (*)(T), const KVTSet<T>&)
{
    chosen = "exists set";
    return false;
}
// Takes lambdas and other callables. A lambda cannot be deduced as bool (*)(T), so the
// function-pointer overload drops out and this one is left.
template <class P, class T>
bool exists(P&&, const KVTSet<T>&)
{
    chosen = "exists set callable";
    return false;
}
template <class T>
bool exists(bool (*)(T), const KVTList<T>&)
{
    chosen = "exists list";
    return false;
}
template <class P, class T>
bool exists(P&&, const KVTList<T>&)
{
    chosen = "exists list callable";
    return false;
}
// Tested on {3}, where exactly one element satisfies the predicate, so a real exists1 would answer
// true.
template <class T>
bool exists1(bool (*)(T), const KVTSet<T>&)
{
    chosen = "exists1";
    return false;
}
template <class P, class T>
bool exists1(P&&, const KVTSet<T>&)
{
    chosen = "exists1 callable";
    return false;
}
template <class T>
bool alls(bool (*)(T), const KVTList<T>&)
{
    chosen = "alls list";
    return false;
}
template <class P, class T>
bool alls(P&&, const KVTList<T>&)
{
    chosen = "alls list callable";
    return false;
}
// Sets get the callable form of alls and no function-pointer form. A plain function over a set
// therefore still goes to the runtime's more specialised overload, and the first test checks that
// alls(positive, s) leaves `chosen` empty.
template <class P, class T>
bool alls(P&&, const KVTSet<T>&)
{
    chosen = "alls set callable";
    return false;
}

template <class K, class V>
KVTSet<K> dom(const KVTMap<K, V>&)
{
    chosen = "dom";
    return {};
}
template <class K, class V>
KVTSet<V> rng(const KVTMap<K, V>&)
{
    chosen = "rng";
    return {};
}
// `override` has a special meaning only after a member function's declarator, so it is a valid
// function name here. The second map is ignored: overriding two pairs with a new key would give
// three, and this gives two.
template <class K, class V>
KVTMap<K, V> override(const KVTMap<K, V>& m, const KVTMap<K, V>&)
{
    chosen = "override";
    return m;
}
// K is deduced from the map and from the set, but a braced list such as {1, 2} is a non-deduced
// context, so a call may pass one and K then comes from the map alone.
template <class K, class V>
KVTMap<K, V> restrict_to(const KVTMap<K, V>& m, const KVTSet<K>&)
{
    chosen = "restrict_to";
    return m;
}
template <class K, class V>
KVTMap<K, V> restrict_by(const KVTMap<K, V>& m, const KVTSet<K>&)
{
    chosen = "restrict_by";
    return m;
}

// The module's own templates for the operators of maps beyond the domain
// and the restrictions: each answers with its first operand, or an empty map.
template <class K, class V>
KVTMap<K, V> filter(bool (*)(const std::pair<const K, V>&), const KVTMap<K, V>& m)
{
    // A predicate on maps takes the whole pair, with the key const as the map stores it. K and V
    // are deduced from that pair type and from the map, and the two must match.
    chosen = "filter map";
    return m;
}
template <class P, class K, class V>
KVTMap<K, V> filter(P&&, const KVTMap<K, V>& m)
{
    chosen = "filter map callable";
    return m;
}
template <class K, class V>
bool alls(bool (*)(const std::pair<const K, V>&), const KVTMap<K, V>&)
{
    chosen = "alls map";
    return false;
}
template <class P, class K, class V>
bool alls(P&&, const KVTMap<K, V>&)
{
    chosen = "alls map callable";
    return false;
}
template <class K, class V>
bool exists(bool (*)(const std::pair<const K, V>&), const KVTMap<K, V>&)
{
    chosen = "exists map";
    return false;
}
template <class P, class K, class V>
bool exists(P&&, const KVTMap<K, V>&)
{
    chosen = "exists map callable";
    return false;
}
template <class K, class V>
bool exists1(bool (*)(const std::pair<const K, V>&), const KVTMap<K, V>&)
{
    chosen = "exists1 map";
    return false;
}
// The test calls it with {3 to 1} and a limit of 0. Exactly one pair qualifies, so the false
// answer is the module's.
template <class P, class K, class V>
bool exists1(P&&, const KVTMap<K, V>&)
{
    chosen = "exists1 map callable";
    return false;
}
template <class K, class V>
KVTMap<K, V> munion(const KVTMap<K, V>& m, const KVTMap<K, V>&)
{
    chosen = "munion";
    return m;
}
// The result type swaps the parameters: values become keys. It is empty here, though the map in
// the test has two pairs.
template <class K, class V>
KVTMap<V, K> inverse(const KVTMap<K, V>&)
{
    chosen = "inverse";
    return {};
}
// X links the two maps: it is the key type of the first and the value type of the second. The
// second is applied first, so the result goes from K to V.
template <class K, class X, class V>
KVTMap<K, V> comp(const KVTMap<X, V>&, const KVTMap<K, X>&)
{
    chosen = "comp";
    return {};
}
// Restriction by range takes a set of V, the value type, where restrict_to and restrict_by take a
// set of K.
template <class K, class V>
KVTMap<K, V> restrict_rng_to(const KVTMap<K, V>& m, const KVTSet<V>&)
{
    chosen = "restrict_rng_to";
    return m;
}
template <class K, class V>
KVTMap<K, V> restrict_rng_by(const KVTMap<K, V>& m, const KVTSet<V>&)
{
    chosen = "restrict_rng_by";
    return m;
}
// The module's own templates of names the runtime gives hints for: a kind
// the runtime's operation does not take, or the container before the
// predicate, function or element.
template <class T>
int card(const KVTList<T>&)
{
    chosen = "card list";
    return -1;
}
template <class T>
int len(const KVTSet<T>&)
{
    chosen = "len set";
    return -1;
}
// Returns a default-built T, so T must have a default constructor. For int that is 0, which is not
// an element of the tested {1,2}.
template <class T>
T hd(const KVTSet<T>&)
{
    chosen = "hd set";
    return T();
}
template <class T>
T choose(const KVTList<T>&)
{
    chosen = "choose list";
    return T();
}
// The result is a set of int whatever T is, as the positions of a list would be.
template <class T>
KVTSet<int> dom(const KVTList<T>&)
{
    chosen = "dom list";
    return {};
}
template <class T>
KVTSet<T> rng(const KVTList<T>&)
{
    chosen = "rng list";
    return {};
}
template <class K, class V>
KVTSet<K> inds(const KVTMap<K, V>&)
{
    chosen = "inds map";
    return {};
}
template <class T>
KVTSet<T> elems(const KVTSet<T>& s)
{
    chosen = "elems set";
    return s;
}
// Looks for a key, not a pair. The test asks for key 1, which the map has, and expects false.
template <class K, class V>
bool isin(const K&, const KVTMap<K, V>&)
{
    chosen = "isin map";
    return false;
}
// This takes two lists side by side, and the conc above takes one list of lists, so the number of
// arguments separates them. It returns the second list, length 2, where joining {1,2} to itself
// would give 4.
template <class T>
KVTList<T> conc(const KVTList<T>&, const KVTList<T>& b)
{
    chosen = "conc two";
    return b;
}
// The operands are the other way round from the isin above. For a set and an int, only the order
// that matches can deduce T, so the two do not compete.
template <class T>
bool isin(const KVTSet<T>&, const T&)
{
    chosen = "isin set first";
    return false;
}
// P&& accepts anything, so the list in first place is what selects this overload. The
// predicate-first templates need a container as their second argument and drop out when a lambda
// or function stands there.
template <class T, class P>
bool alls(const KVTList<T>&, P&&)
{
    chosen = "alls list first";
    return false;
}
template <class T, class P>
bool exists(const KVTSet<T>&, P&&)
{
    chosen = "exists set first";
    return false;
}
template <class T, class P>
bool exists1(const KVTList<T>&, P&&)
{
    chosen = "exists1 list first";
    return false;
}
// Returns the whole list whatever the predicate says: {1,2} filtered by x > 1 keeps both elements.
template <class T, class P>
KVTList<T> filter(const KVTList<T>& l, P&&)
{
    chosen = "filter list first";
    return l;
}
// The result has the element type of the set, not the function's result type, because the set is
// returned as it is.
template <class T, class F>
KVTSet<T> image(const KVTSet<T>& s, F&&)
{
    chosen = "image set first";
    return s;
}

// The KVT_read overloads return false without reading, so the stream keeps its position and its
// good state. The test gives the list form the text <.1.>, which is well formed for a list, so
// false does not come from bad input.
template <class T>
bool KVT_read(std::istream&, KVTList<T>&)
{
    chosen = "KVT_read list";
    return false;
}
template <class T>
bool KVT_read(std::istream&, KVTSet<T>&)
{
    chosen = "KVT_read set";
    return false;
}
template <class K, class V>
bool KVT_read(std::istream&, KVTMap<K, V>&)
{
    chosen = "KVT_read map";
    return false;
}
template <class A, class B, class C, KVT_cons_fun F>
bool KVT_read(std::istream&, KVTProduct3<A, B, C, F>&)
{
    chosen = "KVT_read record";
    return false;
}
template <class T>
bool KVT_from_string(const std::string&, KVTList<T>&)
{
    chosen = "KVT_from_string";
    return false;
}

// The module's own set operators, beside the runtime's of the same names.
template <class T>
KVTSet<T> filter(bool (*)(T), const KVTSet<T>& s)
{
    // The set is returned whole, while the list versions further down return an empty list. The
    // expected counts in the tests differ for that reason: 2 for sets, 0 for lists.
    chosen = "filter";
    return s;
}
template <class P, class T>
KVTSet<T> filter(P&&, const KVTSet<T>& s)
{
    chosen = "filter callable";
    return s;
}
// R comes from the function's return type, so `halve` over a set of int gives a set of int and a
// predicate would give a set of bool. The callable form below has no such R to deduce and keeps
// the element type T.
template <class R, class T>
KVTSet<R> image(R (*)(T), const KVTSet<T>&)
{
    chosen = "image";
    return {};
}
template <class F, class T>
KVTSet<T> image(F&&, const KVTSet<T>&)
{
    chosen = "image callable";
    return {};
}
// Returns a default-built T. For int that is 0, which neither {1,2} nor {3} contains, so it cannot
// be mistaken for a chosen element.
template <class T>
T choose(const KVTSet<T>&)
{
    chosen = "choose";
    return T();
}
template <class T>
KVTSet<T> dunion(const KVTSet<KVTSet<T>>&)
{
    chosen = "dunion";
    return {};
}
template <class T>
KVTSet<T> dinter(const KVTSet<KVTSet<T>>&)
{
    chosen = "dinter";
    return {};
}
template <class T>
KVTSet<KVTSet<T>> power(const KVTSet<T>&)
{
    chosen = "power";
    return {};
}
// Returns the left operand by reference, unchanged. The test compares addresses to see that the
// same object comes back, and afterwards checks that it still has two elements.
template <class T>
KVTSet<T>& operator+=(KVTSet<T>& a, const KVTSet<T>&)
{
    chosen = "+= set";
    return a;
}
template <class T>
KVTSet<T>& operator*=(KVTSet<T>& a, const KVTSet<T>&)
{
    chosen = "*= set";
    return a;
}
template <class T>
KVTSet<T>& operator%=(KVTSet<T>& a, const KVTSet<T>&)
{
    chosen = "%= set";
    return a;
}
template <class T>
KVTList<T> filter(bool (*)(T), const KVTList<T>&)
{
    chosen = "filter list";
    return {};
}
template <class P, class T>
KVTList<T> filter(P&&, const KVTList<T>&)
{
    chosen = "filter list callable";
    return {};
}
template <class R, class T>
KVTList<R> image(R (*)(T), const KVTList<T>&)
{
    chosen = "image list";
    return {};
}
template <class F, class T>
KVTList<T> image(F&&, const KVTList<T>&)
{
    chosen = "image list callable";
    return {};
}
// The bounds are ignored and the whole list comes back: positions 2 to 2 of {1,2} give length 2,
// where a real selection would give 1.
template <class T>
KVTList<T> subseq(const KVTList<T>& l, int, int)
{
    chosen = "subseq";
    return l;
}
// The position is ignored, so the test can pass 9 for a list of two elements and get the list back
// unchanged.
template <class T>
KVTList<T> update(const KVTList<T>& l, int, const T&)
{
    chosen = "update";
    return l;
}
template <class T>
bool exists1(bool (*)(T), const KVTList<T>&)
{
    chosen = "exists1 list";
    return false;
}
template <class P, class T>
bool exists1(P&&, const KVTList<T>&)
{
    chosen = "exists1 list callable";
    return false;
}

// Types derived from the containers and from a record. The module has
// nothing of its own for Account, Shelf, Stock and Part: the runtime's serve
// them. For Ledger and Bin<T> it has its own.
struct Shelf : KVTSet<int> {
    using KVTSet<int>::KVTSet;
};
// The inherited constructors let a Stock be built from a braced list of pairs like its base. Being
// a distinct type, it binds to a KVTMap<K, V> parameter only through a derived-to-base conversion,
// which ranks below an exact match.
struct Stock : KVTMap<int, int> {
    using KVTMap<int, int>::KVTMap;
};
const char* KVT_mk_Part_fun() { return "mk_Part"; }
// A struct derived from the record, not an alias like Item, so templates over KVTProduct3 need a
// derived-to-base conversion to take it.
struct Part : KVTProduct3<int, KVT_string, int, KVT_mk_Part_fun> {
    using KVTProduct3<int, KVT_string, int, KVT_mk_Part_fun>::KVTProduct3;
};
// Derived twice over: the list is a derived type and so are its elements. The runtime's list
// functions must therefore cope with a derived element type as well.
struct Account : KVTList<Part> {
    using KVTList<Part>::KVTList;
};

struct Ledger : KVTList<int> {
    using KVTList<int>::KVTList;
};
// A template itself, so the module's functions for it can deduce T from Bin<T> directly. That
// exact match beats the templates over KVTSet<T>, which need a conversion to the base.
template <class T>
struct Bin : KVTSet<T> {
    using KVTSet<T>::KVTSet;
};

// A plain function whose parameter is exactly Ledger, so it wins over a template that fits equally
// well and over those that need the list base.
std::ostream& operator<<(std::ostream& o, const Ledger&)
{
    chosen = "<< Ledger";
    return o << "own ledger";
}
bool operator!=(const Ledger&, const Ledger&)
{
    chosen = "!= Ledger";
    return false;
}
// Answers -2 where the template for KVTSet answers -1, so the result alone shows which of the
// module's two ran.
template <class T>
int card(const Bin<T>&)
{
    chosen = "card Bin";
    return -2;
}
template <class T>
bool isin(const T&, const Bin<T>&)
{
    chosen = "isin Bin";
    return false;
}
template <class T>
T choose(const Bin<T>&)
{
    chosen = "choose Bin";
    return T();
}
// Serves direct comparisons of two Part values. Comparing two Account lists is expected not to run
// it: the tests check that `chosen` stays empty after such a comparison.
bool operator!=(const Part&, const Part&)
{
    chosen = "!= Part";
    return false;
}

// A namespace of another module, with names of its own that hide the global
// ones from ordinary lookup: its calls reach the runtime's through the
// argument's namespace alone.
namespace elsewhere {

// Gives the declarations below a parameter type that no container converts to. They are found by
// name lookup but are never viable for a Shelf, Stock or Account.
struct Mark {};
// These four are declared without a body because nothing calls them. Their names stop ordinary
// lookup at this namespace, before it gets to the global one.
int card(Mark);
KVTSet<int> dom(Mark);
bool operator!=(Mark, Mark);
std::ostream& operator<<(std::ostream& o, Mark);

int count(const Shelf& s) { return card(s); }
// dom has to be found through Stock, because the name is hidden here. KVT_to_string is not
// declared in this namespace, so ordinary lookup still reaches the global templates and prints the
// resulting base-type set in the module's form.
std::string keys(const Stock& m) { return KVT_to_string(dom(m)); }
// The operator declared for Mark hides the global `!=` from ordinary lookup too, so the operator
// for Account is found through the namespaces of Account and its bases.
bool differ(const Account& a, const Account& b) { return a != b; }
std::string printed(const Account& a)
{
    std::ostringstream o;
    o << a;
    return o.str();
}

} // namespace elsewhere

namespace {

// A plain function, used to reach the overloads that take bool (*)(T); the lambdas in the tests
// reach the callable ones.
bool positive(int x) { return x > 0; }

TEST(OwnTemplatesTest, TheModulesTemplatesAreChosenForTheContainersThemselves)
{
    const Item bolt(1, "bolt", 40);
    const Item nut(2, "nut", 7);
    // Not const, like the set, the map and the record copy below, because `>>` and KVT_read take
    // their targets by non-const reference.
    KVTList<int> l{1, 2};
    const KVTList<int> m{1, 3};
    const KVTList<KVTList<int>> ll{l, m};
    KVTSet<int> s{1, 2};
    const KVTSet<int> t{3};
    KVTMap<int, int> p{{1, 10}, {2, 20}};
    const KVTMap<int, int> q{{3, 30}};
    Item r = bolt;
    std::ostringstream out;
    // Shared by the `>>` and KVT_read cases. None of the module's templates consume it, so every
    // case sees the same text.
    std::istringstream in("<.1.>");
    int limit = 0;
    // Captures a variable, so it has no conversion to a function pointer. With a limit of 0 it
    // holds for every element used here, which makes a false answer from exists or alls
    // recognisable as the module's.
    const auto above = [&limit](int x) { return x > limit; };

    // One row per template: the name it should note and a call that triggers it. The lambdas
    // capture by reference, so the rows share the streams and containers, and the four `<<` rows
    // together build the output checked after the loop.
    const struct Case {
        const char* chosen;
        // Every lambda has its own type; std::function lets them share one array.
        std::function<void()> call;
    } cases[] = {
        {"<< list", [&] { out << l; }},
        {"<< set", [&] { out << s; }},
        {"<< map", [&] { out << p; }},
        {"<< record", [&] { out << bolt; }},
        {">> list", [&] { in >> l; }},
        {">> set", [&] { in >> s; }},
        {">> map", [&] { in >> p; }},
        {">> record", [&] { in >> r; }},
        {"!= list", [&] { EXPECT_FALSE(l != m); }},
        {"!= set", [&] { EXPECT_FALSE(s != t); }},
        {"!= map", [&] { EXPECT_FALSE(p != q); }},
        {"!= record", [&] { EXPECT_FALSE(bolt != nut); }},
        {"< list", [&] { EXPECT_FALSE(l < m); }},
        {"< set", [&] { EXPECT_FALSE(KVTSet<int>{1} < s); }},
        {"< map", [&] { EXPECT_FALSE(p < q); }},
        {"< record", [&] { EXPECT_FALSE(bolt < nut); }},
        {"== set", [&] { EXPECT_FALSE(s == s); }},
        {"== map", [&] { EXPECT_FALSE(p == p); }},
        {"<= set", [&] { EXPECT_FALSE(s <= s); }},
        {"+ set", [&] { EXPECT_EQ((s + t).count, 0); }},
        {"* set", [&] { EXPECT_EQ((s * t).count, 2); }},
        {"% set", [&] { EXPECT_EQ((s % t).count, 1); }},
        {"card set", [&] { EXPECT_EQ(card(s), -1); }},
        {"card map", [&] { EXPECT_EQ(card(p), -1); }},
        {"reverse", [&] { EXPECT_EQ(KVT_to_string(reverse(l)), "<.1,2.>"); }},
        {"conc", [&] { EXPECT_EQ(len(conc(ll)), 0); }},
        {"elems", [&] { EXPECT_EQ(elems(l).count, 0); }},
        {"isin list", [&] { EXPECT_FALSE(isin(1, l)); }},
        {"isin set", [&] { EXPECT_FALSE(isin(1, s)); }},
        {"exists set", [&] { EXPECT_FALSE(exists(positive, s)); }},
        {"exists set callable", [&] { EXPECT_FALSE(exists(above, s)); }},
        {"exists list", [&] { EXPECT_FALSE(exists(positive, l)); }},
        {"exists list callable", [&] { EXPECT_FALSE(exists(above, l)); }},
        {"exists1", [&] { EXPECT_FALSE(exists1(positive, t)); }},
        {"exists1 callable", [&] { EXPECT_FALSE(exists1(above, t)); }},
        {"alls list", [&] { EXPECT_FALSE(alls(positive, l)); }},
        {"alls list callable", [&] { EXPECT_FALSE(alls(above, l)); }},
        {"alls set callable", [&] { EXPECT_FALSE(alls(above, s)); }},
        {"dom", [&] { EXPECT_EQ(dom(p).count, 0); }},
        {"rng", [&] { EXPECT_EQ(rng(p).count, 0); }},
        {"override", [&] { EXPECT_EQ(override(p, q).size(), 2U); }},
        {"restrict_to", [&] { EXPECT_EQ(restrict_to(p, KVTSet<int>{}).size(), 2U); }},
        {"restrict_by",
            [&] {
                // The bare {1, 2} takes its set type from the map's key type. A real restriction
                // would remove both pairs; the module's template keeps both.
                EXPECT_EQ(restrict_by(p, {1, 2}).size(), 2U);
            }},
        {"KVT_read list", [&] { EXPECT_FALSE(KVT_read(in, l)); }},
        {"KVT_read set", [&] { EXPECT_FALSE(KVT_read(in, s)); }},
        {"KVT_read map", [&] { EXPECT_FALSE(KVT_read(in, p)); }},
        {"KVT_read record", [&] { EXPECT_FALSE(KVT_read(in, r)); }},
        {"KVT_from_string", [&] { EXPECT_FALSE(KVT_from_string("<.1.>", l)); }},
        {"filter list", [&] { EXPECT_EQ(len(filter(positive, l)), 0); }},
        {"filter list callable", [&] { EXPECT_EQ(len(filter(above, l)), 0); }},
        {"image list", [&] { EXPECT_EQ(len(image(positive, l)), 0); }},
        {"image list callable", [&] { EXPECT_EQ(len(image(above, l)), 0); }},
        {"subseq", [&] { EXPECT_EQ(len(subseq(l, 2, 2)), 2); }},
        {"update", [&] { EXPECT_EQ(KVT_to_string(update(l, 9, 0)), "<.1,2.>"); }},
        {"exists1 list", [&] { EXPECT_FALSE(exists1(positive, m)); }},
        {"exists1 list callable", [&] { EXPECT_FALSE(exists1(above, m)); }},
    };
    for (const Case& c : cases) {
        // Cleared before each call. If the runtime's function ran instead, `chosen` would stay
        // empty and the comparison would fail, not pass on the name left by the row before.
        chosen.clear();
        c.call();
        // `chosen` is the global string and c.chosen the expected name. Helpers applied to results
        // inside a row, such as len or KVT_to_string, must leave the global alone, or they would
        // overwrite the name under test.
        EXPECT_EQ(chosen, c.chosen);
    }
    // One "own" for each of the four `<<` rows, and nothing from the runtime's writers.
    EXPECT_EQ(out.str(), "ownownownown");
    // The list, map, set and record went through the reading cases above and still hold their
    // first values.
    EXPECT_EQ(KVT_to_string(l), "<.1,2.>");
    EXPECT_EQ(KVT_to_string(p), "map 2+>20 1+>10");
    EXPECT_EQ(KVT_to_string(s), "set 2 1");
    EXPECT_EQ(KVT_to_string(r), "mk_Item(1,\"bolt\",40)");
    // The operations the interface tables declare stay the runtime's.
    chosen.clear();
    EXPECT_EQ(len(l), 2);
    EXPECT_EQ(hd(l), 1);
    EXPECT_EQ(KVT_to_string(tl_n(l, 1)), "<.2.>");
    EXPECT_EQ(KVT_to_string(inds(l)), "set 2 1");
    // The module has a callable alls for sets, yet this plain function goes to the runtime's
    // overload, which is more specialised. The true answer and the empty `chosen` below both show
    // it.
    EXPECT_TRUE(alls(positive, s));
    EXPECT_EQ(chosen, "");
}

// Maps 1 to 0 and 2 to 1, so the image of {1,2} has two elements where the module's template
// answers with none.
int halve(int x) { return x / 2; }

TEST(OwnTemplatesTest, TheModulesSetOperatorsAreChosenForSetsThemselves)
{
    // Not const because the compound assignments in the table bind it by non-const reference.
    KVTSet<int> s{1, 2};
    const KVTSet<int> t{3};
    const KVTSet<KVTSet<int>> ss{s, t};
    int limit = 0;
    const auto above = [&limit](int x) { return x > limit; };

    const struct Case {
        const char* chosen;
        std::function<void()> call;
    } cases[] = {
        {"filter", [&] { EXPECT_EQ(filter(positive, s).count, 2); }},
        {"filter callable", [&] { EXPECT_EQ(filter(above, s).count, 2); }},
        {"image", [&] { EXPECT_EQ(image(halve, s).count, 0); }},
        {"image callable", [&] { EXPECT_EQ(image(above, s).count, 0); }},
        {"choose", [&] { EXPECT_EQ(choose(s), 0); }},
        {"dunion", [&] { EXPECT_EQ(dunion(ss).count, 0); }},
        {"dinter", [&] { EXPECT_EQ(dinter(ss).count, 0); }},
        {"power", [&] { EXPECT_EQ(power(s).count, 0); }},
        {"+= set", [&] { EXPECT_EQ(&(s += t), &s); }},
        {"*= set", [&] { EXPECT_EQ(&(s *= t), &s); }},
        {"%= set", [&] { EXPECT_EQ(&(s %= t), &s); }},
    };
    for (const Case& c : cases) {
        chosen.clear();
        c.call();
        EXPECT_EQ(chosen, c.chosen);
    }
    // A real += would have left 3 elements, and a real *= with {3} none. A count of 2 shows that
    // the compound operators left the set alone.
    EXPECT_EQ(s.count, 2);
}

// The runtime's set operators serve a set type derived from a set, and a set
// of such sets; their results are of the base types, whose text forms are
// the module's.
TEST(OwnTemplatesTest, TheRuntimesSetOperatorsServeDerivedSets)
{
    // {1,2} and {2,3} overlap in 2 alone, so union, intersection and difference all give different
    // results.
    Shelf s{1, 2};
    const Shelf t{2, 3};
    const KVTSet<Shelf> shelves{s, t};
    // Captures nothing, but template deduction ignores its possible conversion to a function
    // pointer, so it still goes to the callable overloads.
    const auto above_one = [](int x) { return x > 1; };
    chosen.clear();

    EXPECT_EQ(KVT_to_string(filter(positive, s)), "set 2 1");
    EXPECT_EQ(KVT_to_string(filter(above_one, s)), "set 2");
    EXPECT_EQ(KVT_to_string(image(halve, s)), "set 0 1");
    // The result's element type follows the lambda's return type: 1 gives false and 2 gives true,
    // a set of two bools. The module's callable image would have kept int.
    EXPECT_EQ(KVT_to_string(image(above_one, s)), "set false true");
    EXPECT_EQ(choose(s), 2);
    EXPECT_EQ(KVT_to_string(dunion(shelves)), "set 1 2 3");
    EXPECT_EQ(KVT_to_string(dinter(shelves)), "set 2");
    // A set of two elements has 2 * 2 = 4 subsets, counting the empty one and the set itself.
    EXPECT_EQ(power(s).count, 4);
    s += t;
    // The braces are the runtime's form: s is still a Shelf, so its text does not go through the
    // module's template. The steps build on each other: {1,2} joined with {2,3} gives {1,2,3}, the
    // intersection leaves {2,3}, and the difference leaves nothing.
    EXPECT_EQ(KVT_to_string(s), "{3,2,1}");
    s *= t;
    EXPECT_EQ(KVT_to_string(s), "{3,2}");
    s %= t;
    EXPECT_EQ(KVT_to_string(s), "{}");
    EXPECT_EQ(chosen, "");

    const Bin<int> b{1, 2, 3};
    // Bin<T> has a choose of its own, so here the module's runs again. Its 0 is not an element of
    // {1,2,3}.
    EXPECT_EQ(choose(b), 0);
    EXPECT_EQ(chosen, "choose Bin");
}

// For a type derived from a container or a record the runtime's whole-type
// forms match exactly and are chosen over the module's templates for the base,
// which would need a conversion; they work as for the base, and argument-
// dependent lookup finds them. The results they return are of the base types,
// whose text forms are the module's; `<<` writes the base type's form too.
TEST(OwnTemplatesTest, TheRuntimesServeTheDerivedTypesTheModuleWritesNothingFor)
{
    const Part bolt(1, "bolt", 40);
    const Part nut(2, "nut", 7);
    Account a{bolt, nut};
    const Account b{bolt};
    // The same contents as b but of the base type, to compare a derived operand with a base one in
    // both orders.
    const KVTList<Part> plain{bolt};
    Shelf s{1, 2};
    const Shelf t{2, 3};
    Stock st{{1, 10}, {2, 20}};
    const Stock other{{2, 25}, {3, 30}};
    Part part(1, "bolt", 0);
    std::ostringstream out;
    const auto above_one = [](int x) { return x > 1; };
    chosen.clear();

    // `<<` writes the saved form, which the runtime builds itself: a module's
    // own KVT_to_string of sets and maps does not change what it writes.
    out << a << ' ' << s << ' ' << st << ' ' << part;
    EXPECT_EQ(out.str(),
        "<.mk_Part(1,\"bolt\",40),mk_Part(2,\"nut\",7).> {2,1} [2+>20,1+>10] mk_Part(1,\"bolt\",0)");
    EXPECT_TRUE(a != b);
    // The derived type on the left selects the runtime's operator, which finds equal contents.
    EXPECT_FALSE(b != plain);
    // The left operand decides: with the base on the left the module's runs.
    EXPECT_FALSE(plain != a);
    // The lists just compared have one and two elements, so the false came from the module's
    // operator, as the name confirms. `chosen` is then cleared so that the long run of checks
    // below can expect it empty.
    EXPECT_EQ(chosen, "!= list");
    chosen.clear();
    EXPECT_TRUE(b < a);
    // The module's `==` would answer false as well, so this result alone proves little. The later
    // check that `chosen` is still empty shows that the runtime's ran.
    EXPECT_FALSE(s == t);
    EXPECT_TRUE(Shelf{1} < s);
    EXPECT_TRUE(s <= s);
    EXPECT_EQ(KVT_to_string(s), "{2,1}");
    EXPECT_EQ(KVT_to_string(st), "[2+>20,1+>10]");
    // The sum is a plain KVTSet<int>, so it prints as "set 3 2 1", while s itself printed in
    // braces just above.
    EXPECT_EQ(KVT_to_string(s + t), "set 3 2 1");
    EXPECT_EQ(KVT_to_string(s * t), "set 2");
    EXPECT_EQ(KVT_to_string(s % t), "set 1");
    EXPECT_FALSE(st == other);
    EXPECT_TRUE(st < other);
    EXPECT_EQ(card(s), 2);
    EXPECT_EQ(card(st), 2);
    EXPECT_EQ(KVT_to_string(reverse(a)), "<.mk_Part(2,\"nut\",7),mk_Part(1,\"bolt\",40).>");
    EXPECT_EQ(KVT_to_string(elems(a)), "set mk_Part(2,\"nut\",7) mk_Part(1,\"bolt\",40)");
    EXPECT_TRUE(isin(nut, a));
    EXPECT_TRUE(isin(2, s));
    EXPECT_TRUE(exists(positive, s));
    EXPECT_TRUE(exists(above_one, s));
    // Of 1 and 2 only 2 is above 1, so exactly one element qualifies. The same fact makes the alls
    // with this predicate false.
    EXPECT_TRUE(exists1(above_one, s));
    EXPECT_TRUE(alls(positive, s));
    EXPECT_FALSE(alls(above_one, s));
    EXPECT_EQ(KVT_to_string(dom(st)), "set 2 1");
    EXPECT_EQ(KVT_to_string(rng(st)), "set 20 10");
    // Key 2 is in both maps and takes 25 from the right one; key 1 is kept and key 3 is added.
    EXPECT_EQ(KVT_to_string(override(st, other)), "map 3+>30 2+>25 1+>10");
    EXPECT_EQ(KVT_to_string(restrict_to(st, {1})), "map 1+>10");
    EXPECT_EQ(KVT_to_string(restrict_by(st, {1})), "map 2+>20");

    // Looks at the third component: 40 for bolt and 7 for nut, so only bolt counts as heavy.
    const auto heavy = [](const Part& x) { return x.KVT_f3 > 10; };
    const auto name_of = [](const Part& x) { return x.KVT_f2; };
    EXPECT_EQ(KVT_to_string(filter(heavy, a)), "<.mk_Part(1,\"bolt\",40).>");
    EXPECT_EQ(KVT_to_string(image(name_of, a)), "<.\"bolt\",\"nut\".>");
    // Positions start at 1 and both ends are included, so 2 to 2 is the second element alone.
    EXPECT_EQ(KVT_to_string(subseq(a, 2, 2)), "<.mk_Part(2,\"nut\",7).>");
    EXPECT_EQ(KVT_to_string(update(a, 1, nut)), "<.mk_Part(2,\"nut\",7),mk_Part(2,\"nut\",7).>");
    // Still true after the update above replaced bolt by nut in its result: update returned a new
    // list and left a as it was.
    EXPECT_TRUE(exists1(heavy, a));

    // Five values in the order they are read below: a list, a set, a map and a record, then an
    // empty list for the last read. Reordering the reads without reordering this text would break
    // the parse.
    std::istringstream in("<.mk_Part(3,\"washer\",2).> {4,5} [7+>70] mk_Part(2,\"nut\",1) <..>");
    // Takes the first list from the stream and leaves the rest for the `>>` calls that follow.
    EXPECT_TRUE(KVT_read(in, a));
    in >> s >> st >> part;
    EXPECT_TRUE(static_cast<bool>(in));
    // The value read replaces the old contents: a held bolt and nut before and now holds washer
    // alone.
    EXPECT_EQ(KVT_to_string(a), "<.mk_Part(3,\"washer\",2).>");
    EXPECT_EQ(KVT_to_string(s), "{4,5}");
    EXPECT_EQ(KVT_to_string(st), "[7+>70]");
    EXPECT_EQ(KVT_to_string(part), "mk_Part(2,\"nut\",1)");
    in >> a;
    // Reading <..> empties the list, which held one element.
    EXPECT_EQ(len(a), 0);
    // Blanks before and after the value are accepted.
    EXPECT_TRUE(KVT_from_string(" <.mk_Part(4,\"pin\",5).> ", a));
    EXPECT_EQ(len(a), 1);
    // Covers everything since the last clear: none of the module's noting templates ran for the
    // derived types.
    EXPECT_EQ(chosen, "");

    // The runtime's `!=` negates the `==` of the set or map type, which here
    // is the module's (answering false).
    EXPECT_TRUE(s != t);
    EXPECT_EQ(chosen, "== set");
    EXPECT_TRUE(st != other);
    EXPECT_EQ(chosen, "== map");
    chosen.clear();

    // s and st were overwritten by the reads above, so the expected values are those of {4,5} and
    // [7+>70], not of the first contents.
    EXPECT_EQ(elsewhere::count(s), 2);
    EXPECT_EQ(elsewhere::keys(st), "set 7");
    // Both lists have one element, pin against bolt, so the difference lies in the contents and
    // not in the length.
    EXPECT_TRUE(elsewhere::differ(a, b));
    EXPECT_EQ(elsewhere::printed(b), "<.mk_Part(1,\"bolt\",40).>");
    EXPECT_EQ(chosen, "");
}

// Where the runtime has only a hint for a name, the module's template is
// chosen for the container itself and for a type derived from it alike: the
// hint takes its argument through a conversion, the module's template through
// at most a derived-to-base one.
TEST(OwnTemplatesTest, TheModulesTemplatesOfHintedNamesAreChosenOverTheHints)
{
    const KVTList<int> l{1, 2};
    const KVTSet<int> s{1, 2};
    const KVTMap<int, int> p{{1, 10}};
    const Part bolt(1, "bolt", 40);
    const Account a{bolt};
    // A single element, so templates that return their set whole give a count of 1 and those that
    // return an empty set give 0.
    const Shelf shelf{3};
    const auto above = [](int x) { return x > 1; };

    // Some names appear twice, once for the container itself and once for a derived type such as
    // Account or Shelf. Both rows must pick the same template.
    const struct Case {
        const char* chosen;
        std::function<void()> call;
    } cases[] = {
        {"card list", [&] { EXPECT_EQ(card(l), -1); }},
        {"card list", [&] { EXPECT_EQ(card(a), -1); }},
        {"len set", [&] { EXPECT_EQ(len(s), -1); }},
        {"len set", [&] { EXPECT_EQ(len(shelf), -1); }},
        {"hd set", [&] { EXPECT_EQ(hd(s), 0); }},
        {"choose list", [&] { EXPECT_EQ(choose(l), 0); }},
        {"dom list", [&] { EXPECT_EQ(dom(l).count, 0); }},
        {"rng list", [&] { EXPECT_EQ(rng(a).count, 0); }},
        {"inds map", [&] { EXPECT_EQ(inds(p).count, 0); }},
        {"elems set", [&] { EXPECT_EQ(elems(shelf).count, 1); }},
        {"isin map", [&] { EXPECT_FALSE(isin(1, p)); }},
        {"conc two", [&] { EXPECT_EQ(len(conc(l, l)), 2); }},
        {"isin set first", [&] { EXPECT_FALSE(isin(s, 1)); }},
        {"isin set first", [&] { EXPECT_FALSE(isin(shelf, 3)); }},
        {"alls list first", [&] { EXPECT_FALSE(alls(l, above)); }},
        {"alls list first", [&] { EXPECT_FALSE(alls(a, positive)); }},
        {"exists set first", [&] { EXPECT_FALSE(exists(s, positive)); }},
        {"exists1 list first", [&] { EXPECT_FALSE(exists1(l, above)); }},
        {"filter list first", [&] { EXPECT_EQ(len(filter(l, above)), 2); }},
        {"image set first", [&] { EXPECT_EQ(image(shelf, above).count, 1); }},
    };
    for (const Case& c : cases) {
        // Needed above all for the repeated names: without it the second row could pass on what
        // the first one noted.
        chosen.clear();
        c.call();
        EXPECT_EQ(chosen, c.chosen);
    }
}

// The module's own function or template for a derived type is chosen for it.
TEST(OwnTemplatesTest, TheModulesOwnForADerivedTypeIsChosenForIt)
{
    // These types have functions of the module's own, unlike Shelf, Stock and Account, so the
    // module's should win over both the runtime's and the module's own templates for the base.
    const Ledger l{1, 2};
    const Bin<int> b{1, 2, 3};
    const Part part(1, "bolt", 0);
    std::ostringstream out;

    const struct Case {
        const char* chosen;
        std::function<void()> call;
    } cases[] = {
        {"<< Ledger", [&] { out << l; }},
        {"!= Ledger", [&] { EXPECT_FALSE(l != Ledger{3}); }},
        {"card Bin", [&] { EXPECT_EQ(card(b), -2); }},
        {"isin Bin", [&] { EXPECT_FALSE(isin(1, b)); }},
        {"!= Part", [&] { EXPECT_FALSE(part != Part(2, "nut", 0)); }},
    };
    for (const Case& c : cases) {
        chosen.clear();
        c.call();
        EXPECT_EQ(chosen, c.chosen);
    }
    // The module's text appears once, from the single `<<` row, and no list contents are written.
    EXPECT_EQ(out.str(), "own ledger");
}

// The operators of maps: the module's templates are chosen for the map types
// themselves, the runtime's serve a type derived from one.
bool small_pair(const std::pair<const int, int>& p) { return p.second < 15; }

TEST(OwnTemplatesTest, TheModulesMapOperatorsAreChosenAndTheRuntimesServeDerivedMaps)
{
    // Values 10 and 20 lie on either side of the 15 in small_pair, so exactly one pair qualifies.
    // A real exists or exists1 would be true here, against the module's false.
    const KVTMap<int, int> p{{1, 10}, {2, 20}};
    const KVTMap<int, int> q{{3, 1}};
    int limit = 0;
    const auto above = [&limit](const std::pair<const int, int>& x) { return x.second > limit; };

    const struct Case {
        const char* chosen;
        std::function<void()> call;
    } cases[] = {
        {"filter map", [&] { EXPECT_EQ(filter(small_pair, p).size(), 2U); }},
        {"filter map callable", [&] { EXPECT_EQ(filter(above, p).size(), 2U); }},
        {"alls map", [&] { EXPECT_FALSE(alls(small_pair, q)); }},
        {"alls map callable", [&] { EXPECT_FALSE(alls(above, p)); }},
        {"exists map", [&] { EXPECT_FALSE(exists(small_pair, p)); }},
        {"exists map callable", [&] { EXPECT_FALSE(exists(above, p)); }},
        {"exists1 map", [&] { EXPECT_FALSE(exists1(small_pair, p)); }},
        {"exists1 map callable", [&] { EXPECT_FALSE(exists1(above, q)); }},
        {"munion", [&] { EXPECT_EQ(munion(p, q).size(), 2U); }},
        {"inverse", [&] { EXPECT_TRUE(inverse(p).empty()); }},
        {"comp", [&] { EXPECT_TRUE(comp(p, q).empty()); }},
        {"restrict_rng_to", [&] { EXPECT_EQ(restrict_rng_to(p, KVTSet<int>{}).size(), 2U); }},
        {"restrict_rng_by",
            [&] {
                // Both values are named in the set, so a real restriction by range would leave
                // nothing; the module's template returns both pairs.
                EXPECT_EQ(restrict_rng_by(p, KVTSet<int>{10, 20}).size(), 2U);
            }},
    };
    for (const Case& c : cases) {
        chosen.clear();
        c.call();
        EXPECT_EQ(chosen, c.chosen);
    }

    // Stock has nothing of its own: the runtime's serve it, and their
    // results, of the base type, print in the module's form.
    const Stock st{{1, 10}, {2, 20}, {3, 30}};
    // Shares the pair 2 to 20 with st. The maps agree on the common key, so their union has four
    // pairs, not five.
    const Stock other{{4, 40}, {2, 20}};
    // Its values, 3 and 1, are keys of st, so the two compose: 7 leads through 3 to 30, and 8
    // through 1 to 10.
    const KVTMap<int, int> pick{{7, 3}, {8, 1}};
    chosen.clear();
    EXPECT_EQ(KVT_to_string(filter(small_pair, st)), "map 1+>10");
    EXPECT_EQ(KVT_to_string(filter(above, st)), "map 3+>30 2+>20 1+>10");
    EXPECT_FALSE(alls(small_pair, st));
    EXPECT_TRUE(alls(above, st));
    EXPECT_TRUE(exists(small_pair, st));
    EXPECT_TRUE(exists1(small_pair, st));
    // All three values are above 0, so it is not exactly one pair that qualifies.
    EXPECT_FALSE(exists1(above, st));
    EXPECT_EQ(KVT_to_string(munion(st, other)), "map 4+>40 3+>30 2+>20 1+>10");
    // The values 10, 20 and 30 are distinct, so each can become a key and no pair is lost.
    EXPECT_EQ(KVT_to_string(inverse(st)), "map 10+>1 20+>2 30+>3");
    EXPECT_EQ(KVT_to_string(comp(st, pick)), "map 8+>10 7+>30");
    // The braced {20} names a value, not a key: the pair 2 to 20 is kept here and dropped by the
    // restriction below.
    EXPECT_EQ(KVT_to_string(restrict_rng_to(st, {20})), "map 2+>20");
    EXPECT_EQ(KVT_to_string(restrict_rng_by(st, {20})), "map 3+>30 1+>10");
    EXPECT_EQ(chosen, "");
}

} // namespace
