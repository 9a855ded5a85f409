// A virtual X server of the test's own. Tests running at once must never share a display
// number: left to Xvfb's own choice, two servers may both take one number, and when one ends it
// removes the socket the other's clients connect to. So each number is first claimed with a
// lock file of ours (held while the server runs), and the server is kept only when it runs and
// a client has talked to it; otherwise the next number is tried. Killed at the end.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace qbtest {

// What a Qt program writes to its error output when it ends at once because it could not
// connect to the display (now and then one that was claimed just before).
inline constexpr const char* kNoDisplayText = "could not connect to display";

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
        const int first = kFirstNumber + static_cast<int>(::getpid() % kNumbers);
        int tries = 0;
        for (int i = 0; i < kNumbers && tries < 10; ++i) {
            const int number = kFirstNumber + (first - kFirstNumber + i) % kNumbers;
            if (!Claim(number)) continue;
            ++tries;
            if (StartOnce(screen, number) && Answers() && Running()) return true;
            Stop();
        }
        return false;
    }
    const std::string& Display() const { return display_; }

    // The display numbers these servers take: kFirstNumber and the kNumbers - 1 after it.
    static constexpr int kFirstNumber = 40;
    static constexpr int kNumbers = 400;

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

    // Our lock on display number n (shared by every test that uses this class).
    bool Claim(int number)
    {
        const std::string path = "/tmp/quellbox-test-display-" + std::to_string(number) + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        lockFd_ = fd;
        return true;
    }

    bool StartOnce(const std::string& screen, int number)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_ = Spawn({"/usr/bin/Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]), "-nolisten",
                      "tcp", "-screen", "0", screen},
                     {"PATH=/usr/bin:/bin"}, fds[1]);
        ::close(fds[1]);
        // The server writes the number once it accepts connections; it ends when it cannot.
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            answer += c;
        }
        ::close(fds[0]);
        if (answer != std::to_string(number)) return false;
        display_ = ":" + answer;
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
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
    }

    int lockFd_ = -1;
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qbtest
