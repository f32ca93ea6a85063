// The real form made in one conversion against the two-step snprintf form, byte for byte, over a sample of
// more than ten million doubles (or as many as the argument says); exit status 1 on any difference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/core_KVT.h"
#include "tests/real_forms.h"

int main(int argc, char** argv)
{
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 12000000;
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double v = real_forms::sample(i);
        const std::string expected = real_forms::two_step(v);
        const std::string got = KVT_double_to_string(v);
        if (got != expected && ++mismatches <= 20) {
            std::printf("value %a: %s, two-step %s\n", v, got.c_str(), expected.c_str());
        }
    }
    std::printf("%llu values, %llu differences\n", static_cast<unsigned long long>(count),
        static_cast<unsigned long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
