// The node pool: free lists per node size, carved from slabs, from which list, set and map nodes are made.
#ifndef CORE_POOL_H
#define CORE_POOL_H

#include <cstddef>
#include <cstring>
#include <new>

#if defined(__GNUC__)
#define KVT_POOL_LIKELY(c) __builtin_expect(static_cast<bool>(c), 1)
#else
#define KVT_POOL_LIKELY(c) (c)
#endif

// The node pool. Every list, set and map node (every class derived from
// core_ln or core_sn) is allocated by the pool: sizes are rounded up to a
// multiple of 8 bytes, each multiple up to 256 has a free list of its own, and
// blocks are carved from slabs of 1 MiB, so that a node of 24 bytes takes 24
// bytes. Larger nodes go to the global operator new. The pool owns the slabs;
// a block belongs to its node from `new` to `delete`, and the pool gives a
// slab back only when none of its blocks holds a node. The pool serves the
// program's one thread: like the nodes' counts, it takes no lock.

// What the pool holds, as `KVT_pool_statistics` reports it.
struct KVT_pool_stats {
    std::size_t slabs = 0; // slabs taken from the system and not yet given back
    std::size_t bytes_held = 0; // their bytes
    std::size_t blocks_live = 0; // blocks in them that hold a node
    std::size_t blocks_free = 0; // blocks in them that new nodes may take
    // Whether static destruction has reached the pool: from then on no block
    // is kept for later, and a slab goes back as soon as its last node does.
    bool ended = false;
};

// Whether nodes come from the pool: false in builds with an address or memory
// sanitizer, under valgrind and after `KVT_pool_bypass`, where every node is
// allocated and freed by the global operator new and delete on its own.
bool KVT_pool_active() noexcept;
// Gives back to the system every slab none of whose blocks holds a node, and
// returns the bytes given back (0 once the pool has ended, or while inactive).
// The pool never gives slabs back by itself until it ends.
std::size_t KVT_pool_trim() noexcept;
KVT_pool_stats KVT_pool_statistics() noexcept;
// Sends every node from now on straight to the global operator new and
// delete, as address-sanitizer builds do, for a program that counts or fails the
// allocations of nodes themselves. It takes effect only while no node lives
// in the pool (it trims first), and says whether it did; when it did not,
// nothing but that trim has changed. Once bypassed, the pool stays so.
bool KVT_pool_bypass() noexcept;

namespace KVT_impl {

// Node sizes are rounded up to a multiple of `pool_step` bytes; each multiple
// up to `pool_largest` has its own class of blocks, and larger nodes go to the
// global operator new.
constexpr std::size_t pool_step = 8;
constexpr std::size_t pool_largest = 256;
constexpr std::size_t pool_classes = pool_largest / pool_step;
// Blocks are carved from slabs of this size, each aligned to it. Slabs of a
// mebibyte keep a long list as compact in the address space as malloc's heap
// keeps it: walking 8M nodes in 64 KiB slabs took twice as long, pages being
// the same. Only the pages that nodes reach are touched.
constexpr std::size_t pool_slab_bytes = std::size_t{1} << 20;

enum pool_mode : int {
    pool_undecided, // no node made yet
    pool_on, // nodes come from the free lists and the slabs
    pool_direct, // every node goes to the global operator new and delete
    pool_ended, // after static destruction reached the pool (see core_pool.cc)
};

// The pool of the program, for its one thread: per class, the free list
// (linked through each free block's first word) and the untouched rest of the
// class's newest slab, from `bump` to `limit`. Constant-initialised and never
// destroyed, so it serves nodes made and released at any time of the
// program's life, static initialisation and destruction included.
struct pool_state {
    int mode;
    void* free[pool_classes];
    char* bump[pool_classes];
    char* limit[pool_classes];
    void* slabs; // the list of every slab (core_pool.cc)
    std::size_t slab_count;
};

extern pool_state node_pool;

void* pool_allocate_slow(std::size_t n);
void pool_free_slow(void* p, std::size_t n) noexcept;

// A block for a node of `n` bytes aligned to `a`, more than the global
// operator new aligns to: from the pool where a slab's blocks of that size
// are aligned to `a`, else from the global aligned operator new.
void* pool_allocate_aligned(std::size_t n, std::size_t a);
// Frees the block `p` that `pool_allocate_aligned(n, a)` gave.
void pool_free_aligned(void* p, std::size_t n, std::size_t a) noexcept;

// A block for a node of `n` bytes (n > 0); std::bad_alloc when there is none.
inline void* pool_allocate(std::size_t n)
{
    pool_state& s = node_pool;
    if (KVT_POOL_LIKELY(s.mode == pool_on && n <= pool_largest)) {
        const std::size_t c = (n - 1) / pool_step;
        void* p = s.free[c];
        if (KVT_POOL_LIKELY(p != nullptr)) {
            std::memcpy(&s.free[c], p, sizeof(void*));
            return p;
        }
        char* b = s.bump[c];
        if (KVT_POOL_LIKELY(b != s.limit[c])) {
            s.bump[c] = b + (c + 1) * pool_step;
            return b;
        }
    }
    return pool_allocate_slow(n);
}

// Frees the block `p` that `pool_allocate(n)` gave, with the same `n`.
inline void pool_free(void* p, std::size_t n) noexcept
{
    pool_state& s = node_pool;
    if (KVT_POOL_LIKELY(s.mode == pool_on && n <= pool_largest)) {
        const std::size_t c = (n - 1) / pool_step;
        std::memcpy(p, &s.free[c], sizeof(void*));
        s.free[c] = p;
        return;
    }
    pool_free_slow(p, n);
}

// The base of list and set nodes, which gives every class derived from them
// (a module's own node classes too) its storage from the pool; it holds
// nothing, so it takes no room in a node.
struct pooled_node {
    static void* operator new(std::size_t n) { return pool_allocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { pool_free(p, n); }
    static void* operator new(std::size_t n, std::align_val_t a)
    {
        return pool_allocate_aligned(n, static_cast<std::size_t>(a));
    }
    static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept
    {
        pool_free_aligned(p, n, static_cast<std::size_t>(a));
    }
    // A node made in storage of the caller's own, as the global forms do.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace KVT_impl

#endif
