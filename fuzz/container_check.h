// Decodes arbitrary bytes into operations over pools of lists, sets, texts and records and checks every
// step against a standard-library model; shared by the container fuzz target and its replay test.
#ifndef FUZZ_CONTAINER_CHECK_H
#define FUZZ_CONTAINER_CHECK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/KVT_typs.h"
#include "fuzz/container_values.h"

// Assignments whose source lies inside the value assigned to (`a = a.begin()->kids`,
// `s = s.begin()->inner`, `r = *r.KVT_f2.begin()`) are decoded and run when this is 1;
// with 0 they are decoded and skipped, so that every input keeps its meaning.
#ifndef KVT_FUZZ_ASSIGN_FROM_INSIDE
#define KVT_FUZZ_ASSIGN_FROM_INSIDE 1
#endif

namespace kvt_fuzz {

// The input, read one byte at a time; past its end every byte reads as 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : d_(data), n_(size) {}
    bool done() const { return i_ >= n_; }
    unsigned next() { return i_ < n_ ? d_[i_++] : 0U; }
    std::size_t offset() const { return i_; }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t i_ = 0;
};

constexpr int slots = 4;
// No value grows beyond this weight (see `weight`); an operation that would
// make one is skipped.
constexpr std::size_t max_weight = 256;
constexpr std::size_t max_text = 64;

template <class C>
struct Tag {
};

// The values of one type, each beside its model.
template <class C>
struct Pool {
    int id = 0;
    const char* name = "";
    std::array<C, slots> real{};
    std::array<Model, slots> model{};
};

// A value to read from: a pool slot, or a value inside one, reached through
// iterators. `pool` and `slot` name the slot it lies in.
template <class C>
struct Ref {
    const C* real;
    const Model* model;
    int pool;
    int slot;
};

// The element at position `k` (from 0) of a list or set.
template <class Range>
const typename Range::value_type& element_at(const Range& r, std::size_t k)
{
    return *std::next(r.begin(), static_cast<std::ptrdiff_t>(k));
}

// The node `k` links after `p`; null past the end.
inline const core_ln* nth_node(const core_ln* p, int k)
{
    for (; k > 0 && p != nullptr; --k) {
        p = p->next;
    }
    return p;
}

// The text form of any element, scalars included.
template <class T>
std::string text_of(const T& v)
{
    std::string s;
    KVT_append_text(s, v);
    return s;
}

// The core's pointer forms of the set comparisons and algebra take a non-const
// pointer to the other operand, which they only read.
inline core_set* operand(const core_set& s) { return const_cast<core_set*>(&s); }

// A predicate for `alls` that counts its calls and fails on the first element
// whose key is `key`; the function-pointer form keeps its state in statics.
template <class E>
struct StopAt {
    static inline int key = 0;
    static inline int calls = 0;
    static bool pred(E e) // NOLINT(performance-unnecessary-value-param): alls hands elements by value
    {
        ++calls;
        return key_of(e) != key;
    }
};

// A character class for the text quantifiers: codes whose remainder by `mod`
// is `rem`. Counts the calls of the predicate and of the character function.
struct CharClass {
    static inline unsigned mod = 1;
    static inline unsigned rem = 0;
    static inline int calls = 0;
    static inline int maps = 0;
    static bool holds(char c) { return static_cast<unsigned char>(c) % mod == rem; }
    static bool pred(const KVT_char& c)
    {
        ++calls;
        return holds(c.KVT_f1);
    }
    static char shift(char c) { return static_cast<char>(static_cast<unsigned char>(c) + 1U); }
    static KVT_char map(const KVT_char& c)
    {
        ++maps;
        return KVT_char(shift(c.KVT_f1));
    }
};

// The calls `alls` makes over the model `s` with a predicate that fails on
// `key`, and its result.
inline std::pair<int, bool> alls_model(const Model& s, int key)
{
    int calls = 0;
    for (const Model& e : s.items) {
        ++calls;
        if (key_of(e) == key) {
            return {calls, false};
        }
    }
    return {calls, true};
}

inline Model index_set_model(int n)
{
    Model m = Model::of(Model::set);
    for (int i = n; i >= 1; --i) {
        m.items.push_back(Model::of(Model::number, i));
    }
    return m;
}

// Runs the operations that the input decodes to. Every result is compared
// with its model as soon as it is made, and every value every 16 steps and at
// the end; the first broken property ends the run.
class Checker {
public:
    Checker(const std::uint8_t* data, std::size_t size) : in_(data, size)
    {
        int id = 0;
        std::apply([&id](auto&... p) { ((p.id = id++), ...); }, pools_);
        init(pool<CountedList>(), "CountedList", Model::of(Model::list));
        init(pool<CountedSet>(), "CountedSet", Model::of(Model::set));
        init(pool<KVT_string>(), "KVT_string", Model::of_text(""));
        init(pool<ListList>(), "ListList", Model::of(Model::list));
        init(pool<ListSet>(), "ListSet", Model::of(Model::set));
        init(pool<SetList>(), "SetList", Model::of(Model::list));
        init(pool<RecList>(), "RecList", Model::of(Model::list));
        init(pool<TreeList>(), "TreeList", Model::of(Model::list));
        init(pool<BoxSet>(), "BoxSet", Model::of(Model::set));
        init(pool<NodeList>(), "NodeList", Model::of(Model::list));
        init(pool<Node>(), "Node",
            node_model(Model::of(Model::counted), Model::of(Model::list), Model::of_text("")));
        init(pool<IndexSet>(), "IndexSet", Model::of(Model::set));
        init(pool<CharSet>(), "CharSet", Model::of(Model::set));
        init(pool<SetMap>(), "SetMap", Model::of(Model::map));
    }

    std::string run()
    {
        while (!in_.done() && fault_.empty()) {
            step_offset_ = in_.offset();
            const unsigned family = in_.next();
            const unsigned op = in_.next();
            if (family < engine_families && family % 14 == 13) {
                // The next step's copies of elements: up to `op % 12` succeed, then one fails.
                Counted::copies_left = static_cast<int>(op % 12);
                continue;
            }
            try {
                if (family >= engine_families) {
                    engine_step(family - engine_families, op);
                } else {
                    step(family % 14, op);
                }
            } catch (const CopyFailure&) {
                // The step is abandoned: whatever it had begun on must be as it was.
                what_ += ", with a copy that failed";
                check_all();
            }
            Counted::copies_left = -1;
            if (++steps_ % 16 == 0) {
                check_all();
            }
        }
        check_all();
        return fault_;
    }

private:
    void step(unsigned family, unsigned op)
    {
        switch (family) {
        case 0: list_step<CountedList>(op); break;
        case 1: set_step<CountedSet>(op); break;
        case 2: text_step(op); break;
        case 3: list_step<ListList>(op); break;
        case 4: set_step<ListSet>(op); break;
        case 5: list_step<SetList>(op); break;
        case 6: list_step<RecList>(op); break;
        case 7: list_step<TreeList>(op); break;
        case 8: set_step<BoxSet>(op); break;
        case 9: list_step<NodeList>(op); break;
        case 10: node_step(op); break;
        case 11: set_step<IndexSet>(op); break;
        default: set_step<CharSet>(op); break;
        }
    }

    static Model node_model(Model f1, Model f2, Model f3)
    {
        return Model::of_parts(Model::record, {std::move(f1), std::move(f2), std::move(f3)}, node_name());
    }

