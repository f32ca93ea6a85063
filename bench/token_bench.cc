// Token reader benchmarks: product and list tokens against a plain get() loop over the same bytes, with a
// table of their time ratios after the run, and the goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/goals_table.h"
#include "bench/process_harness.h"
#include "bench/ratio_table.h"
#include "core/KVT_typs.h"

namespace {

// About `size` bytes of `piece` repeated, closed by a ")" so that the last
// name has a character after it.
std::string repeat_to(const std::string& piece, std::size_t size)
{
    std::string s;
    while (s.size() < size) {
        s += piece;
    }
    s += ')';
    return s;
}

// Names, operators and punctuation, as a product's text form has them.
std::string product_input(std::size_t size)
{
    return repeat_to("mk_Transaction( date ,<= desc_1,`amount'2 )\n", size);
}

// List punctuation: "<.", "," and ".>", blanks between.
std::string list_input(std::size_t size) { return repeat_to("<. , , .> ", size); }

// What each benchmark reads its input with: the token reader, or one get()
// per character, the least a reader that goes through the stream can cost.
enum Via { Reader, GetLoop };

// Reads the whole input one character at a time with get(); returns the characters' sum.
long long get_loop(std::istringstream& is)
{
    long long sum = 0;
    char c = 0;
    while (is.get(c)) {
        sum += c;
    }
    return sum;
}

// Reads `input` from the start on every iteration: through `read`, which
// reads the whole stream with the token reader and returns how many tokens it
// gave, or through the get() loop.
template <Via via, class Read>
void measure(benchmark::State& state, const std::string& input, Read read)
{
    std::istringstream is(input);
    long long tokens = 0;
    for (auto _ : state) {
        is.clear();
        is.seekg(0);
        if (via == GetLoop) {
            benchmark::DoNotOptimize(get_loop(is));
        } else {
            tokens += read(is);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(input.size()));
    if (via == Reader) {
        state.counters["tokens"]
            = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    }
    state.SetComplexityN(state.range(0));
}

template <Via via>
void product(benchmark::State& state)
{
    char buf[KVT_buf_size];
    measure<via>(state, product_input(static_cast<std::size_t>(state.range(0))), [&buf](std::istream& is) {
        long long n = 0;
        KVT_input_token_type token = it_error;
        for (KVT_fetch_token(is, token, buf); token != it_error; KVT_fetch_token(is, token, buf)) {
            ++n;
        }
        benchmark::DoNotOptimize(buf[0]);
        return n;
    });
}

template <Via via>
void list(benchmark::State& state)
{
    measure<via>(state, list_input(static_cast<std::size_t>(state.range(0))), [](std::istream& is) {
        long long n = 0;
        ListToken token = lt_error;
        for (input_ListToken(is, token); token != lt_error; input_ListToken(is, token)) {
            ++n;
        }
        benchmark::DoNotOptimize(token);
        return n;
    });
}

constexpr long long smallest = 1 << 10;
constexpr long long largest = 1 << 20;
constexpr int size_step = 8;

// Inputs of 1 KiB to 1 MiB.
void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(size_step)->Range(smallest, largest)->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(product, Reader)->Apply(sizes);
BENCHMARK_TEMPLATE(product, GetLoop)->Apply(sizes);
BENCHMARK_TEMPLATE(list, Reader)->Apply(sizes);
BENCHMARK_TEMPLATE(list, GetLoop)->Apply(sizes);

// The ratio of the token reader's time to the get() loop's for every kind of
// token and size that ran for both.
bench::RatioTable ratio_table()
{
    return {"Ratio of time, token reader / get() loop over the same bytes (1.00 = as fast):", "tokens", 10,
        "bytes", 8, 10, "Reader", {{"GetLoop", "/get()"}}};
}

// The goals: the reader against the get() loop at every size, each contender
// in a process of its own, alternating, the median of the rounds' ratios.
// Then the get() loop's own rate, the yardstick of the reader's.
void print_goals(const std::string& self, int rounds)
{
    // The sizes that `sizes` registers: both ends and the powers of the step between.
    std::vector<long long> ns{smallest};
    for (long long p = size_step; p < largest; p *= size_step) {
        if (p > smallest) {
            ns.push_back(p);
        }
    }
    ns.push_back(largest);
    struct Kind {
        const char* name;
        const char* measure;
        std::string (*input)(std::size_t);
    };
    const Kind kinds[] = {
        {"product", "token reader, product tokens, 1 KiB – 1 MiB", product_input},
        {"list", "token reader, list tokens, 1 KiB – 1 MiB", list_input},
    };
    std::vector<bench::Goal> goals;
    bench::Goal loops{"`get()` loop, product and list input", "", "", {}};
    for (const Kind& k : kinds) {
        bench::Goal g{k.measure, "`get()` loop over the same bytes", "≤ 1.00 (aim 0.50)", {}};
        for (const long long n : ns) {
            const std::string size = "/" + std::to_string(n);
            const double bytes = static_cast<double>(k.input(static_cast<std::size_t>(n)).size());
            g.pairs.push_back(
                {std::string(k.name) + "<Reader>" + size, std::string(k.name) + "<GetLoop>" + size, bytes});
            loops.pairs.push_back({std::string(k.name) + "<GetLoop>" + size, "", bytes});
        }
        goals.push_back(g);
    }
    const auto times = bench::run_goals(self, goals, rounds, 0.05, "token reader / get() loop");

    std::vector<double> rates;
    for (const bench::Goal::Pair& p : loops.pairs) {
        const auto t = times.find(p.runtime);
        if (t != times.end() && !t->second.empty() && bench::median(t->second) > 0) {
            rates.push_back(p.bytes / bench::median(t->second) / 1e6);
        }
    }
    if (!rates.empty()) {
        const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
        std::printf("The get() loop over the same bytes: %.0f – %.0f MB/s\n", *lo, *hi);
    }
    std::fflush(stdout);
}

} // namespace

// The modes are those of bench::run_main: every token benchmark with the
// ratio table, then the goals.
int main(int argc, char** argv) { return bench::run_main(argc, argv, ratio_table(), "", print_goals); }
