// Test support: element types, with and without a hash, that count their live instances, copies and `==`
// calls.
#ifndef TESTS_COUNTED_H
#define TESTS_COUNTED_H

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_KVT.h"

struct Counted {
    int v;
    static inline int live = 0;
    static inline int copies = 0; // copy constructions and copy assignments
    static inline int compares = 0; // calls of ==

    Counted() : v(0) { ++live; }
    explicit Counted(int x) : v(x) { ++live; }
    Counted(const Counted& o) : v(o.v)
    {
        ++live;
        ++copies;
    }
    Counted& operator=(const Counted& o)
    {
        v = o.v;
        ++copies;
        return *this;
    }
    ~Counted() { --live; }
    bool operator==(const Counted& o) const
    {
        ++compares;
        return v == o.v;
    }
    // Resets the event counters; `live` is left alone, it must return to 0 by itself.
    static void reset()
    {
        copies = 0;
        compares = 0;
    }
};

inline std::string KVT_to_string(const Counted& c) { return "#" + KVT_to_string(c.v); }

// The fixture of a test that uses Counted elements: each test starts with the
// event counters at zero and must leave no instance alive.
class CountedTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::reset(); }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

// The `==` calls that `op` makes, from counters at zero.
template <class Op>
int compares_in(Op op)
{
    Counted::reset();
    op();
    return Counted::compares;
}

// The name generator of every typed suite: each instance is named by its
// index, which is how ctest's test discovery recognises a typed test and puts
// its type parameter into the test's name (`SetTest.Name<Counted>`).
using TypeIndexName = ::testing::internal::DefaultNameGenerator;

// The same element with a hash, so that its large sets keep a hash index; its
// `==` calls count with those of Counted.
struct HashedCounted : Counted {
    using Counted::Counted;
};

template <>
struct std::hash<HashedCounted> {
    std::size_t operator()(const HashedCounted& c) const noexcept { return std::hash<int>{}(c.v); }
};

inline std::string KVT_to_string(const HashedCounted& c) { return "#" + KVT_to_string(c.v); }

// A copy-only value (it has no move: a move copies) that counts its live
// instances, its copy constructions and its assignments apart, lists the
// values it is assigned in order, and throws from one chosen copy or
// assignment, before it changes anything.
struct CopyOnly {
    int v;
    static inline int live = 0;
    static inline int copies = 0; // copy constructions
    static inline int assignments = 0; // copy assignments, moves included
    static inline std::vector<int> assigned; // the values assigned, in order
    static inline int fail_at = 0; // the copy or assignment that throws, from 1 after reset; 0 for none

    CopyOnly() : v(0) { ++live; }
    explicit CopyOnly(int x) : v(x) { ++live; }
    CopyOnly(const CopyOnly& o) : v(o.v)
    {
        strike();
        ++live;
        ++copies;
    }
    CopyOnly& operator=(const CopyOnly& o)
    {
        strike();
        v = o.v;
        ++assignments;
        assigned.push_back(v);
        return *this;
    }
    ~CopyOnly() { --live; }
    bool operator==(const CopyOnly& o) const { return v == o.v; }
    // Resets the counters and the failure; `live` is left alone.
    static void reset()
    {
        copies = 0;
        assignments = 0;
        assigned.clear();
        fail_at = 0;
        tries = 0;
    }

private:
    static inline int tries = 0; // copies and assignments begun since reset

    static void strike()
    {
        if (++tries == fail_at) {
            throw std::runtime_error("CopyOnly: a copy fails on purpose");
        }
    }
};

inline std::string KVT_to_string(const CopyOnly& c) { return "$" + KVT_to_string(c.v); }

#endif
