// The element types of the container fuzz target, and the plain model value that each container is checked
// against.
#ifndef FUZZ_CONTAINER_VALUES_H
#define FUZZ_CONTAINER_VALUES_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/KVT_typs.h"

namespace kvt_fuzz {

// What a copy of a Counted throws once its budget is spent.
struct CopyFailure {};

// An element that counts its live instances: a node that leaks, or one that is
// destroyed twice, leaves the count away from where it started. While
// `copies_left` is not negative, each copy spends one, and a copy with nothing
// left throws CopyFailure instead, as a failed allocation inside an element
// would.
struct Counted {
    int v = 0;
    static inline long live = 0;
    static inline int copies_left = -1;
    static inline long copies = 0; // copy constructions and copy assignments
    static inline long compares = 0; // calls of ==

    Counted() { ++live; }
    explicit Counted(int x) : v(x) { ++live; }
    Counted(const Counted& o) : v(o.v)
    {
        spend();
        ++live;
    }
    Counted& operator=(const Counted& o)
    {
        spend();
        v = o.v;
        return *this;
    }
    ~Counted() { --live; }
    bool operator==(const Counted& o) const
    {
        ++compares;
        return v == o.v;
    }

    static void spend()
    {
        if (copies_left == 0) {
            throw CopyFailure();
        }
        ++copies;
        if (copies_left > 0) {
            --copies_left;
        }
    }
};

inline std::string KVT_to_string(const Counted& c) { return "#" + ::KVT_to_string(c.v); }

inline const char* rec_name() { return "mk_Rec"; }
inline const char* node_name() { return "mk_Node"; }

using CountedList = KVTList<Counted>;
using CountedSet = KVTSet<Counted>;
using ListList = KVTList<CountedList>;
using ListSet = KVTSet<CountedList>;
using SetList = KVTList<CountedSet>;
// A record holding a list and a text.
using Rec = KVTProduct3<Counted, CountedList, KVT_string, rec_name>;
using RecList = KVTList<Rec>;
using IndexSet = KVTSet<int>;
using CharSet = KVTSet<KVT_char>;
// A map whose values are sets, so that a value can be changed in place.
using SetMap = KVTMap<int, CountedSet>;

// A value holding a list or set of values of its own kind beside a tag: a
// value can hold the list or set it is assigned from. Its text form is its
// letter, the tag's form and the children's form.
template <template <class> class Chain, char Letter>
struct Holder {
    Counted tag;
    Chain<Holder> children;
    bool operator==(const Holder& o) const { return tag == o.tag && children == o.children; }
};

template <template <class> class Chain, char Letter>
std::string KVT_to_string(const Holder<Chain, Letter>& h)
{
    return Letter + KVT_to_string(h.tag) + KVT_to_string(h.children);
}

// A tree, whose children are a list of trees, and a box, holding a set of boxes.
using Tree = Holder<KVTList, 'T'>;
using TreeList = KVTList<Tree>;
using Box = Holder<KVTSet, 'B'>;
using BoxSet = KVTSet<Box>;

// A record type derived from a record, whose list field holds records of its own kind.
struct Node : KVTProduct3<Counted, KVTList<Node>, KVT_string, node_name> {
    using KVTProduct3::KVTProduct3;
};
using NodeList = KVTList<Node>;

// What a value of any of the fuzzed types holds, written with the standard
// library alone. A list's or set's elements, in enumeration order, are in
// `items`; so are a record's three fields, and a tree's or box's tag and its
// list or set of children; and a map's pairs, each a key and a value. A set's
// model keeps the set's order and never holds two equal elements; a map's
// never holds two pairs of one key.
struct Model {
    enum Kind : unsigned char { counted, number, character, list, set, text, record, holder, map, pair };
    Kind kind = list;
    int v = 0; // counted, number, character (as unsigned char)
    std::string s; // the characters of a text; the constructor name of a record; a holder's letter
    std::vector<Model> items;

