// libFuzzer entry: the container operations that the fuzzer's bytes decode to, each checked against its
// model; the first broken property aborts with its description.
#include <cstdio>
#include <cstdlib>

#include "fuzz/container_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kvt_fuzz::check_containers(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "container fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
