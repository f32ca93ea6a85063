// List benchmarks: the runtime's list against a plain counted cons cell and a shared_ptr list, and nested
// values.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/ratio_table.h"
#include "core/KVT_typs.h"
#include "tests/tree.h"

namespace {

// Baseline (a): a counted cons cell with no virtual functions, released by a
// loop as the runtime's list is. It is 24 bytes, as a runtime node holding an
// int is (the address of its virtual functions, `next`, the count and the int).
struct Cell {
    int ref;
    Cell* next;
    int value;
};

void cell_up(Cell* p)
{
    if (p != nullptr) {
        ++p->ref;
    }
}

void cell_down(Cell* p)
{
    while (p != nullptr && --p->ref == 0) {
        Cell* q = p->next;
        delete p;
        p = q;
    }
}

class PlainList {
public:
    Cell* first = nullptr;

    PlainList() = default;
    explicit PlainList(Cell* p) : first(p) {}
    PlainList(int v, const PlainList& tl) : first(new Cell{1, tl.first, v}) { cell_up(tl.first); }
    // cppcheck-suppress copyCtorPointerCopying ; a copy shares the cells and counts one more holder
    PlainList(const PlainList& x) : first(x.first) { cell_up(first); }
    PlainList& operator=(const PlainList& x) = delete;
    PlainList& operator=(PlainList&& x) noexcept
    {
        Cell* p = x.first;
        x.first = nullptr;
        cell_down(first);
        first = p;
        return *this;
    }
    ~PlainList() { cell_down(first); }
};

int nth(const PlainList& l, int n)
{
    const Cell* p = l.first;
    for (; n > 1; --n) {
        p = p->next;
    }
    return p->value;
}

// The work of `+`: copies of the left's cells, then the right's cells shared.
PlainList concat(const PlainList& a, const PlainList& b)
{
    if (a.first == nullptr) {
        return b;
    }
    Cell* u = new Cell{1, nullptr, a.first->value};
    Cell* v = u;
    for (const Cell* p = a.first->next; p != nullptr; p = p->next) {
        Cell* c = new Cell{1, nullptr, p->value};
        v->next = c;
        v = c;
    }
    cell_up(b.first);
    v->next = b.first;
    return PlainList(u);
}

// Baseline (b): a cons list of std::shared_ptr cells. Release unlinks cells
// one by one, since the destructors' own recursion overflows the stack on a
// long list.
struct SharedCell {
    int value;
    std::shared_ptr<SharedCell> next;

    SharedCell(int v, std::shared_ptr<SharedCell> n) : value(v), next(std::move(n)) {}
};

class SharedList {
public:
    std::shared_ptr<SharedCell> first;

    SharedList() = default;
    explicit SharedList(std::shared_ptr<SharedCell> p) : first(std::move(p)) {}
    SharedList(int v, const SharedList& tl) : first(std::make_shared<SharedCell>(v, tl.first)) {}
    SharedList(const SharedList& x) = default;
    SharedList& operator=(const SharedList& x) = delete;
    SharedList& operator=(SharedList&& x) noexcept
    {
        std::shared_ptr<SharedCell> keep = std::move(x.first);
        release();
        first = std::move(keep);
        return *this;
    }
    ~SharedList() { release(); }

private:
    void release()
    {
        while (first != nullptr && first.use_count() == 1) {
            std::shared_ptr<SharedCell> n = std::move(first->next);
            first = std::move(n);
        }
        first.reset();
    }
};

int nth(const SharedList& l, int n)
{
    const SharedCell* p = l.first.get();
    for (; n > 1; --n) {
        p = p->next.get();
    }
    return p->value;
}

SharedList concat(const SharedList& a, const SharedList& b)
{
    if (a.first == nullptr) {
        return b;
    }
    auto u = std::make_shared<SharedCell>(a.first->value, nullptr);
    SharedCell* v = u.get();
    for (const SharedCell* p = a.first->next.get(); p != nullptr; p = p->next.get()) {
        v->next = std::make_shared<SharedCell>(p->value, nullptr);
        v = v->next.get();
    }
    v->next = b.first;
    return SharedList(std::move(u));
}

using Kvt = KVTList<int>;

int nth(const Kvt& l, int n) { return l[n]; }

Kvt concat(const Kvt& a, const Kvt& b) { return a + b; }

// A list of n elements, 0 at its end, built by prepending. The heap is
// consolidated first, so that the nodes lie in allocation order as in a fresh
// process, whatever the benchmarks before left behind: otherwise scattered
// nodes, not the list, decide the cost of every walk over a long list.
template <class L>
L build(int n)
{
    malloc_trim(0);
    L l;
    for (int i = 0; i < n; ++i) {
        l = L(i, l);
    }
    return l;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void finish(benchmark::State& state)
{
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Building a list of n by prepending; the release afterwards is not timed.
template <class L>
void list_prepend(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        L l;
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            l = L(i, l);
        }
        const auto stop = Clock::now();
        benchmark::DoNotOptimize(l);
        state.SetIterationTime(seconds(stop - start));
    }
    finish(state);
}

// Reaching the last element: the index walks n - 1 links.
template <class L>
void list_walk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const L l = build<L>(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nth(l, n));
    }
    finish(state);
}

