// The list core: release, prepend, index, equality, concatenation and length.
#include "core/core_list.h"

void core_ln::down(core_ln* p)
{
    while (p != nullptr && --p->ref == 0) {
        core_ln* q = p->next;
        delete p;
        p = q;
    }
}

core_list::core_list(core_ln* h, const core_list* t) : first(h)
{
    h->next = t->first;
    core_ln::up(t->first);
}

core_ln* core_list::operator[](int n) const
{
    core_ln* p = first;
    for (; n > 1; --n) {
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
    core_ln* u = first->cp();
    core_ln* v = u;
    try {
        for (core_ln* a = first->next; a != nullptr; a = a->next) {
            core_ln* c = a->cp();
            v->next = c;
            v = c;
        }
    } catch (...) {
        core_ln::down(u);
        throw;
    }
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
