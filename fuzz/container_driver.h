// The container check's driver: the input, the pools of values beside their models, the decoding of
// operands and the checks that every container's steps share. Each container's steps live in a header of
// their own; container_check.h gathers them.
#ifndef FUZZ_CONTAINER_DRIVER_H
#define FUZZ_CONTAINER_DRIVER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
// the end; the first broken property ends the run. The steps of each container
// are defined in the container's own header, all of which container_check.h
// includes: use the checker through it.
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

    // The steps of each container, defined in its own header.
    template <class C>
    void list_step(unsigned op); // list_check.h
    template <class S>
    void set_step(unsigned op); // set_check.h
    template <class S>
    void engine_set_step(unsigned op); // set_check.h
    void expect_apart(const core_set& a, const core_set& b); // set_check.h
    void map_step(unsigned op); // map_check.h
    void text_step(unsigned op); // text_check.h
    void check_text_walks(const KVT_string& t, bool by_function); // text_check.h
    void node_step(unsigned op); // record_check.h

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

} // namespace kvt_fuzz

#endif
