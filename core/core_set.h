// The set core: finite sets as chains of nodes that one set owns alone, with a hash index for large sets.
#ifndef CORE_SET_H
#define CORE_SET_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/core_index.h"
#include "core/core_pool.h"

class core_set;
namespace KVT_impl {
class chain_appender;
template <class Node, class Key, class KeyOf>
class keyed_set;

// What the steps of the intersection, the difference and the map
// restrictions do with the elements that are members of the other operand:
// keep them (and drop the others) or drop them (and keep the others).
enum class members : unsigned char { stay, go };

// Whether an element whose membership in the other operand is `member`
// stays, as `which` says.
constexpr bool stays(members which, bool member) noexcept { return member == (which == members::stay); }

} // namespace KVT_impl

// A set node. The core reaches the element only through `eq`, `cp` and `del`,
// which the typed node supplies, and releases a node through `del` alone.
class core_sn : public KVT_impl::pooled_node {
public:
    core_sn* next;

    core_sn() : next(nullptr) {}
    core_sn(const core_sn&) = delete;
    core_sn& operator=(const core_sn&) = delete;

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
    // Whether the element has a hash that agrees with `eq`, and if so that
    // hash in `h`. A set keeps a hash index only over nodes that have one: a
    // node class that keeps this default is searched linearly.
    virtual bool hash(std::size_t& h) const
    {
        static_cast<void>(h);
        return false;
    }

private:
    friend class core_set;
    friend class KVT_impl::set_index;
    friend class KVT_impl::chain_appender;
    template <class Node, class Key, class KeyOf>
    friend class KVT_impl::keyed_set;

    // The element's index hash, kept by the set that holds the node while
    // that set knows the hashes of all its nodes. It fills the room behind
    // `next`, before the element, so that a node of a 4-byte element still
    // takes 24 bytes.
    std::uint32_t index_hash_ = 0;
};

// A set: `count` nodes from `first`, owned by this set alone, no two equal.
// Sets never share nodes: copying is deep (one `cp` per node), a move hands the
// chain over and leaves the source empty, and the destructor releases the
// chain. Enumeration goes from `first` along `next`; `insert` puts a new
// element first. Every operation that makes nodes releases them again if a
// copy fails and leaves its operands unchanged. The empty set is
// constant-initialised, so a namespace-scope set is valid before any dynamic
// initialiser runs.
//
// A set of 16 elements or more whose nodes have a hash keeps a hash index: a
// cache over the chain, owned by the set, made at the set's first look-up
// (so a set that is never searched, or a copy before its first look-up,
// pays for none) and then kept up by every change, which makes membership,
// insertion, removal, the comparisons and the algebra cost expected constant
// time per element. Each node keeps its element's hash, so neither a copy nor
// a growing index hashes an element again. A failure to allocate the index
// only drops it: the set goes on with the linear search.
//
// Beside assignment, the chain grows only by `insert` and `unite_with` and
// shrinks only by `remove_first`, `remove_next`, `clear`, `intersect_with`,
// `subtract` and the typed sets' and maps' own removals. Code that changes the chain or an element in it
// by hand, through `first`, `count`, `next` or an element, announces it with
// `chain_changed()` before the set is used again; every answer after that
// describes the chain as it then is. An edit that is not announced leaves
// the index describing the old chain: a debug build detects it (the index is
// checked against the chain whenever the operations since the last check
// exceed `count`) and stops with an assertion.
class core_set {
protected:
    // What the set knows of its nodes' index hashes.
    enum class hashes : unsigned char {
        unknown, // some node may not keep its hash
        kept, // every node keeps its index hash
        none // a node has no hash: the set is searched linearly
    };

public:
    int count;

private:
    // Beside `count`, in the room before `first`.
    mutable hashes hashes_;

public:
    core_sn* first;

