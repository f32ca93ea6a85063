// libFuzzer entry: the container operations that the fuzzer's bytes decode to, each checked against its
// model; the first broken property aborts with its description.
#include "fuzz/container_check.h"
#include "fuzz/fault_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvt_fuzz::abort_on_fault(kvt_fuzz::check_containers(data, size), "container");
    return 0;
}
