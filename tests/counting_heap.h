// Test support: a replacement operator new and delete that count every allocation and can fail one on
// purpose. An executable that links counting_heap.cc has them as its global allocation functions.
#ifndef TESTS_COUNTING_HEAP_H
#define TESTS_COUNTING_HEAP_H

#include <cstddef>

// This executable's operator new and delete count every allocation and can be
// told to fail one of them. They forward to malloc and free.
namespace heap {

// Volatile: an optimiser may take a new-expression's call of operator new for
// one that touches no memory the program can see, and keep a count read before
// the call for one read after it, or move a write of `fail_at` past it.
inline volatile long allocations = 0; // successful allocations
inline volatile long bytes = 0; // bytes asked for by successful allocations
inline volatile long releases = 0; // releases of allocated storage
inline volatile long seen = 0; // allocations asked for since `fail_at` was set
inline volatile long fail_at = 0; // the ordinal of the allocation to fail; 0 for none

// Allocations made less releases since the program started.
long balance();

// The allocations that `op` makes.
template <class Op>
long allocations_in(Op op)
{
    const long before = allocations;
    op();
    return allocations - before;
}

} // namespace heap

#endif
