// Reservations benchmark: the workload's script on the runtime against its twin on the standard library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_table.h"
#include "bench/workload/reservations.h"
#include "bench/workload/reservations_std.h"

namespace {

using Run = std::string (*)(int);

// One run of the script at size k, its output built and released. The first
// iteration also checks that the other twin prints the same.
template <Run run, Run twin>
void script(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    if (run(k) != twin(k)) {
        state.SkipWithError("the twins' outputs differ");
        return;
    }
    for (auto _ : state) {
        const std::string out = run(k);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK_TEMPLATE(script, run_reservations, plain::run_reservations)
    ->Name("script<KVT>")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(script, plain::run_reservations, run_reservations)
    ->Name("script<std>")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);

bench::RatioTable ratio_table()
{
    return {"Ratio of time, reservations on the runtime / the same on the standard library (goal <= 2):",
        "workload", 10, "size", 5, 14, "KVT", {{"std", "std twin"}}};
}

} // namespace

int main(int argc, char** argv) { return bench::ratio_main(argc, argv, ratio_table()); }
