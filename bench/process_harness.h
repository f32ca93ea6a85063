// Benchmark support: a benchmark program's modes, and running it again with one benchmark per process.
#ifndef BENCH_PROCESS_HARNESS_H
#define BENCH_PROCESS_HARNESS_H

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_table.h"

namespace bench {

// What a benchmark program with goals is asked to do, from its arguments:
//   (none)        every benchmark of the program with its ratio table, then the goals
//   --goals       the goals alone, each contender in a process of its own
//   --rounds=N    rounds of the goals (default 5)
//   --kvt_child   a child of the goals: the benchmarks selected, one line each
// With a --benchmark_filter only the benchmarks selected run, without the
// goals, and --benchmark_list_tests lists them. With the console format (the default) the ratios follow the
// usual table, in colour on a terminal; any other --benchmark_format runs plainly. The other arguments go to
// Google Benchmark.
struct Mode {
    bool child = false;
    bool goals_only = false;
    bool console = true;
    bool filtered = false;
    int rounds = 5;
};

// The goals of one program: printed from `self`, the program's own path, in
// `rounds` rounds.
using Goals = std::function<void(const std::string& self, int rounds)>;

// The main of a program with goals: the ratio table follows the benchmarks
// that `plain` selects (a regular expression; "" for all of them), then
// `goals` runs. Returns the exit status.
int run_main(int argc, char** argv, const RatioTable& table, const std::string& plain, const Goals& goals);

// The minimum time of a child's benchmark: the --benchmark_min_time that this
// program was given, so that a brief run stays brief, else `fallback`.
double child_min_time(double fallback);

// Runs the program at `self` again on the benchmarks matching `filter` alone,
// `repetitions` times (or as often as --benchmark_repetitions, when this
// program was given it) of at least child_min_time(min_time) seconds each, and gives the
// fastest repetition's seconds per iteration by benchmark name: other load on
// the machine only ever adds time.
std::map<std::string, double> run_child(
    const std::string& self, const std::string& filter, double min_time, int repetitions = 5);

// `rounds` rounds of the benchmarks `names`, each one alone in a fresh
// process (a manual-time run may add "/manual_time" to its name), the order
// reversed every other round so that none always runs first. Gives each
// name's seconds per iteration, one per round; 0 for a round that failed.
std::map<std::string, std::vector<double>> alternate_rounds(
    const std::string& self, const std::vector<std::string>& names, int rounds, double min_time);

} // namespace bench

#endif
