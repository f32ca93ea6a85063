// libFuzzer entry: the container operations that the fuzzer's bytes decode to, each checked against its
// model; the first broken property aborts with its description.
#include "fuzz/container_check.h"
#include "fuzz/fault_report.h"

// AddressSanitizer overwrites freed memory, so that a read of it inside the
// uninstrumented standard library (a text copied from a freed node) gives a
// wrong value or a crash instead of the old bytes.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "max_free_fill_size=4096";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvt_fuzz::abort_on_fault(kvt_fuzz::check_containers(data, size), "container");
    return 0;
}
