// The hash index of a set: making it over a chain, recording and forgetting links.
#include "core/core_index.h"

#include <cassert>
#include <new>

#include "core/core_set.h"

namespace KVT_impl {

const char index_seed_anchor = 0;

set_index* set_index::make(std::size_t room) noexcept
{
    // Four nodes in five slots at most, so that most look-ups end in their
    // first group.
    std::size_t groups = 2;
    unsigned bits = 1;
    while (groups * per_group * 4 / 5 < room) {
        groups *= 2;
        ++bits;
    }
    void* block = ::operator new (sizeof(set_index) + groups * line, std::align_val_t{line}, std::nothrow);
    if (block == nullptr) {
        return nullptr;
    }
    auto* ix = new (block) set_index;
    ix->group_mask_ = groups - 1;
    ix->shift_ = bits < 32 ? 32 - bits : 0;
    ix->limit_ = groups * per_group * 4 / 5;
    for (std::size_t g = 0; g < groups; ++g) {
        unsigned char* p = ix->group(g);
        std::memset(p, empty, per_group);
        p[per_group] = 0;
    }
    return ix;
}

set_index* set_index::make(core_sn* first, int count, std::size_t room) noexcept
{
    const auto n = static_cast<std::size_t>(count);
    set_index* ix = make(room > n ? room : n);
    if (ix == nullptr) {
        return nullptr;
    }
    core_sn** link = &ix->head;
    ix->head = first;
    for (core_sn* p = first; p != nullptr; p = p->next) {
        core_sn*** s = ix->put(link, p->index_hash_);
        if (link == &ix->head) {
            ix->head_slot = s;
        }
        link = &p->next;
    }
    ix->count = count;
    return ix;
}

void set_index::release(set_index* ix) noexcept
{
    if (ix != nullptr) {
        ix->~set_index();
        ::operator delete (static_cast<void*>(ix), std::align_val_t{line});
    }
}

core_sn*** set_index::put(core_sn** link, std::uint32_t t) noexcept
{
    assert(size_ < limit_ && "an index without room");
    const unsigned char bit = overflow_bit(t);
    std::size_t g = home(t);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t free = empties(load(p));
        if (free != 0) {
            const unsigned i = first_byte(free);
            p[i] = tag_of(t);
            slots(p)[i] = link;
            ++size_;
            return slots(p) + i;
        }
        p[per_group] = static_cast<unsigned char>(p[per_group] | bit);
        g = (g + step) & group_mask_;
    }
}

core_sn*** set_index::slot_of(core_sn** link, std::uint32_t t) const noexcept
{
    const unsigned char tag = tag_of(t);
    std::size_t g = home(t);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        for (std::uint64_t m = matches(load(p), tag); m != 0; m &= m - 1) {
            core_sn*** s = slots(p) + first_byte(m);
            if (*s == link) {
                return s;
            }
        }
        if ((p[per_group] & overflow_bit(t)) == 0) {
            assert(false && "a link missing from its index");
            return nullptr;
        }
        g = (g + step) & group_mask_;
    }
}

void set_index::erase(core_sn*** slot) noexcept
{
    const auto offset = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(slot) - group(0));
    unsigned char* p = group(offset / line);
    const auto i = static_cast<std::size_t>(slot - slots(p));
    p[i] = empty;
    --size_;
    // A group that others overflowed from keeps its bits, so look-ups still
    // pass it; each removal there costs one node of room, so that such bits
    // are cleared by the index made anew once the room runs out.
    if (p[per_group] != 0) {
        --limit_;
    }
}

std::size_t set_index::bytes() const noexcept { return sizeof(set_index) + (group_mask_ + 1) * line; }

} // namespace KVT_impl
