// Test support: a replacement operator new and delete that count every allocation and can fail one on
// purpose. Include it in exactly one unit of a test executable: it defines the program's global allocation
// functions.
#ifndef TESTS_COUNTING_HEAP_H
#define TESTS_COUNTING_HEAP_H

#include <cstddef>
#include <cstdlib>
#include <new>

// This executable's operator new and delete count every allocation and can be
// told to fail one of them. They forward to malloc and free.
namespace heap {

inline long allocations = 0; // successful allocations
inline long bytes = 0; // bytes asked for by successful allocations
inline long releases = 0; // releases of allocated storage
inline long seen = 0; // allocations asked for since `fail_at` was set
inline long fail_at = 0; // the ordinal of the allocation to fail; 0 for none

// The functions stay out of line: made inline, an optimised clang build let
// the counts of allocations and releases drift apart.
long balance() { return allocations - releases; }

void* allocate(std::size_t n, std::size_t alignment)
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

void* allocate_nothrow(std::size_t n, std::size_t alignment) noexcept
{
    try {
        return allocate(n, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* p) noexcept
{
    if (p != nullptr) {
        ++releases;
        std::free(p);
    }
}

} // namespace heap

constexpr std::size_t plain = alignof(std::max_align_t);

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

#endif
