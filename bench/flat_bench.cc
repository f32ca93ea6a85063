// Flat-table benchmarks: KVTSet<int> and KVTMap<int,int> against boost's and absl's flat hash tables.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/distinct_ints.h"
#include "bench/goals_table.h"
#include "bench/live_heap.h"
#include "bench/process_harness.h"
#include "bench/ratio_table.h"
#include "core/KVT_typs.h"

namespace {

int value(int i) { return bench::distinct_int(i); }

std::vector<int> values(int from, int n, unsigned seed)
{
    std::vector<int> r = bench::distinct_ints(from, n);
    std::shuffle(r.begin(), r.end(), std::mt19937(seed));
    return r;
}

// The runtime's set and map.
struct Kvt {
    using Set = KVTSet<int>;
    using Map = KVTMap<int, int>;
    static void insert(Set& s, int v) { s.insert(v); }
    static bool has(const Set& s, int v) { return s.contains(v); }
    static bool erase(Set& s, int v) { return s.erase(v); }
    static Set unite(const Set& x, const Set& y) { return x + y; }
    static Set meet(const Set& x, const Set& y) { return x * y; }
    static bool equal(const Set& x, const Set& y) { return x == y; }
    static void put(Map& m, int k, int v) { m.put(k, v); }
    static const int* find(const Map& m, int k)
    {
        const auto at = m.find(k);
        return at == m.end() ? nullptr : &at->second;
    }
    static bool erase(Map& m, int k) { return m.erase(k); }
};

// A flat hash table's set and map, with the algebra written as the natural
// loops: union a copy and inserts, intersection a walk over the smaller set
// probing the larger, `==` the sizes and then a probe for each element.
template <class S, class M>
struct Flat {
    using Set = S;
    using Map = M;
    static void insert(Set& s, int v) { s.insert(v); }
    static bool has(const Set& s, int v) { return s.contains(v); }
    static bool erase(Set& s, int v) { return s.erase(v) != 0; }
    static Set unite(const Set& x, const Set& y)
    {
        Set r(x);
        r.insert(y.begin(), y.end());
        return r;
    }
    static Set meet(const Set& x, const Set& y)
    {
        const Set& small = x.size() <= y.size() ? x : y;
        const Set& large = x.size() <= y.size() ? y : x;
        Set r;
        for (const int v : small) {
            if (large.contains(v)) {
                r.insert(v);
            }
        }
        return r;
    }
    static bool equal(const Set& x, const Set& y)
    {
        if (x.size() != y.size()) {
            return false;
        }
        return std::all_of(x.begin(), x.end(), [&y](int v) { return y.contains(v); });
    }
    static void put(Map& m, int k, int v) { m.insert_or_assign(k, v); }
    static const int* find(const Map& m, int k)
    {
        const auto at = m.find(k);
        return at == m.end() ? nullptr : &at->second;
    }
    static bool erase(Map& m, int k) { return m.erase(k) != 0; }
};

using Boost = Flat<boost::unordered_flat_set<int>, boost::unordered_flat_map<int, int>>;
using Absl = Flat<absl::flat_hash_set<int>, absl::flat_hash_map<int, int>>;

template <class C>
typename C::Set build(const std::vector<int>& v)
{
    typename C::Set s;
    for (const int x : v) {
        C::insert(s, x);
    }
    return s;
}

template <class C>
typename C::Map build_map(const std::vector<int>& k)
{
    typename C::Map m;
    for (const int x : k) {
        C::put(m, x, x >> 3);
    }
    return m;
}

// Stops the benchmark with `what` when a contender's result is not what the
// operation must give: a wrong answer is no figure.
bool expect(benchmark::State& state, bool right, const char* what)
{
    if (!right) {
        state.SkipWithError(what);
    }
    return right;
}

constexpr int seed_build = 1;
constexpr int seed_probe = 2;
constexpr int seed_other = 3;

// Inserting n distinct ints into an empty set, and releasing the set.
template <class C>
void build_set(benchmark::State& state)
{
    const std::vector<int> v = values(0, static_cast<int>(state.range(0)), seed_build);
    for (auto _ : state) {
        const typename C::Set s = build<C>(v);
        if (!expect(state, s.size() == v.size(), "the set has the wrong size")) {
            break;
        }
    }
}

// n probes of members, or of ints that are not members, in an order of their own.
template <class C, bool Present>
void probe_set(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set s = build<C>(values(0, n, seed_build));
    const std::vector<int> probes = values(Present ? 0 : n, n, seed_probe);
    for (auto _ : state) {
        int found = 0;
        for (const int p : probes) {
            found += C::has(s, p) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
        if (!expect(state, found == (Present ? n : 0), "a look-up gave the wrong answer")) {
            break;
        }
    }
}

template <class C>
void hits(benchmark::State& state)
{
    probe_set<C, true>(state);
}

template <class C>
void misses(benchmark::State& state)
{
    probe_set<C, false>(state);
}

// The time that one timed erase loop may take: ten times the
// --benchmark_min_time, from 0.05 s to 1 s. Past it the loop stops, and its
// time per erase stands for the rest. The runtime's erase walks its chain
// today, and half of 10^5 erases would take seconds.
double budget_for(double min_time) { return std::clamp(10 * min_time, 0.05, 1.0); }

double erase_budget = budget_for(0.5);

// Times `erase(c, victims[i])` for every victim, within erase_budget, and
// gives the time for all of them; every victim is in `c`.
template <class Container, class Erase>
double timed_erase(benchmark::State& state, Container& c, const std::vector<int>& victims, Erase erase)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::size_t done = 0;
    int erased = 0;
    while (done < victims.size()) {
        erased += erase(c, victims[done]) ? 1 : 0;
        ++done;
        if (done % 64 == 0 && std::chrono::duration<double>(clock::now() - start).count() > erase_budget) {
            break;
        }
    }
    const double t = std::chrono::duration<double>(clock::now() - start).count();
    expect(state, static_cast<std::size_t>(erased) == done, "an erase did not find its element");
    return t * static_cast<double>(victims.size()) / static_cast<double>(done);
}

// Erasing half the elements of a set of n one by one, in an order of their
// own; the build and the release of the set are not timed.
template <class C>
void erase(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> v = values(0, n, seed_build);
    const std::vector<int> victims = values(0, n / 2, seed_probe);
    for (auto _ : state) {
        typename C::Set s = build<C>(v);
        state.SetIterationTime(timed_erase(state, s, victims, [](auto& c, int x) { return C::erase(c, x); }));
    }
}

// A copy of a set of n, one look-up in it, and its release.
template <class C>
void copy(benchmark::State& state)
{
    const std::vector<int> v = values(0, static_cast<int>(state.range(0)), seed_build);
    const typename C::Set s = build<C>(v);
    for (auto _ : state) {
        // The copy is what is measured.
        const typename C::Set c(s); // NOLINT(performance-unnecessary-copy-initialization)
        if (!expect(state, C::has(c, v[v.size() / 2]), "the copy lacks an element")) {
            break;
        }
    }
}

// Two sets of n sharing half their elements.
// The result has `size(n)` elements.
template <class C, class Op, class Size>
void algebra(benchmark::State& state, Op op, Size size)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set x = build<C>(values(0, n, seed_build));
    const typename C::Set y = build<C>(values(n / 2, n, seed_other));
    for (auto _ : state) {
        const typename C::Set r = op(x, y);
        if (!expect(state, r.size() == size(n), "the result has the wrong size")) {
            break;
        }
    }
}

