// Ends a fuzz run on a broken property: the description goes to the error stream, then abort keeps the input.
#ifndef FUZZ_FAULT_REPORT_H
#define FUZZ_FAULT_REPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kvt_fuzz {

// Nothing when `fault` is empty; otherwise writes "<what> fault: <fault>" and aborts.
inline void abort_on_fault(const std::string& fault, const char* what)
{
    if (!fault.empty()) {
        std::fprintf(stderr, "%s fault: %s\n", what, fault.c_str());
        std::abort();
    }
}

} // namespace kvt_fuzz

#endif
