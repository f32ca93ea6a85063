// Test support: the counting operator new and delete declared in counting_heap.h.
#include "counting_heap.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/core_pool.h"

namespace heap {

long balance() { return allocations - releases; }

static void* allocate(std::size_t n, std::size_t alignment)
{
    if (fail_at != 0 && ++seen == fail_at) {
        throw std::bad_alloc();
    }
    if (n == 0) {
        n = 1;
    }
    void* p = alignment <= alignof(std::max_align_t)
        ? std::malloc(n)
        : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocations;
    bytes += static_cast<long>(n);
    return p;
}

static void* allocate_nothrow(std::size_t n, std::size_t alignment) noexcept
{
    try {
        return allocate(n, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

static void release(void* p) noexcept
{
    if (p != nullptr) {
        ++releases;
        std::free(p);
    }
}

} // namespace heap

namespace {
constexpr std::size_t plain = alignof(std::max_align_t);

// The node pool would make nodes from slabs, so that the counts saw slabs and
// a failure injected at the N-th allocation might miss every node. Bypassed
// before any node is made, every node is an allocation of its own here. The
// pool's own tests build with COUNTING_HEAP_KEEPS_POOL, to count its slabs.
#ifndef COUNTING_HEAP_KEEPS_POOL
const bool pool_bypassed = [] {
    if (!KVT_pool_bypass()) {
        std::fputs("counting heap: the node pool could not be bypassed\n", stderr);
        std::abort();
    }
    return true;
}();
#endif
} // namespace

void* operator new(std::size_t n) { return heap::allocate(n, plain); }
void* operator new[](std::size_t n) { return heap::allocate(n, plain); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return heap::allocate_nothrow(n, plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return heap::allocate_nothrow(n, plain);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return heap::allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return heap::allocate(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return heap::allocate_nothrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return heap::allocate_nothrow(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { heap::release(p); }
void operator delete[](void* p) noexcept { heap::release(p); }
void operator delete(void* p, std::size_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heap::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { heap::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap::release(p); }
