// Tests of a module's own std::hash of the runtime's types in a module built as one unit, which includes the
// runtime's body before its specialisations.
#include <gtest/gtest.h>

#include "core/KVT_typs.h"

#include "core/KVT_typs.cc"

// After the whole body, the module specialises std::hash for the runtime's
// texts, characters, lists, sets, maps and a record: nothing in the body has
// used a std::hash of them before.
#include "own_std_hash.h"

namespace {

TEST(OwnStdHashInOneUnit, TheStandardContainersUseTheModulesHash)
{
    expect_standard_containers_use_the_modules_hash();
}

TEST(OwnStdHashInOneUnit, TheRuntimeKeepsItsOwnHash) { expect_the_runtime_keeps_its_own_hash(); }

} // namespace
