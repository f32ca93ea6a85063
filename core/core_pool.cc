// The node pool: slabs, the slow paths of allocation and release, trimming, and the pool's end.
#include "core/core_pool.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Builds with an address or memory sanitizer send every node to the global
// operator new, so that the sanitizer sees each node as a block of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_HWADDRESS__)
#define KVT_POOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(hwaddress_sanitizer) || __has_feature(memory_sanitizer)
#define KVT_POOL_SANITIZED 1
#endif
#endif
#ifndef KVT_POOL_SANITIZED
#define KVT_POOL_SANITIZED 0
#endif

namespace KVT_impl {

pool_state node_pool = {};

} // namespace KVT_impl

// Internal state sits in a named namespace, so that a module built as one unit
// with the runtime may use the same names.
namespace core_pool_impl {

using KVT_impl::pool_state;

constexpr std::size_t slab_bytes = KVT_impl::pool_slab_bytes;

// A slab: this header, then `capacity` blocks of `block` bytes from `offset`.
// A slab is aligned to its size, so that a block finds its slab by masking its
// address, and each block is aligned to the largest power of two that divides
// `block`: a node's alignment divides its size, so every node is aligned as
// its class needs, over-aligned ones included.
struct slab {
    slab* next;
    slab* prev;
    std::uint32_t block;
    std::uint32_t capacity;
    std::uint32_t offset;
    // After the pool's end, the blocks that hold a node; during a trim, the
    // free blocks counted so far.
    std::uint32_t count;
};

slab* slab_of(void* p)
{
    char* const b = static_cast<char*>(p);
    return reinterpret_cast<slab*>(b - (reinterpret_cast<std::uintptr_t>(p) & (slab_bytes - 1)));
}

std::size_t lowest_bit(std::size_t n) { return n & (~n + 1); }

std::size_t class_of(std::size_t n) { return (n - 1) / KVT_impl::pool_step; }

std::size_t block_of(std::size_t c) { return (c + 1) * KVT_impl::pool_step; }

void* next_of(const void* block)
{
    void* p;
    std::memcpy(&p, block, sizeof p);
    return p;
}

void set_next(void* block, void* p) { std::memcpy(block, &p, sizeof p); }

// Valgrind preloads its own libraries into the program it runs; their names
// start with "vgpreload". Under it the pool steps aside, so that memcheck
// tracks each node as a block of its own.
bool under_valgrind() noexcept
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

void decide(pool_state& s) noexcept
{
    if (s.mode == KVT_impl::pool_undecided) {
        s.mode = KVT_POOL_SANITIZED || under_valgrind() ? KVT_impl::pool_direct : KVT_impl::pool_on;
    }
}

// A node of `n` bytes on its own. A node class aligned beyond what the
// global operator new gives comes through pool_allocate_aligned instead.
void* direct_allocate(std::size_t n) { return ::operator new(n); }

// Unsized, since the sized forms are declared only where the compiler
// enables sized deallocation.
void direct_free(void* p, std::size_t n) noexcept
{
    static_cast<void>(n);
    ::operator delete(p);
}

// Whether the pool's blocks for nodes of `n` bytes are aligned to `a`: a
// slab is aligned to its size, and its blocks lie at multiples of the largest
// power of two that divides their rounded size from its start.
bool pooled_alignment(std::size_t n, std::size_t a) noexcept
{
    return n <= KVT_impl::pool_largest
        && a <= lowest_bit((n + KVT_impl::pool_step - 1) / KVT_impl::pool_step * KVT_impl::pool_step);
}

void end_pool(pool_state& s) noexcept;

// Ends the pool when static destruction reaches it: it is made with the
// first slab, so it ends before any value registered for destruction before
// that, such as a namespace-scope list constant-initialised empty.
struct pool_end {
    pool_end() = default;
    pool_end(const pool_end&) = delete;
    pool_end& operator=(const pool_end&) = delete;
    ~pool_end() { end_pool(KVT_impl::node_pool); }
};

// A new slab for class `c`, whose blocks the class takes from now on; the
// previous one keeps its nodes. std::bad_alloc leaves the pool as it was.
void new_slab(pool_state& s, std::size_t c)
{
    void* m = ::operator new (slab_bytes, std::align_val_t{slab_bytes});
    if (s.mode == KVT_impl::pool_on) {
        static pool_end at_end;
        static_cast<void>(at_end);
    }
    const std::size_t block = block_of(c);
    const std::size_t offset = (sizeof(slab) + lowest_bit(block) - 1) / lowest_bit(block) * lowest_bit(block);
    slab* const h = new (m) slab();
    h->block = static_cast<std::uint32_t>(block);
    h->offset = static_cast<std::uint32_t>(offset);
    h->capacity = static_cast<std::uint32_t>((slab_bytes - offset) / block);
    h->next = static_cast<slab*>(s.slabs);
    if (h->next != nullptr) {
        h->next->prev = h;
    }
    s.slabs = h;
    ++s.slab_count;
    char* const first = static_cast<char*>(m) + offset;
    s.bump[c] = first;
    s.limit[c] = first + static_cast<std::size_t>(h->capacity) * block;
}

// Gives the slab `h` back; none of its blocks may hold a node.
void release_slab(pool_state& s, slab* h) noexcept
{
    if (h->prev != nullptr) {
        h->prev->next = h->next;
    } else {
        s.slabs = h->next;
    }
    if (h->next != nullptr) {
        h->next->prev = h->prev;
    }
    --s.slab_count;
    const std::size_t c = class_of(h->block);
    if (s.limit[c] != nullptr && slab_of(s.limit[c] - 1) == h) {
        s.bump[c] = nullptr;
        s.limit[c] = nullptr;
    }
    ::operator delete (static_cast<void*>(h), std::align_val_t{slab_bytes});
}

// Counts each slab's free blocks into its `count`, drops from the free lists
// the blocks of slabs that are wholly free, and gives those slabs back.
std::size_t trim(pool_state& s) noexcept
{
    if (s.mode != KVT_impl::pool_on) {
        return 0;
    }
    for (slab* h = static_cast<slab*>(s.slabs); h != nullptr; h = h->next) {
        h->count = 0;
    }
    for (std::size_t c = 0; c < KVT_impl::pool_classes; ++c) {
        for (void* b = s.free[c]; b != nullptr; b = next_of(b)) {
            ++slab_of(b)->count;
        }
        if (s.bump[c] != s.limit[c]) {
            slab_of(s.bump[c])->count += static_cast<std::uint32_t>((s.limit[c] - s.bump[c]) / block_of(c));
        }
    }
    for (void*& first : s.free) {
        void* kept = nullptr;
        for (void* b = first; b != nullptr;) {
            void* const after = next_of(b);
            const slab* h = slab_of(b);
            if (h->count != h->capacity) {
                if (kept == nullptr) {
                    first = b;
                } else {
                    set_next(kept, b);
                }
                kept = b;
            }
            b = after;
        }
        if (kept == nullptr) {
            first = nullptr;
        } else {
            set_next(kept, nullptr);
        }
    }
    std::size_t freed = 0;
    for (slab* h = static_cast<slab*>(s.slabs); h != nullptr;) {
        slab* const after = h->next;
        if (h->count == h->capacity) {
            release_slab(s, h);
            freed += slab_bytes;
        }
        h = after;
    }
    return freed;
}

// From the pool's end on, nothing is kept for later: the free slabs go back at
// once, each other slab counts the nodes it holds and goes back when the last
// of them is released, and a node made after the end takes a block from its
// class's newest slab (or a new one) and is counted there. Values destroyed
// after the pool's end, such as a namespace-scope list filled after the first
// node was made, so release into slabs that are still there.
void end_pool(pool_state& s) noexcept
{
    if (s.mode != KVT_impl::pool_on) {
        return;
    }
    trim(s);
    for (slab* h = static_cast<slab*>(s.slabs); h != nullptr; h = h->next) {
        h->count = h->capacity - h->count;
    }
    for (void*& f : s.free) {
        f = nullptr;
    }
    s.mode = KVT_impl::pool_ended;
}

} // namespace core_pool_impl