// Releasing the only list that holds n nodes; building it is not timed.
template <class L>
void list_release(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        L l = build<L>(n);
        const auto start = Clock::now();
        // cppcheck-suppress redundantInitialization ; assigning the empty list releases the old one
        l = L();
        const auto stop = Clock::now();
        benchmark::DoNotOptimize(l);
        state.SetIterationTime(seconds(stop - start));
    }
    finish(state);
}

// `+` with n elements on the left and a short right operand; releasing the
// result is not timed.
template <class L>
void list_concat(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const L a = build<L>(n);
    const L b = build<L>(16);
    for (auto _ : state) {
        const auto start = Clock::now();
        const L r = concat(a, b);
        const auto stop = Clock::now();
        benchmark::DoNotOptimize(r);
        state.SetIterationTime(seconds(stop - start));
    }
    finish(state);
}

// The operations of the runtime's list alone, each over lists of n.

void list_copy(benchmark::State& state)
{
    const Kvt l = build<Kvt>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Kvt c(l);
        benchmark::DoNotOptimize(c.first);
    }
    state.SetComplexityN(state.range(0));
}

void list_assign(benchmark::State& state)
{
    const Kvt a = build<Kvt>(static_cast<int>(state.range(0)));
    const Kvt b = build<Kvt>(static_cast<int>(state.range(0)));
    Kvt c;
    for (auto _ : state) {
        c = a;
        benchmark::DoNotOptimize(c.first);
        c = b;
        benchmark::DoNotOptimize(c.first);
    }
    state.SetComplexityN(state.range(0));
}

void list_tl_n(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Kvt l = build<Kvt>(n);
    for (auto _ : state) {
        const Kvt t = tl_n(l, n - 1);
        benchmark::DoNotOptimize(t.first);
    }
    finish(state);
}

void list_len(benchmark::State& state)
{
    const Kvt l = build<Kvt>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(len(l));
    }
    finish(state);
}

// Equality of a list and its copy: the first nodes are the same node.
void list_equal_shared(benchmark::State& state)
{
    const Kvt a = build<Kvt>(static_cast<int>(state.range(0)));
    const Kvt b(a); // NOLINT(performance-unnecessary-copy-initialization): the shared copy is the point
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
    state.SetComplexityN(state.range(0));
}

// Equality of two lists built apart from equal elements: every pair compared.
void list_equal_unshared(benchmark::State& state)
{
    const Kvt a = build<Kvt>(static_cast<int>(state.range(0)));
    const Kvt b = build<Kvt>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
    finish(state);
}

void list_text_form(benchmark::State& state)
{
    const Kvt l = build<Kvt>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KVT_to_string(l));
    }
    finish(state);
}

