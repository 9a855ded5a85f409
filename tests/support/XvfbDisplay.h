// A virtual X server of the test's own. Xvfb picks a free display number itself; when tests
// start several at once, two may pick the same number and the later one ends (or a client
// reaches the other's server). So the server is kept only when it still runs after a client
// has talked to its display; otherwise another one is started. Killed at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace qbtest {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    ~XvfbDisplay() { Stop(); }

    // Starts the server with the screen geometry given ("1280x1024x24"); true when it runs and
    // answers. Display() then names it (":N").
    bool Start(const std::string& screen)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (StartOnce(screen) && Answers() && Running()) return true;
            Stop();
        }
        return false;
    }
    const std::string& Display() const { return display_; }

private:
    static pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keepFd)
    {
        std::vector<std::string> a = args, e = env;
        std::vector<char*> argv, envp;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&fa, devnull, 0);
        posix_spawn_file_actions_adddup2(&fa, devnull, 1);
        posix_spawn_file_actions_adddup2(&fa, devnull, 2);
        if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, keepFd);  // clears FD_CLOEXEC
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (devnull >= 0) ::close(devnull);
        return pid;
    }

    bool StartOnce(const std::string& screen)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen},
                     {"PATH=/usr/bin:/bin"}, fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }

    // A client (xdotool) reaches the display within 20 seconds.
    bool Answers() const
    {
        const pid_t pid = Spawn({"/usr/bin/xdotool", "getdisplaygeometry"}, {"DISPLAY=" + display_}, -1);
        if (pid <= 0) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int st = 0;
        while (::waitpid(pid, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                return false;
            }
            ::usleep(10000);
        }
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    // Our server still runs (it did not give way to another on the same number).
    bool Running()
    {
        int st;
        if (pid_ > 0 && ::waitpid(pid_, &st, WNOHANG) == 0) return true;
        pid_ = -1;  // ended and reaped
        return false;
    }

    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int st;
            ::waitpid(pid_, &st, 0);
        }
        pid_ = -1;
        display_.clear();
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qbtest