template <class C>
void union_(benchmark::State& state)
{
    algebra<C>(
        state, C::unite, [](int n) { return static_cast<std::size_t>(n) + static_cast<std::size_t>(n / 2); });
}

template <class C>
void intersection(benchmark::State& state)
{
    algebra<C>(
        state, C::meet, [](int n) { return static_cast<std::size_t>(n) - static_cast<std::size_t>(n / 2); });
}

// `==` of two equal sets of n, built in different orders.
template <class C>
void equal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set x = build<C>(values(0, n, seed_build));
    const typename C::Set y = build<C>(values(0, n, seed_other));
    for (auto _ : state) {
        if (!expect(state, C::equal(x, y), "equal sets compared unequal")) {
            break;
        }
    }
}

// A map of n keys built by put from empty, and released.
template <class C>
void put(benchmark::State& state)
{
    const std::vector<int> k = values(0, static_cast<int>(state.range(0)), seed_build);
    for (auto _ : state) {
        const typename C::Map m = build_map<C>(k);
        if (!expect(state, m.size() == k.size(), "the map has the wrong size")) {
            break;
        }
    }
}

// n look-ups of keys of a map of n, each reading the value, in an order of their own.
template <class C>
void lookup(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Map m = build_map<C>(values(0, n, seed_build));
    const std::vector<int> probes = values(0, n, seed_probe);
    long expected = 0;
    for (const int p : probes) {
        expected += p >> 3;
    }
    for (auto _ : state) {
        long sum = 0;
        for (const int p : probes) {
            const int* v = C::find(m, p);
            sum += v != nullptr ? *v : 0;
        }
        benchmark::DoNotOptimize(sum);
        if (!expect(state, sum == expected, "a look-up gave the wrong value")) {
            break;
        }
    }
}

