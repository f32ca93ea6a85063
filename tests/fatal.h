// Test support: runs code that must end through a fatal report in a child process and captures its standard
// output.
#ifndef TESTS_FATAL_H
#define TESTS_FATAL_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <string>

struct FatalOutcome {
    bool aborted = false; // ended by SIGABRT
    bool exited_normally = false; // returned from the code and exited with status 0
    std::string out; // every byte the child wrote to standard output
    std::string err; // every byte the child wrote to standard error
    std::string describe() const
    {
        return std::string(aborted       ? "aborted"
                       : exited_normally ? "exited normally"
                                         : "ended otherwise")
            + ", output \"" + out + "\", error output \"" + err + "\"";
    }
};

// Where the child's standard output goes: buffering and flushing differ
// between a pipe and a regular file, and a report must reach either.
enum class StdoutSink { pipe, file };

namespace fatal_detail {

inline std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

inline std::string read_file(std::FILE* f)
{
    std::fflush(f);
    lseek(fileno(f), 0, SEEK_SET);
    std::string s = read_all(fileno(f));
    std::fclose(f);
    return s;
}

} // namespace fatal_detail

// Runs `f` in a forked child whose standard output goes to `sink` and whose
// standard error goes to a temporary file. The child's stdio output is fully
// buffered, as a program's is when its output is not a terminal, so that a
// missing flush shows however the tests themselves are run. A child that
// returns from `f` flushes and exits with status 0.
template <class F>
FatalOutcome run_fatal(F f, StdoutSink sink = StdoutSink::pipe)
{
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    FatalOutcome r;
    std::FILE* err_file = std::tmpfile();
    std::FILE* out_file = sink == StdoutSink::file ? std::tmpfile() : nullptr;
    int fds[2] = {-1, -1};
    const bool out_ready = sink == StdoutSink::file ? out_file != nullptr : pipe(fds) == 0;
    const pid_t pid = err_file != nullptr && out_ready ? fork() : -1;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start the child";
        for (std::FILE* file : {err_file, out_file}) {
            if (file != nullptr) {
                std::fclose(file);
            }
        }
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return r;
    }
    if (pid == 0) {
        if (sink == StdoutSink::pipe) {
            close(fds[0]);
            dup2(fds[1], 1);
            close(fds[1]);
        } else {
            dup2(fileno(out_file), 1);
        }
        dup2(fileno(err_file), 2);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        f();
        std::cout.flush();
        std::fflush(stdout);
        _exit(0);
    }
    if (sink == StdoutSink::pipe) {
        close(fds[1]);
        r.out = fatal_detail::read_all(fds[0]);
        close(fds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (sink == StdoutSink::file) {
        r.out = fatal_detail::read_file(out_file);
    }
    r.err = fatal_detail::read_file(err_file);
    r.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    r.exited_normally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Expects `stmt` to abort after writing exactly `expected` to standard output
// and nothing to standard error.
#define EXPECT_FATAL_OUTPUT(stmt, expected)                                                                  \
    do {                                                                                                     \
        const FatalOutcome fatal_outcome_ = run_fatal([&] { stmt; });                                        \
        EXPECT_TRUE(fatal_outcome_.aborted) << fatal_outcome_.describe();                                    \
        EXPECT_EQ(fatal_outcome_.out, std::string(expected));                                                \
        EXPECT_EQ(fatal_outcome_.err, std::string());                                                        \
    } while (0)

#endif
