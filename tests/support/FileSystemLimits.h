// Test support: write failures that the system really gives, to root as well (who passes
// every permission check, so a read-only folder is no test then):
// - FileSizeLimit: while it lives, no file of this process may grow beyond a size (RLIMIT_FSIZE,
//   with SIGXFSZ ignored): a write past it fails with EFBIG, "File too large".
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
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(out[0]);
        auto answer = [&](char kind, const std::string& text) {
            const std::string all = kind + text;
            size_t done = 0;
            while (done < all.size()) {
                const ssize_t w = ::write(out[1], all.data() + done, all.size() - done);
                if (w <= 0) break;
                done += static_cast<size_t>(w);
            }
            ::_exit(0);
        };
        SmallFileSystem small(folder);
        if (!small.Mounted()) answer('-', "");
        setup(folder);
        small.Fill();
        answer('+', body(folder));
    }
    ::close(out[1]);
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got.empty()) throw std::runtime_error("the child on the full file system ended without an answer");
    if (got[0] == '-') return std::nullopt;
    return got.substr(1);
}

}  // namespace qbtest
