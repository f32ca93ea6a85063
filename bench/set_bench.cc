// Set benchmarks: insertion, membership and the algebra on integer sets, and the index sets of lists and
// texts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/KVT_typs.h"

namespace {

// The set of a, a + step, ..., n elements in all, inserted in that order
// (quadratic: kept to the algebra's sizes).
KVTSet<int> make_set(int n, int a, int step)
{
    KVTSet<int> s;
    for (int i = 0; i < n; ++i) {
        s.insert(a + i * step);
    }
    return s;
}

void finish(benchmark::State& state) { state.SetComplexityN(state.range(0)); }

// Inserting an element that is not yet present walks the whole set; the
// element is taken out again so the set keeps its size.
void set_insert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KVTSet<int> s = KVT_index_set(n);
    for (auto _ : state) {
        s.insert(n + 1);
        s.remove_first();
    }
    finish(state);
}

// Membership of an absent element: a walk with one `eq` per node.
void set_membership(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const KVTSet<int> s = KVT_index_set(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.contains(-1));
    }
    finish(state);
}

// The algebra on two sets of n that share half their elements: the evens
// 0, 2, ... and the numbers 0, 1, ... up to about n.
template <class Op>
void set_algebra(benchmark::State& state, Op op)
{
    const int n = static_cast<int>(state.range(0));
    const KVTSet<int> x = make_set(n, 0, 2);
    const KVTSet<int> y = make_set(n, 0, 1);
    for (auto _ : state) {
        const KVTSet<int> r = op(x, y);
        benchmark::DoNotOptimize(r.count);
    }
    finish(state);
}

KVTSet<int> set_union(const KVTSet<int>& x, const KVTSet<int>& y) { return x + y; }
KVTSet<int> set_intersection(const KVTSet<int>& x, const KVTSet<int>& y) { return x * y; }
KVTSet<int> set_difference(const KVTSet<int>& x, const KVTSet<int>& y) { return x % y; }

// The index set of a list of n, built and released.
void inds_of_list(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KVTList<int> l;
    for (int i = 0; i < n; ++i) {
        l = KVTList<int>(i, l);
    }
    for (auto _ : state) {
        const KVTSet<int> s = inds(l);
        benchmark::DoNotOptimize(s.count);
    }
    finish(state);
}

// The index set of a text of n characters, built and released.
void inds_of_text(benchmark::State& state)
{
    const KVT_string t(std::string(static_cast<std::size_t>(state.range(0)), 'x'));
    for (auto _ : state) {
        const KVTSet<int> s = inds(t);
        benchmark::DoNotOptimize(s.count);
    }
    finish(state);
}

// Linear operations over 64 to 65536 elements, quadratic ones over 64 to 2048.
void linear_sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(4)->Range(1 << 6, 1 << 16)->Complexity()->Unit(benchmark::kMicrosecond);
}

void quadratic_sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(2)->Range(1 << 6, 1 << 11)->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(set_insert)->Apply(linear_sizes);
BENCHMARK(set_membership)->Apply(linear_sizes);
BENCHMARK_CAPTURE(set_algebra, union, set_union)->Apply(quadratic_sizes);
BENCHMARK_CAPTURE(set_algebra, intersection, set_intersection)->Apply(quadratic_sizes);
BENCHMARK_CAPTURE(set_algebra, difference, set_difference)->Apply(quadratic_sizes);
BENCHMARK(inds_of_list)->Apply(linear_sizes);
BENCHMARK(inds_of_text)->Apply(linear_sizes);

} // namespace
