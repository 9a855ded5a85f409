// Test support: runs this test program again as a second process (with arguments that its
// main hands to a child role instead of the tests), with a pipe to its standard input and
// one from its standard output. The child inherits the environment (QUELLBOX_ROOT).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qbtest {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> all{"/proc/self/exe"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, "/proc/self/exe", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) throw std::runtime_error("posix_spawn failed");
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        CloseInput();
        if (fromChild_ >= 0) ::close(fromChild_);
    }

    // One line of the child's output (without its line end); empty when the child ended or
    // wrote nothing for a minute (a hung child must not hang the test run).
    std::string ReadLine()
    {
        std::string line;
        char c;
        for (;;) {
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return line;
            if (::read(fromChild_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }

    // Closing the child's input tells a waiting child to end.
    void CloseInput()
    {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
    }

    // Ends the child at once (as a crash would), without waiting for it.
    void Kill()
    {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    pid_t Pid() const { return pid_; }

    // Writes a line to the child's input; false when the child no longer reads it.
    bool WriteLine(const std::string& line)
    {
        const std::string l = line + "\n";
        return toChild_ >= 0 && ::write(toChild_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    }

    // True (with the exit code, -1 when it did not exit normally) once the child has ended;
    // false at once while it runs.
    bool TryWait(int& code)
    {
        if (pid_ <= 0) {
            code = status_;
            return true;
        }
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) return false;
        pid_ = -1;
        status_ = r > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        code = status_;
        return true;
    }

    // Waits for the end of the child; its exit code, or -1 when it did not exit normally.
    int Wait()
    {
        if (pid_ <= 0) return status_;
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0) {
            if (errno != EINTR) {
                pid_ = -1;
                return status_ = -1;
            }
        }
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int status_ = -1;
};

}  // namespace qbtest
