// Test support: element types, with and without a hash, that count their live instances, copies and `==` calls.
#ifndef TESTS_COUNTED_H
#define TESTS_COUNTED_H

#include <cstddef>
#include <functional>
#include <string>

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

#endif
