// Replays a fuzz target's seed corpus and every saved finding of it through the target's own checks.
//
// The build compiles this once per target, defining one of KVT_REPLAY_TOKEN_READERS,
// KVT_REPLAY_CONTAINERS and KVT_REPLAY_VALUE_READERS, and names the source
// tree's fuzz folder in KVT_FUZZ_DIR. (The targets' check headers define fuzz
// types of the same names, so one program replays one target.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/saved_inputs.h"

namespace {

// A target's checks and its two folders of the fuzz folder.
struct Replayed {
    std::string (*check)(const std::uint8_t* data, std::size_t size);
    const char* corpus;
    const char* regressions;
};

} // namespace

#if defined(KVT_REPLAY_TOKEN_READERS)
#include "fuzz/token_reader_check.h"
#define KVT_REPLAY_SUITE TokenFuzzReplay
static const Replayed replayed{kvt_fuzz::check_token_readers, "corpus", "regressions"};
#elif defined(KVT_REPLAY_CONTAINERS)
#include "fuzz/container_check.h"
#define KVT_REPLAY_SUITE ContainerFuzzReplay
static const Replayed replayed{kvt_fuzz::check_containers, "corpus_containers", "regressions_containers"};
#elif defined(KVT_REPLAY_VALUE_READERS)
#include "fuzz/value_reader_check.h"
#define KVT_REPLAY_SUITE ValueFuzzReplay
static const Replayed replayed{kvt_fuzz::check_value_readers, "value_corpus", "value_regressions"};
#else
#error "the build defines which fuzz target to replay"
#endif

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
    return kvt_fuzz::replay_faults(std::filesystem::path(KVT_FUZZ_DIR) / folder, replayed.check);
}

TEST(KVT_REPLAY_SUITE, SeedCorpusPassesEveryCheck)
{
    EXPECT_EQ(faults_in(replayed.corpus), std::vector<std::string>{});
}

TEST(KVT_REPLAY_SUITE, SavedFindingsPassEveryCheck)
{
    EXPECT_EQ(faults_in(replayed.regressions), std::vector<std::string>{});
}

} // namespace
