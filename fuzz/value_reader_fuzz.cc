// libFuzzer entry: the value readers over the fuzzer's bytes, read as one of several nested types; the first
// broken property aborts with its description.
#include <cstdio>
#include <cstdlib>

#include "fuzz/value_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kvt_fuzz::check_value_readers(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "value reader fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
