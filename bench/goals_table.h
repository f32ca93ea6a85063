// Benchmark support: the goals table, the ratio of the runtime's time to a baseline's over rounds, and the
// machine.
#ifndef BENCH_GOALS_TABLE_H
#define BENCH_GOALS_TABLE_H

#include <map>
#include <string>
#include <vector>

namespace bench {

// One goal: the runtime's benchmark against a baseline's, at one size or at
// several (one contender pair each). `bytes` is what one iteration of a
// pair reads; with bytes the runtime's figure is a rate in MB/s (10^6 bytes
// per second), without it a time.
struct Goal {
    struct Pair {
        std::string runtime;
        std::string baseline;
        double bytes = 0;
    };

    std::string measure;
    std::string against;
    std::string goal;
    std::vector<Pair> pairs;
};

// Every benchmark that the goals compare, each once, in the order of the goals.
std::vector<std::string> contenders(const std::vector<Goal>& goals);

// One line: the CPU model, the logical cores online and the compiler.
void print_machine();

// The goals table from `times` (seconds per iteration by benchmark name, one
// per round), in the columns: measure, compared with, goal, median ratio (the
// median of the rounds' ratios; over several sizes the range of the sizes'
// medians), range over rounds (every round and size), the runtime's time or
// rate (the median of its rounds; over several sizes their range).
void print_goals(const std::vector<Goal>& goals, const std::map<std::string, std::vector<double>>& times);

// Runs the goals' contenders through `self` in `rounds` alternating rounds
// (bench::alternate_rounds, each benchmark at least `min_time` seconds), then
// prints the machine, the heading "Goals: `what`, ..." and the goals table.
// Gives the rounds' times.
std::map<std::string, std::vector<double>> run_goals(const std::string& self, const std::vector<Goal>& goals,
    int rounds, double min_time, const std::string& what);

// The median of `v`, which is not empty.
double median(std::vector<double> v);

} // namespace bench

#endif
