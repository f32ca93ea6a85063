// Reader benchmarks: whole values read back from their text forms, against a from_chars loop and printing.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "bench/goals_table.h"
#include "bench/process_harness.h"
#include "bench/ratio_table.h"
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

// n ints of up to ten digits, about a third of them negative.
KVTList<int> numbers(int n)
{
    KVTList<int> l;
    for (int i = 0; i < n; ++i) {
        l = KVTList<int>(static_cast<int>(i * 7919LL % 3000000019LL - 1000000000), l);
    }
    return l;
}

// Reals of every magnitude "%#G" writes in its two shapes: "-1234.57", "0.000123457", "4.56789E+07".
KVTList<double> real_numbers(int n)
{
    KVTList<double> l;
    double x = 1.0;
    for (int i = 0; i < n; ++i) {
        x = x * 7.31 + 0.7;
        if (x > 1e12) {
            x *= 1e-17;
        }
        l = KVTList<double>(i % 3 == 0 ? -x : x, l);
    }
    return l;
}

// What reads the list back: the runtime's KVT_from_string, or the baseline,
// a from_chars loop over the same text that builds the same list.
enum Via { Reader, FromChars };

// The baseline: "<.", the numbers separated by ",", ".>", nothing after it,
// each number by std::from_chars; the numbers go into a vector, and the list
// is then built by prepending them from the last. Gives false on any other text.
template <class T>
bool from_chars_loop(const std::string& text, KVTList<T>& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    if (end - p < 4 || p[0] != '<' || p[1] != '.') {
        return false;
    }
    p += 2;
    std::vector<T> parsed;
    if (*p != '.') {
        for (;;) {
            T x{};
            const std::from_chars_result r = std::from_chars(p, end, x);
            if (r.ec != std::errc()) {
                return false;
            }
            parsed.push_back(x);
            p = r.ptr;
            if (p == end) {
                return false;
            }
            if (*p != ',') {
                break;
            }
            ++p;
        }
    }
    if (end - p != 2 || p[0] != '.' || p[1] != '>') {
        return false;
    }
    KVTList<T> l;
    for (auto i = parsed.rbegin(); i != parsed.rend(); ++i) {
        l = KVTList<T>(*i, l);
    }
    out = std::move(l);
    return true;
}

template <Via via, class T>
void read_list(benchmark::State& state, const KVTList<T>& value)
{
    const std::string form = KVT_to_string(value);
    for (auto _ : state) {
        KVTList<T> r;
        const bool ok = via == Reader ? KVT_from_string(form, r) : from_chars_loop(form, r);
        if (!ok || len(r) != len(value)) {
            state.SkipWithError("the list did not read back");
            break;
        }
        benchmark::DoNotOptimize(r.first);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(form.size()));
}

template <Via via>
void ints(benchmark::State& state)
{
    read_list<via>(state, numbers(static_cast<int>(state.range(0))));
}

template <Via via>
void reals(benchmark::State& state)
{
    read_list<via>(state, real_numbers(static_cast<int>(state.range(0))));
}

constexpr int int_count = 1000000;
constexpr int real_count = 100000;

BENCHMARK_TEMPLATE(ints, Reader)->Arg(int_count)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ints, FromChars)->Arg(int_count)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(reals, Reader)->Arg(real_count)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(reals, FromChars)->Arg(real_count)->Unit(benchmark::kMillisecond);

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

// The ratio of the reader's time to the from_chars loop's, for ints and reals.
bench::RatioTable ratio_table()
{
    return {"Ratio of time, KVT_from_string / from_chars loop building the same list (1.00 = as fast):",
        "list of", 8, "elements", 9, 10, "Reader", {{"FromChars", "/from_chars"}}};
}

// The goals: the reader against the from_chars loop, each contender in a
// process of its own, alternating, the median of the rounds' ratios.
void print_goals(const std::string& self, int rounds)
{
    const auto bytes = [](const auto& list) { return static_cast<double>(KVT_to_string(list).size()); };
    const std::string ni = "/" + std::to_string(int_count);
    const std::string nr = "/" + std::to_string(real_count);
    const std::vector<bench::Goal> goals = {
        {"`KVT_from_string`, list of 10^6 ints", "`from_chars` loop building the same list", "≤ 1.15",
            {{"ints<Reader>" + ni, "ints<FromChars>" + ni, bytes(numbers(int_count))}}},
        {"`KVT_from_string`, list of 10^5 reals", "`from_chars` loop building the same list", "≤ 1.30",
            {{"reals<Reader>" + nr, "reals<FromChars>" + nr, bytes(real_numbers(real_count))}}},
    };
    bench::run_goals(self, goals, rounds, 0.2, "reader / from_chars loop");
}

} // namespace

// The modes are those of bench::run_main: every reader benchmark, the ratio
// table of the lists read against the from_chars loop, then the goals.
int main(int argc, char** argv) { return bench::run_main(argc, argv, ratio_table(), "", print_goals); }