    constexpr core_set() noexcept : count(0), hashes_(hashes::unknown), first(nullptr), index_(nullptr) {}
    core_set(const core_set& x);
    core_set(core_set&& x) noexcept : count(x.count), hashes_(x.hashes_), first(x.first), index_(x.index_)
    {
        x.count = 0;
        x.first = nullptr;
        x.hashes_ = hashes::unknown;
        x.index_ = nullptr;
    }
    // Deep copy assignment, as `assign` makes it, which leaves a set assigned to itself alone.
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

    // Makes room in the hash index for `n` elements, so that as many
    // insertions make it once.
    void reserve(std::size_t n);
    // Announces that the chain or an element in it was changed by hand.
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

    // The same algebra in place: this set becomes the set, in the order,
    // that `set_union(y)`, `intersection(y)` and `difference(y)` give, with
    // none of its nodes copied. `unite_with` copies only y's elements that
    // are not present and, if a copy fails, releases the ones it linked;
    // `intersect_with` and `subtract` copy nothing and remove in one walk
    // (if an element's `==` throws, the nodes judged before it are already
    // gone). `y` may be this set.
    void unite_with(const core_set& y);
    void intersect_with(const core_set& y);
    void subtract(const core_set& y);

protected:
    // Makes this set a deep copy of `y`, as `assign(this, &y)` does.
    void assign_from(const core_set& y);

    // Whether the set may be searched through an index: the cheap test that
    // keeps small sets on their plain walk.
    bool may_index() const noexcept { return KVT_UNLIKELY(index_ != nullptr || count >= index_from); }
    // Whether look-ups go through the index, which this makes when the set
    // is large enough and has none yet.
    bool indexed() const noexcept
    {
        if (index_ != nullptr && KVT_LIKELY(index_->first == first && index_->count == count)) {
#ifndef NDEBUG
            if (++index_->ops > static_cast<std::size_t>(count)) {
                check_index();
            }
#endif
            return true;
        }
        return count >= index_from && hashes_ != hashes::none && make_index();
    }
    // The slot of the node of index hash `t` for which `same(node)` holds, or
    // null; the set must be indexed.
    template <class Same>
    core_sn** find_slot(std::uint32_t t, const Same& same) const
    {
        return index_->find(t, same);
    }
    // Links `e`, whose element is not in the set, first; `t` is its index
    // hash. The set must be indexed.
    void link_indexed(core_sn* e, std::uint32_t t) noexcept;
    // Links `e`, whose element is not in the set, first, when no index hash
    // of it is at hand.
    void link_absent(core_sn* e) noexcept;
    // Unlinks and releases the node of `slot`.
    void remove_slot(core_sn** slot) noexcept;
    // Unlinks the node after `before` (the first when `before` is null) and
    // releases it, keeping the index.
    void remove_after(core_sn* before) noexcept;
    // Drops the index before many nodes go at once; the next look-up makes it
    // anew from the hashes the nodes keep.
    void drop_index() const noexcept;
    // Removes in one walk, with the index dropped first, every node for
    // which `drop(node)` holds; the others keep their order. Returns how
    // many went. The nodes that go are released once the walk is over, so
    // that what `drop` reads (the other operand of `*=`, say) may live in an
    // element of one of them.
    template <class Drop>
    std::size_t remove_where(const Drop& drop)
    {
        const int before = count;
        drop_index();
        core_set gone;
        core_sn** gone_tail = &gone.first;
        core_sn* kept = nullptr;
        core_sn* p = first;
        for (int i = count; i > 0; --i) {
            core_sn* following = p->next;
            if (drop(p)) {
                (kept != nullptr ? kept->next : first) = following;
                --count;
                p->next = nullptr;
                *gone_tail = p;
                gone_tail = &p->next;
                ++gone.count;
            } else {
                kept = p;
            }
            p = following;
        }
        return static_cast<std::size_t>(before - count);
    }
    // Reverses the chain in place.
    void reverse_chain() noexcept;

    static constexpr int index_from = 16;

private:
    friend class KVT_impl::chain_appender;