    template <class C>
    static void init(Pool<C>& p, const char* name, const Model& m)
    {
        p.name = name;
        p.model.fill(m);
    }

    template <class C>
    Pool<C>& pool()
    {
        return std::get<Pool<C>>(pools_);
    }

    void expect(bool holds, const std::string& what)
    {
        if (!holds && fault_.empty()) {
            fault_ = "step " + std::to_string(steps_) + " at offset " + std::to_string(step_offset_) + " ("
                + what_ + "): " + what;
        }
    }

    template <class C>
    void verify(const C& real, const Model& m, const std::string& which)
    {
        const bool holds = matches(real, m);
        std::string count;
        if constexpr (std::is_base_of_v<core_set, C>) {
            count = " (count " + std::to_string(real.count) + ")";
        }
        expect(holds, which + " holds " + KVT_to_string(real) + count + ", expected " + form(m));
        if (holds) {
            expect(KVT_to_string(real) == form(m),
                which + " has the text form " + KVT_to_string(real) + ", expected " + form(m));
        }
    }

    void check_all()
    {
        std::apply(
            [this](auto&... p) {
                (
                    [&] {
                        for (int i = 0; i < slots && fault_.empty(); ++i) {
                            verify(p.real[i], p.model[i], std::string(p.name) + " " + std::to_string(i));
                        }
                    }(),
                    ...);
            },
            pools_);
    }

    // Whether `x` lies inside the target slot `a` of pool `p`, without being the slot itself.
    template <class C, class P>
    static bool inside(const Ref<C>& x, const Pool<P>& p, int a)
    {
        return x.pool == p.id && x.slot == a && static_cast<const void*>(x.real) != &p.real[a];
    }

    template <class C>
    Ref<C> slot_ref(unsigned b)
    {
        Pool<C>& p = pool<C>();
        const int i = static_cast<int>(b % slots);
        return {&p.real[i], &p.model[i], p.id, i};
    }

    // A value inside an element of `from`: `part` of the element at a decoded
    // position, whose model is the element's model or its field `field`.
    // `fallback` when `from` is empty.
    template <class D, class C, class Part>
    Ref<D> descend(const Ref<C>& from, Part part, int field, const Ref<D>& fallback)
    {
        const Model& m = *from.model;
        const unsigned b = in_.next();
        if (m.items.empty()) {
            return fallback;
        }
        const std::size_t k = b % m.items.size();
        const Model& em = m.items[k];
        return {&part(element_at(*from.real, k)),
            field < 0 ? &em : &em.items[static_cast<std::size_t>(field)], from.pool, from.slot};
    }

    template <class E>
    static const E& whole(const E& e)
    {
        return e;
    }
    static const KVTList<Node>& node_kids(const Node& n) { return n.KVT_f2; }

    Ref<NodeList> node_field(unsigned b)
    {
        const Ref<Node> r = slot_ref<Node>(b);
        return {&r.real->KVT_f2, &r.model->items[1], r.pool, r.slot};
    }

    Ref<CountedList> locate(Tag<CountedList> /*unused*/)
    {
        const unsigned how = in_.next();
        const Ref<CountedList> own = slot_ref<CountedList>(in_.next());
        switch (how % 4) {
        case 1: return descend(slot_ref<ListList>(in_.next()), whole<CountedList>, -1, own);
        case 2: return descend(slot_ref<ListSet>(in_.next()), whole<CountedList>, -1, own);
        case 3:
            return descend(
                slot_ref<RecList>(in_.next()), [](const Rec& r) -> auto& { return r.KVT_f2; }, 1, own);
        default: return own;
        }
    }
    Ref<CountedSet> locate(Tag<CountedSet> /*unused*/)
    {
        const unsigned how = in_.next();
        const Ref<CountedSet> own = slot_ref<CountedSet>(in_.next());
        return how % 3 == 2 ? descend(slot_ref<SetList>(in_.next()), whole<CountedSet>, -1, own) : own;
    }
    Ref<KVT_string> locate(Tag<KVT_string> /*unused*/)
    {
        const unsigned how = in_.next();
        const Ref<KVT_string> own = slot_ref<KVT_string>(in_.next());
        switch (how % 4) {
        case 2:
            return descend(
                slot_ref<RecList>(in_.next()), [](const Rec& r) -> auto& { return r.KVT_f3; }, 2, own);
        case 3: {
            const Ref<Node> n = slot_ref<Node>(in_.next());
            return {&n.real->KVT_f3, &n.model->items[2], n.pool, n.slot};
        }
        default: return own;
        }
    }
    Ref<IndexSet> locate(Tag<IndexSet> /*unused*/) { return slot_ref<IndexSet>(in_.next()); }
    Ref<CharSet> locate(Tag<CharSet> /*unused*/) { return slot_ref<CharSet>(in_.next()); }
    Ref<ListList> locate(Tag<ListList> /*unused*/) { return slot_ref<ListList>(in_.next()); }
    Ref<ListSet> locate(Tag<ListSet> /*unused*/) { return slot_ref<ListSet>(in_.next()); }
    Ref<SetList> locate(Tag<SetList> /*unused*/) { return slot_ref<SetList>(in_.next()); }
    Ref<RecList> locate(Tag<RecList> /*unused*/) { return slot_ref<RecList>(in_.next()); }
    // A slot, the children of one of its trees or boxes, or the children of one of those.
    template <class Chain>
    Ref<Chain> children_within()
    {
        const unsigned how = in_.next() % 3;
        Ref<Chain> r = slot_ref<Chain>(in_.next());
        for (unsigned depth = 0; depth < how; ++depth) {
            r = descend(
                r, [](const typename Chain::value_type& h) -> auto& { return h.children; }, 1, r);
        }
        return r;
    }
    Ref<TreeList> locate(Tag<TreeList> /*unused*/) { return children_within<TreeList>(); }
    Ref<BoxSet> locate(Tag<BoxSet> /*unused*/) { return children_within<BoxSet>(); }
    Ref<NodeList> locate(Tag<NodeList> /*unused*/)
    {
        const unsigned how = in_.next();
        const Ref<NodeList> own = slot_ref<NodeList>(in_.next());
        switch (how % 4) {
        case 1: return node_field(in_.next());
        case 2: return descend(own, node_kids, 1, own);
        case 3: return descend(node_field(in_.next()), node_kids, 1, own);
        default: return own;
        }
    }
    Ref<Node> locate(Tag<Node> /*unused*/)
    {
        const unsigned how = in_.next();
        const Ref<Node> own = slot_ref<Node>(in_.next());
        switch (how % 3) {
        case 1: return descend(node_field(in_.next()), whole<Node>, -1, own);
        case 2: return descend(slot_ref<NodeList>(in_.next()), whole<Node>, -1, own);
        default: return own;
        }
    }
    template <class C>
    Ref<C> locate()
    {
        return locate(Tag<C>{});
    }

