// The container check's steps on sets of any element type: insertion, removal, assignment, the set algebra,
// comparisons and membership, and the steps that work the hash index of large sets.
#ifndef FUZZ_SET_CHECK_H
#define FUZZ_SET_CHECK_H

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "fuzz/container_driver.h"

namespace kvt_fuzz {

// An element from a byte, over the byte's whole range, so that sets grow
// past the size at which they keep an index.
inline int engine_element(Tag<int> /*unused*/, unsigned b) { return static_cast<int>(b); }
// The value and the kind must match those of the engine_model overload for the same type, or the
// set and its model would drift apart.
inline Counted engine_element(Tag<Counted> /*unused*/, unsigned b) { return Counted(static_cast<int>(b)); }
inline KVT_char engine_element(Tag<KVT_char> /*unused*/, unsigned b)
{
    // Where char is signed, a byte from 128 up becomes negative here: 200 is stored as -56.
    return KVT_char(static_cast<char>(b));
}
inline Model engine_model(Tag<int> /*unused*/, unsigned b)
{
    return Model::of(Model::number, static_cast<int>(b));
}
inline Model engine_model(Tag<Counted> /*unused*/, unsigned b)
{
    return Model::of(Model::counted, static_cast<int>(b));
}
inline Model engine_model(Tag<KVT_char> /*unused*/, unsigned b)
{
    // The model keeps the character as a number from 0 to 255, so byte 200 stays 200. The elems
    // case below converts its characters through unsigned char for the same reason.
    return Model::of(Model::character, static_cast<int>(b));
}

// The node at position `k` of a set's chain.
inline core_sn* chain_node(const core_set& s, std::size_t k)
{
    // `k` must be less than the number of nodes, as the walk has no test for the end. Only k = 0
    // is harmless on an empty set, where it gives null.
    core_sn* n = s.first;
    for (; k > 0; --k) {
        n = n->next;
    }
    return n;
}

// No node of `a` is a node of `b`.
inline void Checker::expect_apart(const core_set& a, const core_set& b)
{
    // Compares addresses and not elements, so equal sets on separate nodes pass. Each node of one
    // chain is held against each node of the other, and the first shared one ends the search.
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
void Checker::set_step(unsigned op)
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
            // Inserting 5 into a set that has 5 costs nothing by value, but copies_of(em) by node,
            // since the node is built before the set can look.
            expect_copies(node || added ? copies_of(em) : 0, [&] {
                if (node) {
                    // No pointer to the node is kept here, so from this call on its release is up
                    // to the set, also when the element is a duplicate.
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
        // Read before the empty test, so this case uses the same amount of input whatever the set
        // holds.
        const unsigned b = in_.next();
        if (tm.items.empty()) {
            break; // outside the contract
        }
        // A single element can only be removed as the first one, because remove_next needs a node
        // with a successor. This also keeps the modulus below above zero.
        if (tm.items.size() == 1 || b % 2 == 0) {
            what_ = slot + ".remove_first()";
            target.remove_first();
            tm.items.erase(tm.items.begin());
        } else {
            // k stops at the last node but one, so node k has a successor. With four elements and
            // b = 7, k is 1 and the element at position 2 goes, which is why the model erases k +
            // 1.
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
        // Drawn for both forms of the assignment, so the input is read alike whether or not the
        // bystander is used.
        const std::size_t bystander = in_.next() % slots;
        const bool from_inside = inside(x, p, a);
        if (from_inside && KVT_FUZZ_ASSIGN_FROM_INSIDE == 0) {
            break;
        }
        Model r = *x.model;
        const long before = Counted::copies;
        if (core) {
            // assign writes to the set in its first argument, not to the one it is called on.
            // Calling it on a slot picked at random checks that the result does not depend on that
            // object.
            p.real[bystander].assign(&target, operand(*x.real));
        } else {
            target = *x.real;
        }
        if (!from_inside) {
            // Assigning a set to itself must copy nothing. Otherwise each element of the source is
            // copied once.
            const long want = x.real == &target ? 0 : copies_of_items(r);
            expect(Counted::copies - before == want,
                std::to_string(Counted::copies - before) + " element copies, expected "
                    + std::to_string(want));
        }
        tm = std::move(r);
        // The test for shared nodes fits only two distinct sets that both still exist. A set
        // shares its nodes with itself, and a source inside the target may be gone along with the
        // old contents.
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
        // For x = {1, 2, 3} and y = {2, 4}, `*` gives {2}, `+` gives {1, 2, 3, 4} and `%` gives
        // {1, 3}. The last argument of keep says whether elements found in y stay or go.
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
        // With the same x and y, the core copies three elements for `*` and for `%`, while the
        // typed forms copy one and two. The union costs four in both. If either operand is empty,
        // the core's `*` copies nothing.
        const long copies = !core || which == 1 ? copies_of_items(r)
            : nothing_kept                      ? 0
                                                : copies_of_items(*x.model);
        if (core) {
            core_set* y_ptr = operand(*y.real);
            // The core operators return a new set on the heap. This pointer owns it, so it is
            // released at the end of the block on either path below.
            std::unique_ptr<core_set> made;
            expect_copies(copies, [&] {
                made.reset(which == 0 ? *x.real * y_ptr : which == 1 ? *x.real + y_ptr : *x.real % y_ptr);
            });
            // Both ways of bringing a core result into a typed slot are tried: a copy through
            // assign, and a move that builds an S from it. Neither falls within the counted part.
            if (in_.next() % 2 == 0) {
                target.assign(&target, made.get());
            } else {
                target = S(std::move(*made));
            }
        } else {
            // The result is finished in a set of its own before the target changes, so x and y may
            // be the target or lie within it.
            S made;
            expect_copies(copies, [&] {
                made = which == 0 ? *x.real * *y.real : which == 1 ? *x.real + *y.real : *x.real % *y.real;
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
        // The pointer selects the comparisons that take a core set, which must agree with the
        // typed ones for the same operands.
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
            // With two elements against three, `==` must make no element comparison at all, while
            // `<=` and `<` make the full subset search. With equal counts, `<` is the one that
            // makes none.
            expect_compares("==", nx == ny ? sub : 0, [&] { return sx == sy; });
            expect_compares("<=", nx <= ny ? sub : 0, [&] { return sx <= sy; });
            expect_compares("<", nx < ny ? sub : 0, [&] { return sx < sy; });
            expect_compares("== &y", nx == ny ? sub : 0, [&] { return sx == py; });
            expect_compares("<= &y", nx <= ny ? sub : 0, [&] { return sx <= py; });
            expect_compares("< &y", nx < ny ? sub : 0, [&] { return sx < py; });
            // is_subset_of has no short cut by count, so its cost is the full search even where x
            // is the larger set.
            expect_compares("is_subset_of", sub, [&] { return sx.is_subset_of(sy); });
        }
        break;
    }
    case 9: {
        what_ = slot + " membership";
        const Ref<S> x = locate<S>();
        with_element(Tag<E>{}, [&](const E& e, const Model& em) {
            const bool want = has(*x.model, em);
            // The probe is a local node that serves only for looking up by pointer and is never
            // linked into a set. Both ways of asking must give the model's answer.
            KVTSetNode<E> probe(e);
            expect(x.real->contains(e) == want && (*x.real)[&probe] == want,
                text_of(e) + (want ? " is not found in " : " is found in ") + KVT_to_string(*x.real));
            if constexpr (std::is_same_v<E, Counted>) {
                expect_compares("membership", member_calls(*x.model, em), [&] { return (*x.real)[&probe]; });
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
        // The move below takes from this local copy, so x may lie inside the target and no test
        // for that is needed.
        S copy(*x.real);
        expect(Counted::copies - before == copies_of_items(r), "the copy does not copy each element once");
        // A copied set must have nodes of its own, unlike a copied list, which shares them.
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
            // The elements go into the model in the order of the braces below, and insert drops
            // repeats: 3, 3, 5 gives {3, 5}.
            for (const Counted* e : {&e1, &e2, &e3}) {
                insert(r, Model::of(Model::counted, e->v));
            }
            target = CountedSet{e1, e2, e3};
            tm = std::move(r);
        } else if constexpr (std::is_same_v<S, IndexSet>) {
            what_ = slot + " = inds(list)";
            const Ref<CountedList> x = locate<CountedList>();
            // The expected set depends on the list's length alone, not on its elements.
            Model r = index_set_model(len(*x.real));
            target = inds(*x.real);
            tm = std::move(r);
        } else if constexpr (std::is_same_v<S, CharSet>) {
            what_ = slot + " = elems(text)";
            const Ref<KVT_string> x = locate<KVT_string>();
            Model r = Model::of(Model::set);
            for (char c : x.model->s) {
                // A repeated character is added once, so "abca" gives three elements. The cast
                // keeps codes from 128 up positive, as the models of characters elsewhere have
                // them.
                insert(r, Model::of(Model::character, static_cast<unsigned char>(c)));
            }
            target = elems(*x.real);
            tm = std::move(r);
        } else if constexpr (std::is_same_v<S, BoxSet>) {
            what_ = slot + " = x nested";
            nest(target, tm, [](const Counted& c, const BoxSet& inner) {
                // The old set becomes the inner part of one new box, and the result holds just
                // that box, so each such step adds a level of nesting.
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
    // Checks the target after each case, also after those that only read their operands or stopped
    // early.
    verify(target, tm, slot);
}

// Erase, reserve, and hand edits announced through chain_changed(), on
// sets whose elements span a byte: an element changed in place, a node
// replaced by relinking, the first node released and a new one linked
// first (perhaps at the same address), a node unlinked by hand.
template <class S>
void Checker::engine_set_step(unsigned op)
{
    using E = typename S::value_type;
    using Node = KVTSetNode<E>;
    Pool<S>& p = pool<S>();
    const int a = static_cast<int>(in_.next() % slots);
    S& target = p.real[static_cast<std::size_t>(a)];
    Model& tm = p.model[static_cast<std::size_t>(a)];
    const std::string slot = std::string(p.name) + " " + std::to_string(a);
    // The size before the operation, taken from the model. The cases below use it to pick a
    // position and to leave an empty set alone.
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
            // Elements wrap at 256. The largest offset in a run is 31 * 7 = 217, so a run never
            // meets the same element twice, though it may meet elements from earlier steps.
            const unsigned b = (base + i * stride) % 256;
            const Model em = engine_model(Tag<E>{}, b);
            const E e = engine_element(Tag<E>{}, b);
            if (adding) {
                Model r = tm;
                insert(r, em);
                // Stopping here leaves the earlier inserts of the run in both the set and the
                // model, so the two still agree.
                if (weight(r) > max_weight) {
                    break;
                }
                target.insert(e);
                tm = std::move(r);
            } else {
                // Taken before the real erase and before the model's own, because the answer must
                // describe the set as it was.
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
        // Works only on capacity, so the model stays the same and the final verify shows that no
        // element was lost.
        target.reserve(n);
        break;
    }
    case 4:
    case 5:
    case 6: {
        // The test for an empty set keeps the modulus from being zero. The case then ends below,
        // after b has been read.
        const std::size_t k = size == 0 ? 0 : in_.next() % size;
        const unsigned b = in_.next();
        const Model em = engine_model(Tag<E>{}, b);
        // These edits go round insert and its search for duplicates, so the new element must be
        // known to be absent. Otherwise the set would hold it twice.
        if (size == 0 || has(tm, em)) {
            break;
        }
        const E e = engine_element(Tag<E>{}, b);
        if (op % 9 == 4) {
            what_ = slot + " element " + std::to_string(k) + " changed in place to " + text_of(e);
            static_cast<Node*>(chain_node(target, k))->hd = e;
            // The element changed without the set taking part, so the set must be told before its
            // next look-up. An index built earlier would still answer for the old element.
            target.chain_changed();
            tm.items[k] = em;
        } else if (op % 9 == 5) {
            what_ = slot + " node " + std::to_string(k) + " replaced by a node of " + text_of(e);
            // The new node is made before the chain is touched, so if this throws, the set and its
            // model are both still whole.
            core_sn* fresh = new Node(e);
            core_sn* old = chain_node(target, k);
            // The new node gets its successor before anything points to it, so the rest of the
            // chain stays reachable. One node goes and one comes, so count does not change.
            fresh->next = old->next;
            if (k == 0) {
                target.first = fresh;
            } else {
                chain_node(target, k - 1)->next = fresh;
            }
            // The old node is cut off from the chain before it is released, so it no longer leads
            // to nodes that the set still uses.
            old->next = nullptr;
            old->del();
            target.chain_changed();
            tm.items[k] = em;
        } else {
            what_ = slot + " first node released, a node of " + text_of(e) + " linked first";
            core_sn* old = target.first;
            // Here the old node is released before the new one is made, the reverse of the case
            // above. That order lets the allocator hand back the same address with another element
            // in it.
            target.first = old->next;
            old->next = nullptr;
            old->del();
            core_sn* fresh = nullptr;
            try {
                fresh = new Node(e);
            } catch (...) {
                // If making the node throws, the set is already one element short. The count, the
                // index and the model are brought in line with the shorter chain before the
                // exception goes on, so the slot can still be used.
                --target.count;
                target.chain_changed();
                tm.items.erase(tm.items.begin());
                throw;
            }
            fresh->next = target.first;
            target.first = fresh;
            target.chain_changed();
            // The new node stands in the old one's place at the front, so the model replaces item
            // 0 and count stays as it was.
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
        // The copy has to answer from its own nodes, whatever state the original's index is in.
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
        // The first node has no predecessor, so `first` itself moves on. For any other k, the node
        // before it is linked past it. Unlinking k = 1 from {4, 7, 9} leaves {4, 9}.
        if (k == 0) {
            target.first = old->next;
        } else {
            chain_node(target, k - 1)->next = old->next;
        }
        // Relinking by hand does not touch the count, so it is lowered here, before
        // chain_changed() is called, and the set is consistent by the time it is told.
        --target.count;
        old->next = nullptr;
        old->del();
        target.chain_changed();
        tm.items.erase(tm.items.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
    }
    // The comparison with the model comes after the hand edits have been announced, so it sees the
    // set in the state a caller would.
    verify(target, tm, slot);
}

} // namespace kvt_fuzz

#endif
