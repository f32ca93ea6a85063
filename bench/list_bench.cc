// List benchmarks: the runtime's list against a plain counted cons cell, a malloc-ed one and a shared_ptr
// list, and nested values.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bench/goals_table.h"
#include "bench/process_harness.h"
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

// Baseline (c): a counted cell allocated with malloc and freed with free, the
// count and the element first; 16 bytes, in the same 32-byte chunk of malloc's
// as the cell above.
struct MallocCell {
    int ref;
    int value;
    MallocCell* next;
};

class MallocList {
public:
    MallocCell* first = nullptr;

    MallocList() = default;
    MallocList(int v, const MallocList& tl) : first(make(v, tl.first)) {}
    MallocList(const MallocList&) = delete;
    MallocList& operator=(const MallocList&) = delete;
    MallocList& operator=(MallocList&& x) noexcept
    {
        MallocCell* p = x.first;
        x.first = nullptr;
        release(first);
        first = p;
        return *this;
    }
    ~MallocList() { release(first); }

private:
    static MallocCell* make(int v, MallocCell* next)
    {
        auto* c = static_cast<MallocCell*>(std::malloc(sizeof(MallocCell)));
        if (c == nullptr) {
            throw std::bad_alloc();
        }
        c->ref = 1;
        c->value = v;
        c->next = next;
        if (next != nullptr) {
            ++next->ref;
        }
        return c;
    }
    static void release(MallocCell* p)
    {
        while (p != nullptr && --p->ref == 0) {
            MallocCell* q = p->next;
            std::free(p);
            p = q;
        }
    }
};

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

// A list of n elements, 0 at its end, built by prepending. The heap and the
// node pool are consolidated first, so that the nodes lie in allocation order
// as in a fresh process, whatever the benchmarks before left behind: otherwise
// scattered nodes, not the list, decide the cost of every walk over a long
// list.
template <class L>
L build(int n)
{
    KVT_pool_trim();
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

int length(const MallocList& l)
{
    int k = 0;
    for (const MallocCell* p = l.first; p != nullptr; p = p->next) {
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
BENCHMARK_TEMPLATE(goal_life, MallocList)->Arg(life_nodes)->Unit(benchmark::kMillisecond);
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

// 1000000 as "1,000,000".
std::string grouped(long long n)
{
    std::string s = std::to_string(n);
    for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) {
        s.insert(static_cast<std::size_t>(at), ",");
    }
    return s;
}

// The goals. Each contender runs in a process of its own, from a fresh heap,
// since a list built second in a process walks and releases differently from
// one built first; a process reports its fastest of five repetitions. The
// contenders alternate, and each ratio is the median of the rounds' ratios,
// shown with their range.
void print_goals(const std::string& self, int rounds)
{
    const std::string walk = "/" + std::to_string(walk_nodes);
    const std::string life = "/" + std::to_string(life_nodes);
    const std::vector<bench::Goal> goals = {
        {"walk of 8M nodes", "plain 24-byte cell", "≤ 1.10",
            {{"goal_walk<Kvt>" + walk, "goal_walk<PlainList>" + walk}}},
        {"prepend + `len` + release, 1M nodes", "plain 24-byte cell", "≤ 1.10",
            {{"goal_life<Kvt>" + life, "goal_life<PlainList>" + life}}},
        {"prepend + `len` + release, 1M nodes", "malloc-ed counted cell", "≤ 0.70",
            {{"goal_life<Kvt>" + life, "goal_life<MallocList>" + life}}},
        {"prepend + `len` + release, 1M nodes", "`shared_ptr` list", "< 1.00",
            {{"goal_life<Kvt>" + life, "goal_life<SharedList>" + life}}},
        {"release of a flat list, 1M nodes", "former release", "≤ 1.00, noise aside",
            {{"goal_release<CurrentRelease>" + life, "goal_release<FormerRelease>" + life}}},
    };
    bench::run_goals(self, goals, rounds, 0.1, "runtime list / baseline");

    std::printf("\nNested values, one child per level (linear: the time per level stays the same)\n");
    std::printf("| measure | levels | time | per level |\n| --- | --- | --- | --- |\n");
    for (const char* family : {"nested_text_form", "nested_release"}) {
        const auto t = bench::run_child(self, std::string("^") + family + "/", 0.1);
        std::vector<std::pair<long long, double>> rows;
        for (const auto& [name, secs] : t) {
            const auto slash = name.find('/');
            rows.emplace_back(std::stoll(name.substr(slash + 1)), secs);
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& [levels, secs] : rows) {
            std::printf("| %s | %s | %.2f ms | %.0f ns |\n",
                std::string(family) == "nested_text_form" ? "text form" : "release", grouped(levels).c_str(),
                secs * 1e3, secs * 1e9 / static_cast<double>(levels));
        }
    }
    std::fflush(stdout);
}

} // namespace

// The modes are those of bench::run_main; the plain run covers the per-size
// list benchmarks (list_*), then the goals.
int main(int argc, char** argv) { return bench::run_main(argc, argv, ratio_table(), "^list_", print_goals); }