// Lists of 256 to 262144 elements, each operation fitted to its growth.
void sizes(benchmark::internal::Benchmark* b) { b->RangeMultiplier(4)->Range(1 << 8, 1 << 18)->Complexity(); }

void timed_sizes(benchmark::internal::Benchmark* b)
{
    sizes(b);
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void long_sizes(benchmark::internal::Benchmark* b)
{
    sizes(b);
    b->Unit(benchmark::kMicrosecond);
}

#define LIST_BASELINE_BENCH(fn, apply)                                                                       \
    BENCHMARK_TEMPLATE(fn, Kvt)->Apply(apply);                                                               \
    BENCHMARK_TEMPLATE(fn, PlainList)->Apply(apply);                                                         \
    BENCHMARK_TEMPLATE(fn, SharedList)->Apply(apply)

LIST_BASELINE_BENCH(list_prepend, timed_sizes);
LIST_BASELINE_BENCH(list_walk, long_sizes);
LIST_BASELINE_BENCH(list_release, timed_sizes);
LIST_BASELINE_BENCH(list_concat, timed_sizes);

BENCHMARK(list_copy)->Apply(sizes);
BENCHMARK(list_assign)->Apply(sizes);
BENCHMARK(list_equal_shared)->Apply(sizes);
BENCHMARK(list_tl_n)->Apply(long_sizes);
BENCHMARK(list_len)->Apply(long_sizes);
BENCHMARK(list_equal_unshared)->Apply(long_sizes);
BENCHMARK(list_text_form)->Apply(long_sizes);

// The goals, each contender measured in a process of its own (see main).

// Walking the whole of a list of n: one dependent load per node.
template <class L>
void goal_walk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const L l = build<L>(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nth(l, n));
    }
    finish(state);
}

int length(const Kvt& l) { return len(l); }

int length(const PlainList& l)
{
    int k = 0;
    for (const Cell* p = l.first; p != nullptr; p = p->next) {
        ++k;
    }
    return k;
}

int length(const SharedList& l)
{
    int k = 0;
    for (const SharedCell* p = l.first.get(); p != nullptr; p = p->next.get()) {
        ++k;
    }
    return k;
}

// A list's whole life: built by n prepends, measured, released.
template <class L>
void goal_life(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        L l;
        for (int i = 0; i < n; ++i) {
            l = L(i, l);
        }
        benchmark::DoNotOptimize(length(l));
        // cppcheck-suppress redundantAssignment ; assigning the empty list releases the old one
        l = L();
        benchmark::DoNotOptimize(l);
    }
    finish(state);
}

// Releasing a flat list of n by the runtime's release, and by the loop that it
// replaced (which destroyed an element's own lists at once, by recursion).
struct CurrentRelease {
    static void run(Kvt& l) { l = Kvt(); }
};

struct FormerRelease {
    static void run(Kvt& l)
    {
        core_ln* p = l.first;
        l.first = nullptr;
        while (p != nullptr && --p->ref == 0) {
            core_ln* q = p->next;
            delete p;
            p = q;
        }
    }
};

template <class R>
void goal_release(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Kvt l = build<Kvt>(n);
        const auto start = Clock::now();
        R::run(l);
        const auto stop = Clock::now();
        benchmark::DoNotOptimize(l);
        state.SetIterationTime(seconds(stop - start));
    }
    finish(state);
}

// A tree n levels deep, one child per level, built level by level.
Tree chain_tree(int n)
{
    Tree t;
    for (int i = 0; i < n; ++i) {
        Tree u;
        u.kids = KVTList<Tree>(t, KVTList<Tree>());
        t = u;
    }
    return t;
}

// The text form of a tree n levels deep: 4 n + 4 characters.
void nested_text_form(benchmark::State& state)
{
    const Tree t = chain_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KVT_to_string(t));
    }
    finish(state);
}

// Releasing a tree n levels deep; building it is not timed.
void nested_release(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Tree t = chain_tree(n);
        const auto start = Clock::now();
        // cppcheck-suppress unreadVariable ; assigning the empty list releases the tree
        t.kids = KVTList<Tree>();
        const auto stop = Clock::now();
        state.SetIterationTime(seconds(stop - start));
    }
    finish(state);
}

