// Set benchmarks: hashed sets against std::unordered_set, small sets with and without a hash, the rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "bench/distinct_ints.h"
#include "bench/ratio_table.h"
#include "core/KVT_typs.h"

namespace {

// An int without a hash: its sets take the linear path.
struct Unhashed {
    int v;
    bool operator==(const Unhashed& o) const { return v == o.v; }
};

int value(int i) { return bench::distinct_int(i); }

std::vector<int> values(int from, int n) { return bench::distinct_ints(from, n); }

// The two contenders over the same ints.
struct Kvt {
    using Set = KVTSet<int>;
    static void insert(Set& s, int v) { s.insert(v); }
    static bool has(const Set& s, int v) { return s.contains(v); }
    static std::size_t size(const Set& s) { return static_cast<std::size_t>(s.count); }
    static Set set_union(const Set& x, const Set& y) { return x + y; }
    static Set set_intersection(const Set& x, const Set& y) { return x * y; }
};

struct Std {
    using Set = std::unordered_set<int>;
    static void insert(Set& s, int v) { s.insert(v); }
    static bool has(const Set& s, int v) { return s.count(v) != 0; }
    static std::size_t size(const Set& s) { return s.size(); }
    static Set set_union(const Set& x, const Set& y)
    {
        Set r(x);
        r.insert(y.begin(), y.end());
        return r;
    }
    static Set set_intersection(const Set& x, const Set& y)
    {
        Set r;
        for (int v : x) {
            if (y.count(v) != 0) {
                r.insert(v);
            }
        }
        return r;
    }
};

template <class C>
typename C::Set build(const std::vector<int>& v)
{
    typename C::Set s;
    for (int x : v) {
        C::insert(s, x);
    }
    return s;
}

// Inserting n distinct ints into an empty set, and releasing the set.
template <class C>
void hashed_build(benchmark::State& state)
{
    const std::vector<int> v = values(0, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const typename C::Set s = build<C>(v);
        benchmark::DoNotOptimize(C::size(s));
    }
}

// n probes in random order, every other one present, on a set of n.
template <class C>
void hashed_membership(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set s = build<C>(values(0, n));
    std::vector<int> probes;
    probes.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        probes.push_back(value(i % 2 == 0 ? i : n + i));
    }
    std::shuffle(probes.begin(), probes.end(), std::mt19937(16));
    for (auto _ : state) {
        int found = 0;
        for (int p : probes) {
            found += C::has(s, p) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

// Two sets of n sharing half their elements.
template <class C, class Op>
void hashed_algebra(benchmark::State& state, Op op)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set x = build<C>(values(0, n));
    const typename C::Set y = build<C>(values(n / 2, n));
    for (auto _ : state) {
        const typename C::Set r = op(x, y);
        benchmark::DoNotOptimize(C::size(r));
    }
}

template <class C>
void hashed_union(benchmark::State& state)
{
    hashed_algebra<C>(state, C::set_union);
}

template <class C>
void hashed_intersection(benchmark::State& state)
{
    hashed_algebra<C>(state, C::set_intersection);
}

// `==` of two equal sets of n, built in opposite orders.
template <class C>
void hashed_equality(benchmark::State& state)
{
    std::vector<int> v = values(0, static_cast<int>(state.range(0)));
    const typename C::Set x = build<C>(v);
    const std::vector<int> back(v.rbegin(), v.rend());
    const typename C::Set y = build<C>(back);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x == y);
    }
}

void hashed_sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);
}