void* KVT_impl::pool_allocate_slow(std::size_t n)
{
    assert(n > 0 && "a node has a size");
    pool_state& s = node_pool;
    core_pool_impl::decide(s);
    if (s.mode == pool_direct || n > pool_largest) {
        return core_pool_impl::direct_allocate(n);
    }
    const std::size_t c = core_pool_impl::class_of(n);
    if (s.mode == pool_on && s.free[c] != nullptr) {
        void* p = s.free[c];
        s.free[c] = core_pool_impl::next_of(p);
        return p;
    }
    if (s.bump[c] == s.limit[c]) {
        core_pool_impl::new_slab(s, c);
    }
    char* b = s.bump[c];
    s.bump[c] = b + core_pool_impl::block_of(c);
    if (s.mode == pool_ended) {
        ++core_pool_impl::slab_of(b)->count;
    }
    return b;
}

void KVT_impl::pool_free_slow(void* p, std::size_t n) noexcept
{
    pool_state& s = node_pool;
    if (s.mode == pool_direct || n > pool_largest) {
        core_pool_impl::direct_free(p, n);
        return;
    }
    const std::size_t c = core_pool_impl::class_of(n);
    if (s.mode == pool_on) {
        core_pool_impl::set_next(p, s.free[c]);
        s.free[c] = p;
        return;
    }
    assert(s.mode == pool_ended && "a node freed before any was made");
    core_pool_impl::slab* h = core_pool_impl::slab_of(p);
    if (--h->count == 0) {
        core_pool_impl::release_slab(s, h);
    }
}

