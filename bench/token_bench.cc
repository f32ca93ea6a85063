// Token reader benchmarks: product and list tokens read from long in-memory inputs, in bytes per second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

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
void tokens_product(benchmark::State& state)
{
    const std::string input = repeat_to(
        "mk_Transaction( date ,<= desc_1,`amount'2 )\n", static_cast<std::size_t>(state.range(0)));
    std::istringstream is(input);
    char buf[KVT_buf_size];
    long long tokens = 0;
    for (auto _ : state) {
        is.clear();
        is.seekg(0);
        KVT_input_token_type token = it_error;
        for (;;) {
            KVT_fetch_token(is, token, buf);
            if (token == it_error) {
                break;
            }
            ++tokens;
        }
        benchmark::DoNotOptimize(buf[0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(input.size()));
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.SetComplexityN(state.range(0));
}

// List punctuation: "<.", "," and ".>", blanks between.
void tokens_list(benchmark::State& state)
{
    const std::string input = repeat_to("<. , , .> ", static_cast<std::size_t>(state.range(0)));
    std::istringstream is(input);
    for (auto _ : state) {
        is.clear();
        is.seekg(0);
        ListToken token = lt_error;
        do {
            input_ListToken(is, token);
        } while (token != lt_error);
        benchmark::DoNotOptimize(token);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(input.size()));
    state.SetComplexityN(state.range(0));
}

// Inputs of 1 KiB to 1 MiB.
void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(tokens_product)->Apply(sizes);
BENCHMARK(tokens_list)->Apply(sizes);

} // namespace
