// Map benchmarks: a map of n int keys built by put and then probed, against std::unordered_map doing the
// same.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bench/ratio_table.h"
#include "core/KVT_typs.h"

namespace {

// n distinct keys in a scattered order, the same for both contenders.
std::vector<int> keys(int n)
{
    std::vector<int> k;
    k.reserve(static_cast<std::size_t>(n));
    std::uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525U + 1013904223U;
        k.push_back(static_cast<int>(x & 0x3fffffffU));
    }
    return k;
}

// Builds a map of n keys by putting each one, then puts every key again with
// a new value and looks every key up, half of them absent.
struct KvtMap {
    static long run(const std::vector<int>& k)
    {
        KVTMap<int, int> m;
        for (int x : k) {
            m.put(x, 1);
        }
        for (int x : k) {
            m.put(x, 2);
        }
        long found = 0;
        for (int x : k) {
            found += m.contains(x) ? 1 : 0;
            found += m.contains(x ^ 0x40000000) ? 1 : 0;
        }
        return found + static_cast<long>(m.size());
    }
};

struct StdMap {
    static long run(const std::vector<int>& k)
    {
        std::unordered_map<int, int> m;
        for (int x : k) {
            m.insert_or_assign(x, 1);
        }
        for (int x : k) {
            m.insert_or_assign(x, 2);
        }
        long found = 0;
        for (int x : k) {
            found += m.count(x) != 0 ? 1 : 0;
            found += m.count(x ^ 0x40000000) != 0 ? 1 : 0;
        }
        return found + static_cast<long>(m.size());
    }
};

template <class Map>
void build_and_probe(benchmark::State& state)
{
    const std::vector<int> k = keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Map::run(k));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(build_and_probe, KvtMap)
    ->Name("putProbe<Kvt>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(build_and_probe, StdMap)
    ->Name("putProbe<Std>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);

bench::RatioTable ratio_table()
{
    return {"Ratio of time, KVTMap / std::unordered_map (1.00 = as fast):", "operation", 10, "n", 8, 16,
        "Kvt", {{"Std", "/unordered_map"}}};
}

} // namespace

int main(int argc, char** argv) { return bench::ratio_main(argc, argv, ratio_table()); }