constexpr int walk_nodes = 8 << 20;
constexpr int life_nodes = 1 << 20;

BENCHMARK_TEMPLATE(goal_walk, Kvt)->Arg(walk_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_walk, PlainList)->Arg(walk_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_life, Kvt)->Arg(life_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_life, PlainList)->Arg(life_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_life, SharedList)->Arg(life_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_release, CurrentRelease)
    ->Arg(life_nodes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(goal_release, FormerRelease)
    ->Arg(life_nodes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(nested_text_form)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(nested_release)->Arg(250000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The ratio of the runtime's list to each baseline for every operation and
// size that ran for all three.
bench::RatioTable ratio_table()
{
    return {"Ratio of time, runtime list / baseline (1.00 = as fast):", "operation", 14, "n", 8, 12, "Kvt",
        {{"PlainList", "/plain cell"}, {"SharedList", "/shared_ptr"}}};
}

// A child's reporter: one line "name seconds-per-iteration" per run, nothing else.
class TimeReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                std::printf("%s %.9g\n", r.benchmark_name().c_str(),
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
            }
        }
        std::fflush(stdout);
    }
};

// Runs this program again on the benchmarks matching `filter` alone, and gives
// the seconds per iteration that it reports, by benchmark name.
std::map<std::string, double> run_child(const std::string& self, const std::string& filter)
{
    const std::string command = "'" + self + "' --kvt_child '--benchmark_filter=" + filter
        + "' --benchmark_min_time=0.1 --benchmark_repetitions=5";
    std::map<std::string, double> times;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        return times;
    }
    char name[256];
    double t = 0;
    // The fastest repetition: other load on the machine only ever adds time.
    while (std::fscanf(out, "%255s %lf", name, &t) == 2) {
        const auto [at, fresh] = times.emplace(name, t);
        if (!fresh) {
            at->second = std::min(at->second, t);
        }
    }
    pclose(out);
    return times;
}

double child_time(const std::string& self, const std::string& name)
{
    const auto times = run_child(self, "^" + name + "(/manual_time)?$");
    return times.empty() ? 0.0 : times.begin()->second;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t k = v.size() / 2;
    return v.size() % 2 == 1 ? v[k] : (v[k - 1] + v[k]) / 2;
}

std::string cpu_model()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