bool KVT_pool_active() noexcept
{
    KVT_impl::pool_state& s = KVT_impl::node_pool;
    core_pool_impl::decide(s);
    return s.mode == KVT_impl::pool_on || s.mode == KVT_impl::pool_ended;
}

std::size_t KVT_pool_trim() noexcept { return core_pool_impl::trim(KVT_impl::node_pool); }

KVT_pool_stats KVT_pool_statistics() noexcept
{
    const KVT_impl::pool_state& s = KVT_impl::node_pool;
    KVT_pool_stats st;
    st.slabs = s.slab_count;
    st.bytes_held = s.slab_count * core_pool_impl::slab_bytes;
    st.ended = s.mode == KVT_impl::pool_ended;
    for (std::size_t c = 0; c < KVT_impl::pool_classes; ++c) {
        for (const void* b = s.free[c]; b != nullptr; b = core_pool_impl::next_of(b)) {
            ++st.blocks_free;
        }
        st.blocks_free += static_cast<std::size_t>(s.limit[c] - s.bump[c]) / core_pool_impl::block_of(c);
    }
    for (const auto* h = static_cast<const core_pool_impl::slab*>(s.slabs); h != nullptr; h = h->next) {
        st.blocks_live += st.ended ? h->count : h->capacity;
    }
    if (!st.ended) {
        st.blocks_live -= st.blocks_free;
    }
    return st;
}

bool KVT_pool_bypass() noexcept
{
    KVT_impl::pool_state& s = KVT_impl::node_pool;
    core_pool_impl::trim(s);
    if (s.slab_count != 0) {
        return false;
    }
    s.mode = KVT_impl::pool_direct;
    return true;
}

namespace KVT_impl {

void* pool_allocate_aligned(std::size_t n, std::size_t a)
{
    core_pool_impl::decide(node_pool);
    if (node_pool.mode != pool_direct && core_pool_impl::pooled_alignment(n, a)) {
        return pool_allocate(n);
    }
    return ::operator new (n, std::align_val_t{a});
}

void pool_free_aligned(void* p, std::size_t n, std::size_t a) noexcept
{
    if (node_pool.mode != pool_direct && core_pool_impl::pooled_alignment(n, a)) {
        pool_free(p, n);
        return;
    }
    ::operator delete (p, std::align_val_t{a});
}

} // namespace KVT_impl