// Each pair registered side by side, so the contenders run by turns.
BENCHMARK_TEMPLATE(hashed_build, Kvt)->Name("hashed_build<KVTSet>")->Apply(hashed_sizes);
BENCHMARK_TEMPLATE(hashed_build, Std)->Name("hashed_build<unordered_set>")->Apply(hashed_sizes);
BENCHMARK_TEMPLATE(hashed_membership, Kvt)->Name("hashed_membership<KVTSet>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_membership, Std)->Name("hashed_membership<unordered_set>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_union, Kvt)->Name("hashed_union<KVTSet>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_union, Std)->Name("hashed_union<unordered_set>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_intersection, Kvt)->Name("hashed_intersection<KVTSet>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_intersection, Std)->Name("hashed_intersection<unordered_set>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_equality, Kvt)->Name("hashed_equality<KVTSet>")->Arg(100000);
BENCHMARK_TEMPLATE(hashed_equality, Std)->Name("hashed_equality<unordered_set>")->Arg(100000);

// Small sets: the same work on elements with a hash (int) and without one.
template <class T>
T element(int v)
{
    if constexpr (std::is_same_v<T, int>) {
        return v;
    } else {
        return T{v};
    }
}

// Many small sets, as a module keeps them: 256 sets of n, set k holding the
// values n k to n k + n - 1 in mixed order.
constexpr std::size_t small_sets = 256;

// Builds each set by insertion and releases it.
template <class T>
void small_insert(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<T> v;
    v.reserve(n * small_sets);
    for (std::size_t i = 0; i < n * small_sets; ++i) {
        v.push_back(element<T>(value(static_cast<int>(i))));
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < small_sets; ++k) {
            KVTSet<T> s;
            for (std::size_t i = 0; i < n; ++i) {
                s.insert(v[k * n + i]);
            }
            benchmark::DoNotOptimize(s.count);
        }
    }
}

// n probes on each set, every other one present.
template <class T>
void small_membership(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<KVTSet<T>> sets(small_sets);
    std::vector<T> probes;
    probes.reserve(n * small_sets);
    for (std::size_t k = 0; k < small_sets; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            sets[k].insert(element<T>(value(static_cast<int>(k * n + i))));
            probes.push_back(
                element<T>(value(static_cast<int>(i % 2 == 0 ? k * n + i : (small_sets + k) * n + i))));
        }
    }
    for (auto _ : state) {
        int found = 0;
        for (std::size_t k = 0; k < small_sets; ++k) {
            for (std::size_t i = 0; i < n; ++i) {
                found += sets[k].contains(probes[k * n + i]) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void small_sizes(benchmark::internal::Benchmark* b) { b->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64); }

BENCHMARK_TEMPLATE(small_insert, int)->Name("small_insert<int>")->Apply(small_sizes);
BENCHMARK_TEMPLATE(small_insert, Unhashed)->Name("small_insert<unhashed>")->Apply(small_sizes);
BENCHMARK_TEMPLATE(small_membership, int)->Name("small_membership<int>")->Apply(small_sizes);
BENCHMARK_TEMPLATE(small_membership, Unhashed)->Name("small_membership<unhashed>")->Apply(small_sizes);

void finish(benchmark::State& state) { state.SetComplexityN(state.range(0)); }

// Inserting an element that is not yet present; the element is taken out
// again so the set keeps its size.
void set_insert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KVTSet<int> s = KVT_index_set(n);
    s.insert(0);
    s.remove_first();
    for (auto _ : state) {
        s.insert(n + 1);
        s.remove_first();
    }
    finish(state);
}

// Membership of an absent element.
void set_membership(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KVTSet<int> s = KVT_index_set(n);
    s.insert(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.contains(-1));
    }
    finish(state);
}

