#include "platform/PlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Closes a descriptor at the end of a scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// True for "<base>.tmp<pid>" where pid names no running process (a save that crashed).
bool IsStaleTemp(const std::string& name, const std::string& base)
{
    const std::string prefix = base + ".tmp";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits[0] == '0') return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid()) return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveFilesMatching(const std::string& folder, const std::function<bool(const std::string& name)>& match)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !match(name)) continue;
        const std::string path = prefix + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

std::string SystemErrorText(const std::string& path, int err)
{
    return path + ": " + std::strerror(err);
}

bool ReadFileBounded(const std::string& path, int64_t maxSize, std::string& data, std::string& error,
                     bool* missing)
{
    data.clear();
    if (missing) *missing = false;
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) {
        if (missing) *missing = errno == ENOENT;
        error = SystemErrorText(path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        error = SystemErrorText(path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    if (st.st_size > maxSize) {
        error = path + ": " + std::to_string(st.st_size) + " bytes exceed the limit of " + std::to_string(maxSize);
        return false;
    }
    // The size may change while reading; read up to maxSize + 1 bytes to notice growth.
    data.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == data.size()) {
            if (static_cast<int64_t>(data.size()) > maxSize) break;
            data.resize(data.size() + 4096);
        }
        const ssize_t r = ::read(f.fd, data.data() + done, data.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            error = SystemErrorText(path, errno);
            data.clear();
            return false;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    data.resize(done);
    if (static_cast<int64_t>(done) > maxSize) {
        error = path + ": grew beyond the limit of " + std::to_string(maxSize) + " bytes while read";
        data.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode, std::string& error)
{
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // A temporary file left by an earlier crash of this pid may carry other permission bits.
    ::unlink(tmp.c_str());
    Fd f;
    f.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (f.fd < 0) {
        error = SystemErrorText(tmp, errno);
        return false;
    }
    if (!WriteAll(f.fd, data.data(), data.size()) || ::fsync(f.fd) != 0) {
        error = SystemErrorText(tmp, errno);
        ::close(f.fd);
        f.fd = -1;
        ::unlink(tmp.c_str());
        return false;
    }
    ::close(f.fd);
    f.fd = -1;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = SystemErrorText(path, errno);
        ::unlink(tmp.c_str());
        return false;
    }
    Fd dir;
    dir.fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) ::fsync(dir.fd);
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    RemoveFilesMatching(FolderOf(path), [&](const std::string& name) { return IsStaleTemp(name, base); });
    return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, int& err, std::string& error, unsigned modeMask)
{
    err = 0;
    auto fail = [&](const std::string& path, int e) {
        err = e;
        error = SystemErrorText(path, e);
        return false;
    };
    Fd src;
    src.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (src.fd < 0) return fail(from, errno);
    struct stat st {};
    if (::fstat(src.fd, &st) != 0) return fail(from, errno);
    if (!S_ISREG(st.st_mode)) return fail(from, EISDIR);
    const std::string tmp = to + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    Fd dst;
    dst.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & modeMask & 07777);
    if (dst.fd < 0) return fail(to, errno);
    auto abandon = [&](int e) {
        ::close(dst.fd);
        dst.fd = -1;
        ::unlink(tmp.c_str());
        return fail(to, e);
    };
    std::string buf(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(src.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon(errno);
        if (n == 0) break;
        if (!WriteAll(dst.fd, buf.data(), static_cast<size_t>(n))) return abandon(errno ? errno : EIO);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(dst.fd, times);
    if (::fsync(dst.fd) != 0) return abandon(errno);
    if (::close(dst.fd) != 0) {
        dst.fd = -1;
        ::unlink(tmp.c_str());
        return fail(to, errno);
    }
    dst.fd = -1;
    if (::rename(tmp.c_str(), to.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return fail(to, e);
    }
    return true;
}

bool MakeFolders(const std::string& path, unsigned mode, std::string& error)
{
    if (path.empty()) {
        error = "empty folder name";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = path + ": exists and is not a folder";
        return false;
    }
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        const size_t next = path.find('/', pos + 1);
        part = path.substr(0, next);
        pos = next;
        if (part.empty() || part == "/") continue;
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            error = SystemErrorText(part, errno);
            return false;
        }
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": could not be created as a folder";
        return false;
    }
    return true;
}

}  // namespace platform
