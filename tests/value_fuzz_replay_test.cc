// Replays the value reader fuzz corpus and every saved finding through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/saved_inputs.h"
#include "fuzz/value_reader_check.h"

namespace {

// A folder of the source tree's fuzz folder, which the build names in KVT_FUZZ_DIR.
std::vector<std::string> faults_in(const char* sub)
{
    return kvt_fuzz::replay_faults(std::filesystem::path(KVT_FUZZ_DIR) / sub, kvt_fuzz::check_value_readers);
}

TEST(ValueFuzzReplay, SeedCorpusPassesEveryCheck)
{
    EXPECT_EQ(faults_in("value_corpus"), std::vector<std::string>{});
}

TEST(ValueFuzzReplay, SavedFindingsPassEveryCheck)
{
    EXPECT_EQ(faults_in("value_regressions"), std::vector<std::string>{});
}

} // namespace
