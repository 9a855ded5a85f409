/*
 * Holds an exclusive flock on one file per name in the runtime folder. The lock lasts while the
 * descriptor in fd_ stays open. TryAcquire first drops any lock this object held, maps the name to
 * its file with LockFileName and locks it without waiting. IsHeld probes with a temporary object.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

// "a b/c" gives "<runtime folder>mutex-a%20b%2Fc.lock". Bytes of 0x80 and above are cast to
// unsigned first, so they also get two hex digits.
std::string TNamedMutex::LockFileName(const std::string& name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string file = RuntimeFolder() + "mutex-";
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (plain) {
            file += ch;
        } else {
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    return file + ".lock";
}

bool TNamedMutex::TryAcquire(const std::string& name, bool& heldElsewhere, std::string& error)
{
    heldElsewhere = false;
    Release();
    const std::string file = LockFileName(name);
    // This measures "mutex-", the encoded name and ".lock"; each encoded character takes 3.
    const size_t component = file.size() - RuntimeFolder().size();
    if (name.empty() || component > 250) {
        error = "the mutex name \"" + name.substr(0, 64) + "\" is empty or too long";
        return false;
    }
    if (!EnsureRuntimeFolder(error)) return false;
    // O_NOFOLLOW keeps a link placed at this name from being followed.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = SystemErrorText(file, errno);
        return false;
    }
    int rc;
    do {
        // A lock attempt cut short by a signal (EINTR) is retried.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Only EWOULDBLOCK means someone holds the lock; any other error is reported as a failure
        // to try.
        heldElsewhere = errno == EWOULDBLOCK;
        error = heldElsewhere ? "the mutex \"" + name + "\" is held" : SystemErrorText(file, errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TNamedMutex::Release()
{
    if (fd_ < 0) return;
    ::close(fd_);  // the lock file stays: removing it would race with a process opening it
    fd_ = -1;
}

bool TNamedMutex::IsHeld(const std::string& name)
{
    TNamedMutex probe;
    bool held = false;
    std::string error;
    // A probe that wins the lock releases it in its destructor at return. Failures to try leave
    // held false.
    probe.TryAcquire(name, held, error);
    return held;
}

}  // namespace platform
