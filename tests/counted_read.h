// Test support: the reader of a counted element's form "#v", written as a module writes one for its own type.
#ifndef TESTS_COUNTED_READ_H
#define TESTS_COUNTED_READ_H

#include <istream>

#include "core/KVT_read.h"
#include "counted.h"

// Reads "#v" into `c`; anything else sets failbit and leaves `c` as it was.
// Beside its type, so argument-dependent lookup finds it from inside the
// container readers.
inline bool KVT_read(std::istream& s, Counted& c)
{
    // cppcheck-suppress unreadVariable ; read into before it is looked at
    char mark = 0;
    int v = 0;
    if (!(s >> mark) || mark != '#' || !KVT_read(s, v)) {
        s.setstate(std::ios_base::failbit);
        return false;
    }
    c.v = v;
    return true;
}

#endif
