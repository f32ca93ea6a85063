// libFuzzer entry: every token reader over the fuzzer's bytes; the first broken property aborts with its
// description.
#include "fuzz/fault_report.h"
#include "fuzz/token_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvt_fuzz::abort_on_fault(kvt_fuzz::check_token_readers(data, size), "token reader");
    return 0;
}
