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

} // namespace core_set_impl

core_set::core_set(const core_set& x) : count(x.count), first(x.copy()) {}

core_set& core_set::operator=(core_set&& x) noexcept
{
    if (this != &x) {
        clear();
        count = x.count;
        first = x.first;
        x.count = 0;
        x.first = nullptr;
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
    bool present;
    try {
        present = (*this)[e];
    } catch (...) {
        e->del();
        throw;
    }
    if (present) {
        e->del();
        return;
    }
    e->next = first;
    first = e;
    ++count;
}

void core_set::remove_next(core_sn* p)
{
    assert(p != nullptr && p->next != nullptr && "remove_next needs a node with a successor");
    core_sn* d = p->next;
    p->next = d->next;
    --count;
    d->next = nullptr;
    d->del();
}

void core_set::remove_first()
{
    assert(first != nullptr && "remove_first on an empty set");
    core_sn* d = first;
    --count;
    first = d->next;
    d->next = nullptr;
    d->del();
}

// The first clear on a thread releases its chain front to back. A clear that
// starts meanwhile, from an element's destructor, releases nothing: it queues
// its chain, and the first clear releases the queued nodes in queue order,
// which may queue more. So sets nested to any depth are released on the same
// stack, and nothing is allocated.
void core_set::clear()
{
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
    // Copy before clearing, so that a failed copy leaves this set as it was.
    core_sn* chain = y.copy();
    clear();
    count = y.count;
    first = chain;
}

bool core_set::operator[](core_sn* p) const
{
    if (count == 0) {
        return false;
    }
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

// cppcheck-suppress constParameter ; the comparisons take the operand as published
bool core_set::operator!=(core_set* y) const { return !(*this == y); }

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
    s = *this;
    s.trim(y, false);
    return s;
}

core_set core_set::set_union(const core_set& y) const
{
    core_set s(*this);
    for (core_sn* p = y.first; p != nullptr; p = p->next) {
        s.insert(p->cp());
    }
    return s;
}

core_set core_set::difference(const core_set& y) const
{
    core_set s(*this);
    if (y.count == 0) {
        return s;
    }
    s.trim(y, true);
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
