// Replays the token reader fuzz corpus and every saved fuzz finding through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/token_reader_check.h"

namespace {

namespace fs = std::filesystem;

// The fuzz directory of the source tree this test was compiled from.
fs::path fuzz_dir() { return fs::path(__FILE__).parent_path().parent_path() / "fuzz"; }

// Checks every file of fuzz/<sub>; the directory is read when the test runs,
// so a finding copied there is replayed without a rebuild.
void replay(const char* sub)
{
    const fs::path dir = fuzz_dir() / sub;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no inputs in " << dir;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        ASSERT_TRUE(in) << f;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(
            kvt_fuzz::check_token_readers(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            "")
            << f;
    }
}

TEST(TokenFuzzReplay, SeedCorpusPassesEveryCheck) { replay("corpus"); }

TEST(TokenFuzzReplay, SavedFindingsPassEveryCheck) { replay("regressions"); }

} // namespace
