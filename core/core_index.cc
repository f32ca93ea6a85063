// The hash index of a set: building it from a chain, growing it, recording and forgetting nodes.
#include "core/core_index.h"

#include <new>

#include "core/core_set.h"

namespace KVT_impl {

set_index* set_index::make(core_sn* first, int count, int room) noexcept
{
    std::size_t h = 0;
    if (first == nullptr || !hash_node(first, h)) {
        return nullptr;
    }
    const std::size_t need = static_cast<std::size_t>(count > room ? count : room);
    std::size_t groups = 4;
    unsigned bits = 2;
    while (groups * 6 < need) {
        groups *= 2;
        ++bits;
    }
    void* block = ::operator new(sizeof(set_index) + groups * line, std::align_val_t{line}, std::nothrow);
    if (block == nullptr) {
        return nullptr;
    }
    set_index* ix = new (block) set_index;
    ix->group_mask_ = groups - 1;
    ix->shift_ = 64 - bits;
    ix->size_ = 0;
    ix->used_ = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        unsigned char* p = ix->group(g);
        std::memset(p, empty, per_group);
        p[per_group] = deleted;
    }
    core_sn* p = first;
    for (int i = 0; i < count; ++i) {
        if (p == nullptr || !hash_node(p, h)) {
            release(ix);
            return nullptr;
        }
        ix->put(p, spread(h));
        p = p->next;
    }
    ix->first = first;
    ix->count = count;
    return ix;
}

void set_index::release(set_index* ix) noexcept
{
    if (ix != nullptr) {
        ix->~set_index();
        ::operator delete(static_cast<void*>(ix), std::align_val_t{line});
    }
}

void set_index::put(core_sn* e, std::uint64_t s) noexcept
{
    std::size_t g = static_cast<std::size_t>(s >> shift_);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t free = load(p) & slot_msbs;
        if (free != 0) {
            const unsigned i = first_byte(free);
            if (p[i] == empty) {
                ++used_;
            }
            p[i] = tag_of(s);
            slots(p)[i] = e;
            ++size_;
            return;
        }
        g = (g + step) & group_mask_;
    }
}

set_index* set_index::add(set_index* ix, core_sn* e, std::size_t h, core_sn* first, int count) noexcept
{
    if (ix->used_ + 1 > ix->limit()) {
        // Full of nodes or of deleted slots: rebuilt from the chain, which
        // holds `e` already, with room for twice as many nodes.
        release(ix);
        return make(first, count, 2 * count);
    }
    ix->put(e, spread(h));
    ix->first = first;
    ix->count = count;
    return ix;
}

void set_index::erase(const core_sn* e, std::size_t h) noexcept
{
    const std::uint64_t s = spread(h);
    std::size_t g = static_cast<std::size_t>(s >> shift_);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t w = load(p);
        for (std::uint64_t m = matches(w, tag_of(s)); m != 0; m &= m - 1) {
            const unsigned i = first_byte(m);
            if (slots(p)[i] == e) {
                // A probe stops at the first group with an empty slot, so in
                // such a group the slot may become empty again; elsewhere a
                // probe must still pass it.
                if (empties(w) != 0) {
                    p[i] = empty;
                    --used_;
                } else {
                    p[i] = deleted;
                }
                --size_;
                return;
            }
        }
        if (empties(w) != 0) {
            return;
        }
        g = (g + step) & group_mask_;
    }
}

std::size_t set_index::bytes() const noexcept
{
    return sizeof(set_index) + (group_mask_ + 1) * line;
}

} // namespace KVT_impl
