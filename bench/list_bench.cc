// List benchmarks: the runtime's list, and the same work on a plain counted cons cell and a shared_ptr list.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/KVT_typs.h"

namespace {

// Baseline (a): a counted cons cell with no virtual functions, released by a
// loop as the runtime's list is.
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

// The console output, then the ratio of the runtime's list to each baseline
// for every operation and size that ran for all three.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                record(r.benchmark_name(), r.GetAdjustedRealTime());
            }
        }
    }

    void print_ratios() const
    {
        if (times_.empty()) {
            return;
        }
        std::ostream& out = GetOutputStream();
        char line[128];
        out << "\nRatio of time, runtime list / baseline (1.00 = as fast):\n";
        std::snprintf(
            line, sizeof line, "%-14s %8s %12s %12s\n", "operation", "n", "/plain cell", "/shared_ptr");
        out << line;
        for (const auto& [key, kinds] : times_) {
            const auto kvt = kinds.find("Kvt");
            const auto plain = kinds.find("PlainList");
            const auto shared = kinds.find("SharedList");
            if (kvt == kinds.end() || plain == kinds.end() || shared == kinds.end()) {
                continue;
            }
            std::snprintf(line, sizeof line, "%-14s %8lld %12.2f %12.2f\n", key.first.c_str(), key.second,
                kvt->second / plain->second, kvt->second / shared->second);
            out << line;
        }
        out.flush();
    }

private:
    // Names look like "list_walk<Kvt>/1024" or "list_walk<Kvt>/1024/manual_time".
    void record(const std::string& name, double time)
    {
        const auto open = name.find('<');
        const auto close = name.find('>');
        const auto slash = name.find('/');
        if (open == std::string::npos || close == std::string::npos || slash == std::string::npos
            || close < open || slash < close) {
            return;
        }
        const std::string op = name.substr(0, open);
        const std::string kind = name.substr(open + 1, close - open - 1);
        const long long n = std::stoll(name.substr(slash + 1));
        times_[{op, n}][kind] = time;
    }

    std::map<std::pair<std::string, long long>, std::map<std::string, double>> times_;
};

} // namespace

// With the console format (the default) the ratios follow the usual table, in
// colour on a terminal; any other --benchmark_format runs plainly, without them.
int main(int argc, char** argv)
{
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console") {
            console = false;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    RatioReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