// The goals. Each contender runs in a process of its own, from a fresh heap,
// since a list built second in a process walks and releases differently from
// one built first; a process reports its fastest of five repetitions. The
// contenders alternate, and each ratio is the median of the rounds' ratios,
// shown with their range.
void print_goals(const std::string& self, int rounds)
{
    struct Goal {
        const char* measure;
        const char* runtime;
        const char* baseline;
        const char* against;
        const char* goal;
    };
    const std::string walk = "/" + std::to_string(walk_nodes);
    const std::string life = "/" + std::to_string(life_nodes);
    const Goal goals[] = {
        {"walk of 8M nodes", "goal_walk<Kvt>", "goal_walk<PlainList>", "plain cell", "<= 1.10"},
        {"prepend + len + release, 1M", "goal_life<Kvt>", "goal_life<PlainList>", "plain cell", "<= 1.10"},
        {"prepend + len + release, 1M", "goal_life<Kvt>", "goal_life<SharedList>", "shared_ptr list",
            "< 1.00"},
        {"release of a flat 1M", "goal_release<CurrentRelease>", "goal_release<FormerRelease>",
            "former release", "<= 1.00 (noise aside)"},
    };
    std::vector<std::string> names;
    for (const Goal& g : goals) {
        const std::string n = std::string(g.runtime).find("walk") != std::string::npos ? walk : life;
        for (const std::string& c : {std::string(g.runtime) + n, std::string(g.baseline) + n}) {
            if (std::find(names.begin(), names.end(), c) == names.end()) {
                names.push_back(c);
            }
        }
    }
    std::map<std::string, std::vector<double>> times;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::string> order = names;
        if (r % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
        for (const std::string& n : order) {
            times[n].push_back(child_time(self, n));
        }
    }

    std::printf("\nMachine: %s, %u logical cores; compiler: %s\n", cpu_model().c_str(),
        std::thread::hardware_concurrency(),
#if defined(__clang__)
        "clang " __clang_version__
#elif defined(__GNUC__)
        "g++ " __VERSION__
#else
        "unknown"
#endif
    );
    std::printf(
        "Goals: runtime list / baseline, each contender in a fresh process, median of %d rounds\n", rounds);
    std::printf("| measure | compared with | median ratio | range over rounds | goal | runtime time |\n");
    std::printf("| --- | --- | --- | --- | --- | --- |\n");
    for (const Goal& g : goals) {
        const std::string n = std::string(g.runtime).find("walk") != std::string::npos ? walk : life;
        const auto& a = times[g.runtime + n];
        const auto& b = times[g.baseline + n];
        std::vector<double> ratios;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (b[i] > 0) {
                ratios.push_back(a[i] / b[i]);
            }
        }
        if (ratios.empty()) {
            std::printf("| %s | %s | failed | | %s | |\n", g.measure, g.against, g.goal);
            continue;
        }
        std::printf("| %s | %s | %.2f | %.2f - %.2f | %s | %.2f ms |\n", g.measure, g.against, median(ratios),
            *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
            g.goal, median(a) * 1e3);
    }

    std::printf("\nNested values, one child per level (linear: the time per level stays the same)\n");
    std::printf("| measure | levels | time | per level |\n| --- | --- | --- | --- |\n");
    for (const char* family : {"nested_text_form", "nested_release"}) {
        const auto t = run_child(self, std::string("^") + family + "/");
        std::vector<std::pair<long long, double>> rows;
        for (const auto& [name, secs] : t) {
            const auto slash = name.find('/');
            rows.emplace_back(std::stoll(name.substr(slash + 1)), secs);
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& [levels, secs] : rows) {
            std::printf("| %s | %lld | %.2f ms | %.1f ns |\n",
                std::string(family) == "nested_text_form" ? "text form" : "release", levels, secs * 1e3,
                secs * 1e9 / static_cast<double>(levels));
        }
    }
    std::fflush(stdout);
}

std::string self_path(const char* argv0)
{
    char buf[4096];
    const ssize_t k = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (k <= 0) {
        return argv0;
    }
    buf[k] = '\0';
    return buf;
}

} // namespace

// Modes:
//   list_bench            every list benchmark with the ratio table, then the goals
//   list_bench --goals    the goals alone (each contender in a fresh process)
//   list_bench --rounds=N rounds of the goals (default 5)
// With a --benchmark_filter only the benchmarks selected run, without the
// goals. With the console format (the default) the ratios follow the usual
// table, in colour on a terminal; any other --benchmark_format runs plainly.
int main(int argc, char** argv)
{
    bool console = true;
    bool goals_only = false;
    bool child = false;
    bool filtered = false;
    int rounds = 5;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--goals") {
            goals_only = true;
        } else if (arg == "--kvt_child") {
            child = true;
        } else if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::stoi(arg.substr(9)));
        } else {
            if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console") {
                console = false;
            }
            if (arg.rfind("--benchmark_filter=", 0) == 0) {
                filtered = true;
            }
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&rest_count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) {
        return 1;
    }
    const std::string self = self_path(argv[0]);
    if (child) {
        TimeReporter times;
        benchmark::RunSpecifiedBenchmarks(&times);
    } else if (goals_only) {
        print_goals(self, rounds);
    } else if (!console) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        bench::RatioReporter reporter(bench::console_options(), ratio_table());
        if (filtered) {
            benchmark::RunSpecifiedBenchmarks(&reporter);
            reporter.print_ratios();
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter, "^list_");
            reporter.print_ratios();
            print_goals(self, rounds);
        }
    }
    benchmark::Shutdown();
    return 0;
}
