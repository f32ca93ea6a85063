// The set core: finite sets as chains of nodes that one set owns alone, with linear membership.
#ifndef CORE_SET_H
#define CORE_SET_H

#include <cstddef>
#include <cstdint>

#include "core/core_index.h"
#include "core/core_pool.h"

// A set node. The core reaches the element only through `eq`, `cp` and `del`,
// which the typed node supplies, and releases a node through `del` alone.
class core_sn {
public:
    core_sn* next;

    core_sn() : next(nullptr) {}
    core_sn(const core_sn&) = delete;
    core_sn& operator=(const core_sn&) = delete;
    // Nodes of every derived class live in the node pool (core/core_pool.h).
    static void* operator new(std::size_t n) { return KVT_impl::pool_allocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { KVT_impl::pool_free(p, n); }

    // Ends this node only; never touches `next`.
    virtual ~core_sn() = default;
    // Whether this node's element equals that of `y`, a node of the same class.
    virtual bool eq(core_sn* y) const = 0;
    // A new, unlinked node of this class holding a copy of the element.
    virtual core_sn* cp() = 0;
    // Destroys this node and frees its storage.
    virtual void del() = 0;
    // The node's storage address as an address-sized integer.
    virtual std::intptr_t id() { return reinterpret_cast<std::intptr_t>(this); }
    // Whether the element has a hash, and if so that hash in `h`; elements
    // that are `eq` hash equal. A set keeps a hash index only over nodes that
    // have one: a node class that keeps this default is searched linearly.
    virtual bool hash(std::size_t& h) const
    {
        static_cast<void>(h);
        return false;
    }
};

namespace KVT_impl {

// The hash of `n`'s element in `h`; false when it has none or hashing failed.
inline bool hash_node(const core_sn* n, std::size_t& h) noexcept
{
    try {
        return n->hash(h);
    } catch (...) {
        return false;
    }
}

} // namespace KVT_impl

// A set: `count` nodes from `first`, owned by this set alone, no two equal.
// Sets never share nodes: copying is deep (one `cp` per node), a move hands the
// chain over and leaves the source empty, and the destructor releases the
// chain. Enumeration goes from `first` along `next`; `insert` puts a new
// element first. Every operation that makes nodes releases them again if a
// copy fails and leaves its operands unchanged. The empty set is
// constant-initialised, so a namespace-scope set is valid before any dynamic
// initialiser runs.
//
// A set of 16 elements or more whose nodes have a hash also keeps a hash
// index: a cache over the chain, owned by the set and never by the nodes,
// which makes membership, insertion, removal, the comparisons and the algebra
// cost expected constant time per element. Only the operations that change a
// set build or update it, and a failure to allocate it only drops it: the set
// goes on with the linear search. It applies only while `first` and `count`
// are those it was kept for, so a chain changed by hand is searched linearly
// until the set's next change rebuilds the index.
class core_set {
public:
    int count;
    core_sn* first;

    constexpr core_set() noexcept : count(0), first(nullptr), index_(nullptr) {}
    core_set(const core_set& x);
    core_set(core_set&& x) noexcept : count(x.count), first(x.first), index_(x.index_)
    {
        x.count = 0;
        x.first = nullptr;
        x.index_ = nullptr;
    }
    // Deep copy assignment, by `assign`, which leaves a set assigned to itself alone.
    core_set& operator=(const core_set& x) // NOLINT(bugprone-unhandled-self-assignment)
    {
        assign_from(x);
        return *this;
    }
    core_set& operator=(core_set&& x) noexcept;
    ~core_set() { clear(); }

    // A new chain of copies of this chain, in the same order; null when empty.
    core_sn* copy() const;
    // Takes over `e`: links it first unless an equal element is present, in
    // which case `e` is released at once.
    void insert(core_sn* e);
    // Unlinks and releases the node after `p`, which must have one.
    void remove_next(core_sn* p);
    // Unlinks and releases the first node; the set must not be empty.
    void remove_first();
    void clear();
    // Makes `x` a deep copy of `y`; `this` plays no part.
    void assign(core_set* x, core_set* y);

    // Makes room in the hash index for `n` elements.
    void reserve(std::size_t n);
    // Announces that the chain or an element in it was changed by hand,
    // through `first`, `count`, `next` or an element: every answer after it
    // describes the chain as it is then.
    void chain_changed() noexcept;

    // Membership of the element of the probe node `p`.
    bool operator[](core_sn* p) const;
    bool is_subset_of(const core_set& y) const;
    // The comparisons take a set that is present; they decide on the counts
    // before any element is compared.
    bool operator==(core_set* y) const;
    bool operator<=(core_set* y) const;
    bool operator<(core_set* y) const;
    // The algebra makes a new set on the free store and hands it to the
    // caller, who owns it and deletes it; deleting it releases its chain.
    core_set* operator*(core_set* y) const;
    core_set* operator+(core_set* y) const;
    core_set* operator%(core_set* y) const;

    // The same algebra returning the new set by value.
    core_set intersection(const core_set& y) const;
    core_set set_union(const core_set& y) const;
    core_set difference(const core_set& y) const;

protected:
    // Makes this set a deep copy of `y`, as `assign(this, &y)` does.
    void assign_from(const core_set& y);

    // Whether the set has a hash index, live or not: the cheap test that
    // keeps small sets on their plain walk.
    bool has_index() const noexcept { return KVT_UNLIKELY(index_ != nullptr); }
    // The hash index while it describes the chain as it is; null otherwise.
    const KVT_impl::set_index* live_index() const noexcept
    {
        return index_ != nullptr && index_->first == first && index_->count == count ? index_ : nullptr;
    }
    // Links `e`, whose element is not in the set, first.
    void link_absent(core_sn* e) noexcept;
    // The same for a set with a live index, `h` being the hash of `e`.
    void link_absent(core_sn* e, std::size_t h) noexcept;

private:
    KVT_impl::set_index* index_;

    // Removes in place the nodes whose membership in `y` equals `drop`.
    void trim(const core_set& y, bool drop);
    bool linear_has(core_sn* p) const;
    // Inserts a copy of `p` unless its element is present; copies nothing then.
    void insert_copy(core_sn* p);
    // Makes the index describe the chain: kept when it does, else rebuilt for
    // a set large enough, else dropped.
    void refresh_index() noexcept;
    void drop_index() noexcept;
    // Updates the index after the node `d` was unlinked; `live` tells whether
    // the index described the chain before.
    void forget(const core_sn* d, bool live) noexcept;
};

// The negation of `==`: a template, so that a module's own `operator!=` with
// the same parameters is chosen over it without ambiguity.
template <class = void>
// cppcheck-suppress constParameter ; the pointer form takes the operand as the comparisons do
bool operator!=(const core_set& x, core_set* y)
{
    return !(x == y);
}

#endif
