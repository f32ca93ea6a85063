// Replays the inputs kept in a folder of the fuzz tree through a target's checks, for the tests that keep
// them passing.
#ifndef FUZZ_SAVED_INPUTS_H
#define FUZZ_SAVED_INPUTS_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvt_fuzz {

// Runs `check` (bytes and size to the first broken property, or "") over every
// regular file of `dir`, in name order. Returns one "file: fault" line for each
// input that breaks a property, and a line of its own when `dir` holds no input.
// The folder is read when this runs, so an input copied there counts without a
// rebuild.
template <class Check>
std::vector<std::string> replay_faults(const std::filesystem::path& dir, Check check)
{
    if (!std::filesystem::is_directory(dir)) {
        return {dir.string() + ": no such folder"};
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir)) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    if (files.empty()) {
        return {dir.string() + ": no inputs"};
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> faults;
    for (const std::filesystem::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            faults.push_back(f.filename().string() + ": cannot be read");
            continue;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string fault = check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (!fault.empty()) {
            faults.push_back(f.filename().string() + ": " + fault);
        }
    }
    return faults;
}

} // namespace kvt_fuzz

#endif
