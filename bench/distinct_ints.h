// Benchmark support: distinct ints in no particular order, the values the set and map benchmarks share.
#ifndef BENCH_DISTINCT_INTS_H
#define BENCH_DISTINCT_INTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// A bijective mix of i (the finaliser of MurmurHash3), so that no contender
// meets a pattern in the values: distinct i give distinct values.
inline int distinct_int(int i)
{
    auto h = static_cast<std::uint32_t>(i);
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return static_cast<int>(h);
}

// distinct_int(from), ..., distinct_int(from + n - 1), in that order.
inline std::vector<int> distinct_ints(int from, int n)
{
    std::vector<int> r;
    r.reserve(static_cast<std::size_t>(n));
    for (int i = from; i < from + n; ++i) {
        r.push_back(distinct_int(i));
    }
    return r;
}

} // namespace bench

#endif
