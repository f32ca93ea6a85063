// Replays the container fuzz corpus and every saved container finding through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/container_check.h"
#include "fuzz/saved_inputs.h"

// Under AddressSanitizer, freed memory is overwritten, so that a read of it
// inside the uninstrumented standard library (a text copied from a freed node)
// gives a wrong value or a crash instead of the old bytes.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "max_free_fill_size=4096";
}

namespace {

// A folder of the source tree's fuzz folder, which the build names in KVT_FUZZ_DIR.
std::vector<std::string> faults_in(const char* sub)
{
    return kvt_fuzz::replay_faults(std::filesystem::path(KVT_FUZZ_DIR) / sub, kvt_fuzz::check_containers);
}

TEST(ContainerFuzzReplay, SeedCorpusPassesEveryCheck)
{
    EXPECT_EQ(faults_in("corpus_containers"), std::vector<std::string>{});
}

TEST(ContainerFuzzReplay, SavedFindingsPassEveryCheck)
{
    EXPECT_EQ(faults_in("regressions_containers"), std::vector<std::string>{});
}

} // namespace
