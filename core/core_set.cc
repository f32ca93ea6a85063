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

// A set indexes its chain from this many nodes on and drops the index when it
// shrinks below the second figure, so that a set at the edge does not build
// and drop it by turns.
constexpr int index_from = 16;
constexpr int index_below = 8;

} // namespace core_set_impl

core_set::core_set(const core_set& x) : count(x.count), first(x.copy()), index_(nullptr) { refresh_index(); }

// The old chain is released last, through `old`: `x` may be held by one of
// its elements.
core_set& core_set::operator=(core_set&& x) noexcept
{
    if (this != &x) {
        core_set old(static_cast<core_set&&>(*this));
        count = x.count;
        first = x.first;
        index_ = x.index_;
        x.count = 0;
        x.first = nullptr;
        x.index_ = nullptr;
    }
    return *this;
}

core_sn* core_set::copy() const
{
    if (first == nullptr) {
        return nullptr;
    }
    core_sn* last = nullptr;
    return KVT_impl::copy_chain(first, last, core_set_impl::release_chain);
}

void core_set::insert(core_sn* e)
{
    assert(e != nullptr && "insert needs a node");
    std::size_t h = 0;
    const bool hashed = live_index() != nullptr && KVT_impl::hash_node(e, h);
    bool present;
    try {
        present = hashed ? index_->find(h, [e](core_sn* n) { return e->eq(n); }) != nullptr
                         : count != 0 && linear_has(e);
    } catch (...) {
        e->del();
        throw;
    }
    if (present) {
        e->del();
    } else if (hashed) {
        link_absent(e, h);
    } else {
        link_absent(e);
    }
}

void core_set::insert_copy(core_sn* p)
{
    std::size_t h = 0;
    const bool hashed = live_index() != nullptr && KVT_impl::hash_node(p, h);
    if (hashed ? index_->find(h, [p](core_sn* n) { return p->eq(n); }) != nullptr
               : count != 0 && linear_has(p)) {
        return;
    }
    core_sn* c = p->cp();
    if (hashed) {
        link_absent(c, h);
    } else {
        link_absent(c);
    }
}

void core_set::link_absent(core_sn* e) noexcept
{
    std::size_t h = 0;
    if (live_index() != nullptr && KVT_impl::hash_node(e, h)) {
        link_absent(e, h);
        return;
    }
    e->next = first;
    first = e;
    ++count;
    if (index_ != nullptr || count >= core_set_impl::index_from) {
        refresh_index();
    }
}

void core_set::link_absent(core_sn* e, std::size_t h) noexcept
{
    e->next = first;
    first = e;
    ++count;
    index_ = KVT_impl::set_index::add(index_, e, h, first, count);
}

void core_set::refresh_index() noexcept
{
    if (live_index() != nullptr) {
        return;
    }
    drop_index();
    if (count >= core_set_impl::index_from) {
        index_ = KVT_impl::set_index::make(first, count, count);
    }
}

void core_set::drop_index() noexcept
{
    KVT_impl::set_index::release(index_);
    index_ = nullptr;
}

void core_set::forget(const core_sn* d, bool live) noexcept
{
    if (index_ == nullptr) {
        return;
    }
    std::size_t h = 0;
    if (live && count >= core_set_impl::index_below && KVT_impl::hash_node(d, h)) {
        index_->erase(d, h);
        index_->first = first;
        index_->count = count;
        return;
    }
    drop_index();
    if (!live) {
        refresh_index();
    }
}

void core_set::remove_next(core_sn* p)
{
    assert(p != nullptr && p->next != nullptr && "remove_next needs a node with a successor");
    const bool live = live_index() != nullptr;
    core_sn* d = p->next;
    p->next = d->next;
    --count;
    d->next = nullptr;
    forget(d, live);
    d->del();
}

void core_set::remove_first()
{
    assert(first != nullptr && "remove_first on an empty set");
    const bool live = live_index() != nullptr;
    core_sn* d = first;
    --count;
    first = d->next;
    d->next = nullptr;
    forget(d, live);
    d->del();
}

// The first clear on a thread releases its chain front to back. A clear that
// starts meanwhile, from an element's destructor, releases nothing: it queues
// its chain, and the first clear releases the queued nodes in queue order,
// which may queue more. So sets nested to any depth are released on the same
// stack, and nothing is allocated.
void core_set::clear()
{
    drop_index();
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

void core_set::reserve(std::size_t n) { static_cast<void>(n); }

void core_set::chain_changed() noexcept
{
    drop_index();
    refresh_index();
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
    core_set old(static_cast<core_set&&>(*this));
    count = y.count;
    first = chain;
    refresh_index();
}

bool core_set::operator[](core_sn* p) const
{
    assert(p != nullptr && "membership needs a probe node");
    if (count == 0) {
        return false;
    }
    std::size_t h = 0;
    const KVT_impl::set_index* ix = live_index();
    if (ix != nullptr && KVT_impl::hash_node(p, h)) {
        return ix->find(h, [p](core_sn* n) { return p->eq(n); }) != nullptr;
    }
    return linear_has(p);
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

bool core_set::is_subset_of(const core_set& y) const
{
    if (count == 0) {
        return true;
    }
    for (core_sn* n = first; n != nullptr; n = n->next) {
        if (!y[n]) {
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

void core_set::trim(const core_set& y, bool drop)
{
    core_sn* kept = nullptr;
    core_sn* p = first;
    for (int i = count; i > 0; --i) {
        core_sn* following = p->next;
        if (y[p] == drop) {
            if (kept == nullptr) {
                remove_first();
            } else {
                remove_next(kept);
            }
        } else {
            kept = p;
        }
        p = following;
    }
}

core_set core_set::intersection(const core_set& y) const
{
    core_set s;
    if (count == 0 || y.count == 0) {
        return s;
    }
    // The copy gets its index once trimmed, over the survivors alone.
    s.first = copy();
    s.count = count;
    s.trim(y, false);
    s.refresh_index();
    return s;
}

core_set core_set::set_union(const core_set& y) const
{
    core_set s(*this);
    for (core_sn* p = y.first; p != nullptr; p = p->next) {
        s.insert_copy(p);
    }
    return s;
}

core_set core_set::difference(const core_set& y) const
{
    core_set s;
    s.first = copy();
    s.count = count;
    if (y.count != 0) {
        s.trim(y, true);
    }
    s.refresh_index();
    return s;
}

core_set* core_set::operator*(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(intersection(*y));
}

core_set* core_set::operator+(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(set_union(*y));
}

core_set* core_set::operator%(core_set* y) const
{
    assert(y != nullptr && "set algebra with a null set");
    return new core_set(difference(*y));
}
