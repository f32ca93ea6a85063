// Test support: runs an operation with its n-th allocation or element copy failing, for every n in turn.
#ifndef TESTS_FAULT_INJECTION_H
#define TESTS_FAULT_INJECTION_H

#include <gtest/gtest.h>

#include <new>

#include "counted.h"
#include "counting_heap.h"

// A fault is a type with the exception it raises (`Error`), `arm(n)`, which
// makes the n-th event from then on fail, and `disarm()`. This one fails the
// n-th allocation of the counting heap.
struct AllocationFault {
    using Error = std::bad_alloc;
    static void arm(long n)
    {
        heap::seen = 0;
        heap::fail_at = n;
    }
    static void disarm() { heap::fail_at = 0; }
};

// Holds a fault armed for its lifetime.
template <class Fault>
struct Armed {
    explicit Armed(long n) { Fault::arm(n); }
    ~Armed() { Fault::disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// Runs `op` with its n-th allocation (or element copy) failing, for n = 1, 2,
// ... until it completes. After each failed run the error must have reached
// the caller, no storage and no Counted or `Watched` element may have leaked
// (`Watched::live` counts the latter), and `unchanged` checks the operands.
// Returns the number of failed runs: the number of fault points of `op`.
template <class Fault, class Watched, class Op, class Unchanged>
int fail_each_in_turn_watching(Op op, Unchanged unchanged)
{
    for (long n = 1; n <= 1000; ++n) {
        const long balance = heap::balance();
        const int counted_live = Counted::live;
        const int watched_live = Watched::live;
        bool failed = false;
        try {
            const Armed<Fault> armed(n);
            op();
        } catch (const typename Fault::Error&) {
            failed = true;
        }
        if (!failed) {
            return static_cast<int>(n - 1);
        }
        EXPECT_EQ(heap::balance(), balance) << "storage leaked at fault " << n;
        EXPECT_EQ(Counted::live, counted_live) << "elements leaked at fault " << n;
        EXPECT_EQ(Watched::live, watched_live) << "elements leaked at fault " << n;
        unchanged();
    }
    ADD_FAILURE() << "the operation never completed";
    return -1;
}

#endif
