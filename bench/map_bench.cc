// Map benchmarks: a map of n int keys built by put and then probed, and the merge, inverse and composition
// of such maps, against std::unordered_map doing the same.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The operands of the map operators: `m` maps each of n keys to a distinct
// value; `half` holds every second pair of `m`, so that merging the two
// meets a shared key for every second pair and no clash.
template <class Map>
struct Operands {
    Map m;
    Map half;
    explicit Operands(const std::vector<int>& k)
    {
        for (std::size_t i = 0; i < k.size(); ++i) {
            put(m, k[i], static_cast<int>(i));
            if (i % 2 == 0) {
                put(half, k[i], static_cast<int>(i));
            }
        }
    }
    static void put(KVTMap<int, int>& to, int key, int value) { to.put(key, value); }
    static void put(std::unordered_map<int, int>& to, int key, int value) { to.insert_or_assign(key, value); }
};

// munion(half, m), inverse(m) and comp(inverse(m), m) on KVTMap.
struct KvtOps {
    using Map = KVTMap<int, int>;
    static long merge(const Operands<Map>& o) { return static_cast<long>(munion(o.half, o.m).size()); }
    static long invert(const Operands<Map>& o) { return static_cast<long>(inverse(o.m).size()); }
    static long compose(const Operands<Map>& o) { return static_cast<long>(comp(inverse(o.m), o.m).size()); }
};

// The same on std::unordered_map, with the same checks: a clash in the merge,
// a shared value in the inverse and a missing key in the composition stop.
struct StdOps {
    using Map = std::unordered_map<int, int>;
    static long merge(const Operands<Map>& o)
    {
        Map r(o.half);
        for (const auto& p : o.m) {
            const auto got = r.try_emplace(p.first, p.second);
            if (!got.second && got.first->second != p.second) {
                std::abort();
            }
        }
        return static_cast<long>(r.size());
    }
    static Map inverted(const Map& m)
    {
        Map r;
        r.reserve(m.size());
        for (const auto& p : m) {
            if (!r.try_emplace(p.second, p.first).second) {
                std::abort();
            }
        }
        return r;
    }
    static long invert(const Operands<Map>& o) { return static_cast<long>(inverted(o.m).size()); }
    static long compose(const Operands<Map>& o)
    {
        const Map back = inverted(o.m);
        Map r;
        r.reserve(o.m.size());
        for (const auto& p : o.m) {
            const auto x = back.find(p.second);
            if (x == back.end()) {
                std::abort();
            }
            r.emplace(p.first, x->second);
        }
        return static_cast<long>(r.size());
    }
};

template <class Ops, long (*Op)(const Operands<typename Ops::Map>&)>
void map_operator(benchmark::State& state)
{
    const Operands<typename Ops::Map> o(keys(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Op(o));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(map_operator, KvtOps, KvtOps::merge)
    ->Name("munion<Kvt>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(map_operator, StdOps, StdOps::merge)
    ->Name("munion<Std>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(map_operator, KvtOps, KvtOps::invert)
    ->Name("inverse<Kvt>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(map_operator, StdOps, StdOps::invert)
    ->Name("inverse<Std>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(map_operator, KvtOps, KvtOps::compose)
    ->Name("comp<Kvt>")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(map_operator, StdOps, StdOps::compose)
    ->Name("comp<Std>")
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