    // A set drops its index when it shrinks below this, so that a set at the
    // edge does not make and drop it by turns.
    static constexpr int index_below = 8;

    mutable KVT_impl::set_index* index_;

    // Makes the index over the chain, first asking each node for its hash
    // where not every node keeps one; whether there is one now.
    bool make_index() const noexcept;
    // The set's index, grown when it has no room for one more node; null
    // when none could be made.
    KVT_impl::set_index* index_with_room() noexcept;
    // Stops with an assertion when the index does not describe the chain.
    void check_index() const noexcept;
    bool linear_has(core_sn* p) const;
    // `copy` of a chain of two nodes or more.
    core_sn* copy_long_chain() const;
    // The steps of `is_subset_of`: every case but two one-element sets, and
    // a `y` that has or may make an index.
    bool subset_walk(const core_set& y) const;
    bool subset_indexed(const core_set& y) const;
    // Where a probe node's index hash comes from: the node keeps it (it is a
    // node of a set whose every node keeps one), or its element is asked.
    enum class probe_hash : unsigned char { ask, kept };
    // Whether a node equal to `p` is in the set; `t` gets `p`'s index hash
    // and `hashed` whether the index was asked.
    bool has(core_sn* p, std::uint32_t& t, bool& hashed, probe_hash from) const;
    // Inserts a copy of `p` unless its element is present; copies nothing then.
    void insert_copy(core_sn* p, probe_hash from);
    // Asks each node for its index hash unless every node keeps one; false
    // when a node has none.
    bool hash_nodes() const noexcept;
    // A copy of this set in which the members of `y` stay or go, as `which`
    // says: the steps of the intersection's and the difference's pointer forms.
    core_set trimmed(const core_set& y, KVT_impl::members which) const;
    // A copy of the nodes that stay, as `which` says of the members of `y`,
    // in order.
    core_set filtered(const core_set& y, KVT_impl::members which) const;
    // Removes in one walk the nodes that go, as `which` says of the members
    // of `y`, another set.
    void trim(const core_set& y, KVT_impl::members which);
};

namespace KVT_impl {

// Builds a set from nodes known to be distinct, each linked behind the last:
// the one way in which the runtime's builders of sets (index sets, domains,
// readers, restrictions) link a chain themselves. `count` follows every link,
// so a builder that fails midway leaves a sound set to release.
class chain_appender {
public:
    // `s` must be empty.
    explicit chain_appender(core_set& s) noexcept : s_(s), tail_(&s.first)
    {
        assert(s.count == 0 && s.index_ == nullptr && "appending to a set that is not empty");
        s.hashes_ = core_set::hashes::kept;
    }
    chain_appender(const chain_appender&) = delete;
    chain_appender& operator=(const chain_appender&) = delete;
    ~chain_appender() = default;

    // Links `e` last.
    void append(core_sn* e) noexcept
    {
        s_.hashes_ = core_set::hashes::unknown;
        link(e);
    }
    // Links `e`, a copy of `original`, last, with the index hash `original` keeps.
    void append_copy(core_sn* e, const core_sn* original, const core_set& from) noexcept
    {
        if (from.hashes_ == core_set::hashes::kept) {
            e->index_hash_ = original->index_hash_;
        } else {
            s_.hashes_ = core_set::hashes::unknown;
        }
        link(e);
    }

private:
    void link(core_sn* e) noexcept
    {
        e->next = nullptr;
        *tail_ = e;
        tail_ = &e->next;
        ++s_.count;
    }

    core_set& s_;
    core_sn** tail_;
};

} // namespace KVT_impl

// The negation of `==`: a template, so that a module's own `operator!=` with
// the same parameters is chosen over it without ambiguity.
template <class = void>
// cppcheck-suppress constParameter ; the pointer form takes the operand as the comparisons do
bool operator!=(const core_set& x, core_set* y)
{
    return !(x == y);
}

#endif
