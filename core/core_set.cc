// The set core: deep copies, insertion, removal, comparisons and the set algebra.
#include "core/core_set.h"

#include <cassert>

#include "core/core_chain.h"
#include "core/core_release.h"

// Internal helpers sit in a named namespace and are called qualified, so that a
// module built as one unit with the runtime may use the same names.
namespace core_set_impl {

// Set nodes of chains cleared while a clear runs, waiting for it to release them.
thread_local KVT_impl::release_queue<core_sn> pending;

void release_chain(core_sn* p)
{
    while (p != nullptr) {
        core_sn* q = p->next;
        p->del();
        p = q;
    }
}

// The index hash of `n`'s element in `t`; false when it has no hash or
// hashing it failed.
bool node_hash(const core_sn* n, std::uint32_t& t) noexcept
{
    return KVT_impl::try_index_hash([n](std::size_t& h) { return n->hash(h); }, t);
}

} // namespace core_set_impl

core_set::core_set(const core_set& x) : count(x.count), hashes_(x.hashes_), first(x.copy()), index_(nullptr)
{
}

// The old chain is released last, through `old`: `x` may be held by one of
// its elements.
core_set& core_set::operator=(core_set&& x) noexcept
{
    if (this != &x) {
        core_set old(static_cast<core_set&&>(*this));
        count = x.count;
        hashes_ = x.hashes_;
        first = x.first;
        index_ = x.index_;
        x.count = 0;
        x.hashes_ = hashes::unknown;
        x.first = nullptr;
        x.index_ = nullptr;
    }
    return *this;
}

// Each copy keeps the index hash of its original, so that the copy of a set
// whose nodes keep theirs does too. Sets nested in sets copy through here
// once per level, so a chain of one node is copied in a small frame and
// longer chains in `copy_chain`'s, out of line.
core_sn* core_set::copy() const
{
    if (first == nullptr) {
        return nullptr;
    }
    if (first->next != nullptr) {
        return copy_long_chain();
    }
    const core_sn* original = first;
    core_sn* c = first->cp();
    c->index_hash_ = original->index_hash_;
    c->next = nullptr;
    return c;
}

KVT_NOINLINE core_sn* core_set::copy_long_chain() const
{
    core_sn* last = nullptr;
    return KVT_impl::copy_chain(first, last, core_set_impl::release_chain,
        [](core_sn* c, const core_sn* p) { c->index_hash_ = p->index_hash_; });
}

bool core_set::has(core_sn* p, std::uint32_t& t, bool& hashed, probe_hash from) const
{
    hashed = false;
    if (indexed()) {
        if (from == probe_hash::kept) {
            t = p->index_hash_;
            hashed = true;
        } else {
            hashed = core_set_impl::node_hash(p, t);
        }
        if (hashed) {
            return find_slot(t, [p](core_sn* n) { return p->eq(n); }) != nullptr;
        }
    }
    return count != 0 && linear_has(p);
}

void core_set::insert(core_sn* e)
{
    assert(e != nullptr && "insert needs a node");
    std::uint32_t t = 0;
    bool hashed = false;
    bool present;
    try {
        present = has(e, t, hashed, probe_hash::ask);
    } catch (...) {
        e->del();
        throw;
    }
    if (present) {
        e->del();
    } else if (hashed) {
        link_indexed(e, t);
    } else {
        link_absent(e);
    }
}

void core_set::insert_copy(core_sn* p, probe_hash from)
{
    std::uint32_t t = 0;
    bool hashed = false;
    if (has(p, t, hashed, from)) {
        return;
    }
    core_sn* c = p->cp();
    if (hashed) {
        link_indexed(c, t);
    } else {
        link_absent(c);
    }
}

// A node linked without its hash while the set is indexed is hashed here; a
// node without one turns the set to the linear search.
void core_set::link_absent(core_sn* e) noexcept
{
    if (index_ != nullptr && indexed()) {
        std::uint32_t t = 0;
        if (core_set_impl::node_hash(e, t)) {
            link_indexed(e, t);
            return;
        }
        drop_index();
    }
    if (hashes_ == hashes::kept) {
        hashes_ = hashes::unknown;
    }
    e->next = first;
    first = e;
    ++count;
}

KVT_impl::set_index* core_set::index_with_room() noexcept
{
    if (index_->has_room()) {
        return index_;
    }
    // Room for twice the nodes there are: a full index doubles, and one whose
    // room went to removals is made anew at its size.
    KVT_impl::set_index* grown = KVT_impl::set_index::make(
        first, count, 2 * static_cast<std::size_t>(count), index_->before() != nullptr);
    drop_index();
    index_ = grown;
    return grown;
}

