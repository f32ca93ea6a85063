// Tests of a module's own std::hash of the runtime's types, beside the runtime linked as a library: the
// standard containers use the module's, the runtime its own.
#include "own_std_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(OwnStdHash, TheStandardContainersUseTheModulesHash)
{
    expect_standard_containers_use_the_modules_hash();
}

TEST(OwnStdHash, TheRuntimeKeepsItsOwnHash) { expect_the_runtime_keeps_its_own_hash(); }

} // namespace
