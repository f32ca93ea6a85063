// Benchmark support: a console reporter that ends with a table of time ratios between kinds of one operation.
#ifndef BENCH_RATIO_TABLE_H
#define BENCH_RATIO_TABLE_H

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The layout of a ratio table: the time of kind `kind` divided by that of each
// kind in `against`, one row per operation and size that ran for all of them.
struct RatioTable {
    struct Column {
        std::string kind;
        std::string label;
    };

    std::string heading; // the line above the table, without its newline
    std::string op_label;
    int op_width;
    std::string n_label;
    int n_width;
    int ratio_width;
    std::string kind;
    std::vector<Column> against;
};

// The console output of the run, then print_ratios() gives the table. Runs are
// named "op<Kind>/N", optionally followed by "/manual_time" or, for the median
// of --benchmark_repetitions, "_median"; the median replaces the runs it sums
// up. Names of another shape are left out. The reporter owns its copy of the
// layout and the times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(OutputOptions options, RatioTable table)
        : ConsoleReporter(options), table_(std::move(table))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool is_median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type == Run::RT_Iteration || is_median) && !r.error_occurred) {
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
        char cell[128];
        out << '\n' << table_.heading << '\n';
        std::snprintf(cell, sizeof cell, "%-*s %*s", table_.op_width, table_.op_label.c_str(), table_.n_width,
            table_.n_label.c_str());
        out << cell;
        for (const RatioTable::Column& c : table_.against) {
            std::snprintf(cell, sizeof cell, " %*s", table_.ratio_width, c.label.c_str());
            out << cell;
        }
        out << '\n';
        for (const auto& [key, kinds] : times_) {
            const auto time = kinds.find(table_.kind);
            if (time == kinds.end() || !ran_all(kinds)) {
                continue;
            }
            std::snprintf(cell, sizeof cell, "%-*s %*lld", table_.op_width, key.first.c_str(), table_.n_width,
                key.second);
            out << cell;
            for (const RatioTable::Column& c : table_.against) {
                std::snprintf(
                    cell, sizeof cell, " %*.2f", table_.ratio_width, time->second / kinds.at(c.kind));
                out << cell;
            }
            out << '\n';
        }
        out.flush();
    }

    // The time recorded for `op` of `kind` at `n`; 0 when none was.
    double time_of(const std::string& op, const std::string& kind, long long n) const
    {
        const auto row = times_.find({op, n});
        if (row == times_.end()) {
            return 0;
        }
        const auto t = row->second.find(kind);
        return t == row->second.end() ? 0 : t->second;
    }

private:
    using Times = std::map<std::string, double>; // by kind

    bool ran_all(const Times& kinds) const
    {
        return std::all_of(table_.against.begin(), table_.against.end(),
            [&kinds](const RatioTable::Column& c) { return kinds.count(c.kind) != 0; });
    }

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

    RatioTable table_;
    std::map<std::pair<std::string, long long>, Times> times_;
};

// Colour on a terminal, plain columns into a pipe or file.
inline benchmark::ConsoleReporter::OutputOptions console_options()
{
    return isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                      : benchmark::ConsoleReporter::OO_Tabular;
}

// The main of a program whose benchmarks end with one ratio table: with the
// console format (the default) the ratios follow the usual table, in colour on
// a terminal; any other --benchmark_format runs plainly, without them. Returns
// the exit status.
inline int ratio_main(int argc, char** argv, const RatioTable& table)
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
    if (console) {
        RatioReporter reporter(console_options(), table);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.print_ratios();
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

#endif