    static Model of(Kind k, int value = 0)
    {
        Model m;
        m.kind = k;
        m.v = value;
        return m;
    }
    static Model of_text(std::string chars)
    {
        Model m = of(text);
        m.s = std::move(chars);
        return m;
    }
    static Model of_parts(Kind k, std::vector<Model> parts, std::string name = "")
    {
        Model m = of(k);
        m.items = std::move(parts);
        m.s = std::move(name);
        return m;
    }
};

bool same(const Model& a, const Model& b);

// Whether the set model `s` has an element equal to `e`.
inline bool has(const Model& s, const Model& e)
{
    return std::any_of(s.items.begin(), s.items.end(), [&e](const Model& x) { return same(x, e); });
}

inline bool subset(const Model& a, const Model& b)
{
    return std::all_of(a.items.begin(), a.items.end(), [&b](const Model& x) { return has(b, x); });
}

// Value equality: element-wise for lists, records, trees and boxes; for sets
// the same number of elements, each in the other.
inline bool same(const Model& a, const Model& b)
{
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case Model::counted:
    case Model::number:
    case Model::character: return a.v == b.v;
    case Model::text: return a.s == b.s;
    case Model::set: return a.items.size() == b.items.size() && subset(a, b);
    case Model::map:
        return a.items.size() == b.items.size()
            && std::all_of(a.items.begin(), a.items.end(), [&b](const Model& p) {
                   return std::any_of(b.items.begin(), b.items.end(), [&p](const Model& q) {
                       return same(p.items[0], q.items[0]) && same(p.items[1], q.items[1]);
                   });
               });
    default: break;
    }
    if (a.items.size() != b.items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!same(a.items[i], b.items[i])) {
            return false;
        }
    }
    return true;
}

inline void append_form(std::string& out, const Model& m);

inline void append_items(std::string& out, const Model& m, const char* open, const char* close)
{
    out += open;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        append_form(out, m.items[i]);
    }
    out += close;
}

// The text form each type is meant to have. A character takes the runtime's
// own character form, which this target does not check.
inline void append_form(std::string& out, const Model& m)
{
    switch (m.kind) {
    case Model::counted: out += "#" + std::to_string(m.v); break;
    case Model::number: out += std::to_string(m.v); break;
    case Model::character: out += KVT_to_string(KVT_char(static_cast<char>(m.v))); break;
    case Model::text: out += '"' + m.s + '"'; break;
    case Model::list: append_items(out, m, "<.", ".>"); break;
    case Model::set: append_items(out, m, "{", "}"); break;
    case Model::record: append_items(out, m, (m.s + "(").c_str(), ")"); break;
    case Model::holder:
        out += m.s;
        append_form(out, m.items[0]);
        append_form(out, m.items[1]);
        break;
    case Model::map: append_items(out, m, "[", "]"); break;
    case Model::pair:
        append_form(out, m.items[0]);
        out += "+>";
        append_form(out, m.items[1]);
        break;
    }
}

inline std::string form(const Model& m)
{
    std::string s;
    append_form(s, m);
    return s;
}

// The size of a value: one per model, plus the characters of a text.
inline std::size_t weight(const Model& m)
{
    std::size_t w = 1 + m.s.size();
    for (const Model& x : m.items) {
        w += weight(x);
    }
    return w;
}

// How many Counted elements a copy of the value copies: a list shares its
// nodes, a set copies each of its elements, a tree or box its parts. A record
// gives -1: how it copies its fields is its own affair, not a container's.
inline long copies_of_items(const Model& m);
inline long copies_of(const Model& m)
{
    switch (m.kind) {
    case Model::counted: return 1;
    case Model::record: return -1;
    case Model::list:
    case Model::number:
    case Model::character:
    case Model::text: return 0;
    default: return copies_of_items(m);
    }
}

// The same for copies of all the elements (or parts) of `m`; -1 when one of them is a record.
inline long copies_of_items(const Model& m)
{
    long n = 0;
    for (const Model& x : m.items) {
        const long c = copies_of(x);
        if (c < 0) {
            return -1;
        }
        n += c;
    }
    return n;
}

// The key by which the counting predicates pick an element: a counted value,
// the length of a list or set, the tag of a tree, box or record.
inline int key_of(const Model& m)
{
    switch (m.kind) {
    case Model::list:
    case Model::set: return static_cast<int>(m.items.size());
    case Model::holder:
    case Model::record: return m.items[0].v;
    default: return m.v;
    }
}

inline int key_of(int x) { return x; }
inline int key_of(const KVT_char& c) { return static_cast<unsigned char>(c.KVT_f1); }
inline int key_of(const Counted& c) { return c.v; }
inline int key_of(const CountedList& l) { return len(l); }
inline int key_of(const Box& b) { return b.tag.v; }

// The calls of an element's `==` that the search for `e` in the set `s` makes:
// one per element, up to the first equal one.
inline long member_calls(const Model& s, const Model& e)
{
    long n = 0;
    for (const Model& x : s.items) {
        ++n;
        if (same(x, e)) {
            break;
        }
    }
    return n;
}

// The calls that testing `a` as a subset of `b` makes: a search in `b` for each
// element of `a`, up to the first that `b` lacks.
inline long subset_calls(const Model& a, const Model& b)
{
    long n = 0;
    for (const Model& x : a.items) {
        n += member_calls(b, x);
        if (!has(b, x)) {
            break;
        }
    }
    return n;
}

