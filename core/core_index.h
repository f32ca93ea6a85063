// The hash index of a set: a table of the links to the nodes of one set's chain, by their elements' hashes.
#ifndef CORE_INDEX_H
#define CORE_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/KVT_hash.h"

class core_sn;

#if defined(__GNUC__)
#define KVT_UNLIKELY(c) __builtin_expect(static_cast<bool>(c), 0)
#define KVT_LIKELY(c) __builtin_expect(static_cast<bool>(c), 1)
// Keeps a function out of line: the indexed side of a look-up, so that the
// code of small sets, which have no index, is the plain walk, and the long
// paths of the deep recursions, so that their short paths stay small.
#define KVT_NOINLINE __attribute__((noinline))
#else
#define KVT_UNLIKELY(c) (c)
#define KVT_LIKELY(c) (c)
#define KVT_NOINLINE
#endif

namespace KVT_impl {

// An open-addressing table over one set's chain that finds a node by the
// hash of its element. Slots hold node pointers and come in groups of seven
// that fill one 64-byte line, behind a word of seven one-byte tags (seven
// bits of the index hash, or `empty`) and one byte of overflow bits: a bit is
// set in every group that an insertion passes over full, chosen by three
// more bits of the hash, so that a look-up that finds its bit clear ends
// there. A look-up compares a group's tags at once and reads only the nodes
// whose tag matches: a hit reads the group's line and the node's.
//
// A removal also needs the node before the one it removes. The index makes
// that at the set's first removal: a table of 32-bit slot numbers beside the
// groups that gives, for each slot, the slot of the node before it in the
// chain; from then on every change keeps it, and a set that is only built
// and searched never pays for it.
//
// The chain owns the nodes, the set owns the index, and the index owns its
// blocks; it never hashes an element itself, but takes the index hash that
// each node keeps. Nothing here throws: a table that cannot be allocated is
// no index, and a predecessor table that cannot be allocated is none.
class alignas(64) set_index {
public:
    // No slot: the slot before the first node's, and that of an empty chain.
    static constexpr std::uint32_t none = 0xFFFFFFFFU;

    // The set's first node and `count` as the index last saw them.
    const core_sn* first = nullptr;
    int count = 0;
    // The slot of the first node; `none` while the chain is empty.
    std::uint32_t head = none;
    // Look-ups and changes since the index was last checked against its chain.
    std::size_t ops = 0;

    set_index(const set_index&) = delete;
    set_index& operator=(const set_index&) = delete;

    // An index over the `count` nodes from `first`, each of which keeps its
    // index hash, with room for at least `room` nodes, and a predecessor
    // table when `with_before`; null when there is no memory.
    static set_index* make(core_sn* first, int count, std::size_t room, bool with_before) noexcept;
    static void release(set_index* ix) noexcept;

    // The slot of the node of index hash `t` for which `same(node)` holds,
    // or null.
    template <class Same>
    core_sn** find(std::uint32_t t, const Same& same) const;
    // The slot that holds `n`, a node of the chain of index hash `t`.
    core_sn** slot_of(const core_sn* n, std::uint32_t t) const noexcept;
    // The number of a slot, and the slot of a number.
    std::uint32_t number(core_sn** slot) const noexcept;
    core_sn** slot(std::uint32_t i) const noexcept;

    // Whether one more node fits before the index must be made anew.
    bool has_room() const noexcept { return size_ < limit_; }
    // The number of nodes the index has room for before it grows.
    std::size_t room() const noexcept { return limit_; }
    // Records `n` of index hash `t`; needs room.
    core_sn** put(core_sn* n, std::uint32_t t) noexcept;
    // Forgets the node of `slot`.
    void erase(core_sn** slot) noexcept;

    // The predecessor table, or null; `make_before` makes it from the chain
    // from `first`, and says whether there is one.
    std::uint32_t* before() const noexcept { return before_; }
    bool make_before(core_sn* first) noexcept;

    // The number of nodes recorded.
    std::size_t size() const noexcept { return size_; }

private:
    static constexpr unsigned char empty = 0x80;
    static constexpr std::uint64_t lsbs = 0x0101010101010101U;
    static constexpr std::uint64_t msbs = 0x8080808080808080U;
    // The top bits of the seven tag bytes; the eighth byte holds the overflow bits.
    static constexpr std::uint64_t tag_msbs = msbs >> 8;
    static constexpr std::size_t line = 64;
    static constexpr std::size_t per_group = 7;
    static_assert(sizeof(std::uint64_t) + per_group * sizeof(void*) <= line, "a group fills one line");

    std::size_t group_mask_ = 0; // groups, a power of two, less one
    unsigned shift_ = 0; // 32 less the bits of a group number
    std::size_t size_ = 0; // nodes recorded
    std::size_t limit_ = 0; // nodes recorded before the index is made anew
    std::uint32_t* before_ = nullptr; // one slot number a slot, or null

    set_index() = default;
    ~set_index() = default;

    std::size_t slot_count() const noexcept { return (group_mask_ + 1) * per_group; }
    // The groups follow this header, which takes one line.
    unsigned char* group(std::size_t g) const noexcept
    {
        return reinterpret_cast<unsigned char*>(const_cast<set_index*>(this) + 1) + g * line;
    }
    static core_sn** slots(unsigned char* group) noexcept
    {
        return reinterpret_cast<core_sn**>(group + sizeof(std::uint64_t));
    }
    std::size_t home(std::uint32_t t) const noexcept
    {
        return static_cast<std::size_t>(t >> shift_) & group_mask_;
    }
    static unsigned char tag_of(std::uint32_t t) noexcept { return static_cast<unsigned char>(t & 0x7F); }
    static unsigned char overflow_bit(std::uint32_t t) noexcept
    {
        return static_cast<unsigned char>(1U << ((t >> 7) & 7));
    }
    static std::uint64_t load(const unsigned char* p) noexcept
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // Byte 0 of a group is the lowest byte of its word.
        w = __builtin_bswap64(w);
#endif
        return w;
    }
    // The top bit of each tag byte of `w` equal to `tag`, and no other bit.
    static std::uint64_t matches(std::uint64_t w, unsigned char tag) noexcept
    {
        const std::uint64_t x = w ^ (lsbs * tag);
        const std::uint64_t low7 = ~msbs;
        return ~(((x & low7) + low7) | x | low7) & tag_msbs;
    }
    // The top bit of each empty tag byte: tags are below 0x80.
    static std::uint64_t empties(std::uint64_t w) noexcept { return w & tag_msbs; }
    // The byte of the lowest bit set in `m`, which is not 0.
    static unsigned first_byte(std::uint64_t m) noexcept
    {
#if defined(__GNUC__)
        return static_cast<unsigned>(__builtin_ctzll(m)) / 8;
#else
        unsigned i = 0;
        while ((m & 0xFF) == 0) {
            m >>= 8;
            ++i;
        }
        return i;
#endif
    }
};

template <class Same>
inline core_sn** set_index::find(std::uint32_t t, const Same& same) const
{
    const unsigned char tag = tag_of(t);
    const unsigned char bit = overflow_bit(t);
    std::size_t g = home(t);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t w = load(p);
        for (std::uint64_t m = matches(w, tag); m != 0; m &= m - 1) {
            core_sn** s = slots(p) + first_byte(m);
            if (same(*s)) {
                return s;
            }
        }
        if ((p[per_group] & bit) == 0) {
            return nullptr;
        }
        g = (g + step) & group_mask_;
    }
}

} // namespace KVT_impl

#endif
