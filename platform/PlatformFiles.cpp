/*
 * File primitives built directly on POSIX descriptors. Fd closes a descriptor when its scope ends,
 * and WriteAll turns WriteHandle's count into success or failure. WriteFileAtomic and both copy
 * functions write through a TSaveTemp: Create, write, fsync, then Commit. The copies share
 * CopyThroughTemp and differ only in how the target is named and in the mode mask.
 */
#include "platform/PlatformFiles.h"

#include "platform/FileSystem.h"
#include "platform/SaveTemp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    // A short count counts as a failure, the same as an error.
    return WriteHandle(fd, p, static_cast<int64_t>(n)) == static_cast<int64_t>(n);
}

}  // namespace

std::string SystemErrorText(const std::string& path, int err) { return path + ": " + SystemErrorMessage(err); }

std::string SystemErrorMessage(int err)
{
    char buffer[256] = {};
    // The GNU strerror_r returns a pointer that may point to a static text instead of buffer; it
    // is copied into the string before buffer goes out of scope.
    return ::strerror_r(err, buffer, sizeof buffer);  // the GNU form: the text, maybe not in buffer
}

bool IsFolderWritable(const std::string& folder)
{
    Fd dir;
    // An empty folder means the current folder.
    dir.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) return false;
    constexpr int kMaxTries = 100;
    // Only a name already taken (EEXIST) leads to another try, up to 100 of them; any other open
    // error answers false.
    for (int tries = 0; tries < kMaxTries; ++tries) {
        const std::string name = ".~probe-" + RandomNamePart() + ".tmp";
        const int fd = ::openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // The file is removed whatever close returned, and the result of the removal is ignored;
        // only creating and closing decide the answer.
        const bool closed = ::close(fd) == 0;
        ::unlinkat(dir.fd, name.c_str(), 0);
        return closed;
    }
    return false;
}

bool ReadFileBounded(const std::string& path, int64_t maxSize, std::string& data, std::string& error,
                     bool* missing)
{
    data.clear();
    // missing ends true only for an open that fails with ENOENT.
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
    // Folders, FIFOs and devices are refused before any read.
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
        // When the buffer is full, either the limit is passed or it grows by 4096. With maxSize 10
        // and a 10-byte file, the buffer grows to 4106, read returns 0 and done stays 10. A /proc
        // file with st_size 0 grows the same way.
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
    // The bytes passed the limit, which means the file grew while it was read.
    if (static_cast<int64_t>(done) > maxSize) {
        error = path + ": grew beyond the limit of " + std::to_string(maxSize) + " bytes while read";
        data.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode, std::string& error,
                     int* errorNumber)
{
    // Every failure names the file the caller asked for; the temporary is ours alone.
    auto fail = [&](int err) {
        error = SystemErrorText(path, err);
        if (errorNumber) *errorNumber = err;
        return false;
    };
    TSaveTemp temp(path);
    if (!temp.Create(mode)) return fail(errno);
    // errno is cleared so that a short write that sets no errno is reported as EIO.
    errno = 0;
    if (!WriteAll(temp.Handle(), data.data(), data.size()) || ::fsync(temp.Handle()) != 0)
        return fail(errno ? errno : EIO);
    if (!temp.Commit()) return fail(errno);
    return true;
}

namespace {

// Copies the regular file from into the temporary of a save (to names it in the texts).
bool CopyThroughTemp(const std::string& from, TSaveTemp& temp, const std::string& to, int& err, std::string& error,
                     unsigned modeMask)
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
    // The copy's mode is the source's bits with modeMask applied: a 0644 source and a 0600 mask
    // give 0600.
    if (!temp.Create(st.st_mode & modeMask & 07777)) return fail(to, errno);
    std::string buf(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(src.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(to, errno);
        if (n == 0) break;
        if (!WriteAll(temp.Handle(), buf.data(), static_cast<size_t>(n))) return fail(to, errno ? errno : EIO);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(temp.Handle(), times);
    // The source's access and modification times were just set on the temporary, and the result of
    // futimens is ignored. The data is flushed before the commit.
    if (::fsync(temp.Handle()) != 0 || !temp.Commit()) return fail(to, errno);
    return true;
}

}  // namespace

bool CopyFileReplacing(const std::string& from, const std::string& to, int& err, std::string& error, unsigned modeMask)
{
    TSaveTemp temp(to);
    return CopyThroughTemp(from, temp, to, err, error, modeMask);
}

bool CopyFileInto(const std::string& from, int folder, const std::string& name, int& err, std::string& error)
{
    TSaveTemp temp(folder, name);
    // Failures name the file name given, and the mode mask lets every bit through.
    return CopyThroughTemp(from, temp, name, err, error, 07777);
}

bool MakeFolders(const std::string& path, unsigned mode, std::string& error, int* errorNumber)
{
    const auto fail = [&](const std::string& text, int err) {
        error = text;
        if (errorNumber) *errorNumber = err;
        return false;
    };
    // An empty path is reported as ENOENT.
    if (path.empty()) return fail("empty folder name", ENOENT);
    struct stat st {};
    // An existing path is checked first: a folder there succeeds at once, and a file there fails
    // with EEXIST.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        return fail(path + ": exists and is not a folder", EEXIST);
    }
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // The search starts at pos + 1, so a leading '/' never forms a part on its own: "/a/b"
        // tries "/a", then "/a/b".
        const size_t next = path.find('/', pos + 1);
        part = path.substr(0, next);
        pos = next;
        if (part.empty() || part == "/") continue;
        // EEXIST is accepted for parents that already exist. A file standing on the way passes
        // here, and the next mkdir fails with ENOTDIR.
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            const int err = errno;
            return fail(SystemErrorText(part, err), err);
        }
    }
    // The final check catches a path that still is not a folder, a file created at it meanwhile
    // included.
    const bool found = ::stat(path.c_str(), &st) == 0;
    const int err = found ? EEXIST : errno;
    if (!found || !S_ISDIR(st.st_mode)) return fail(path + ": could not be created as a folder", err);
    return true;
}

bool RealPathOf(const std::string& path, std::string& real)
{
    if (path.empty()) return false;
    // Given a null buffer, realpath allocates the result, which is freed once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    return !real.empty();
}

void LetWritesFailBeyondTheFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

bool MayWriteIn(const std::string& folder)
{
    // An empty folder answers false; MayAccess is asked for kMayWrite and kMayRun together.
    return !folder.empty() && MayAccess(folder, kMayWrite | kMayRun);
}

}  // namespace platform