    // Hands `use` an element to add, with its model: a new value, or one that
    // lies in a pool, perhaps inside the target. Nothing when it would be too big.
    template <class Use>
    void with_element(Tag<Counted> /*unused*/, Use use)
    {
        const Counted c(static_cast<int>(in_.next() % 8));
        use(c, Model::of(Model::counted, c.v));
    }
    template <class Use>
    void with_element(Tag<int> /*unused*/, Use use)
    {
        const int i = static_cast<int>(in_.next() % 8);
        use(i, Model::of(Model::number, i));
    }
    template <class Use>
    void with_element(Tag<KVT_char> /*unused*/, Use use)
    {
        const KVT_char c(static_cast<char>('a' + in_.next() % 8));
        use(c, Model::of(Model::character, c.KVT_f1));
    }
    template <class Use>
    void with_element(Tag<CountedList> /*unused*/, Use use)
    {
        const Ref<CountedList> r = locate<CountedList>();
        use(*r.real, *r.model);
    }
    template <class Use>
    void with_element(Tag<CountedSet> /*unused*/, Use use)
    {
        const Ref<CountedSet> r = locate<CountedSet>();
        use(*r.real, *r.model);
    }
    template <class Use>
    void with_element(Tag<Rec> /*unused*/, Use use)
    {
        const Counted c(static_cast<int>(in_.next() % 8));
        const Ref<CountedList> l = locate<CountedList>();
        const Ref<KVT_string> t = locate<KVT_string>();
        const Model m = Model::of_parts(
            Model::record, {Model::of(Model::counted, c.v), *l.model, *t.model}, rec_name());
        if (weight(m) <= max_weight) {
            use(Rec(c, *l.real, *t.real), m);
        }
    }
    // A new tree or box, holding a copy of a list of trees or a set of boxes.
    template <template <class> class Chain, char Letter, class Use>
    void with_element(Tag<Holder<Chain, Letter>> /*unused*/, Use use)
    {
        using H = Holder<Chain, Letter>;
        const Counted c(static_cast<int>(in_.next() % 8));
        const Ref<Chain<H>> k = locate<Chain<H>>();
        const Model m = Model::of_parts(Model::holder, {Model::of(Model::counted, c.v), *k.model}, {Letter});
        if (weight(m) <= max_weight) {
            use(H{c, *k.real}, m);
        }
    }
    // A new record, or a record that lies in a pool.
    template <class Use>
    void with_element(Tag<Node> /*unused*/, Use use)
    {
        if (in_.next() % 2 == 0) {
            const Ref<Node> r = locate<Node>();
            use(*r.real, *r.model);
            return;
        }
        const Counted c(static_cast<int>(in_.next() % 8));
        const Ref<NodeList> l = locate<NodeList>();
        const Ref<KVT_string> t = locate<KVT_string>();
        const Model m = node_model(Model::of(Model::counted, c.v), *l.model, *t.model);
        if (weight(m) <= max_weight) {
            use(Node(c, *l.real, *t.real), m);
        }
    }

    // The operations on lists of any element type.
    template <class C>
    void list_step(unsigned op)
    {
        using E = typename C::value_type;
        Pool<C>& p = pool<C>();
        const int a = static_cast<int>(in_.next() % slots);
        C& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = std::string(p.name) + " " + std::to_string(a);
        switch (op % 10) {
        case 0:
            what_ = slot + " = prepend";
            with_element(Tag<E>{}, [&](const E& e, const Model& em) {
                const Ref<C> tail = locate<C>();
                Model r = *tail.model;
                r.items.insert(r.items.begin(), em);
                if (weight(r) > max_weight) {
                    return;
                }
                const core_ln* shared = tail.real->first;
                expect_copies(copies_of(em), [&] { target = C(e, *tail.real); });
                tm = std::move(r);
                expect(target.first != nullptr && target.first->next == shared,
                    "the tail's nodes are not shared");
            });
            break;
        case 1: {
            what_ = slot + " = x + y";
            const Ref<C> x = locate<C>();
            const Ref<C> y = locate<C>();
            Model r = *x.model;
            r.items.insert(r.items.end(), y.model->items.begin(), y.model->items.end());
            if (weight(r) > max_weight) {
                break;
            }
            const core_ln* shared = y.real->first;
            const int left = len(*x.real);
            expect_copies(copies_of_items(*x.model), [&] { target = *x.real + *y.real; });
            tm = std::move(r);
            expect(nth_node(target.first, left) == shared, "the right operand's nodes are not shared");
            break;
        }
        case 2: {
            what_ = slot + " = tl_n";
            const Ref<C> x = locate<C>();
            const int length = static_cast<int>(x.model->items.size());
            const int n = static_cast<int>(in_.next() % static_cast<unsigned>(length + 3)) - 1;
            if (n > length) {
                break; // fatal
            }
            const core_ln* rest = nth_node(x.real->first, n < 0 ? 0 : n);
            Model r = Model::of(Model::list);
            r.items.assign(x.model->items.begin() + (n < 0 ? 0 : n), x.model->items.end());
            expect_copies(0, [&] { target = tl_n(*x.real, n); });
            tm = std::move(r);
            expect(target.first == rest, "the rest is not shared");
            break;
        }
        case 3: {
            what_ = slot + " = x";
            const Ref<C> x = locate<C>();
            if (inside(x, p, a) && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0) {
                break;
            }
            const core_ln* shared = x.real->first;
            Model r = *x.model;
            expect_copies(0, [&] { target = *x.real; });
            tm = std::move(r);
            expect(target.first == shared, "the nodes are not shared");
            break;
        }
        case 4: {
            what_ = slot + " = move(copy of x)";
            const Ref<C> x = locate<C>();
            Model r = *x.model;
            const long before = Counted::copies;
            C copy(*x.real);
            expect(copy.first == x.real->first && Counted::copies == before,
                "the copy does not share the nodes");
            target = std::move(copy);
            tm = std::move(r);
            break;
        }
        case 5: {
            what_ = slot + " hd and index";
            const Ref<C> x = locate<C>();
            const int length = static_cast<int>(x.model->items.size());
            const int n = static_cast<int>(in_.next() % static_cast<unsigned>(length + 2)) - 1;
            if (length == 0) {
                break; // fatal
            }
            const E h = hd(*x.real);
            expect(matches(h, x.model->items[0]), "hd is " + KVT_to_string(h));
            const core_list& core = *x.real;
            expect(core[n] == nth_node(x.real->first, n < 1 ? 0 : n - 1),
                "the core's index " + std::to_string(n));
            const E e = (*x.real)[n];
            expect(matches(e, x.model->items[static_cast<std::size_t>(n < 1 ? 0 : n - 1)]),
                "index " + std::to_string(n) + " gives " + KVT_to_string(e));
            break;
        }
        case 6: {
            what_ = slot + " ==";
            const Ref<C> x = locate<C>();
            const Ref<C> y = locate<C>();
            const bool want = same(*x.model, *y.model);
            const core_list& cx = *x.real;
            const core_list& cy = *y.real;
            expect((*x.real == *y.real) == want && (*x.real != *y.real) != want,
                KVT_to_string(*x.real) + (want ? " == " : " != ") + KVT_to_string(*y.real)
                    + " does not hold");
            expect((cx == cy) == want && (cx != cy) != want, "the core's comparison differs");
            if constexpr (std::is_same_v<E, Counted>) {
                // One element comparison per position, up to the first unequal
                // one or the first node that both lists share.
                long want_calls = 0;
                const core_ln* l = cx.first;
                const core_ln* r = cy.first;
                for (std::size_t i = 0; l != nullptr && r != nullptr && l != r; ++i) {
                    ++want_calls;
                    if (!same(x.model->items[i], y.model->items[i])) {
                        break;
                    }
                    l = l->next;
                    r = r->next;
                }
                expect_compares("==", want_calls, [&] { return *x.real == *y.real; });
                expect_compares("the core's ==", want_calls, [&] { return cx == cy; });
            }
            break;
        }
        case 7: {
            what_ = slot + " len, inds, alls";
            const Ref<C> x = locate<C>();
            const int length = static_cast<int>(x.model->items.size());
            expect(len(*x.real) == length, "len is " + std::to_string(len(*x.real)));
            check_index_set(inds(*x.real), length);
            break;
        }
        case 8: {
            what_ = slot + " text form";
            const Ref<C> x = locate<C>();
            verify(*x.real, *x.model, "the operand");
            break;
        }
        default:
            if constexpr (std::is_same_v<C, CountedList>) {
                what_ = slot + " = {e1, e2, e3}";
                const Counted e1(static_cast<int>(in_.next() % 8));
                const Counted e2(static_cast<int>(in_.next() % 8));
                const Counted e3(static_cast<int>(in_.next() % 8));
                target = CountedList{e1, e2, e3};
                tm = Model::of_parts(Model::list,
                    {Model::of(Model::counted, e1.v), Model::of(Model::counted, e2.v),
                        Model::of(Model::counted, e3.v)});
            } else if constexpr (std::is_same_v<C, TreeList>) {
                what_ = slot + " = x nested";
                nest(target, tm, [](const Counted& c, const TreeList& inner) {
                    return TreeList(Tree{c, inner}, {});
                });
            } else if constexpr (std::is_same_v<C, NodeList>) {
                what_ = slot + " = x nested";
                nest(target, tm, [](const Counted& c, const NodeList& inner) {
                    return NodeList(Node(c, inner, KVT_string()), NodeList());
                });
            } else {
                what_ = slot + " = slot, then itself";
                const std::size_t b = in_.next() % slots;
                target = p.real[b];
                tm = p.model[b];
                const C& self = target;
                target = self;
            }
            break;
        }
        verify(target, tm, slot);
    }

