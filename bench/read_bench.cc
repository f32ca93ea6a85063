// Reader benchmarks: whole values read back from their text forms, against printing the same values.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/KVT_typs.h"

namespace {

const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, double, KVT_mk_Item_fun> Item;

// n records, newest first, each with a text and a real.
KVTList<Item> items(int n)
{
    KVTList<Item> l;
    for (int i = 0; i < n; ++i) {
        l = KVTList<Item>(Item(i, "bolt M6 zinc", i * 0.25), l);
    }
    return l;
}

KVTList<int> numbers(int n)
{
    KVTList<int> l;
    for (int i = 0; i < n; ++i) {
        l = KVTList<int>(i * 7919 - 4000000, l);
    }
    return l;
}

template <class T>
void read_back(benchmark::State& state, const T& value)
{
    const std::string form = KVT_to_string(value);
    for (auto _ : state) {
        T r;
        benchmark::DoNotOptimize(KVT_from_string(form, r));
        benchmark::DoNotOptimize(r.first);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(form.size()));
}

template <class T>
void print(benchmark::State& state, const T& value)
{
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string form = KVT_to_string(value);
        size = form.size();
        benchmark::DoNotOptimize(form.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void BM_ReadRecordList(benchmark::State& state) { read_back(state, items(static_cast<int>(state.range(0)))); }
void BM_PrintRecordList(benchmark::State& state) { print(state, items(static_cast<int>(state.range(0)))); }
void BM_ReadIntList(benchmark::State& state) { read_back(state, numbers(static_cast<int>(state.range(0)))); }
void BM_PrintIntList(benchmark::State& state) { print(state, numbers(static_cast<int>(state.range(0)))); }

// A set reads with a membership test per element, so its cost grows with the square of its size.
void BM_ReadIntSet(benchmark::State& state)
{
    KVTSet<int> s;
    for (int i = 0; i < state.range(0); ++i) {
        s.insert(i);
    }
    const std::string form = KVT_to_string(s);
    for (auto _ : state) {
        KVTSet<int> r;
        benchmark::DoNotOptimize(KVT_from_string(form, r));
        benchmark::DoNotOptimize(r.first);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReadRecordList)->Arg(10000);
BENCHMARK(BM_PrintRecordList)->Arg(10000);
BENCHMARK(BM_ReadIntList)->Arg(10000);
BENCHMARK(BM_PrintIntList)->Arg(10000);
BENCHMARK(BM_ReadIntSet)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oNSquared);

} // namespace
