// Test support: a table of broken preconditions, each run as a death test that must stop with its assertion's
// message.
#ifndef TESTS_BROKEN_PRECONDITIONS_H
#define TESTS_BROKEN_PRECONDITIONS_H

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One call that breaks a precondition: `what` names the case in a failure,
// `message` is a pattern the assertion's report must match.
struct BrokenPrecondition {
    const char* what;
    std::function<void()> run;
    const char* message;
};

// Expects every case to stop with its message. Each runs in a child that
// starts afresh, so the test may run beside others on threads.
inline void expect_each_stops_with_its_message(const std::vector<BrokenPrecondition>& cases)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const BrokenPrecondition& k : cases) {
        EXPECT_DEATH(k.run(), k.message) << k.what;
    }
}

#endif