void core_set::link_indexed(core_sn* e, std::uint32_t t) noexcept
{
    e->index_hash_ = t;
    KVT_impl::set_index* ix = index_with_room();
    e->next = first;
    first = e;
    ++count;
    if (ix == nullptr) {
        return;
    }
    const std::uint32_t i = ix->number(ix->put(e, t));
    if (std::uint32_t* before = ix->before()) {
        before[i] = KVT_impl::set_index::none;
        if (ix->head != KVT_impl::set_index::none) {
            before[ix->head] = i;
        }
    }
    ix->head = i;
    ix->first = e;
    ix->count = count;
}

bool core_set::hash_nodes() const noexcept
{
    if (hashes_ == hashes::kept) {
        return true;
    }
    for (core_sn* p = first; p != nullptr; p = p->next) {
        if (!core_set_impl::node_hash(p, p->index_hash_)) {
            hashes_ = hashes::none;
            return false;
        }
    }
    hashes_ = hashes::kept;
    return true;
}

bool core_set::make_index() const noexcept
{
    if (index_ != nullptr) {
        // The chain is no longer the one the index was kept for.
        assert(false && "a set's chain was changed by hand without chain_changed()");
        drop_index();
        hashes_ = hashes::unknown;
    }
    if (!hash_nodes()) {
        return false;
    }
    index_ = KVT_impl::set_index::make(first, count, static_cast<std::size_t>(count), false);
    return index_ != nullptr;
}

void core_set::check_index() const noexcept
{
    KVT_impl::set_index* ix = index_;
    ix->ops = 0;
    int n = 0;
    std::uint32_t last = KVT_impl::set_index::none;
    for (core_sn* p = first; p != nullptr; p = p->next) {
        std::uint32_t t = 0;
        bool sound = core_set_impl::node_hash(p, t) && t == p->index_hash_;
        core_sn** s = sound ? ix->find(t, [p](const core_sn* m) { return m == p; }) : nullptr;
        sound = s != nullptr && (last != KVT_impl::set_index::none || ix->head == ix->number(s))
            && (ix->before() == nullptr || ix->before()[ix->number(s)] == last);
        assert(sound && "a set's chain was changed by hand without chain_changed()");
        static_cast<void>(sound);
        last = s != nullptr ? ix->number(s) : KVT_impl::set_index::none;
        ++n;
    }
    assert(n == count && ix->size() == static_cast<std::size_t>(n)
        && "a set's chain was changed by hand without chain_changed()");
}

void core_set::drop_index() const noexcept
{
    KVT_impl::set_index::release(index_);
    index_ = nullptr;
}

void core_set::remove_slot(core_sn** slot) noexcept
{
    KVT_impl::set_index* ix = index_;
    constexpr std::uint32_t none = KVT_impl::set_index::none;
    core_sn* d = *slot;
    core_sn* after = d->next;
    const std::uint32_t i = ix->number(slot);
    // The node before `d`, from the predecessor table, which the first
    // removal makes; without memory for it, from a walk of the chain.
    core_sn* before = nullptr;
    std::uint32_t b = none;
    if (d != first) {
        if (ix->before() != nullptr || ix->make_before(first)) {
            b = ix->before()[i];
            before = *ix->slot(b);
        } else {
            before = first;
            while (before->next != d) {
                before = before->next;
            }
        }
    }
    const std::uint32_t a = after == nullptr || (before != nullptr && ix->before() == nullptr)
        ? none
        : ix->number(ix->slot_of(after, after->index_hash_));
    if (after != nullptr && ix->before() != nullptr) {
        ix->before()[a] = b;
    }
    if (before != nullptr) {
        before->next = after;
    } else {
        first = after;
        ix->head = a;
    }
    ix->erase(slot);
    --count;
    ix->first = first;
    ix->count = count;
    d->next = nullptr;
    if (count < index_below) {
        drop_index();
    }
    d->del();
}

void core_set::remove_after(core_sn* before) noexcept
{
    core_sn* d = before != nullptr ? before->next : first;
    if (index_ != nullptr) {
        if (index_->first == first && index_->count == count) {
            remove_slot(index_->slot_of(d, d->index_hash_));
            return;
        }
        // The chain is no longer the one the index was kept for, and its
        // nodes' hashes may be stale too.
        assert(false && "a set's chain was changed by hand without chain_changed()");
        drop_index();
        hashes_ = hashes::unknown;
    }
    if (before != nullptr) {
        before->next = d->next;
    } else {
        first = d->next;
    }
    --count;
    d->next = nullptr;
    d->del();
}

