// Test support: lists and sets built from plain integers, and their elements read back in order.
#ifndef TESTS_BUILDERS_H
#define TESTS_BUILDERS_H

#include <gtest/gtest.h>

#include <vector>

#include "core/KVT_list.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"

using Ints = std::vector<int>;

inline KVT_string text(const std::string& s) { return KVT_string(s); }

inline int value_of(int v) { return v; }
inline int value_of(const Counted& c) { return c.v; }

// A list holding `vs` from head to tail.
template <class T>
KVTList<T> list_of(const Ints& vs)
{
    KVTList<T> l;
    for (auto it = vs.rbegin(); it != vs.rend(); ++it) {
        l = KVTList<T>(T(*it), l);
    }
    return l;
}

// A set that enumerates `vs` in the given order: inserted back to front.
template <class T>
KVTSet<T> enumerating(const Ints& vs)
{
    KVTSet<T> s;
    for (auto it = vs.rbegin(); it != vs.rend(); ++it) {
        s.insert(T(*it));
    }
    return s;
}

// The elements of a set of T in enumeration order; also checks that `count` matches the chain.
template <class T>
Ints values(const core_set& s)
{
    Ints r;
    for (const core_sn* p = s.first; p != nullptr; p = p->next) {
        r.push_back(value_of(static_cast<const KVTSetNode<T>*>(p)->hd));
    }
    EXPECT_EQ(s.count, static_cast<int>(r.size()));
    return r;
}

template <class T>
Ints values(const KVTSet<T>& s)
{
    return values<T>(static_cast<const core_set&>(s));
}

#endif
