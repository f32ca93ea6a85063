// The runtime's published interface, signature by signature, as a module writes it: every form must exist
// with exactly these types, and a module's own node classes override the node operations as declared.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/KVT_typs.h"

namespace {

// Selecting a function through a pointer of an exact type compiles only when
// a function of exactly that type exists; an overload with other parameter
// types or other qualifiers is no substitute.
template <class F>
constexpr bool exists(F f)
{
    // Instantiating the template is the real check: F is spelled out at each use, so the address
    // of an overloaded name is resolved against that type, and a mismatch stops compilation before
    // this comparison with null is evaluated.
    return f != nullptr;
}

// Supplies the name that heads the record's text form. It is passed as a template argument, so two
// records with the same field types but different name functions are distinct types.
const char* KVT_mk_P_fun() { return "mk_P"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_P_fun> P;

// Takes its argument by value because `alls<int>` expects exactly `bool (*)(int)`; a `const int&`
// parameter would not match.
bool positive(int i) { return i > 0; }
bool is_letter_a(const KVT_char& c) { return c.KVT_f1 == 'a'; }
// Shifts within the alphabet, so 'a' - 'a' + 'A' gives 'A'. The arithmetic is done in int, hence
// the cast back. The result is meaningful for lower-case letters only, which the filter
// `is_letter_a` ensures where this is used.
KVT_char upper(const KVT_char& c) { return KVT_char(static_cast<char>(c.KVT_f1 - 'a' + 'A')); }

// Diagnostics and scalar text forms.
static_assert(exists<void (*)(const std::string&)>(&KVT_warn));
static_assert(exists<void (*)(const std::string&)>(&KVT_fail));
static_assert(exists<bool (*)(int)>(&KVT_is_Nat));
static_assert(exists<std::string (*)(int)>(&KVT_int_to_string));
static_assert(exists<std::string (*)(double)>(&KVT_double_to_string));
static_assert(exists<std::string (*)(bool)>(&KVT_bool_to_string));
// `KVT_to_string` is overloaded, and also a template for lists and records; the pointer type alone
// picks the int form here.
static_assert(exists<std::string (*)(int)>(&KVT_to_string));

// The list core.
static_assert(std::is_same<decltype(core_ln::next), core_ln*>::value);
static_assert(std::is_same<decltype(core_ln::ref), std::int32_t>::value);
static_assert(std::has_virtual_destructor<core_ln>::value);
static_assert(exists<bool (core_ln::*)(core_ln*) const>(&core_ln::eq));
static_assert(exists<core_ln* (core_ln::*)()>(&core_ln::cp));
static_assert(exists<void (core_ln::*)()>(&core_ln::up));
static_assert(exists<void (core_ln::*)()>(&core_ln::down));
static_assert(std::is_same<decltype(core_list::first), core_ln*>::value);
// Asks about a non-const lvalue, so a constructor taking `core_list&` satisfies this as well as
// one taking `const core_list&`.
static_assert(std::is_constructible<core_list, core_list&>::value);
static_assert(std::is_constructible<core_list, core_ln*, core_list*>::value);
static_assert(exists<core_ln* (core_list::*)(int) const>(&core_list::operator[]));
static_assert(exists<bool (core_list::*)(const core_list&) const>(&core_list::operator==));
// Here the declared type of the variable does the checking: initialising it fails to compile
// unless `operator+` has this signature. Note that the core sum is a bare node pointer, not a
// list, so the caller has to put it into a list that will release it.
constexpr core_ln* (core_list::*list_sum)(const core_list&) const = &core_list::operator+;
static_assert(exists(list_sum));
constexpr int (core_list::*list_length)() const = &core_list::operator!;
static_assert(exists(list_length));

// Typed lists.
using L = KVTList<int>;
static_assert(std::is_base_of<core_ln, KVTListNode<int>>::value);
static_assert(std::is_same<decltype(KVTListNode<int>::hd), int>::value);
static_assert(std::is_constructible<KVTListNode<int>, const int&>::value);
// Equal sizes mean that the typed list adds no data of its own to the core, so a module can handle
// it through `core_list` without losing anything.
static_assert(std::is_base_of<core_list, L>::value && sizeof(L) == sizeof(core_list));
static_assert(std::is_constructible<L, const L&>::value);
static_assert(std::is_constructible<L, const int&, const L&>::value);
// Lets a bare chain, such as the one the core's `operator+` returns, be wrapped as a typed list.
static_assert(std::is_constructible<L, core_ln*>::value);
static_assert(exists<L& (L::*)(const L&)>(&L::operator=));
static_assert(exists<bool (L::*)(const L&) const>(&L::operator==));
// Unlike the core operator of the same name, the typed sum takes a typed operand and returns a
// list by value, leaving nothing for the caller to release.
constexpr L (L::*typed_list_sum)(const L&) const = &L::operator+;
static_assert(exists(typed_list_sum));
static_assert(exists<int (L::*)(int) const>(&L::operator[]));
static_assert(exists<int (*)(const L&)>(&len<int>));
static_assert(exists<int (*)(const L&)>(&hd<int>));
static_assert(exists<L (*)(const L&, int)>(&tl_n<int>));
static_assert(exists<KVTSet<int> (*)(const L&)>(&inds<int>));
static_assert(exists<std::string (*)(const L&)>(&KVT_to_string<int>));

// The set core.
static_assert(std::is_same<decltype(core_sn::next), core_sn*>::value);
static_assert(std::has_virtual_destructor<core_sn>::value);
static_assert(exists<bool (core_sn::*)(core_sn*) const>(&core_sn::eq));
static_assert(exists<core_sn* (core_sn::*)()>(&core_sn::cp));
static_assert(exists<void (core_sn::*)()>(&core_sn::del));
static_assert(std::is_same<decltype(core_set::count), int>::value);
static_assert(std::is_same<decltype(core_set::first), core_sn*>::value);
static_assert(std::is_constructible<core_set, const core_set&>::value);
static_assert(exists<core_sn* (core_set::*)() const>(&core_set::copy));
static_assert(exists<void (core_set::*)(core_sn*)>(&core_set::insert));
static_assert(exists<void (core_set::*)(core_sn*)>(&core_set::remove_next));
static_assert(exists<void (core_set::*)()>(&core_set::remove_first));
static_assert(exists<void (core_set::*)()>(&core_set::clear));
static_assert(exists<void (core_set::*)(core_set*, core_set*)>(&core_set::assign));
static_assert(exists<bool (core_set::*)(core_sn*) const>(&core_set::operator[]));
static_assert(exists<bool (core_set::*)(const core_set&) const>(&core_set::is_subset_of));
// The comparisons take the right operand by address, so a module writes `s == &t` rather than `s
// == t` on core sets.
static_assert(exists<bool (core_set::*)(core_set*) const>(&core_set::operator==));
static_assert(exists<bool (core_set::*)(core_set*) const>(&core_set::operator<=));
static_assert(exists<bool (core_set::*)(core_set*) const>(&core_set::operator<));
// The product is the intersection, and it comes back as a pointer to a set that the caller must
// delete; the sum and the difference below follow the same rule.
constexpr core_set* (core_set::*set_product)(core_set*) const = &core_set::operator*;
static_assert(exists(set_product));
constexpr core_set* (core_set::*set_sum)(core_set*) const = &core_set::operator+;
static_assert(exists(set_sum));
constexpr core_set* (core_set::*set_difference)(core_set*) const = &core_set::operator%;
static_assert(exists(set_difference));

// Typed sets.
static_assert(std::is_base_of<core_sn, KVTSetNode<int>>::value);
static_assert(std::is_same<decltype(KVTSetNode<int>::hd), int>::value);
static_assert(std::is_constructible<KVTSetNode<int>, const int&>::value);
static_assert(std::is_base_of<core_set, KVTSet<int>>::value && sizeof(KVTSet<int>) == sizeof(core_set));
static_assert(exists<bool (*)(bool (*)(int), const KVTSet<int>&)>(&alls<int>));

// Records.
static_assert(std::is_same<KVT_cons_fun, const char* (*)()>::value);
static_assert(exists<KVT_cons_fun>(&KVT_constructor_fun));
static_assert(std::is_same<decltype(P::KVT_f1), int>::value
    && std::is_same<decltype(P::KVT_f2), KVT_string>::value && std::is_same<decltype(P::KVT_f3), int>::value);
static_assert(std::is_default_constructible<P>::value);
static_assert(std::is_constructible<P, int, KVT_string, int>::value);
static_assert(std::is_copy_constructible<P>::value && std::is_copy_assignable<P>::value);
static_assert(exists<bool (P::*)(const P&) const>(&P::operator==));
static_assert(exists<std::string (*)(const P&)>(&KVT_to_string<int, KVT_string, int, KVT_mk_P_fun>));

// Characters and texts.
static_assert(std::is_same<decltype(KVT_char::KVT_f1), char>::value);
// Convertible is stricter than constructible: it fails if the constructor is made explicit, which
// would break modules that pass a plain char where a `KVT_char` is expected.
static_assert(std::is_convertible<char, KVT_char>::value);
static_assert(exists<KVT_char& (KVT_char::*)(const KVT_char&)>(&KVT_char::operator=));
static_assert(exists<bool (KVT_char::*)(const KVT_char&) const>(&KVT_char::operator==));
static_assert(std::is_same<decltype(KVT_string::KVT_f1), std::string>::value);
static_assert(std::is_convertible<std::string, KVT_string>::value);
static_assert(exists<KVT_string& (KVT_string::*)(const KVT_string&)>(&KVT_string::operator=));
static_assert(exists<bool (KVT_string::*)(const KVT_string&) const>(&KVT_string::operator==));
constexpr KVT_string (KVT_string::*text_append)(const KVT_char&) const = &KVT_string::operator+;
static_assert(exists(text_append));
// No template argument is given, unlike `len<int>` above; the parameter type selects the overload
// for texts.
static_assert(exists<int (*)(const KVT_string&)>(&len));
static_assert(exists<std::string (*)(const KVT_string&)>(&KVT_string_to_string));
static_assert(exists<std::string (*)(const KVT_string&)>(&KVT_to_string));
static_assert(exists<std::string (*)(char)>(&KVT_escape_char));

// Texts as collections.
typedef bool (*CharPred)(const KVT_char&);
typedef KVT_char (*CharFun)(const KVT_char&);
static_assert(exists<KVTSet<int> (*)(const KVT_string&)>(&inds));
static_assert(exists<KVTSet<KVT_char> (*)(const KVT_string&)>(&elems));
static_assert(exists<bool (*)(const KVT_char&, const KVT_string&)>(&isin));
static_assert(exists<bool (*)(CharPred, const KVT_string&)>(&allt));
static_assert(exists<bool (*)(CharPred, const KVT_string&)>(&existst));
static_assert(exists<bool (*)(CharPred, const KVT_string&)>(&exists1t));
static_assert(exists<KVT_char (*)(CharPred, const KVT_string&)>(&KVT_chooset));
// The arguments are the function applied to a character, the predicate that selects characters,
// and the text, in that order.
static_assert(exists<KVT_string (*)(CharFun, CharPred, const KVT_string&)>(&KVT_comptt));

// The token reader.
static_assert(std::is_integral<KVT_input_token_type>::value);
// The token codes' values are checked beside the reader's own tests.
static_assert(
    std::is_enum<SetToken>::value && std::is_enum<ListToken>::value && std::is_enum<MapToken>::value);
static_assert(exists<void (*)(std::istream&, KVT_input_token_type&, char*)>(&KVT_fetch_token));
static_assert(exists<void (*)(std::istream&, KVT_input_token_type&, const char*)>(&KVT_input_cons));
static_assert(exists<void (*)(std::istream&, KVT_input_token_type&)>(&KVT_input_token));
static_assert(exists<bool (*)(const char*, const char*)>(&KVT_streq));
static_assert(exists<char (*)(std::istream&)>(&KVT_get_oct));
static_assert(exists<char (*)(std::istream&)>(&KVT_get_hex));
static_assert(exists<void (*)(std::istream&, SetToken&)>(&input_SetToken));
static_assert(exists<void (*)(std::istream&, ListToken&)>(&input_ListToken));
static_assert(exists<void (*)(std::istream&, MapToken&)>(&input_MapToken));

// A module's own list node, written with the node operations exactly as declared.
class WordNode : public core_ln {
public:
    std::string word;
    explicit WordNode(std::string w) : word(std::move(w)) {}
    // The cast is unchecked, so a list must hold nodes of one class only; comparing with a node of
    // another class would be undefined behaviour.
    bool eq(core_ln* y) const override { return word == static_cast<WordNode*>(y)->word; }
    // Builds the node from the word alone, so the copy starts with the link and count of a new
    // node instead of taking over this one's.
    core_ln* cp() override { return new WordNode(word); }
};

// A module's own set node, likewise.
class WordSetNode : public core_sn {
public:
    std::string word;
    explicit WordSetNode(std::string w) : word(std::move(w)) {}
    bool eq(core_sn* y) const override { return word == static_cast<WordSetNode*>(y)->word; }
    core_sn* cp() override { return new WordSetNode(word); }
    // Requires a node made with `new`, and nothing may touch the node after this call.
    void del() override { delete this; }
};

TEST(Interface, ModuleNodesWorkWithTheCores)
{
    core_list empty;
    // Puts a new node in front of an existing list. `two` below is built on `one` in the same way,
    // so the node "b" is held both by `one` and by the node "a".
    core_list one(new WordNode("b"), &empty);
    core_list two(new WordNode("a"), &one);
    core_list copy(two); // NOLINT(performance-unnecessary-copy-initialization): a copy shares the nodes
    EXPECT_EQ(two.operator!(), 2);
    EXPECT_TRUE(copy == two);
    core_list joined;
    // `joined` is still empty, so overwriting `first` directly loses no chain.
    joined.first = two + one; // the sum's first node carries the count that `joined` takes over
    EXPECT_EQ(joined.operator!(), 3);
    // Positions count from 1: the sum reads "a", "b", "b", and its third node is the one shared
    // with `one`.
    EXPECT_EQ(static_cast<WordNode*>(joined[3])->word, "b");
    EXPECT_EQ(one.first->ref, 3); // `one`, the node before it in `two`, and the last copy made by `+`

    // A new node already counts one holder, so `up` makes it 2 and two calls of `down` are needed
    // to release it. After the second, `n` dangles and must not be used.
    core_ln* n = new WordNode("x");
    n->up();
    EXPECT_EQ(n->ref, 2);
    n->down();
    EXPECT_EQ(n->ref, 1);
    n->down(); // the last holder: destroyed

    core_set s;
    s.insert(new WordSetNode("x"));
    s.insert(new WordSetNode("y"));
    // Equal to a node already present according to `eq`, so the count stays at 2. Nodes passed to
    // `insert` are handed over and are not deleted here.
    s.insert(new WordSetNode("x"));
    EXPECT_EQ(s.count, 2);
    core_set t(s);
    // The probe lives on the stack and serves only for comparison; inserting it would let the set
    // call `del` on memory that did not come from `new`.
    WordSetNode probe("y");
    EXPECT_TRUE(t[&probe]);
    EXPECT_TRUE(s == &t);
    // Removing from the copy leaves `s` with both elements, so `t`, now holding one of them, is a
    // proper subset.
    t.remove_first();
    EXPECT_TRUE(t < &s);
}

TEST(Interface, SetAlgebraHandsOverSetsThatTheCallerDeletes)
{
    KVTSet<int> x;
    KVTSet<int> y;
    for (int v : {1, 2, 3}) {
        x.insert(new KVTSetNode<int>(v));
    }
    y.insert(new KVTSetNode<int>(2));
    core_set* px = &x;
    core_set* py = &y;

    // The three calls mix operand types on purpose: core with core pointer, typed with typed
    // pointer, and typed with core pointer. Each must still reach the core operator, which would
    // fail if the typed operators hid it.
    core_set* i = *px * py;
    core_set* u = x + &y;
    core_set* d = x % py;
    // With x = {1,2,3} and y = {2}, the intersection is {2}, the union gains nothing and keeps 3
    // elements, and the difference is {1,3}.
    EXPECT_EQ(i->count, 1);
    EXPECT_EQ(u->count, 3);
    EXPECT_EQ(d->count, 2);
    delete i;
    delete u;
    delete d;

    // The typed forms on typed operands return by value.
    const KVTSet<int> tu = x + y;
    const KVTSet<int> ti = x * y;
    const KVTSet<int> td = x % y;
    // Elements print newest first, and 3 was inserted last. The 2 from `y` is already present, so
    // it neither appears twice nor moves.
    EXPECT_EQ(KVT_to_string(tu), "{3,2,1}");
    EXPECT_EQ(KVT_to_string(ti), "{2}");
    EXPECT_EQ(KVT_to_string(td), "{3,1}");
    core_set c;
    // The target is also passed as the first argument, so the call has to cope with `c` being both
    // at once.
    c.assign(&c, &x);
    EXPECT_TRUE(c == &x);
}

TEST(Interface, TypedListsRecordsAndTextsAsWritten)
{
    const L e;
    // The inner lists are temporaries destroyed at the end of this statement; their nodes live on
    // because `l` holds the chain. The outermost head comes first, giving 3, 2, 1.
    const L l(3, L(2, L(1, e)));
    EXPECT_EQ(hd(l), 3);
    EXPECT_EQ(l[2], 2);
    EXPECT_EQ(len(tl_n(l, 1)), 2);
    EXPECT_EQ(inds(l).count, 3);
    EXPECT_EQ(KVT_to_string(l + l), "<.3,2,1,3,2,1.>");
    // Indices start at 1, so `inds(l)` is {1,2,3}; an index of 0 would make `positive` fail.
    EXPECT_TRUE(alls(positive, inds(l)));

    const std::string p = "tulip";
    // Copy-initialisation from a standard string compiles only while the conversion is implicit.
    KVT_string a = p;
    const P r(1, p, 2); // a standard string wherever a text is expected
    EXPECT_EQ(KVT_to_string(r), "mk_P(1,\"tulip\",2)");
    // `operator+` is const and returns a new text, so the result must be assigned back for `a` to
    // change.
    a = a + KVT_char('s');
    EXPECT_EQ(KVT_to_string(a), "\"tulips\"");

    const KVT_string text(std::string("banana"));
    EXPECT_TRUE(existst(is_letter_a, text));
    // The predicate sees the characters as they stand, before `upper` is applied: the three
    // letters 'a' of "banana" pass and become "AAA", while 'b' and 'n' are dropped.
    EXPECT_EQ(KVT_comptt(upper, is_letter_a, text), KVT_string(std::string("AAA")));
    // The result is the same whichever of the three matches is chosen, so the test does not depend
    // on the choice.
    EXPECT_EQ(KVT_chooset(is_letter_a, text), KVT_char('a'));

    std::istringstream in("mk_P(");
    // Starts from the error code, so that the expectation below can hold only if the call really
    // stores a token.
    KVT_input_token_type token = it_error;
    KVT_input_cons(in, token, "mk_P");
    EXPECT_EQ(token, it_name);
    // Reading the name must have left the parenthesis in the stream, since this call takes it as
    // the next token.
    KVT_input_token(in, token);
    EXPECT_EQ(token, it_open_paren);
}

} // namespace
