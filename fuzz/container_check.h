// Decodes arbitrary bytes into operations over pools of lists, sets, maps, texts and records and checks every
// step against a standard-library model; shared by the container fuzz target and its replay test.
#ifndef FUZZ_CONTAINER_CHECK_H
#define FUZZ_CONTAINER_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/container_driver.h"
#include "fuzz/container_values.h"
#include "fuzz/list_check.h"
#include "fuzz/map_check.h"
#include "fuzz/record_check.h"
#include "fuzz/set_check.h"
#include "fuzz/text_check.h"

namespace kvt_fuzz {

// Runs the operations that `data` decodes to; when every value has gone, the
// count of live elements must be back where it was. Returns the first broken
// property, or "".
inline std::string check_containers(const std::uint8_t* data, std::size_t size)
{
    const long live = Counted::live;
    std::string fault;
    {
        Checker c(data, size);
        fault = c.run();
    }
    if (fault.empty() && Counted::live != live) {
        fault = std::to_string(Counted::live - live) + " counted elements outlive their containers";
    }
    return fault;
}

} // namespace kvt_fuzz

#endif