    // Makes `target` a value nested up to 64 deep around a located value of its
    // own type, one `wrap` per level, so that releasing it takes many nested releases.
    template <class C, class Wrap>
    void nest(C& target, Model& tm, Wrap wrap)
    {
        const Ref<C> x = locate<C>();
        const Counted c(static_cast<int>(in_.next() % 8));
        const unsigned depth = 1 + in_.next() % 64;
        Model r = *x.model;
        C v = *x.real;
        for (unsigned i = 0; i < depth && weight(r) + 3 <= max_weight; ++i) {
            const Model::Kind kind = r.kind;
            r = Model::of_parts(kind, {wrapped_model(Tag<C>{}, c, std::move(r))});
            v = wrap(c, v);
        }
        target = v;
        tm = std::move(r);
    }
    static Model wrapped_model(Tag<TreeList> /*unused*/, const Counted& c, Model inner)
    {
        return Model::of_parts(Model::holder, {Model::of(Model::counted, c.v), std::move(inner)}, "T");
    }
    static Model wrapped_model(Tag<NodeList> /*unused*/, const Counted& c, Model inner)
    {
        return node_model(Model::of(Model::counted, c.v), std::move(inner), Model::of_text(""));
    }
    static Model wrapped_model(Tag<BoxSet> /*unused*/, const Counted& c, Model inner)
    {
        return Model::of_parts(Model::holder, {Model::of(Model::counted, c.v), std::move(inner)}, "B");
    }

    void check_index_set(const KVTSet<int>& s, int n)
    {
        const Model m = index_set_model(n);
        verify(s, m, "the index set");
        const int key = static_cast<int>(in_.next() % static_cast<unsigned>(n + 2));
        check_alls(s, m, key);
    }

    template <class S>
    void check_alls(const S& s, const Model& m, int key)
    {
        using E = typename S::value_type;
        const std::pair<int, bool> want = alls_model(m, key);
        int calls = 0;
        const bool r = alls(
            [&calls, key](const E& e) {
                ++calls;
                return key_of(e) != key;
            },
            s);
        expect(r == want.second && calls == want.first,
            "alls stopping at key " + std::to_string(key) + " made " + std::to_string(calls)
                + " calls, expected " + std::to_string(want.first));
        StopAt<E>::key = key;
        StopAt<E>::calls = 0;
        const bool rf = alls(&StopAt<E>::pred, s);
        expect(rf == want.second && StopAt<E>::calls == want.first,
            "alls with a function stopping at key " + std::to_string(key) + " made "
                + std::to_string(StopAt<E>::calls) + " calls, expected " + std::to_string(want.first));
    }

    // Runs `op`, which must copy exactly `want` counted elements (any number when `want` is negative).
    template <class Op>
    void expect_copies(long want, Op op)
    {
        const long before = Counted::copies;
        op();
        const long made = Counted::copies - before;
        expect(want < 0 || made == want,
            std::to_string(made) + " element copies, expected " + std::to_string(want));
    }

    // Runs the comparison `op`, which must call the elements' `==` exactly `want` times.
    template <class Op>
    void expect_compares(const char* name, long want, Op op)
    {
        const long before = Counted::compares;
        op();
        const long made = Counted::compares - before;
        expect(made == want,
            std::string(name) + " compared " + std::to_string(made) + " elements, expected "
                + std::to_string(want));
    }

    // No node of `a` is a node of `b`.
    void expect_apart(const core_set& a, const core_set& b)
    {
        for (const core_sn* p = a.first; p != nullptr; p = p->next) {
            for (const core_sn* q = b.first; q != nullptr; q = q->next) {
                if (p == q) {
                    expect(false, "two sets share a node");
                    return;
                }
            }
        }
    }

