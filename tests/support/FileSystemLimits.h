// Test support: write failures that the system really gives, to root as well (who passes
// every permission check, so a read-only folder is no test then):
// - FileSizeLimit: while it lives, no file of this process may grow beyond a size (RLIMIT_FSIZE,
//   with SIGXFSZ ignored): a write past it fails with EFBIG, "File too large".
// - RunUnderFileSizeLimit: a program run with such a limit and SIGXFSZ at its default action,
//   as a shell with "ulimit -f" starts it.
// - SmallFileSystem, OnAFullFileSystem: a small file system (tmpfs) in a mount namespace of
//   its own (of this thread, or of a child process), filled so that writes fail with ENOSPC,
//   "No space left on device". They need the right to mount (root); nothing of it is seen
//   outside.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ChildAnswer.h"

namespace qbtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// How a program run ended: its exit status, or the signal that ended it (0 when none), and
// what it wrote to its standard output and error.
struct ProgramEnd {
    int Status = -1;
    int Signal = 0;
    std::string Output;
};

// Runs args (the program's path first) in a child whose files may not grow beyond bytes, with
// SIGXFSZ at its default action (which ends a program that writes past the limit unless it
// ignores the signal) and standard input from /dev/null.
inline ProgramEnd RunUnderFileSizeLimit(const std::vector<std::string>& args, rlim_t bytes)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramEnd end;
    end.Output = ReadToTheEnd(out[0]);
    const int status = WaitForChild(pid);
    if (WIFEXITED(status)) end.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
    return end;
}

// A small file system (tmpfs, 256 KiB) mounted on a folder for this thread only (in a mount
// namespace of its own, which ends with the process), unmounted when the object goes. Fill
// takes what is left, so that writes there fail with ENOSPC; Free gives it back.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder) : folder_(folder)
    {
        ::mkdir(folder.c_str(), 0700);
        mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // False when no file system can be mounted here (no right to mount).
    bool Mounted() const { return mounted_; }
    void Fill()
    {
        const std::string filler = folder_ + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    void Free() { ::unlink((folder_ + "/.filler").c_str()); }

private:
    std::string folder_;
    bool mounted_ = false;
};

// In a child process: mounts a tmpfs of 256 KiB on folder (made when missing), lets setup put
// files there, fills what is left, then returns what body returns (at most 64 KiB of text).
// nullopt when the file system cannot be mounted here (no right to mount).
inline std::optional<std::string> OnAFullFileSystem(const std::string& folder,
                                                    const std::function<void(const std::string&)>& setup,
                                                    const std::function<std::string(const std::string&)>& body)
{
    return AnswerFromAChild([&]() -> std::optional<std::string> {
        SmallFileSystem small(folder);
        if (!small.Mounted()) return std::nullopt;
        setup(folder);
        small.Fill();
        return body(folder);
    });
}

}  // namespace qbtest
