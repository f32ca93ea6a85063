// The container check's steps on maps from numbers to sets: put, erase, `at`, look-ups, `erase_if`,
// `reserve`, copies, `dom`, `rng` and `==`.
#ifndef FUZZ_MAP_CHECK_H
#define FUZZ_MAP_CHECK_H

#include <cstddef>
#include <string>
#include <utility>

#include "fuzz/container_driver.h"

namespace kvt_fuzz {

// The operations of a map from keys below 64 to sets: put, erase, at()
// changing a value in place, look-ups, erase_if, reserve, copies, dom and rng.
inline void Checker::map_step(unsigned op)
{
    Pool<SetMap>& p = pool<SetMap>();
    const int a = static_cast<int>(in_.next() % slots);
    SetMap& target = p.real[static_cast<std::size_t>(a)];
    Model& tm = p.model[static_cast<std::size_t>(a)];
    const std::string slot = "SetMap " + std::to_string(a);
    // Keys stay within 0 to 63, so puts often meet a key that is already there and erases often
    // find one.
    const int k = static_cast<int>(in_.next() % 64);
    // Points into tm.items, or is null when k is absent. It holds only until tm is assigned or its
    // items move, so the cases below use it before they change the model's list of pairs.
    Model* pair = pair_of(tm, k);
    switch (op % 10) {
    case 0: {
        what_ = slot + ".put(" + std::to_string(k) + ", x)";
        const Ref<CountedSet> x = locate<CountedSet>();
        // The new model is built in full before the real put. That gives the weight to test, and
        // it reads x.model while tm is still unchanged.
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
            // Keys wrap at 64: from k = 60 with stride 3 they are 60, 63, 2, 5. Within one run
            // only stride 4 returns to a key, after 16 puts, and then i % 8 is the same again, so
            // the put replaces a value with an equal one.
            const int key = static_cast<int>((static_cast<unsigned>(k) + i * stride) % 64);
            const Counted c(static_cast<int>(i % 8));
            Model r = tm;
            put(r, key, Model::of_parts(Model::set, {Model::of(Model::counted, c.v)}));
            // Stopping here keeps the puts made so far, which are already in both the map and its
            // model.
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
            // The pointer's distance from the start of the items is the pair's position. The erase
            // makes `pair` invalid, and nothing uses it afterwards.
            tm.items.erase(tm.items.begin() + (pair - tm.items.data()));
        }
        break;
    }
    case 3:
    case 4: {
        if (pair == nullptr) {
            break; // fatal
        }
        // The address is taken through find first, so that at() can be shown to return that same
        // stored value and not a copy.
        const CountedSet* place = &target.find(k)->second;
        CountedSet& v = target.at(k);
        expect(&v == place, "at() does not give the value in place");
        if (op % 10 == 3) {
            const Counted c(static_cast<int>(in_.next() % 8));
            what_ = slot + ".at(" + std::to_string(k) + ").insert(" + text_of(c) + ")";
            Model r = pair->items[1];
            insert(r, Model::of(Model::counted, c.v));
            // Asks for two units of room whether or not c is already in the set, so the test may
            // turn down an insert that would have added nothing.
            if (weight(tm) + 2 > max_weight) {
                break;
            }
            v.insert(c);
            pair->items[1] = std::move(r);
        } else {
            what_ = slot + ".at(" + std::to_string(k) + ") = x";
            const Ref<CountedSet> x = locate<CountedSet>();
            // The old value still counts towards the weight although it is about to be replaced,
            // which makes the limit stricter than the result needs.
            if (weight(tm) + weight(*x.model) > max_weight) {
                break;
            }
            // x may be the very value being replaced, so its model is copied before either side
            // changes.
            Model r = *x.model;
            v = *x.real;
            pair->items[1] = std::move(r);
        }
        break;
    }
    case 5: {
        what_ = slot + " look-ups of " + std::to_string(k);
        // The const reference makes the look-ups use the const forms of find, at and the index.
        const SetMap& view = target;
        const bool want = pair != nullptr;
        expect(view.contains(k) == want && (view.find(k) == view.end()) != want,
            std::to_string(k) + (want ? " is not found" : " is found"));
        // The value is read only for a present key. at() and the index must then give the same
        // object, not merely equal ones.
        if (want) {
            expect(matches(view[k], pair->items[1]) && &view.at(k) == &view[k],
                "the value of " + std::to_string(k) + " is " + KVT_to_string(view[k]));
        }
        break;
    }
    case 6: {
        const int mod = 1 + static_cast<int>(in_.next() % 5);
        // With mod 1 the remainder is 0 and each pair goes. With mod 3 and remainder 1, the keys
        // 1, 2 and 4 leave only 2, and erase_if must return 2.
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
        // The model is left alone: reserving must not change the contents, which the final verify
        // confirms.
        target.reserve(n);
        break;
    }
    case 8: {
        const std::size_t b = in_.next() % slots;
        what_ = slot + " = SetMap " + std::to_string(b) + ", looked up in a copy";
        // The look-up runs on a fresh copy, so it shows whether a copied map can find its keys by
        // itself. The slot b may equal a, which makes the assignment below a self-assignment.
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
            // Keys are unique, so the domain needs no such test, but two keys may hold equal sets.
            // With 1 and 5 both mapped to {2}, dom is {1, 5} and rng has the single element {2}.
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
    // Compares the whole map with its model after each case, so damage to pairs other than k's
    // shows too.
    verify(target, tm, slot);
}

} // namespace kvt_fuzz

#endif
