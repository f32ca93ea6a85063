// Replays the value reader fuzz corpus and every saved finding through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/value_reader_check.h"

namespace {

namespace fs = std::filesystem;

fs::path fuzz_dir() { return fs::path(__FILE__).parent_path().parent_path() / "fuzz"; }

// Checks every file of fuzz/<sub>, read when the test runs, so that a finding
// copied there is replayed without a rebuild. Returns how many it checked.
std::size_t replay(const char* sub)
{
    const fs::path dir = fuzz_dir() / sub;
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (e.is_regular_file()) {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        EXPECT_TRUE(in) << f;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(
            kvt_fuzz::check_value_readers(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            "")
            << f;
    }
    return files.size();
}

TEST(ValueFuzzReplay, SeedCorpusPassesEveryCheck) { EXPECT_GT(replay("value_corpus"), 0U); }

// fuzz/value_regressions/ holds the inputs that once broke a reader, when there are any.
TEST(ValueFuzzReplay, SavedFindingsPassEveryCheck) { replay("value_regressions"); }

} // namespace
