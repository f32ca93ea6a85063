// The reservations programs' command line and output: an optional size, the script's text to standard output.
#ifndef BENCH_WORKLOAD_SIZE_ARGUMENT_H
#define BENCH_WORKLOAD_SIZE_ARGUMENT_H

#include <cstdio>
#include <string>

namespace workload {

// The size from `prog [SIZE]`: 1 without an argument; 0 after a usage line
// on standard error when the argument is not a whole number from 1 to 1000.
inline int size_argument(int argc, char** argv)
{
    if (argc == 1) {
        return 1;
    }
    const std::string a = argc == 2 ? argv[1] : "";
    int k = 0;
    for (const char c : a) {
        k = c >= '0' && c <= '9' && k <= 1000 ? k * 10 + (c - '0') : 1001;
    }
    if (a.empty() || k < 1 || k > 1000) {
        std::fprintf(stderr, "usage: %s [SIZE]   (SIZE from 1 to 1000, default 1)\n", argv[0]);
        return 0;
    }
    return k;
}

// Writes `out` to standard output; the exit status, 1 when that failed.
inline int print(const std::string& out)
{
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "cannot write standard output\n");
        return 1;
    }
    return 0;
}

} // namespace workload

#endif
