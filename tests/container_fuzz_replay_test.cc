// Replays the container fuzz corpus and every saved container finding through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/container_check.h"
#include "fuzz/saved_inputs.h"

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
