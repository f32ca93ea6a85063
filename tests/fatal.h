// Test support: runs code that must end through a fatal report in a child process and captures its standard output.
#ifndef TESTS_FATAL_H
#define TESTS_FATAL_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

struct FatalOutcome {
    bool aborted = false;  // ended by SIGABRT
    std::string out;       // every byte the child wrote to standard output
    std::string describe() const
    {
        return std::string(aborted ? "aborted" : "did not abort") + ", output \"" + out + "\"";
    }
};

// Runs `f` in a forked child whose standard output is a pipe; a child that
// returns from `f` exits normally, so `aborted` tells the two apart.
template <class F>
FatalOutcome run_fatal(F f)
{
    std::cout.flush();
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        f();
        std::cout.flush();
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    FatalOutcome r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return r;
}

// Expects `stmt` to abort after writing exactly `expected` to standard output.
#define EXPECT_FATAL_OUTPUT(stmt, expected)                                 \
    do {                                                                    \
        const FatalOutcome fatal_outcome_ = run_fatal([&] { stmt; });       \
        EXPECT_TRUE(fatal_outcome_.aborted) << fatal_outcome_.describe();   \
        EXPECT_EQ(fatal_outcome_.out, std::string(expected));               \
    } while (0)

#endif
