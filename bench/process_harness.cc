// Benchmark support: a benchmark program's modes, the child processes of its goals and the times they report.
#include "bench/process_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace bench {
namespace {

// A child's reporter: one line "name seconds-per-iteration" per run, nothing else.
class ChildReporter : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the run go on; printing no context keeps stdout to the lines that
    // run_child parses.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With repetitions the library also reports aggregates such as the mean and median;
            // these are dropped, as run_child takes the minimum itself. A failed run prints no
            // line.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                // The adjusted time is in the run's own unit, so 2.5 in milliseconds is divided by
                // 1000 and printed as 0.0025.
                std::printf("%s %.9g\n", r.benchmark_name().c_str(),
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
            }
        }
        std::fflush(stdout);
    }
};

std::string self_path(const char* argv0)
{
    char buf[4096];
    // readlink writes no terminating NUL, so one byte of the buffer is held back for it.
    const ssize_t k = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (k <= 0) {
        return argv0;
    }
    buf[k] = '\0';
    return buf;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The --benchmark_min_time and --benchmark_repetitions given to this
// program, which its children take too; 0 when none was.
double given_min_time = 0;
int given_repetitions = 0;

} // namespace

double child_min_time(double fallback) { return given_min_time > 0 ? given_min_time : fallback; }

int run_main(int argc, char** argv, const RatioTable& table, const std::string& plain, const Goals& goals)
{
    Mode mode;
    std::vector<char*> rest;
    // Starts at 0 so that the program name lands in `rest`, where Initialize expects it. This
    // program's own flags are kept out, since ReportUnrecognizedArguments would reject them.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--goals") {
            mode.goals_only = true;
        } else if (i > 0 && arg == "--kvt_child") {
            mode.child = true;
        } else if (i > 0 && starts_with(arg, "--rounds=")) {
            mode.rounds = std::max(1, std::stoi(arg.substr(9)));
        } else {
            if (starts_with(arg, "--benchmark_format=") && arg != "--benchmark_format=console") {
                mode.console = false;
            }
            if (starts_with(arg, "--benchmark_min_time=")) {
                given_min_time = std::stod(arg.substr(21));
            }
            if (starts_with(arg, "--benchmark_repetitions=")) {
                given_repetitions = std::max(1, std::stoi(arg.substr(24)));
            }
            if (starts_with(arg, "--benchmark_filter=") || starts_with(arg, "--benchmark_list_tests")) {
                mode.filtered = true;
            }
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    // Added after the count is taken, so the list ends in a null pointer as argv does without
    // counting it.
    rest.push_back(nullptr);
    benchmark::Initialize(&rest_count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) {
        return 1;
    }
    const std::string self = self_path(argv[0]);
    // Tested before the other modes: a child must not reach the goals, which would start children
    // in turn.
    if (mode.child) {
        ChildReporter times;
        benchmark::RunSpecifiedBenchmarks(&times);
    } else if (mode.goals_only) {
        goals(self, mode.rounds);
    } else if (!mode.console) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        RatioReporter reporter(console_options(), table);
        // A pattern passed here would take the place of the user's --benchmark_filter, so `plain`
        // is used only when none was given.
        if (mode.filtered || plain.empty()) {
            benchmark::RunSpecifiedBenchmarks(&reporter);
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter, plain);
        }
        reporter.print_ratios();
        if (!mode.filtered) {
            goals(self, mode.rounds);
        }
    }
    benchmark::Shutdown();
    return 0;
}

std::map<std::string, double> run_child(
    const std::string& self, const std::string& filter, double min_time, int repetitions)
{
    // The single quotes keep the shell from acting on characters in the filter such as <, >, | and
    // $.
    const std::string command = "'" + self + "' --kvt_child '--benchmark_filter=" + filter
        + "' --benchmark_min_time=" + std::to_string(child_min_time(min_time)) + " --benchmark_repetitions="
        + std::to_string(given_repetitions > 0 ? given_repetitions : repetitions);
    std::map<std::string, double> times;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        return times;
    }
    char name[256];
    double t = 0;
    // The width 255 leaves room for the NUL in `name`; reading stops at end of output or at the
    // first line of another shape.
    while (std::fscanf(out, "%255s %lf", name, &t) == 2) {
        const auto [at, fresh] = times.emplace(name, t);
        // Repetitions share a name, so times of 0.0031, 0.0029 and 0.0030 leave 0.0029.
        if (!fresh) {
            at->second = std::min(at->second, t);
        }
    }
    // Waits for the child to exit, so successive calls never time two children at once.
    pclose(out);
    return times;
}

std::map<std::string, std::vector<double>> alternate_rounds(
    const std::string& self, const std::vector<std::string>& names, int rounds, double min_time)
{
    std::map<std::string, std::vector<double>> times;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::string> order = names;
        if (r % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
        for (const std::string& n : order) {
            // The anchors keep a name ending in /1000 from also selecting /10000.
            const auto t = run_child(self, "^" + n + "(/manual_time)?$", min_time);
            // Filed under `n`, not the reported name, which may carry the suffix. The 0.0 keeps
            // index r matching round r in each list.
            times[n].push_back(t.empty() ? 0.0 : t.begin()->second);
        }
    }
    return times;
}

} // namespace bench
