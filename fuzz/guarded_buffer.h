// A caller's name buffer for the token reader between two guard zones, shared by the fuzz checks and the
// tests.
#ifndef FUZZ_GUARDED_BUFFER_H
#define FUZZ_GUARDED_BUFFER_H

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "core/core_io.h"

// The caller's name buffer between two guard zones. Every byte starts as a
// code that no reader stores, so untouched bytes and stray writes both show.
struct GuardedBuffer {
    static constexpr char fill = '\xA5';
    char below[32];
    char buf[KVT_buf_size];
    char above[32];

    GuardedBuffer() { reset(); }
    void reset()
    {
        std::fill(std::begin(below), std::end(below), fill);
        std::fill(std::begin(buf), std::end(buf), fill);
        std::fill(std::begin(above), std::end(above), fill);
    }
    bool guards_intact() const
    {
        const auto is_fill = [](char c) { return c == fill; };
        return std::all_of(std::begin(below), std::end(below), is_fill)
            && std::all_of(std::begin(above), std::end(above), is_fill);
    }
    bool untouched() const
    {
        return std::all_of(std::begin(buf), std::end(buf), [](char c) { return c == fill; });
    }
    // The length of the terminated contents, or KVT_buf_size when no 0 lies within the buffer.
    std::size_t length() const
    {
        return static_cast<std::size_t>(std::find(std::begin(buf), std::end(buf), '\0') - std::begin(buf));
    }
    // The terminated contents, or a note when no terminating 0 lies within the buffer.
    std::string contents() const
    {
        const char* end = std::find(std::begin(buf), std::end(buf), '\0');
        return end == std::end(buf) ? std::string("<not terminated>") : std::string(buf, end);
    }
};

#endif
