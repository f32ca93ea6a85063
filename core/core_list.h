// The list core: shared, reference-counted nodes and the untyped persistent list over them.
#ifndef CORE_LIST_H
#define CORE_LIST_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/core_pool.h"

// A list node. Holders (list values and the node before it) each own one count
// in `ref`; the node is destroyed by `down` when the last count goes. A node
// never changes once it is shared: only the code that made it writes `next`.
// Typed nodes supply the element operations `eq` and `cp`. `next` comes before
// `ref` so that a small element fits in the space after the count.
class core_ln : public KVT_impl::pooled_node {
public:
    core_ln* next;
    std::int32_t ref;

    core_ln() : next(nullptr), ref(1) {}
    core_ln(const core_ln&) = delete;
    core_ln& operator=(const core_ln&) = delete;

    // Destroys this node alone; never touches `next`.
    virtual ~core_ln() = default;
    // Whether this node's element equals that of `y`, a node of the same class.
    virtual bool eq(core_ln* y) const = 0;
    // A new node with a copy of this node's element: count 1, no `next`.
    virtual core_ln* cp() = 0;
    // The node's storage address as an address-sized integer.
    virtual std::intptr_t id() { return reinterpret_cast<std::intptr_t>(this); }

    // Counts one more holder of this node.
    void up() { ++ref; }
    // Drops one holder of this node and destroys whatever is no longer held.
    void down() { down(this); }
    // The same for a node that may be absent: an absent node is left alone.
    static void up(core_ln* p)
    {
        if (p != nullptr) {
            ++p->ref;
        }
    }
    static void down(core_ln* p)
    {
        assert((p == nullptr || p->ref > 0) && "down on a node whose count is already zero");
        if (p != nullptr && --p->ref == 0) {
            release(p);
        }
    }

private:
    // Destroys `p`, whose count has just reached zero, and whatever it alone
    // held. Destructors do not throw; one that did would end the process here
    // rather than leave a release half done.
    static void release(core_ln* p) noexcept;
};

// A list value: one counted hold on its first node (none for the empty list).
// Copying shares the nodes at the cost of one count; there is no assignment
// here, the typed list supplies one that counts before it releases. The empty
// list is constant-initialised, so a namespace-scope list is valid before any
// dynamic initialiser runs.
class core_list {
public:
    core_ln* first;

    constexpr core_list() noexcept : first(nullptr) {}
    core_list(const core_list& x) : first(x.first) { core_ln::up(first); }
    core_list(core_list&& x) noexcept : first(x.first) { x.first = nullptr; }
    // Prepend: takes over the fresh node `h` and shares the nodes of `t`.
    core_list(core_ln* h, const core_list* t);
    core_list& operator=(const core_list&) = delete;
    ~core_list() { core_ln::down(first); }

    // The n-th node counting from 1, borrowed; n <= 1 gives `first`. The caller
    // keeps n within the length.
    core_ln* operator[](int n) const;
    // Element-wise equality; stops at the first node that both lists share.
    bool operator==(const core_list& b) const;
    // Copies of this list's nodes followed by `y`'s nodes, shared. The first
    // node carries one count that the receiver takes over; none when both are
    // empty. If a copy fails, the copies made so far are released.
    core_ln* operator+(const core_list& y) const;
    // The length.
    int operator!() const;
};

// The negation of `==`: a template, so that a module's own `operator!=` with
// the same parameters is chosen over it without ambiguity.
template <class = void>
bool operator!=(const core_list& a, const core_list& b)
{
    return !(a == b);
}

#endif
