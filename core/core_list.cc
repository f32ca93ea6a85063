// The list core: release, prepend, index, equality, concatenation and length.
#include "core/core_list.h"

#include <cassert>

#include "core/core_chain.h"
#include "core/core_release.h"

// Internal state sits in a named namespace, so that a module built as one unit
// with the runtime may use the same names.
namespace core_list_impl {

// List nodes whose count has reached zero while a release runs; their holds
// on what follows are already dropped.
thread_local KVT_impl::release_queue<core_ln> pending;

} // namespace core_list_impl

// The first release on a thread destroys its chain front to back. A release
// that starts meanwhile, from an element's destructor, destroys nothing: it
// drops its counts along the chain as far as they reach zero and queues those
// nodes. The first release then destroys the queued nodes in queue order, which
// may queue more. The stack stays the same whatever the nesting, and nothing
// is allocated.
void core_ln::release(core_ln* p) noexcept
{
    core_list_impl::pending.release(
        p,
        [](core_ln* head) {
            core_ln* last = head;
            while (last->next != nullptr) {
                assert(last->next->ref > 0 && "down on a node whose count is already zero");
                if (--last->next->ref != 0) {
                    break;
                }
                last = last->next;
            }
            return last;
        },
        [](core_ln* head) {
            for (;;) {
                core_ln* q = head->next;
                delete head;
                if (q == nullptr) {
                    return;
                }
                assert(q->ref > 0 && "down on a node whose count is already zero");
                if (--q->ref != 0) {
                    return;
                }
                head = q;
            }
        },
        [](core_ln* q) { delete q; });
}

core_list::core_list(core_ln* h, const core_list* t) : first(h)
{
    assert(h != nullptr && t != nullptr && "prepend needs a node and a list");
    h->next = t->first;
    core_ln::up(t->first);
}

core_ln* core_list::operator[](int n) const
{
    core_ln* p = first;
    for (; n > 1; --n) {
        assert(p != nullptr && p->next != nullptr && "list index past the end");
        p = p->next;
    }
    return p;
}

bool core_list::operator==(const core_list& b) const
{
    core_ln* l = first;
    core_ln* r = b.first;
    for (;;) {
        if (l == nullptr) {
            return r == nullptr;
        }
        if (r == nullptr) {
            return false;
        }
        if (l == r) {
            return true;
        }
        if (!l->eq(r)) {
            return false;
        }
        l = l->next;
        r = r->next;
    }
}

core_ln* core_list::operator+(const core_list& y) const
{
    core_ln* b = y.first;
    if (first == nullptr) {
        core_ln::up(b);
        return b;
    }
    core_ln* v = nullptr;
    core_ln* u = KVT_impl::copy_chain(first, v, [](core_ln* copies) { core_ln::down(copies); });
    core_ln::up(b);
    v->next = b;
    return u;
}

int core_list::operator!() const
{
    int n = 0;
    for (core_ln* p = first; p != nullptr; p = p->next) {
        ++n;
    }
    return n;
}
