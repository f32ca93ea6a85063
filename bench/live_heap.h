// Benchmark support: a replacement operator new and delete that can keep the sum of the live blocks' sizes.
#ifndef BENCH_LIVE_HEAP_H
#define BENCH_LIVE_HEAP_H

#include <cstddef>

// An executable that links live_heap.cc has these operator new and delete as
// its global allocation functions. They forward to malloc and free; while
// counting is on, each block allocated adds its usable size (malloc_usable_size:
// the request rounded up to malloc's granule, what the block really holds) to
// the live bytes, and each block released subtracts it again. Count only over
// a stretch of work that releases nothing it allocated before the stretch.
namespace live_heap {

struct Live {
    long bytes = 0;
    long blocks = 0;
};

// Starts counting from zero.
void start();
// What was allocated since start() and not released since.
Live live();
void stop();

// The bytes malloc has handed out and not taken back (mallinfo2's uordblks
// plus its mmapped blocks), whatever asked for them: the cross-check of live().
std::size_t malloc_in_use();

} // namespace live_heap

#endif