// Erasing half the keys of a map of n one by one; build and release untimed.
template <class C>
void map_erase(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> k = values(0, n, seed_build);
    const std::vector<int> victims = values(0, n / 2, seed_probe);
    for (auto _ : state) {
        typename C::Map m = build_map<C>(k);
        state.SetIterationTime(timed_erase(state, m, victims, [](auto& c, int x) { return C::erase(c, x); }));
    }
}

// 10^6 probes, every other one a member, on a set of n.
template <class C>
void small_probes(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const typename C::Set s = build<C>(values(0, n, seed_build));
    std::vector<int> probes;
    constexpr int count = 1000000;
    probes.reserve(count);
    std::mt19937 pick(seed_probe);
    for (int i = 0; i < count; ++i) {
        const int j = static_cast<int>(pick() % static_cast<unsigned>(n));
        probes.push_back(value(i % 2 == 0 ? j : n + j));
    }
    for (auto _ : state) {
        int found = 0;
        for (const int p : probes) {
            found += C::has(s, p) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
        if (!expect(state, found == count / 2, "a look-up gave the wrong answer")) {
            break;
        }
    }
}

constexpr int n5 = 100000;
constexpr int n6 = 1000000;

// Each operation's three contenders registered side by side, so that they run by turns.
#define FLAT_BENCH(op, name, ...)                                                                            \
    BENCHMARK_TEMPLATE(op, Kvt)->Name(name "<KVT>")->__VA_ARGS__;                                            \
    BENCHMARK_TEMPLATE(op, Boost)->Name(name "<boost>")->__VA_ARGS__;                                        \
    BENCHMARK_TEMPLATE(op, Absl)->Name(name "<absl>")->__VA_ARGS__

FLAT_BENCH(build_set, "build_set", Arg(n5)->Arg(n6)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(hits, "hits", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(misses, "misses", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(erase, "erase", Arg(n5)->UseManualTime()->Unit(benchmark::kMicrosecond));
FLAT_BENCH(copy, "copy", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(union_, "union", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(intersection, "intersection", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(equal, "equal", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(put, "put", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(lookup, "lookup", Arg(n5)->Unit(benchmark::kMicrosecond));
FLAT_BENCH(map_erase, "map_erase", Arg(n5)->UseManualTime()->Unit(benchmark::kMicrosecond));
FLAT_BENCH(small_probes, "small_probes", Arg(100)->Unit(benchmark::kMicrosecond));

// The heap that a set of n ints built by insert holds, per element: the live
// blocks' usable bytes, and malloc's own count of its bytes in use.
struct Bytes {
    double live = 0;
    double in_use = 0;
    double resident = 0;
};

// The bytes of the process's pages that are in memory.
double resident_bytes()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

template <class C>
Bytes bytes_per_element(int n)
{
    const std::vector<int> v = values(0, n, seed_build);
    // Memory that earlier measures released goes back first, so that the
    // pages this set touches are counted as its own.
    KVT_pool_trim();
    malloc_trim(0);
    const std::size_t before = live_heap::malloc_in_use();
    const double resident = resident_bytes();
    live_heap::start();
    Bytes b;
    {
        const typename C::Set s = build<C>(v);
        benchmark::DoNotOptimize(C::has(s, v[0]));
        b.live = static_cast<double>(live_heap::live().bytes) / n;
        b.in_use = static_cast<double>(live_heap::malloc_in_use() - before) / n;
        b.resident = (resident_bytes() - resident) / n;
    }
    live_heap::stop();
    return b;
}

bench::RatioTable ratio_table()
{
    return {"Ratio of time, runtime / each flat table on the same ints (1.00 = as fast):", "operation", 14,
        "n", 8, 8, "KVT", {{"boost", "boost"}, {"absl", "absl"}}};
}

// "12.345 ms" from seconds.
std::string ms(double seconds)
{
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.3f ms", seconds * 1e3);
    return cell;
}

struct TimeGoal {
    const char* measure;
    const char* op;
    int n;
    double goal;
};

const TimeGoal time_goals[] = {
    {"set build by insert", "build_set", n5, 2.0},
    {"set hits", "hits", n5, 2.0},
    {"set misses", "misses", n5, 1.5},
    {"set erase half, one by one", "erase", n5, 3.0},
    {"set copy, then one look-up in the copy", "copy", n5, 3.0},
    {"set union (half shared)", "union", n5, 2.0},
    {"set intersection (half shared)", "intersection", n5, 2.0},
    {"set `==` (equal, built in other orders)", "equal", n5, 2.0},
    {"map put, from empty", "put", n5, 2.0},
    {"map look-ups of keys", "lookup", n5, 2.0},
    {"map erase half, one by one", "map_erase", n5, 3.0},
    {"100-element set, 10^6 probes", "small_probes", 100, 1.5},
};

const char* const kinds[] = {"KVT", "boost", "absl"};

std::string name(const char* op, const char* kind, int n)
{
    return std::string(op) + "<" + kind + ">/" + std::to_string(n);
}

// The rounds' times of each goal's contenders, by benchmark name.
using Rounds = std::map<std::string, std::vector<double>>;

// "a" or "a - b" with two decimals: the median of the per-round figures and their range.
std::string figure(const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char cell[64];
    std::snprintf(cell, sizeof cell, "%.2f", bench::median(v));
    std::string f = cell;
    if (v.size() > 1) {
        std::snprintf(cell, sizeof cell, " (%.2f - %.2f)", *lo, *hi);
        f += cell;
    }
    return f;
}

// The per-round values of `f(round)` for the rounds in which every name of
// `names` has a time.
template <class F>
std::vector<double> per_round(const Rounds& times, const std::vector<std::string>& names, F f)
{
    std::vector<double> r;
    for (std::size_t i = 0;; ++i) {
        std::vector<double> t;
        for (const std::string& n : names) {
            const auto at = times.find(n);
            if (at == times.end() || i >= at->second.size()) {
                return r;
            }
            t.push_back(at->second[i]);
        }
        if (std::all_of(t.begin(), t.end(), [](double x) { return x > 0; })) {
            r.push_back(f(t));
        }
    }
}

void print_row(const std::string& measure, const std::string& n, const std::string& goal,
    const std::string& figure, const std::string& kvt, const std::string& boost, const std::string& absl,
    bool met)
{
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", measure.c_str(), n.c_str(), goal.c_str(),
        figure.c_str(), kvt.c_str(), boost.c_str(), absl.c_str(), met ? "met" : "missed");
}

// The goals, each contender of each timed one in a process of its own
// (bench::alternate_rounds), `rounds` rounds; each figure is the median of
// the rounds' ratios of the runtime's time to the faster peer's of the same
// round, the times the contenders' medians. Then the heap per element,
// measured here, and the growth of the build.
void print_goals(const std::string& self, int rounds)
{
    const double min_time = bench::child_min_time(0.1);
    const double budget = budget_for(min_time);
    std::vector<std::string> names;
    for (const TimeGoal& g : time_goals) {
        for (const char* k : kinds) {
            names.push_back(name(g.op, k, g.n));
        }
    }
    for (const char* k : kinds) {
        names.push_back(name("build_set", k, n6));
    }
    const Rounds times = bench::alternate_rounds(self, names, rounds, min_time);
    std::printf("\n");
    bench::print_machine();
    std::printf("Goals: KVTSet<int> and KVTMap<int,int> against the faster of boost::unordered_flat_set/_map "
                "and absl::flat_hash_set/_map, one thread, each contender in a fresh process, median of %d "
                "rounds (range)\n",
        rounds);
    std::printf("| measure | n | goal | runtime / faster peer | runtime | boost | absl | |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
    char cell[96];
    for (const TimeGoal& g : time_goals) {
        const std::vector<std::string> row
            = {name(g.op, "KVT", g.n), name(g.op, "boost", g.n), name(g.op, "absl", g.n)};
        const std::vector<double> ratios
            = per_round(times, row, [](const std::vector<double>& t) { return t[0] / std::min(t[1], t[2]); });
        std::snprintf(cell, sizeof cell, "<= %.1f", g.goal);
        if (ratios.empty()) {
            print_row(g.measure, std::to_string(g.n), cell, "failed", "", "", "", false);
            continue;
        }
        std::string shown[3];
        for (int k = 0; k < 3; ++k) {
            shown[k] = ms(bench::median(per_round(times, {row[static_cast<std::size_t>(k)]},
                [](const std::vector<double>& t) { return t[0]; })));
        }
        const double kvt
            = bench::median(per_round(times, {row[0]}, [](const std::vector<double>& t) { return t[0]; }));
        if (kvt > budget * 1.01 && (std::strcmp(g.op, "erase") == 0 || std::strcmp(g.op, "map_erase") == 0)) {
            char note[64];
            std::snprintf(note, sizeof note, " (at the rate of the first %.1f %%)", 100 * budget / kvt);
            shown[0] = "about " + shown[0] + note;
        }
        const double median = bench::median(ratios);
        print_row(g.measure, std::to_string(g.n), cell, figure(ratios), shown[0], shown[1], shown[2],
            median <= g.goal);
    }
    for (const int n : {n5, n6}) {
        const Bytes kvt = bytes_per_element<Kvt>(n);
        const Bytes boost = bytes_per_element<Boost>(n);
        const Bytes absl = bytes_per_element<Absl>(n);
        const auto bytes = [](const Bytes& b) {
            char c[64];
            std::snprintf(c, sizeof c, "%.1f B (blocks %.1f B, malloc %.1f B)", b.resident, b.live, b.in_use);
            return std::string(c);
        };
        std::snprintf(cell, sizeof cell, "%.1f", kvt.resident);
        print_row("resident bytes per element of a set built by insert", std::to_string(n), "<= 48", cell,
            bytes(kvt), bytes(boost), bytes(absl), kvt.resident <= 48);
    }
    std::string growth[3];
    std::vector<double> kvt_growth;
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> g
            = per_round(times, {name("build_set", kinds[k], n5), name("build_set", kinds[k], n6)},
                [](const std::vector<double>& t) { return t[1] / t[0]; });
        growth[k] = g.empty() ? "failed" : figure(g);
        if (k == 0) {
            kvt_growth = g;
        }
    }
    print_row("set build growth t(10^6) / t(10^5)", "", "<= 16", growth[0], growth[0], growth[1], growth[2],
        !kvt_growth.empty() && bench::median(kvt_growth) <= 16);
    std::printf(
        "Resident bytes: the pages that building the set brought into memory, each measure after the "
        "pool and malloc gave back what earlier ones released; blocks: the usable size of the blocks "
        "that operator new handed out for the set (a slab of the node pool, aligned to its size, holds "
        "twice its size of address space, most of it never touched); malloc: malloc's own count "
        "(mallinfo2), with its chunk headers.\n");
    std::printf("An erase figure marked \"about\" is extrapolated from the first erases, cut short after "
                "%.2f s; a chain walked from its start makes that up to a third too high.\n",
        budget);
    std::fflush(stdout);
}

} // namespace

// The modes of bench::run_main: every benchmark (or those a
// --benchmark_filter selects) and the ratios to each flat table, then the
// goals; --goals the goals alone; --rounds=N their rounds. A given
// --benchmark_min_time (a brief run) shortens the erase loops' budget to ten
// times that time.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_min_time=", 0) == 0) {
            erase_budget = budget_for(std::stod(arg.substr(21)));
        }
    }
    return bench::run_main(argc, argv, ratio_table(), "", print_goals);
}