// The set operations on models, in the enumeration order the sets keep:
// insertion puts a new element first; intersection and difference keep the
// left operand's order; union puts the right operand's new elements, last
// first, before the left operand's.
inline void insert(Model& s, const Model& e)
{
    if (!has(s, e)) {
        s.items.insert(s.items.begin(), e);
    }
}

inline Model keep(const Model& x, const Model& y, bool members)
{
    Model r = Model::of(Model::set);
    for (const Model& e : x.items) {
        if (has(y, e) == members) {
            r.items.push_back(e);
        }
    }
    return r;
}

inline Model set_union(const Model& x, const Model& y)
{
    Model r = x;
    for (const Model& e : y.items) {
        insert(r, e);
    }
    return r;
}

// Removes the element equal to `e` from the set model, keeping the order of
// the others; whether there was one.
inline bool erase(Model& s, const Model& e)
{
    for (auto it = s.items.begin(); it != s.items.end(); ++it) {
        if (same(*it, e)) {
            s.items.erase(it);
            return true;
        }
    }
    return false;
}

// The map operations on models: the pair of a key, or null; `put` replaces
// the value where the pair stands or puts a new pair first.
// cppcheck-suppress constParameter ; the pair is handed out to be changed
inline Model* pair_of(Model& m, int key)
{
    for (Model& p : m.items) {
        if (p.items[0].v == key) {
            return &p;
        }
    }
    return nullptr;
}

inline void put(Model& m, int key, const Model& value)
{
    if (Model* p = pair_of(m, key)) {
        p->items[1] = value;
        return;
    }
    m.items.insert(m.items.begin(), Model::of_parts(Model::pair, {Model::of(Model::number, key), value}));
}

// Whether a real value holds what its model says, element by element in
// enumeration order, walking the value through its iterators.
inline bool matches(int x, const Model& m) { return m.kind == Model::number && m.v == x; }
inline bool matches(const KVT_char& c, const Model& m)
{
    return m.kind == Model::character && m.v == static_cast<unsigned char>(c.KVT_f1);
}
inline bool matches(const Counted& c, const Model& m) { return m.kind == Model::counted && m.v == c.v; }
inline bool matches(const KVT_string& t, const Model& m) { return m.kind == Model::text && m.s == t.KVT_f1; }
template <class T>
bool matches(const KVTList<T>& l, const Model& m);
template <class T>
bool matches(const KVTSet<T>& s, const Model& m);
template <class T1, class T2, class T3, KVT_cons_fun F>
bool matches(const KVTProduct3<T1, T2, T3, F>& r, const Model& m);
template <template <class> class Chain, char Letter>
bool matches(const Holder<Chain, Letter>& h, const Model& m);
template <class K, class V>
bool matches(const KVTMap<K, V>& map, const Model& m);

template <class Range>
bool matches_items(const Range& r, const Model& m)
{
    std::size_t i = 0;
    for (const auto& x : r) {
        if (i == m.items.size() || !matches(x, m.items[i])) {
            return false;
        }
        ++i;
    }
    return i == m.items.size();
}

template <class T>
bool matches(const KVTList<T>& l, const Model& m)
{
    return m.kind == Model::list && matches_items(l, m) && len(l) == static_cast<int>(m.items.size());
}

template <class T>
bool matches(const KVTSet<T>& s, const Model& m)
{
    return m.kind == Model::set && s.count == static_cast<int>(m.items.size()) && matches_items(s, m)
        && (s.first == nullptr) == (s.count == 0);
}

template <class T1, class T2, class T3, KVT_cons_fun F>
bool matches(const KVTProduct3<T1, T2, T3, F>& r, const Model& m)
{
    return m.kind == Model::record && m.s == F() && matches(r.KVT_f1, m.items[0])
        && matches(r.KVT_f2, m.items[1]) && matches(r.KVT_f3, m.items[2]);
}

template <template <class> class Chain, char Letter>
bool matches(const Holder<Chain, Letter>& h, const Model& m)
{
    return m.kind == Model::holder && m.s == std::string(1, Letter) && matches(h.tag, m.items[0])
        && matches(h.children, m.items[1]);
}

template <class K, class V>
bool matches(const KVTMap<K, V>& map, const Model& m)
{
    if (m.kind != Model::map || map.size() != m.items.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const auto& [k, v] : map) {
        if (!matches(k, m.items[i].items[0]) || !matches(v, m.items[i].items[1])) {
            return false;
        }
        ++i;
    }
    return i == m.items.size();
}

} // namespace kvt_fuzz

#endif