    // The operations on sets of any element type.
    template <class S>
    void set_step(unsigned op)
    {
        using E = typename S::value_type;
        Pool<S>& p = pool<S>();
        const int a = static_cast<int>(in_.next() % slots);
        S& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = std::string(p.name) + " " + std::to_string(a);
        switch (op % 13) {
        case 0:
        case 1: {
            const bool node = op % 13 == 1;
            what_ = slot + (node ? ".insert(node)" : ".insert(value)");
            with_element(Tag<E>{}, [&](const E& e, const Model& em) {
                Model r = tm;
                insert(r, em);
                if (weight(r) > max_weight) {
                    return;
                }
                // A value is looked for before a node is made for it, so a
                // value already present is not copied; a node comes copied.
                const bool added = r.items.size() > tm.items.size();
                expect_copies(node || added ? copies_of(em) : 0, [&] {
                    if (node) {
                        target.insert(new KVTSetNode<E>(e));
                    } else {
                        target.insert(e);
                    }
                });
                tm = std::move(r);
            });
            break;
        }
        case 2: {
            const unsigned b = in_.next();
            if (tm.items.empty()) {
                break; // outside the contract
            }
            if (tm.items.size() == 1 || b % 2 == 0) {
                what_ = slot + ".remove_first()";
                target.remove_first();
                tm.items.erase(tm.items.begin());
            } else {
                const std::size_t k = b % (tm.items.size() - 1);
                what_ = slot + ".remove_next(node " + std::to_string(k) + ")";
                core_sn* n = target.first;
                for (std::size_t i = 0; i < k; ++i) {
                    n = n->next;
                }
                target.remove_next(n);
                tm.items.erase(tm.items.begin() + static_cast<std::ptrdiff_t>(k + 1));
            }
            break;
        }
        case 3:
            what_ = slot + ".clear()";
            target.clear();
            tm.items.clear();
            break;
        case 4:
        case 5: {
            const bool core = op % 13 == 5;
            what_ = slot + (core ? " assign(&target, &x)" : " = x");
            const Ref<S> x = locate<S>();
            const std::size_t bystander = in_.next() % slots;
            const bool from_inside = inside(x, p, a);
            if (from_inside && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0) {
                break;
            }
            Model r = *x.model;
            const long before = Counted::copies;
            if (core) {
                p.real[bystander].assign(&target, operand(*x.real));
            } else {
                target = *x.real;
            }
            if (!from_inside) {
                const long want = x.real == &target ? 0 : copies_of_items(r);
                expect(Counted::copies - before == want,
                    std::to_string(Counted::copies - before) + " element copies, expected "
                        + std::to_string(want));
            }
            tm = std::move(r);
            if (!from_inside && x.real != &target) {
                expect_apart(target, *x.real);
            }
            break;
        }
        case 6:
        case 7: {
            const bool core = op % 13 == 7;
            const Ref<S> x = locate<S>();
            const Ref<S> y = locate<S>();
            const unsigned which = in_.next() % 3;
            what_ = slot + " = x " + "*+%"[which] + (core ? " &y" : " y");
            Model r = which == 0 ? keep(*x.model, *y.model, true)
                : which == 1     ? set_union(*x.model, *y.model)
                                 : keep(*x.model, *y.model, false);
            if (weight(r) > max_weight) {
                break;
            }
            // The core's result is a copy of x, trimmed, or for the union a
            // copy of x with a copy of each element of y that x lacks; the
            // typed forms copy only the elements of the result.
            const bool nothing_kept = which == 0 && (x.model->items.empty() || y.model->items.empty());
            const long copies = !core || which == 1 ? copies_of_items(r)
                : nothing_kept                      ? 0
                                                    : copies_of_items(*x.model);
            if (core) {
                core_set* y_ptr = operand(*y.real);
                std::unique_ptr<core_set> made;
                expect_copies(copies, [&] {
                    made.reset(which == 0 ? *x.real * y_ptr : which == 1 ? *x.real + y_ptr : *x.real % y_ptr);
                });
                if (in_.next() % 2 == 0) {
                    target.assign(&target, made.get());
                } else {
                    target = S(std::move(*made));
                }
            } else {
                S made;
                expect_copies(copies, [&] {
                    made = which == 0 ? *x.real * *y.real
                        : which == 1  ? *x.real + *y.real
                                      : *x.real % *y.real;
                });
                target = std::move(made);
            }
            tm = std::move(r);
            break;
        }
        case 8: {
            what_ = slot + " comparisons";
            const Ref<S> x = locate<S>();
            const Ref<S> y = locate<S>();
            const Model& mx = *x.model;
            const Model& my = *y.model;
            const bool eq = same(mx, my);
            const bool le = mx.items.size() <= my.items.size() && subset(mx, my);
            const bool lt = mx.items.size() < my.items.size() && subset(mx, my);
            const S& sx = *x.real;
            const S& sy = *y.real;
            core_set* py = operand(sy);
            expect((sx == sy) == eq && (sx != sy) != eq && (sx <= sy) == le && (sx < sy) == lt,
                "typed comparisons of " + KVT_to_string(sx) + " and " + KVT_to_string(sy));
            expect((sx == py) == eq && (sx != py) != eq && (sx <= py) == le && (sx < py) == lt,
                "core comparisons of " + KVT_to_string(sx) + " and " + KVT_to_string(sy));
            expect(sx.is_subset_of(sy) == subset(mx, my), "is_subset_of");
            if constexpr (std::is_same_v<E, Counted>) {
                // The counts decide first; only then is each element searched for.
                const long sub = subset_calls(mx, my);
                const std::size_t nx = mx.items.size();
                const std::size_t ny = my.items.size();
                expect_compares("==", nx == ny ? sub : 0, [&] { return sx == sy; });
                expect_compares("<=", nx <= ny ? sub : 0, [&] { return sx <= sy; });
                expect_compares("<", nx < ny ? sub : 0, [&] { return sx < sy; });
                expect_compares("== &y", nx == ny ? sub : 0, [&] { return sx == py; });
                expect_compares("<= &y", nx <= ny ? sub : 0, [&] { return sx <= py; });
                expect_compares("< &y", nx < ny ? sub : 0, [&] { return sx < py; });
                expect_compares("is_subset_of", sub, [&] { return sx.is_subset_of(sy); });
            }
            break;
        }
        case 9: {
            what_ = slot + " membership";
            const Ref<S> x = locate<S>();
            with_element(Tag<E>{}, [&](const E& e, const Model& em) {
                const bool want = has(*x.model, em);
                KVTSetNode<E> probe(e);
                expect(x.real->contains(e) == want && (*x.real)[&probe] == want,
                    text_of(e) + (want ? " is not found in " : " is found in ") + KVT_to_string(*x.real));
                if constexpr (std::is_same_v<E, Counted>) {
                    expect_compares(
                        "membership", member_calls(*x.model, em), [&] { return (*x.real)[&probe]; });
                }
            });
            break;
        }
        case 10: {
            what_ = slot + " alls";
            const Ref<S> x = locate<S>();
            check_alls(*x.real, *x.model, static_cast<int>(in_.next() % 8));
            break;
        }
        case 11: {
            what_ = slot + " = move(copy of x)";
            const Ref<S> x = locate<S>();
            Model r = *x.model;
            const long before = Counted::copies;
            S copy(*x.real);
            expect(
                Counted::copies - before == copies_of_items(r), "the copy does not copy each element once");
            expect_apart(copy, *x.real);
            target = std::move(copy);
            tm = std::move(r);
            break;
        }
        default:
            if constexpr (std::is_same_v<S, CountedSet>) {
                what_ = slot + " = {e1, e2, e3}";
                Model r = Model::of(Model::set);
                const Counted e1(static_cast<int>(in_.next() % 8));
                const Counted e2(static_cast<int>(in_.next() % 8));
                const Counted e3(static_cast<int>(in_.next() % 8));
                for (const Counted* e : {&e1, &e2, &e3}) {
                    insert(r, Model::of(Model::counted, e->v));
                }
                target = CountedSet{e1, e2, e3};
                tm = std::move(r);
            } else if constexpr (std::is_same_v<S, IndexSet>) {
                what_ = slot + " = inds(list)";
                const Ref<CountedList> x = locate<CountedList>();
                Model r = index_set_model(len(*x.real));
                target = inds(*x.real);
                tm = std::move(r);
            } else if constexpr (std::is_same_v<S, CharSet>) {
                what_ = slot + " = elems(text)";
                const Ref<KVT_string> x = locate<KVT_string>();
                Model r = Model::of(Model::set);
                for (char c : x.model->s) {
                    insert(r, Model::of(Model::character, static_cast<unsigned char>(c)));
                }
                target = elems(*x.real);
                tm = std::move(r);
            } else if constexpr (std::is_same_v<S, BoxSet>) {
                what_ = slot + " = x nested";
                nest(target, tm, [](const Counted& c, const BoxSet& inner) {
                    BoxSet s;
                    s.insert(Box{c, inner});
                    return s;
                });
            } else {
                what_ = slot + " text form";
                const Ref<S> x = locate<S>();
                verify(*x.real, *x.model, "the operand");
            }
            break;
        }
        verify(target, tm, slot);
    }

