// Benchmark support: the goals table printed from the rounds' times, and the machine line above it.
#include "bench/goals_table.h"

#include "bench/process_harness.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace bench {
namespace {

// Reduces the times of each round to a table of goals, one row per goal, and prints the machine it
// ran on above it. Control starts in run_goals, which collects the distinct benchmark names, has
// alternate_rounds time them, and hands the resulting map from name to times on to the printing.
// Times are matched by benchmark name and by round index, so a ratio compares two times of the
// same round. Nothing is kept between calls.
std::string cpu_model()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

// "a" when the two print the same, else "a – b", each with `format`.
std::string range(const char* format, double lo, double hi)
{
    char a[64];
    char b[64];
    std::snprintf(a, sizeof a, format, lo);
    std::snprintf(b, sizeof b, format, hi);
    // Compares the printed text, not the numbers: with "%.2f", 1.001 and 1.004 both print 1.00 and
    // give a single figure.
    return std::string(a) == b ? std::string(a) : std::string(a) + " – " + b;
}

} // namespace

// Sorts its own copy, so the caller's round order survives. The input must not be empty; 1, 2, 3,
// 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t k = v.size() / 2;
    return v.size() % 2 == 1 ? v[k] : (v[k - 1] + v[k]) / 2;
}

std::vector<std::string> contenders(const std::vector<Goal>& goals)
{
    std::vector<std::string> names;
    for (const Goal& g : goals) {
        for (const Goal::Pair& p : g.pairs) {
            for (const std::string& c : {p.runtime, p.baseline}) {
                // A linear search rather than a set keeps the order of first appearance, and a
                // baseline shared by several pairs is listed once.
                if (std::find(names.begin(), names.end(), c) == names.end()) {
                    names.push_back(c);
                }
            }
        }
    }
    return names;
}

void print_machine()
{
    std::printf("Machine: %s, %u logical cores; compiler: %s\n", cpu_model().c_str(),
        std::thread::hardware_concurrency(),
#if defined(__clang__)
        "clang " __clang_version__
#elif defined(__GNUC__)
        "g++ " __VERSION__
#else
        "unknown"
#endif
    );
}

void print_goals(const std::vector<Goal>& goals, const std::map<std::string, std::vector<double>>& times)
{
    std::printf("| measure | compared with | goal | median ratio | range over rounds | runtime's time |\n");
    std::printf("| --- | --- | --- | --- | --- | --- |\n");
    // Stands in for a name without times. It is declared outside the lambda because rounds_of
    // returns a reference to it.
    const std::vector<double> none;
    const auto rounds_of = [&](const std::string& name) -> const std::vector<double>& {
        const auto at = times.find(name);
        return at == times.end() ? none : at->second;
    };
    for (const Goal& g : goals) {
        std::vector<double> medians;
        std::vector<double> all;
        std::vector<double> figures;
        bool rate = false;
        for (const Goal::Pair& p : g.pairs) {
            const std::vector<double>& a = rounds_of(p.runtime);
            const std::vector<double>& b = rounds_of(p.baseline);
            std::vector<double> ratios;
            std::vector<double> runtime;
            // Stops at the shorter list, so a round that only one side finished is not used.
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                if (a[i] > 0 && b[i] > 0) {
                    ratios.push_back(a[i] / b[i]);
                    // Kept only for rounds that gave a ratio, so the time shown rests on the same
                    // rounds.
                    runtime.push_back(a[i]);
                }
            }
            if (ratios.empty()) {
                continue;
            }
            medians.push_back(median(ratios));
            all.insert(all.end(), ratios.begin(), ratios.end());
            // The row prints one unit, taken from the last pair measured, so a goal's pairs must
            // agree on whether they set bytes.
            rate = p.bytes > 0;
            // With a median of 0.02 s, 50,000,000 bytes give 2500 MB/s; without bytes the figure
            // is 20 ms.
            figures.push_back(rate ? p.bytes / median(runtime) / 1e6 : median(runtime) * 1e3);
        }
        // One pair without a usable round fails the whole row, as a range over the remaining pairs
        // would hide the gap.
        if (medians.size() != g.pairs.size()) {
            std::printf(
                "| %s | %s | %s | failed | | |\n", g.measure.c_str(), g.against.c_str(), g.goal.c_str());
            continue;
        }
        const auto [mlo, mhi] = std::minmax_element(medians.begin(), medians.end());
        const auto [alo, ahi] = std::minmax_element(all.begin(), all.end());
        const auto [flo, fhi] = std::minmax_element(figures.begin(), figures.end());
        std::printf("| %s | %s | %s | %s | %s | %s |\n", g.measure.c_str(), g.against.c_str(), g.goal.c_str(),
            range("%.2f", *mlo, *mhi).c_str(), range("%.2f", *alo, *ahi).c_str(),
            (rate ? range("%.0f", *flo, *fhi) + " MB/s" : range("%.1f", *flo, *fhi) + " ms").c_str());
    }
    std::fflush(stdout);
}

std::map<std::string, std::vector<double>> run_goals(const std::string& self, const std::vector<Goal>& goals,
    int rounds, double min_time, const std::string& what)
{
    auto times = alternate_rounds(self, contenders(goals), rounds, min_time);
    std::printf("\n");
    print_machine();
    std::printf("Goals: %s, each contender in a fresh process, median of %d rounds\n", what.c_str(), rounds);
    print_goals(goals, times);
    return times;
}

} // namespace bench
