// Test support: runs code on a thread of its own with a stack of a chosen size, to show that a release or a
// text form needs no stack depth in proportion to the nesting.
#ifndef TESTS_SMALL_STACK_H
#define TESTS_SMALL_STACK_H

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <utility>

// A stack far smaller than a million nested frames would need.
constexpr std::size_t small_stack = std::size_t{256} * 1024;

// Runs `f` on a new thread whose stack is `bytes` bytes, and waits for it.
inline void on_stack_of(std::size_t bytes, std::function<void()> f)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

inline void on_small_stack(std::function<void()> f) { on_stack_of(small_stack, std::move(f)); }

#endif
