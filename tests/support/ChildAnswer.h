// Test support: runs a part of a test in a child process (for what must not reach the test's
// own process: a mount namespace, a seccomp filter) and brings its answer back. body returns
// a text (at most 64 KiB), or nullopt when what it needs cannot be had here; the child ends
// with _exit once it has answered.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace qbtest {

// Everything that comes from fd until its end; closes it.
inline std::string ReadToTheEnd(int fd)
{
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
}

// Waits for the child to end; its wait status.
inline int WaitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline std::optional<std::string> AnswerFromAChild(const std::function<std::optional<std::string>()>& body)
{
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(out[0]);
        const std::optional<std::string> answer = body();
        const std::string all = answer ? "+" + *answer : "-";
        size_t done = 0;
        while (done < all.size()) {
            const ssize_t w = ::write(out[1], all.data() + done, all.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    const std::string got = ReadToTheEnd(out[0]);
    (void)WaitForChild(pid);
    if (got.empty()) throw std::runtime_error("the child ended without an answer");
    if (got[0] == '-') return std::nullopt;
    return got.substr(1);
}

}  // namespace qbtest
