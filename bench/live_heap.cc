// Benchmark support: the counting operator new and delete declared in live_heap.h.
#include "bench/live_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace live_heap {
namespace {

// Volatile, so that a count read after a new-expression is not taken from
// before it.
volatile bool counting = false;
// Sums usable sizes, not requested ones. Signed, since releasing a block that was allocated before
// start() takes it below zero.
volatile long bytes = 0;
volatile long blocks = 0;

// Gives null on failure and counts nothing then; the throwing and the nothrow forms of new both
// rest on it.
void* allocate(std::size_t n, std::size_t alignment) noexcept
{
    // new must give a non-null pointer even for zero bytes, while malloc(0) may give null, which
    // would pass for a failure.
    if (n == 0) {
        n = 1;
    }
    // aligned_alloc is given a multiple of the alignment: 100 bytes at alignment 64 become 163 /
    // 64 * 64 = 128.
    void* p = alignment <= alignof(std::max_align_t)
        ? std::malloc(n)
        : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    if (p != nullptr && counting) {
        bytes = bytes + static_cast<long>(malloc_usable_size(p));
        blocks = blocks + 1;
    }
    return p;
}

void* allocate_or_throw(std::size_t n, std::size_t alignment)
{
    void* p = allocate(n, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr) {
        return;
    }
    // The size has to be read before free, after which the block may no longer be asked. It is the
    // same measure that allocate added, so the pair cancels out.
    if (counting) {
        bytes = bytes - static_cast<long>(malloc_usable_size(p));
        blocks = blocks - 1;
    }
    // free takes blocks of malloc and of aligned_alloc alike, so one release serves every form of
    // delete.
    std::free(p);
}

// The largest alignment for which allocate uses malloc.
constexpr std::size_t plain = alignof(std::max_align_t);

} // namespace

void start()
{
    bytes = 0;
    blocks = 0;
    counting = true;
}

Live live()
{
    Live l;
    l.bytes = bytes;
    l.blocks = blocks;
    return l;
}

// The totals stay, so live() still gives them until the next start().
void stop() { counting = false; }

// Includes blocks from before start(), so only the difference of two readings compares with
// live().
std::size_t malloc_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

} // namespace live_heap

using live_heap::allocate;
using live_heap::allocate_or_throw;
using live_heap::plain;
using live_heap::release;

void* operator new(std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new[](std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new(std::size_t n, std::align_val_t a)
{
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size passed in is not needed: release asks malloc for it.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
