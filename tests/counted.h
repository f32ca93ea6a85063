// Test support: an element type that counts its live instances, copies, assignments and `==` calls.
#ifndef TESTS_COUNTED_H
#define TESTS_COUNTED_H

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

#endif