void core_set::remove_next(core_sn* p)
{
    assert(p != nullptr && p->next != nullptr && "remove_next needs a node with a successor");
    remove_after(p);
}

void core_set::remove_first()
{
    assert(first != nullptr && "remove_first on an empty set");
    remove_after(nullptr);
}

void core_set::reverse_chain() noexcept
{
    drop_index();
    core_sn* r = nullptr;
    for (core_sn* p = first; p != nullptr;) {
        core_sn* q = p->next;
        p->next = r;
        r = p;
        p = q;
    }
    first = r;
}

void core_set::reserve(std::size_t n)
{
    if (n < static_cast<std::size_t>(index_from) || hashes_ == hashes::none
        || (indexed() && index_->room() >= n) || !hash_nodes()) {
        return;
    }
    KVT_impl::set_index* ix
        = KVT_impl::set_index::make(first, count, n, index_ != nullptr && index_->before() != nullptr);
    if (ix != nullptr) {
        drop_index();
        index_ = ix;
    }
}

void core_set::chain_changed() noexcept
{
    drop_index();
    hashes_ = hashes::unknown;
}

// The first clear on a thread releases its chain front to back. A clear that
// starts meanwhile, from an element's destructor, releases nothing: it queues
// its chain, and the first clear releases the queued nodes in queue order,
// which may queue more. So sets nested to any depth are released on the same
// stack, and nothing is allocated.
void core_set::clear()
{
    drop_index();
    hashes_ = hashes::unknown;
    if (count == 0) {
        return;
    }
    core_sn* p = first;
    const int n = count;
    count = 0;
    first = nullptr;
    core_set_impl::pending.release(
        p,
        [n](core_sn* head) {
            core_sn* last = head;
            for (int i = 1; i < n; ++i) {
                last = last->next;
            }
            return last;
        },
        [n](core_sn* head) {
            for (int i = 0; i < n; ++i) {
                core_sn* q = head->next;
                head->del();
                head = q;
            }
        },
        [](core_sn* q) { q->del(); });
}

void core_set::assign(core_set* x, core_set* y)
{
    assert(x != nullptr && y != nullptr && "assign needs two sets");
    x->assign_from(*y);
}

void core_set::assign_from(const core_set& y)
{
    if (this == &y || first == y.first) {
        return;
    }
    // Copy before releasing, so that a failed copy leaves this set as it was,
    // and release the old chain last, through `old`: `y` may be held by one of
    // its elements, and then the release destroys `y`.
    core_sn* chain = y.copy();
    const hashes kept = y.hashes_;
    core_set old(static_cast<core_set&&>(*this));
    count = y.count;
    hashes_ = kept;
    first = chain;
}

bool core_set::operator[](core_sn* p) const
{
    assert(p != nullptr && "membership needs a probe node");
    std::uint32_t t = 0;
    bool hashed = false;
    return has(p, t, hashed, probe_hash::ask);
}

bool core_set::linear_has(core_sn* p) const
{
    for (core_sn* n = first; n != nullptr; n = n->next) {
        if (p->eq(n)) {
            return true;
        }
    }
    return false;
}

// Sets nested in sets compare through this function once per level, so it
// stays small: a one-element set against a one-element `y` without an index
// ends in its element's `eq`, as a tail call, and every other case goes to
// `subset_walk`. A set that holds a set that holds a set... then compares
// in a fixed amount of stack wherever the element's `==` ends in a set's.
bool core_set::is_subset_of(const core_set& y) const
{
    if (count == 1 && y.count == 1 && y.index_ == nullptr) {
        return first->eq(y.first);
    }
    return subset_walk(y);
}

// The linear search asks `eq` in the order `linear_has` does, node by node of
// this set; the last question of the walk is its answer, and is asked as a
// tail call. `y` goes through its index where it has or makes one.
KVT_NOINLINE bool core_set::subset_walk(const core_set& y) const
{
    if (count == 0) {
        return true;
    }
    if (y.index_ != nullptr || y.count >= index_from) {
        return subset_indexed(y);
    }
    if (y.count == 0) {
        return false;
    }
    core_sn* n = first;
    for (;;) {
        core_sn* m = y.first;
        while (m->next != nullptr && !n->eq(m)) {
            m = m->next;
        }
        if (m->next != nullptr) {
            n = n->next;
            if (n == nullptr) {
                return true;
            }
            continue;
        }
        if (n->next == nullptr) {
            return n->eq(m);
        }
        if (!n->eq(m)) {
            return false;
        }
        n = n->next;
    }
}

