// The container check's steps on records: field assignments, whole-record assignments and comparisons.
#ifndef FUZZ_RECORD_CHECK_H
#define FUZZ_RECORD_CHECK_H

#include <string>
#include <utility>

#include "fuzz/container_driver.h"

namespace kvt_fuzz {

// Field assignments, whole-record assignments and comparisons of records.
inline void Checker::node_step(unsigned op)
{
    Pool<Node>& p = pool<Node>();
    const int a = static_cast<int>(in_.next() % slots);
    Node& target = p.real[static_cast<std::size_t>(a)];
    // The model's items follow the fields: 0 for KVT_f1, 1 for KVT_f2 and 2 for KVT_f3. The
    // assignments below rely on that order.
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
        // x may be this record's own text, so its model is copied before the field is written.
        Model r = *x.model;
        target.KVT_f3 = *x.real;
        tm.items[2] = std::move(r);
        break;
    }
    case 2: {
        what_ = slot + ".KVT_f2 = x";
        const Ref<NodeList> x = locate<NodeList>();
        Model r = *x.model;
        // The weight test counts the old list as well as the new one. Assigning the field to
        // itself is let through even when sources inside the target are switched off, while a list
        // deeper inside this record is not.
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
        // x may be a record held somewhere in the target's own list, which this assignment
        // replaces.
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
        // The new record is complete before the assignment starts, so l and t may come from inside
        // the target and no test for that is needed.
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
            KVT_to_string(*x.real) + (want ? " == " : " != ") + KVT_to_string(*y.real) + " does not hold");
        break;
    }
    }
    // The whole record is compared, so a field assignment that disturbs one of the other two
    // fields is caught.
    verify(target, tm, slot);
}

} // namespace kvt_fuzz

#endif
