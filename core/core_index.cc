// The hash index of a set: making it over a chain, recording and forgetting links.
#include "core/core_index.h"

#include <cassert>
#include <new>

#include "core/core_set.h"

namespace KVT_impl {

const char index_seed_anchor = 0;

set_index* set_index::make(core_sn* first, int count, std::size_t room, bool with_before) noexcept
{
    const auto n = static_cast<std::size_t>(count);
    // A `room` below `count` is raised to it, so the `put` calls below never run out of slots.
    const std::size_t need = room > n ? room : n;
    // Four nodes in five slots at most, so that most look-ups end in their
    // first group.
    std::size_t groups = 2;
    unsigned bits = 1;
    // Two groups take 14 * 4 / 5 = 11 nodes, so a need of 12 goes to four groups, which take 22.
    // `bits` stays the base-two logarithm of `groups`, since `home` takes the group number from
    // that many top bits of the hash.
    while (groups * per_group * 4 / 5 < need) {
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
    // The slots stay uninitialised: a look-up reads a slot only once its tag matches, and `put`
    // writes both.
    for (std::size_t g = 0; g < groups; ++g) {
        unsigned char* p = ix->group(g);
        std::memset(p, empty, per_group);
        p[per_group] = 0;
    }
    // If this allocation fails the index is still returned, and `make_before` can try again later.
    if (with_before) {
        ix->before_ = new (std::nothrow) std::uint32_t[ix->slot_count()];
    }
    std::uint32_t last = none;
    for (core_sn* p = first; p != nullptr; p = p->next) {
        const std::uint32_t i = ix->number(ix->put(p, p->index_hash_));
        if (ix->before_ != nullptr) {
            ix->before_[i] = last;
        }
        if (last == none) {
            ix->head = i;
        }
        last = i;
    }
    ix->first = first;
    ix->count = count;
    return ix;
}

// Every node of the chain must already be recorded, and `before_` must be null, as it is
// overwritten without being freed.
bool set_index::make_before(core_sn* first) noexcept
{
    before_ = new (std::nothrow) std::uint32_t[slot_count()];
    if (before_ == nullptr) {
        return false;
    }
    std::uint32_t last = none;
    for (core_sn* p = first; p != nullptr; p = p->next) {
        const std::uint32_t i = number(slot_of(p, p->index_hash_));
        before_[i] = last;
        last = i;
    }
    return true;
}

void set_index::release(set_index* ix) noexcept
{
    if (ix != nullptr) {
        delete[] ix->before_;
        ix->~set_index();
        ::operator delete (static_cast<void*>(ix), std::align_val_t{line});
    }
}

// Leaves `first`, `count`, `head` and the predecessor table to the caller, and does not look for
// duplicates.
core_sn** set_index::put(core_sn* n, std::uint32_t t) noexcept
{
    assert(size_ < limit_ && "an index without room");
    const unsigned char bit = overflow_bit(t);
    std::size_t g = home(t);
    // The growing step visits every group once when their number is a power of two: from group 5
    // of 8 it goes 6, 0, 3, 7, 4, 2, 1. With room left, the loop therefore ends.
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t free = empties(load(p));
        if (free != 0) {
            const unsigned i = first_byte(free);
            p[i] = tag_of(t);
            slots(p)[i] = n;
            ++size_;
            return slots(p) + i;
        }
        // Without this bit `find` would stop here and miss the node placed further on.
        p[per_group] = static_cast<unsigned char>(p[per_group] | bit);
        g = (g + step) & group_mask_;
    }
}

core_sn** set_index::slot_of(const core_sn* n, std::uint32_t t) const noexcept
{
    core_sn** s = find(t, [n](const core_sn* m) { return m == n; });
    assert(s != nullptr && "a node missing from its index");
    return s;
}

std::uint32_t set_index::number(core_sn** slot) const noexcept
{
    // Slot 2 of group 3 lies 3 * 64 + 8 + 2 * 8 = 216 bytes in; 216 / 64 gives group 3, and the
    // number is 3 * 7 + 2 = 23.
    const auto offset = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(slot) - group(0));
    const std::size_t g = offset / line;
    return static_cast<std::uint32_t>(g * per_group + static_cast<std::size_t>(slot - slots(group(g))));
}

core_sn** set_index::slot(std::uint32_t i) const noexcept
{
    return slots(group(i / per_group)) + i % per_group;
}

void set_index::erase(core_sn** slot) noexcept
{
    const auto offset = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(slot) - group(0));
    unsigned char* p = group(offset / line);
    const auto i = static_cast<std::size_t>(slot - slots(p));
    // The old pointer stays in the slot, but no seven-bit tag equals `empty`, so `find` cannot
    // reach it.
    p[i] = empty;
    --size_;
    // A group that others overflowed from keeps its bits, so look-ups still
    // pass it; each removal there costs one node of room, so that such bits
    // are cleared by the index made anew once the room runs out.
    if (p[per_group] != 0) {
        // With 11 nodes and a limit of 11, both become 10 and `has_room` stays false.
        --limit_;
    }
}

} // namespace KVT_impl
