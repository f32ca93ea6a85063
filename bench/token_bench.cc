// Token reader benchmarks: product and list tokens against a plain get() loop over the same bytes, with a
// table of their time ratios after the run.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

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

// Inputs of 1 KiB to 1 MiB.
void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity()->Unit(benchmark::kMicrosecond);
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

} // namespace

// The modes are those of bench::run_main: every token benchmark with the
// ratio table; this program has no goals of its own.
int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, ratio_table(), "", [](const std::string&, int) {});
}