    // The family bytes from this one on pick the steps of the hash index:
    // large sets of hashable and unhashable elements, and a map.
    static constexpr unsigned engine_families = 252;

    void engine_step(unsigned family, unsigned op)
    {
        switch (family) {
        case 0: engine_set_step<IndexSet>(op); break;
        case 1: engine_set_step<CountedSet>(op); break;
        case 2: engine_set_step<CharSet>(op); break;
        default: map_step(op); break;
        }
    }

    // An element from a byte, over the byte's whole range, so that sets grow
    // past the size at which they keep an index.
    static int engine_element(Tag<int> /*unused*/, unsigned b) { return static_cast<int>(b); }
    static Counted engine_element(Tag<Counted> /*unused*/, unsigned b)
    {
        return Counted(static_cast<int>(b));
    }
    static KVT_char engine_element(Tag<KVT_char> /*unused*/, unsigned b)
    {
        return KVT_char(static_cast<char>(b));
    }
    static Model engine_model(Tag<int> /*unused*/, unsigned b)
    {
        return Model::of(Model::number, static_cast<int>(b));
    }
    static Model engine_model(Tag<Counted> /*unused*/, unsigned b)
    {
        return Model::of(Model::counted, static_cast<int>(b));
    }
    static Model engine_model(Tag<KVT_char> /*unused*/, unsigned b)
    {
        return Model::of(Model::character, static_cast<int>(b));
    }

    // The node at position `k` of a set's chain.
    static core_sn* chain_node(const core_set& s, std::size_t k)
    {
        core_sn* n = s.first;
        for (; k > 0; --k) {
            n = n->next;
        }
        return n;
    }

