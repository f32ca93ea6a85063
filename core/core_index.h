// The hash index of a set: a cache over the set's chain that finds a node by the hash of its element.
#ifndef CORE_INDEX_H
#define CORE_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>

class core_sn;

// A look-up is inlined into its caller, so that the misses of independent
// look-ups overlap; the code of small sets, which have no index, comes first.
#if defined(__GNUC__)
#define KVT_INDEX_INLINE __attribute__((always_inline)) inline
#define KVT_INDEXED(ix) __builtin_expect((ix) != nullptr, 0)
#else
#define KVT_INDEX_INLINE inline
#define KVT_INDEXED(ix) ((ix) != nullptr)
#endif

namespace KVT_impl {

// An open-addressing table of pointers to the nodes of one set's chain, in
// groups of seven slots that fill one 64-byte line: a word of seven one-byte
// tags taken from the nodes' hashes, then the seven pointers. A probe compares
// a group's tags at once and calls `same` only on the slots whose tag
// matches, so a look-up touches one line of the table per group. The chain
// owns the nodes: the index owns its table alone, one block that `make`
// allocates, and is rebuilt from the chain whenever it grows. It remembers the
// `first` and `count` of the chain it was kept for, so that a set whose chain
// was changed behind its back can tell that the index no longer describes it.
// Nothing here throws: a table that cannot be allocated is no index.
class alignas(64) set_index {
public:
    const core_sn* first = nullptr;
    int count = 0;

    set_index(const set_index&) = delete;
    set_index& operator=(const set_index&) = delete;

    // An index over the `count` nodes from `first`, with room to grow to
    // `room` nodes; null when a node has no hash or there is no memory.
    static set_index* make(core_sn* first, int count, int room) noexcept;
    static void release(set_index* ix) noexcept;

    // A node whose hash is `h` and for which `same(node)` holds, or null.
    template <class Same>
    core_sn* find(std::size_t h, const Same& same) const;

    // Records `e` of hash `h`, just linked into the chain that now starts at
    // `first` with `count` nodes, and notes that chain. Returns the index to
    // keep: `ix`, or a larger one rebuilt from the chain, or null when that
    // could not be made (`ix` is released then).
    static set_index* add(set_index* ix, core_sn* e, std::size_t h, core_sn* first, int count) noexcept;
    // Forgets the node `e` of hash `h`.
    void erase(const core_sn* e, std::size_t h) noexcept;

    // The bytes of the block: the table and this header.
    std::size_t bytes() const noexcept;

private:
    static constexpr unsigned char empty = 0x80;
    static constexpr unsigned char deleted = 0xFE;
    static constexpr std::uint64_t lsbs = 0x0101010101010101U;
    static constexpr std::uint64_t msbs = 0x8080808080808080U;
    static constexpr std::size_t line = 64;
    static constexpr std::size_t per_group = 7;
    // The eighth byte of a tag word is always `deleted`: it matches no tag,
    // is not empty and is never taken.
    static constexpr std::uint64_t slot_msbs = msbs >> 8;
    static_assert(sizeof(std::uint64_t) + per_group * sizeof(core_sn*) <= line, "a group fills one line");

    std::size_t group_mask_ = 0; // groups, a power of two, less one
    unsigned shift_ = 0; // 64 less the bits of a group number
    std::size_t size_ = 0; // nodes recorded
    std::size_t used_ = 0; // slots not empty: nodes and deleted ones

    set_index() = default;
    ~set_index() = default;

    // The groups follow this header, which takes one line.
    unsigned char* group(std::size_t g) const noexcept
    {
        return reinterpret_cast<unsigned char*>(const_cast<set_index*>(this) + 1) + g * line;
    }
    static core_sn** slots(unsigned char* group) noexcept
    {
        return reinterpret_cast<core_sn**>(group + sizeof(std::uint64_t));
    }
    // Six nodes or deleted slots in seven, at most.
    std::size_t limit() const noexcept { return (group_mask_ + 1) * 6; }

    // Every bit of the element's hash moves the group and the tag: the two
    // halves of a 128-bit product folded together.
    static std::uint64_t spread(std::size_t h) noexcept
    {
        __extension__ typedef unsigned __int128 wide;
        const wide m = static_cast<wide>(static_cast<std::uint64_t>(h)) * 0x9E3779B97F4A7C15U;
        return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
    }
    static unsigned char tag_of(std::uint64_t s) noexcept { return static_cast<unsigned char>(s & 0x7F); }
    static std::uint64_t load(const unsigned char* p) noexcept
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        return w;
    }
    // The top bit of each byte of `w` that is zero, and no other bit.
    static std::uint64_t zero_bytes(std::uint64_t w) noexcept
    {
        const std::uint64_t low7 = ~msbs;
        return ~(((w & low7) + low7) | w | low7);
    }
    static std::uint64_t matches(std::uint64_t w, unsigned char tag) noexcept { return zero_bytes(w ^ (lsbs * tag)); }
    static std::uint64_t empties(std::uint64_t w) noexcept { return zero_bytes(w ^ (lsbs * empty)); }
    static unsigned first_byte(std::uint64_t m) noexcept { return static_cast<unsigned>(__builtin_ctzll(m)) / 8; }

    void put(core_sn* e, std::uint64_t s) noexcept;
};

template <class Same>
KVT_INDEX_INLINE core_sn* set_index::find(std::size_t h, const Same& same) const
{
    const std::uint64_t s = spread(h);
    const unsigned char tag = tag_of(s);
    std::size_t g = static_cast<std::size_t>(s >> shift_);
    for (std::size_t step = 1;; ++step) {
        unsigned char* p = group(g);
        const std::uint64_t w = load(p);
        for (std::uint64_t m = matches(w, tag); m != 0; m &= m - 1) {
            core_sn* n = slots(p)[first_byte(m)];
            if (same(n)) {
                return n;
            }
        }
        if (empties(w) != 0) {
            return nullptr;
        }
        g = (g + step) & group_mask_;
    }
}

} // namespace KVT_impl

#endif
