// The container check's steps on lists of any element type: prepend, `+`, `tl_n`, `hd`, indexing,
// assignment, copies, comparison, `len`, `inds` and nesting, each checked against its model.
#ifndef FUZZ_LIST_CHECK_H
#define FUZZ_LIST_CHECK_H

#include <string>
#include <type_traits>
#include <utility>

#include "fuzz/container_driver.h"

namespace kvt_fuzz {

// The operations on lists of any element type.
template <class C>
void Checker::list_step(unsigned op)
{
    using E = typename C::value_type;
    // The slot picked here is the only one this step writes. Source operands come from locate and
    // may be the target itself or something held inside it, so the cases read what they need from
    // a source before they write the target.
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
            // Too heavy a result is dropped before the real list is touched, so list and model
            // both keep their old value.
            if (weight(r) > max_weight) {
                return;
            }
            // Read before the assignment: when the tail is the target itself, its `first` is about
            // to change.
            const core_ln* shared = tail.real->first;
            // Only the new element may be copied. Any copy of a tail element would push the count
            // past copies_of(em).
            expect_copies(copies_of(em), [&] { target = C(e, *tail.real); });
            tm = std::move(r);
            expect(
                target.first != nullptr && target.first->next == shared, "the tail's nodes are not shared");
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
        // The right operand's first node and the left length are both taken now, because x or y
        // may be the target and would be overwritten below.
        const core_ln* shared = y.real->first;
        const int left = len(*x.real);
        // The left operand's elements are copied and the right operand's are not, since its nodes
        // become the end of the result.
        expect_copies(copies_of_items(*x.model), [&] { target = *x.real + *y.real; });
        tm = std::move(r);
        // With two elements in x, the node at position 2 of the result must be y's own first node.
        // With x empty, position 0 is already that node.
        expect(nth_node(target.first, left) == shared, "the right operand's nodes are not shared");
        break;
    }
    case 2: {
        what_ = slot + " = tl_n";
        const Ref<C> x = locate<C>();
        const int length = static_cast<int>(x.model->items.size());
        // n runs from -1 to length + 1. For a list of two that is -1 to 3: -1 and 0 drop nothing,
        // 2 drops both elements, and 3 is past the end and is skipped below.
        const int n = static_cast<int>(in_.next() % static_cast<unsigned>(length + 3)) - 1;
        if (n > length) {
            break; // fatal
        }
        // A negative n counts as 0, here and in the model, so the result must then start at x's
        // own first node.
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
        // A source that lies inside the target's own elements is used only when
        // KVT_FUZZ_ASSIGN_FROM_INSIDE is not 0. Otherwise the step ends with nothing changed.
        if (inside(x, p, a) && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0) {
            break;
        }
        const core_ln* shared = x.real->first;
        // The model is copied out first because x.model may be part of tm, which the move below
        // overwrites.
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
        // The assignment below reads from this local copy and not from x, so this case needs no
        // test for a source inside the target.
        C copy(*x.real);
        expect(copy.first == x.real->first && Counted::copies == before, "the copy does not share the nodes");
        target = std::move(copy);
        tm = std::move(r);
        break;
    }
    case 5: {
        what_ = slot + " hd and index";
        const Ref<C> x = locate<C>();
        const int length = static_cast<int>(x.model->items.size());
        // n runs from -1 to length, and an index counts from 1. In a list of three, -1, 0 and 1
        // all give the first element and 3 gives the last. The byte is read before the empty test,
        // so an empty list uses up the same input.
        const int n = static_cast<int>(in_.next() % static_cast<unsigned>(length + 2)) - 1;
        if (length == 0) {
            break; // fatal
        }
        const E h = hd(*x.real);
        expect(matches(h, x.model->items[0]), "hd is " + KVT_to_string(h));
        // Through the core type the index gives the node itself, so it is compared by address. The
        // typed index below gives the element.
        const core_list& core = *x.real;
        expect(
            core[n] == nth_node(x.real->first, n < 1 ? 0 : n - 1), "the core's index " + std::to_string(n));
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
        // The core references choose the comparison of the base type, which must agree with the
        // typed one.
        const core_list& cx = *x.real;
        const core_list& cy = *y.real;
        expect((*x.real == *y.real) == want && (*x.real != *y.real) != want,
            KVT_to_string(*x.real) + (want ? " == " : " != ") + KVT_to_string(*y.real) + " does not hold");
        expect((cx == cy) == want && (cx != cy) != want, "the core's comparison differs");
        if constexpr (std::is_same_v<E, Counted>) {
            // One element comparison per position, up to the first unequal
            // one or the first node that both lists share.
            long want_calls = 0;
            const core_ln* l = cx.first;
            const core_ln* r = cy.first;
            // `i` keeps the models in step with the two chains. For {1, 2, 5} and {1, 3, 5} on
            // separate nodes the count is 2, as the second pair is unequal. If both lists are one
            // element put before the same tail, the count is at most 1, and a list compared with
            // itself needs none.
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
        // The expected indices come from the model's length and not from len of the real list.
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
            // The callback wraps the old list in one new element with nothing after it, so each
            // such step makes the nesting one level deeper.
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
            // Assigning through a second name for the same object makes a plain self-assignment,
            // which must leave the list as it was. The slot b drawn above may also equal a.
            const C& self = target;
            target = self;
        }
        break;
    }
    // Reached after each case, also after one that gave up early, so a skipped operation still has
    // to leave the target equal to its model.
    verify(target, tm, slot);
}

} // namespace kvt_fuzz

#endif