// An indexed `y` is probed with the hashes this set's nodes keep, where they
// keep them. Kept apart from the linear walk, so that the walk's frame, which
// nested sets stack once per level, holds nothing of the index's.
KVT_NOINLINE bool core_set::subset_indexed(const core_set& y) const
{
    if (!y.indexed()) {
        for (core_sn* n = first; n != nullptr; n = n->next) {
            if (!y.linear_has(n)) {
                return false;
            }
        }
        return true;
    }
    const bool kept = hashes_ == hashes::kept;
    for (core_sn* n = first; n != nullptr; n = n->next) {
        std::uint32_t t = n->index_hash_;
        const bool found = kept || core_set_impl::node_hash(n, t)
            ? y.find_slot(t, [n](core_sn* m) { return n->eq(m); }) != nullptr
            : y.linear_has(n);
        if (!found) {
            return false;
        }
    }
    return true;
}

bool core_set::operator==(core_set* y) const
{
    assert(y != nullptr && "set comparison with a null set");
    return count == y->count && is_subset_of(*y);
}

bool core_set::operator<=(core_set* y) const
{
    assert(y != nullptr && "set comparison with a null set");
    return count <= y->count && is_subset_of(*y);
}

bool core_set::operator<(core_set* y) const
{
    assert(y != nullptr && "set comparison with a null set");
    return count < y->count && is_subset_of(*y);
}

// The steps of the pointer forms: a copy of this set, trimmed in place.
core_set core_set::trimmed(const core_set& y, KVT_impl::members which) const
{
    core_set s;
    if (count == 0 || (which == KVT_impl::members::stay && y.count == 0)) {
        return s;
    }
    s.first = copy();
    s.count = count;
    s.hashes_ = hashes_;
    if (y.count != 0) {
        s.remove_where([&y, which](core_sn* p) { return !KVT_impl::stays(which, y[p]); });
    }
    return s;
}

core_set* core_set::operator*(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(trimmed(*y, KVT_impl::members::stay));
}

core_set* core_set::operator+(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(set_union(*y));
}

core_set* core_set::operator%(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(trimmed(*y, KVT_impl::members::go));
}

core_set core_set::set_union(const core_set& y) const
{
    core_set s(*this);
    const probe_hash from = y.hashes_ == hashes::kept ? probe_hash::kept : probe_hash::ask;
    for (core_sn* p = y.first; p != nullptr; p = p->next) {
        s.insert_copy(p, from);
    }
    return s;
}

// The by-value forms copy only the nodes they keep, each behind the last, so
// the survivors keep this set's order as the trimmed copy does.
core_set core_set::filtered(const core_set& y, KVT_impl::members which) const
{
    core_set s;
    if (count == 0 || (which == KVT_impl::members::stay && y.count == 0)) {
        return s;
    }
    KVT_impl::chain_appender out(s);
    for (core_sn* p = first; p != nullptr; p = p->next) {
        if (KVT_impl::stays(which, y[p])) {
            out.append_copy(p->cp(), p, *this);
        }
    }
    return s;
}

core_set core_set::intersection(const core_set& y) const { return filtered(y, KVT_impl::members::stay); }

core_set core_set::difference(const core_set& y) const { return filtered(y, KVT_impl::members::go); }

// New nodes are linked first, so the ones this call linked are the first
// `count - before`, and a failed copy releases them from the front.
void core_set::unite_with(const core_set& y)
{
    if (this == &y || y.count == 0) {
        return;
    }
    const int before = count;
    const probe_hash from = y.hashes_ == hashes::kept ? probe_hash::kept : probe_hash::ask;
    try {
        for (core_sn* p = y.first; p != nullptr; p = p->next) {
            insert_copy(p, from);
        }
    } catch (...) {
        while (count > before) {
            remove_after(nullptr);
        }
        throw;
    }
}

void core_set::intersect_with(const core_set& y)
{
    if (this == &y || count == 0) {
        return;
    }
    if (y.count == 0) {
        clear();
        return;
    }
    trim(y, KVT_impl::members::stay);
}

void core_set::subtract(const core_set& y)
{
    if (count == 0 || y.count == 0) {
        return;
    }
    if (this == &y) {
        clear();
        return;
    }
    trim(y, KVT_impl::members::go);
}

// `y` is probed with the hashes this set's nodes keep, where they keep them,
// and each node's element is the left operand of `==`, as in `y[node]`.
void core_set::trim(const core_set& y, KVT_impl::members which)
{
    assert(this != &y && "trimming a set by itself");
    const probe_hash from = hashes_ == hashes::kept ? probe_hash::kept : probe_hash::ask;
    remove_where([&y, from, which](core_sn* p) {
        std::uint32_t t = 0;
        bool hashed = false;
        return !KVT_impl::stays(which, y.has(p, t, hashed, from));
    });
}
