// Replays a fuzz target's seed corpus and every saved finding of it through the target's own checks.
//
// The build compiles this once per target and names the target's parts: the
// test suite (KVT_REPLAY_SUITE), the header of its checks (KVT_REPLAY_HEADER),
// the check (KVT_REPLAY_CHECK) and its two folders (KVT_REPLAY_CORPUS,
// KVT_REPLAY_REGRESSIONS) of the source tree's fuzz folder (KVT_FUZZ_DIR).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/saved_inputs.h"
#include KVT_REPLAY_HEADER

// Under AddressSanitizer, freed memory is overwritten, so that a read of it
// inside the uninstrumented standard library (a text copied from a freed node)
// gives a wrong value or a crash instead of the old bytes.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "max_free_fill_size=4096";
}

namespace {

std::vector<std::string> faults_in(const char* folder)
{
    return kvt_fuzz::replay_faults(std::filesystem::path(KVT_FUZZ_DIR) / folder, KVT_REPLAY_CHECK);
}

TEST(KVT_REPLAY_SUITE, SeedCorpusPassesEveryCheck)
{
    EXPECT_EQ(faults_in(KVT_REPLAY_CORPUS), std::vector<std::string>{});
}

TEST(KVT_REPLAY_SUITE, SavedFindingsPassEveryCheck)
{
    EXPECT_EQ(faults_in(KVT_REPLAY_REGRESSIONS), std::vector<std::string>{});
}

} // namespace
