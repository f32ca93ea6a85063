// libFuzzer entry: every token reader over the fuzzer's bytes; the first broken property aborts with its
// description.
#include <cstdio>
#include <cstdlib>

#include "fuzz/token_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kvt_fuzz::check_token_readers(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "token reader fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