// The set of a, a + step, ..., n elements in all, inserted in that order.
KVTSet<int> make_set(int n, int a, int step)
{
    KVTSet<int> s;
    for (int i = 0; i < n; ++i) {
        s.insert(a + i * step);
    }
    return s;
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

// The character set of a text of n characters with all 256 codes.
void elems_of_text(benchmark::State& state)
{
    std::string t;
    for (int i = 0; i < state.range(0); ++i) {
        t += static_cast<char>(value(i));
    }
    const KVT_string text(t);
    for (auto _ : state) {
        const KVTSet<KVT_char> s = elems(text);
        benchmark::DoNotOptimize(s.count);
    }
    finish(state);
}

void linear_sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(4)->Range(1 << 6, 1 << 16)->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(set_insert)->Apply(linear_sizes);
BENCHMARK(set_membership)->Apply(linear_sizes);
BENCHMARK_CAPTURE(set_algebra, union, set_union)->Apply(linear_sizes);
BENCHMARK_CAPTURE(set_algebra, intersection, set_intersection)->Apply(linear_sizes);
BENCHMARK_CAPTURE(set_algebra, difference, set_difference)->Apply(linear_sizes);
BENCHMARK(inds_of_list)->Apply(linear_sizes);
BENCHMARK(inds_of_text)->Apply(linear_sizes);
BENCHMARK(elems_of_text)->Apply(linear_sizes);

// Growing a set of hashed ints to n by batches of 64 new ones: `s += t`
// copies each batch once, `s = s + t` also copies the set so far.
template <bool InPlace>
void grow_by_batches(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<KVTSet<int>> batches;
    for (int i = 0; i < n; i += 64) {
        batches.push_back(build<Kvt>(values(i, 64)));
    }
    for (auto _ : state) {
        KVTSet<int> s;
        for (const KVTSet<int>& t : batches) {
            if constexpr (InPlace) {
                s += t;
            } else {
                s = s + t;
            }
        }
        benchmark::DoNotOptimize(s.count);
    }
}

BENCHMARK_TEMPLATE(grow_by_batches, true)
    ->Name("grow_in_place")
    ->Arg(1024)
    ->Arg(16384)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(grow_by_batches, false)
    ->Name("grow_by_value")
    ->Arg(1024)
    ->Arg(16384)
    ->Unit(benchmark::kMicrosecond);

bench::RatioTable hashed_table()
{
    return {"Ratio of time, KVTSet<int> / std::unordered_set<int> on the same ints (goal <= 1.5 at 100000)",
        "operation", 20, "n", 7, 14, "KVTSet", {{"unordered_set", "unordered_set"}}};
}

bench::RatioTable small_table()
{
    return {"Ratio of time, sets of int / sets of an int without a hash (goal <= 1.05 at 4)", "operation", 17,
        "n", 3, 9, "int", {{"unhashed", "unhashed"}}};
}

// Runs go to both tables: the first prints them as they come, the second only
// records them.
class BothTables : public benchmark::BenchmarkReporter {
public:
    BothTables(bench::RatioReporter& shown, bench::RatioReporter& quiet) : shown_(shown), quiet_(quiet)
    {
        quiet_.SetOutputStream(&nowhere_);
    }
    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        shown_.ReportRuns(runs);
        quiet_.ReportRuns(runs);
    }
    void Finalize() override { shown_.Finalize(); }

private:
    bench::RatioReporter& shown_;
    bench::RatioReporter& quiet_;
    std::ostream nowhere_{nullptr};
};

} // namespace

// Every benchmark (or those a --benchmark_filter selects), then the ratios to
// std::unordered_set with the growth of the build, and the ratios of the small
// sets with a hash to those without.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter hashed(bench::console_options(), hashed_table());
    bench::RatioReporter small(bench::console_options(), small_table());
    BothTables both(hashed, small);
    benchmark::RunSpecifiedBenchmarks(&both);
    hashed.print_ratios();
    const double t0 = hashed.time_of("hashed_build", "KVTSet", 50000);
    const double t1 = hashed.time_of("hashed_build", "KVTSet", 100000);
    const double t2 = hashed.time_of("hashed_build", "KVTSet", 200000);
    if (t0 > 0 && t1 > 0 && t2 > 0) {
        std::printf(
            "Growth of the KVTSet build (goal <= 2.2): t(100000)/t(50000) %.2f, t(200000)/t(100000) %.2f\n",
            t1 / t0, t2 / t1);
    }
    std::fflush(stdout);
    small.SetOutputStream(&std::cout);
    small.print_ratios();
    benchmark::Shutdown();
    return 0;
}