    // Erase, reserve, and hand edits announced through chain_changed(), on
    // sets whose elements span a byte: an element changed in place, a node
    // replaced by relinking, the first node released and a new one linked
    // first (perhaps at the same address), a node unlinked by hand.
    template <class S>
    void engine_set_step(unsigned op)
    {
        using E = typename S::value_type;
        using Node = KVTSetNode<E>;
        Pool<S>& p = pool<S>();
        const int a = static_cast<int>(in_.next() % slots);
        S& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = std::string(p.name) + " " + std::to_string(a);
        const std::size_t size = tm.items.size();
        switch (op % 9) {
        case 0:
        case 2: {
            const bool adding = op % 9 == 0;
            const unsigned base = in_.next();
            const unsigned n = in_.next() % 33;
            const unsigned stride = 1 + in_.next() % 7;
            what_ = slot + (adding ? " insert a run of " : " erase a run of ") + std::to_string(n);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned b = (base + i * stride) % 256;
                const Model em = engine_model(Tag<E>{}, b);
                const E e = engine_element(Tag<E>{}, b);
                if (adding) {
                    Model r = tm;
                    insert(r, em);
                    if (weight(r) > max_weight) {
                        break;
                    }
                    target.insert(e);
                    tm = std::move(r);
                } else {
                    const bool want = has(tm, em);
                    expect(target.erase(e) == want, text_of(e) + (want ? " was not erased" : " was erased"));
                    erase(tm, em);
                }
            }
            break;
        }
        case 1: {
            const unsigned b = in_.next();
            const Model em = engine_model(Tag<E>{}, b);
            const E e = engine_element(Tag<E>{}, b);
            what_ = slot + ".erase(" + text_of(e) + ")";
            const bool want = has(tm, em);
            expect(target.erase(e) == want, want ? "a present element was not erased" : "an absent one was");
            erase(tm, em);
            break;
        }
        case 3: {
            const std::size_t n = 4 * std::size_t{in_.next()};
            what_ = slot + ".reserve(" + std::to_string(n) + ")";
            target.reserve(n);
            break;
        }
        case 4:
        case 5:
        case 6: {
            const std::size_t k = size == 0 ? 0 : in_.next() % size;
            const unsigned b = in_.next();
            const Model em = engine_model(Tag<E>{}, b);
            if (size == 0 || has(tm, em)) {
                break;
            }
            const E e = engine_element(Tag<E>{}, b);
            if (op % 9 == 4) {
                what_ = slot + " element " + std::to_string(k) + " changed in place to " + text_of(e);
                static_cast<Node*>(chain_node(target, k))->hd = e;
                target.chain_changed();
                tm.items[k] = em;
            } else if (op % 9 == 5) {
                what_ = slot + " node " + std::to_string(k) + " replaced by a node of " + text_of(e);
                core_sn* fresh = new Node(e);
                core_sn* old = chain_node(target, k);
                fresh->next = old->next;
                if (k == 0) {
                    target.first = fresh;
                } else {
                    chain_node(target, k - 1)->next = fresh;
                }
                old->next = nullptr;
                old->del();
                target.chain_changed();
                tm.items[k] = em;
            } else {
                what_ = slot + " first node released, a node of " + text_of(e) + " linked first";
                core_sn* old = target.first;
                target.first = old->next;
                old->next = nullptr;
                old->del();
                core_sn* fresh = nullptr;
                try {
                    fresh = new Node(e);
                } catch (...) {
                    --target.count;
                    target.chain_changed();
                    tm.items.erase(tm.items.begin());
                    throw;
                }
                fresh->next = target.first;
                target.first = fresh;
                target.chain_changed();
                tm.items[0] = em;
            }
            break;
        }
        case 7: {
            const unsigned b = in_.next();
            const Model em = engine_model(Tag<E>{}, b);
            const E e = engine_element(Tag<E>{}, b);
            what_ = slot + " membership of " + text_of(e) + ", in a copy too";
            const bool want = has(tm, em);
            Node probe(e);
            expect(target.contains(e) == want && target[&probe] == want,
                text_of(e) + (want ? " is not found" : " is found"));
            const S copy(target);
            expect(copy.contains(e) == want && copy[&probe] == want,
                text_of(e) + (want ? " is not found in a copy" : " is found in a copy"));
            verify(copy, tm, "the copy");
            break;
        }
        default: {
            if (size == 0) {
                break;
            }
            const std::size_t k = in_.next() % size;
            what_ = slot + " node " + std::to_string(k) + " unlinked by hand";
            core_sn* old = chain_node(target, k);
            if (k == 0) {
                target.first = old->next;
            } else {
                chain_node(target, k - 1)->next = old->next;
            }
            --target.count;
            old->next = nullptr;
            old->del();
            target.chain_changed();
            tm.items.erase(tm.items.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
        }
        verify(target, tm, slot);
    }

    // The operations of a map from keys below 64 to sets: put, erase, at()
    // changing a value in place, look-ups, erase_if, reserve, copies, dom and rng.
    void map_step(unsigned op)
    {
        Pool<SetMap>& p = pool<SetMap>();
        const int a = static_cast<int>(in_.next() % slots);
        SetMap& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = "SetMap " + std::to_string(a);
        const int k = static_cast<int>(in_.next() % 64);
        Model* pair = pair_of(tm, k);
        switch (op % 10) {
        case 0: {
            what_ = slot + ".put(" + std::to_string(k) + ", x)";
            const Ref<CountedSet> x = locate<CountedSet>();
            Model r = tm;
            put(r, k, *x.model);
            if (weight(r) > max_weight) {
                break;
            }
            target.put(k, *x.real);
            tm = std::move(r);
            break;
        }
        case 1: {
            const unsigned n = in_.next() % 33;
            const unsigned stride = 1 + in_.next() % 7;
            what_ = slot + " put a run of " + std::to_string(n);
            for (unsigned i = 0; i < n; ++i) {
                const int key = static_cast<int>((static_cast<unsigned>(k) + i * stride) % 64);
                const Counted c(static_cast<int>(i % 8));
                Model r = tm;
                put(r, key, Model::of_parts(Model::set, {Model::of(Model::counted, c.v)}));
                if (weight(r) > max_weight) {
                    break;
                }
                target.put(key, CountedSet{c});
                tm = std::move(r);
            }
            break;
        }
        case 2: {
            what_ = slot + ".erase(" + std::to_string(k) + ")";
            const bool want = pair != nullptr;
            expect(target.erase(k) == want, want ? "a present key was not erased" : "an absent key was");
            if (want) {
                tm.items.erase(tm.items.begin() + (pair - tm.items.data()));
            }
            break;
        }
        case 3:
        case 4: {
            if (pair == nullptr) {
                break; // fatal
            }
            const CountedSet* place = &target.find(k)->second;
            CountedSet& v = target.at(k);
            expect(&v == place, "at() does not give the value in place");
            if (op % 10 == 3) {
                const Counted c(static_cast<int>(in_.next() % 8));
                what_ = slot + ".at(" + std::to_string(k) + ").insert(" + text_of(c) + ")";
                Model r = pair->items[1];
                insert(r, Model::of(Model::counted, c.v));
                if (weight(tm) + 2 > max_weight) {
                    break;
                }
                v.insert(c);
                pair->items[1] = std::move(r);
            } else {
                what_ = slot + ".at(" + std::to_string(k) + ") = x";
                const Ref<CountedSet> x = locate<CountedSet>();
                if (weight(tm) + weight(*x.model) > max_weight) {
                    break;
                }
                Model r = *x.model;
                v = *x.real;
                pair->items[1] = std::move(r);
            }
            break;
        }
        case 5: {
            what_ = slot + " look-ups of " + std::to_string(k);
            const SetMap& view = target;
            const bool want = pair != nullptr;
            expect(view.contains(k) == want && (view.find(k) == view.end()) != want,
                std::to_string(k) + (want ? " is not found" : " is found"));
            if (want) {
                expect(matches(view[k], pair->items[1]) && &view.at(k) == &view[k],
                    "the value of " + std::to_string(k) + " is " + KVT_to_string(view[k]));
            }
            break;
        }
        case 6: {
            const int mod = 1 + static_cast<int>(in_.next() % 5);
            const int rem = static_cast<int>(in_.next()) % mod;
            what_ = slot + ".erase_if(key % " + std::to_string(mod) + " == " + std::to_string(rem) + ")";
            Model r = Model::of(Model::map);
            for (const Model& q : tm.items) {
                if (q.items[0].v % mod != rem) {
                    r.items.push_back(q);
                }
            }
            const std::size_t went
                = target.erase_if([mod, rem](const SetMap::value_type& q) { return q.first % mod == rem; });
            expect(went == tm.items.size() - r.items.size(), "erase_if counted " + std::to_string(went));
            tm = std::move(r);
            break;
        }
        case 7: {
            const std::size_t n = 4 * std::size_t{in_.next()};
            what_ = slot + ".reserve(" + std::to_string(n) + ")";
            target.reserve(n);
            break;
        }
        case 8: {
            const std::size_t b = in_.next() % slots;
            what_ = slot + " = SetMap " + std::to_string(b) + ", looked up in a copy";
            const SetMap copy(p.real[b]);
            expect(copy.contains(k) == (pair_of(p.model[b], k) != nullptr), "the copy's look-up");
            Model r = p.model[b];
            target = p.real[b];
            tm = std::move(r);
            break;
        }
        default: {
            what_ = slot + " dom, rng, ==";
            Model d = Model::of(Model::set);
            Model values = Model::of(Model::set);
            for (const Model& q : tm.items) {
                d.items.push_back(q.items[0]);
                if (!has(values, q.items[1])) {
                    values.items.push_back(q.items[1]);
                }
            }
            verify(dom(target), d, "dom");
            verify(rng(target), values, "rng");
            const std::size_t b = in_.next() % slots;
            const bool want = same(tm, p.model[b]);
            expect((target == p.real[b]) == want && (target != p.real[b]) != want,
                "comparison with SetMap " + std::to_string(b));
            break;
        }
        }
        verify(target, tm, slot);
    }

    // The quantifiers, the choice and the comprehension over `t`, with the
    // predicate of `CharClass` in both forms.
    void check_text_walks(const KVT_string& t, bool by_function)
    {
        const std::string& s = t.KVT_f1;
        const int n = static_cast<int>(s.size());
        int first_in = n;
        int first_out = n;
        int count = 0;
        int one_stop = n;
        char candidate = 0;
        int in_class = 0;
        std::string mapped;
        for (int i = 0; i < n; ++i) {
            const char c = s[static_cast<std::size_t>(i)];
            if (!CharClass::holds(c)) {
                first_out = first_out == n ? i : first_out;
                continue;
            }
            ++in_class;
            mapped += CharClass::shift(c);
            first_in = first_in == n ? i : first_in;
            if (count == 0) {
                candidate = c;
                count = 1;
            } else if (count == 1 && c != candidate) {
                count = 2;
                one_stop = i;
            }
        }
        const auto calls_to = [n](int stop) { return stop == n ? n : stop + 1; };
        int lambda_calls = 0;
        const auto pred = [&lambda_calls](const KVT_char& c) {
            ++lambda_calls;
            return CharClass::holds(c.KVT_f1);
        };
        const auto quantify = [&](auto quantifier, int expected_calls, bool expected, const char* name) {
            CharClass::calls = 0;
            lambda_calls = 0;
            const bool r = quantifier();
            const int calls = by_function ? CharClass::calls : lambda_calls;
            expect(r == expected && calls == expected_calls,
                std::string(name) + " gave " + KVT_bool_to_string(r) + " after " + std::to_string(calls)
                    + " calls, expected " + KVT_bool_to_string(expected) + " after "
                    + std::to_string(expected_calls));
        };
        quantify([&] { return by_function ? allt(&CharClass::pred, t) : allt(pred, t); }, calls_to(first_out),
            first_out == n, "allt");
        quantify([&] { return by_function ? existst(&CharClass::pred, t) : existst(pred, t); },
            calls_to(first_in), first_in < n, "existst");
        quantify([&] { return by_function ? exists1t(&CharClass::pred, t) : exists1t(pred, t); },
            calls_to(one_stop), count == 1, "exists1t");
        if (first_in < n) {
            quantify(
                [&] {
                    const KVT_char c = by_function ? KVT_chooset(&CharClass::pred, t) : KVT_chooset(pred, t);
                    return c.KVT_f1 == s[static_cast<std::size_t>(first_in)];
                },
                first_in + 1, true, "KVT_chooset");
        }
        CharClass::calls = 0;
        CharClass::maps = 0;
        lambda_calls = 0;
        int lambda_maps = 0;
        const KVT_string r = by_function ? KVT_comptt(&CharClass::map, &CharClass::pred, t)
                                         : KVT_comptt(
                                             [&lambda_maps](const KVT_char& c) {
                                                 ++lambda_maps;
                                                 return KVT_char(CharClass::shift(c.KVT_f1));
                                             },
                                             pred, t);
        const int calls = by_function ? CharClass::calls : lambda_calls;
        const int maps = by_function ? CharClass::maps : lambda_maps;
        expect(r.KVT_f1 == mapped && calls == n && maps == in_class,
            "KVT_comptt gave " + KVT_to_string(r) + " with " + std::to_string(calls) + " tests and "
                + std::to_string(maps) + " maps");
    }

    void text_step(unsigned op)
    {
        Pool<KVT_string>& p = pool<KVT_string>();
        const int a = static_cast<int>(in_.next() % slots);
        KVT_string& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = "KVT_string " + std::to_string(a);
        switch (op % 8) {
        case 0: {
            what_ = slot + " = x + c";
            const Ref<KVT_string> x = locate<KVT_string>();
            const char c = static_cast<char>(in_.next());
            if (x.model->s.size() >= max_text) {
                break;
            }
            Model r = Model::of_text(x.model->s + c);
            target = *x.real + KVT_char(c);
            tm = std::move(r);
            break;
        }
        case 1: {
            what_ = slot + " = x";
            const Ref<KVT_string> x = locate<KVT_string>();
            Model r = *x.model;
            target = *x.real;
            tm = std::move(r);
            break;
        }
        case 2: {
            what_ = slot + " = bytes";
            std::string s;
            for (unsigned n = in_.next() % 9; n > 0; --n) {
                s += static_cast<char>(in_.next());
            }
            tm = Model::of_text(s);
            target = KVT_string(s);
            break;
        }
        case 3: {
            what_ = slot + " = KVT_comptt";
            const Ref<KVT_string> x = locate<KVT_string>();
            CharClass::mod = 1 + in_.next() % 4;
            CharClass::rem = in_.next() % CharClass::mod;
            std::string s;
            for (char c : x.model->s) {
                if (CharClass::holds(c)) {
                    s += CharClass::shift(c);
                }
            }
            target = KVT_comptt(&CharClass::map, &CharClass::pred, *x.real);
            tm = Model::of_text(s);
            break;
        }
        case 4: {
            what_ = slot + " quantifiers";
            const Ref<KVT_string> x = locate<KVT_string>();
            CharClass::mod = 1 + in_.next() % 4;
            CharClass::rem = in_.next() % CharClass::mod;
            check_text_walks(*x.real, in_.next() % 2 == 0);
            break;
        }
        case 5: {
            what_ = slot + " elems, inds, isin";
            const Ref<KVT_string> x = locate<KVT_string>();
            Model chars = Model::of(Model::set);
            for (char c : x.model->s) {
                insert(chars, Model::of(Model::character, static_cast<unsigned char>(c)));
            }
            verify(elems(*x.real), chars, "elems");
            check_index_set(inds(*x.real), static_cast<int>(x.model->s.size()));
            const char c = static_cast<char>(in_.next());
            expect(isin(KVT_char(c), *x.real) == (x.model->s.find(c) != std::string::npos), "isin");
            break;
        }
        case 6: {
            what_ = slot + " ==, len";
            const Ref<KVT_string> x = locate<KVT_string>();
            const Ref<KVT_string> y = locate<KVT_string>();
            const bool want = x.model->s == y.model->s;
            expect((*x.real == *y.real) == want && (*x.real != *y.real) != want, "text equality");
            expect(len(*x.real) == static_cast<int>(x.model->s.size()), "len");
            break;
        }
        default: {
            what_ = slot + " text form";
            const Ref<KVT_string> x = locate<KVT_string>();
            verify(*x.real, *x.model, "the operand");
            expect(KVT_string_to_string(*x.real) == form(*x.model), "KVT_string_to_string");
            break;
        }
        }
        verify(target, tm, slot);
    }

    // Field assignments, whole-record assignments and comparisons of records.
    void node_step(unsigned op)
    {
        Pool<Node>& p = pool<Node>();
        const int a = static_cast<int>(in_.next() % slots);
        Node& target = p.real[static_cast<std::size_t>(a)];
        Model& tm = p.model[static_cast<std::size_t>(a)];
        const std::string slot = "Node " + std::to_string(a);
        switch (op % 6) {
        case 0: {
            what_ = slot + ".KVT_f1 = c";
            target.KVT_f1 = Counted(static_cast<int>(in_.next() % 8));
            tm.items[0] = Model::of(Model::counted, target.KVT_f1.v);
            break;
        }
        case 1: {
            what_ = slot + ".KVT_f3 = x";
            const Ref<KVT_string> x = locate<KVT_string>();
            Model r = *x.model;
            target.KVT_f3 = *x.real;
            tm.items[2] = std::move(r);
            break;
        }
        case 2: {
            what_ = slot + ".KVT_f2 = x";
            const Ref<NodeList> x = locate<NodeList>();
            Model r = *x.model;
            if (weight(r) + weight(tm) > max_weight
                || (inside(x, p, a) && x.real != &target.KVT_f2 && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0)) {
                break;
            }
            target.KVT_f2 = *x.real;
            tm.items[1] = std::move(r);
            break;
        }
        case 3: {
            what_ = slot + " = x";
            const Ref<Node> x = locate<Node>();
            if (inside(x, p, a) && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0) {
                break;
            }
            Model r = *x.model;
            target = *x.real;
            tm = std::move(r);
            break;
        }
        case 4: {
            what_ = slot + " = Node(c, l, t)";
            const Counted c(static_cast<int>(in_.next() % 8));
            const Ref<NodeList> l = locate<NodeList>();
            const Ref<KVT_string> t = locate<KVT_string>();
            Model r = node_model(Model::of(Model::counted, c.v), *l.model, *t.model);
            if (weight(r) > max_weight) {
                break;
            }
            target = Node(c, *l.real, *t.real);
            tm = std::move(r);
            break;
        }
        default: {
            what_ = slot + " ==";
            const Ref<Node> x = locate<Node>();
            const Ref<Node> y = locate<Node>();
            const bool want = same(*x.model, *y.model);
            expect((*x.real == *y.real) == want && (*x.real != *y.real) != want,
                KVT_to_string(*x.real) + (want ? " == " : " != ") + KVT_to_string(*y.real)
                    + " does not hold");
            break;
        }
        }
        verify(target, tm, slot);
    }

    Bytes in_;
    std::tuple<Pool<CountedList>, Pool<CountedSet>, Pool<KVT_string>, Pool<ListList>, Pool<ListSet>,
        Pool<SetList>, Pool<RecList>, Pool<TreeList>, Pool<BoxSet>, Pool<NodeList>, Pool<Node>,
        Pool<IndexSet>, Pool<CharSet>, Pool<SetMap>>
        pools_;
    std::size_t steps_ = 0;
    std::size_t step_offset_ = 0;
    std::string what_;
    std::string fault_;
};

// Runs the operations that `data` decodes to; when every value has gone, the
// count of live elements must be back where it was. Returns the first broken
// property, or "".
inline std::string check_containers(const std::uint8_t* data, std::size_t size)
{
    const long live = Counted::live;
    std::string fault;
    {
        Checker c(data, size);
        fault = c.run();
    }
    if (fault.empty() && Counted::live != live) {
        fault = std::to_string(Counted::live - live) + " counted elements outlive their containers";
    }
    return fault;
}

} // namespace kvt_fuzz

#endif
