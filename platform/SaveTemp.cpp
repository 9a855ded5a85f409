#include "platform/SaveTemp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {

constexpr char kMark[] = ".~save-";
constexpr size_t kMarkSize = sizeof kMark - 1;
constexpr char kExt[] = ".tmp";
constexpr size_t kExtSize = sizeof kExt - 1;
constexpr size_t kRandomSize = 12;
// A file name holds at most 255 bytes: a longer target name is cut in its temporaries, and
// the cut name carries "~" and a hash of the whole name, so that two targets whose names share
// their beginning never take each other's temporaries for their own.
constexpr size_t kMaxBase = 255 - 1 - kMarkSize - kRandomSize - kExtSize;
constexpr size_t kHashSize = 16;
constexpr size_t kCutBase = kMaxBase - 1 - kHashSize;
constexpr int kMaxTries = 100;

bool IsRandomChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string RandomNamePart()
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[kRandomSize];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early boot): the clock and the process still make clashes rare,
        // and a clash only costs another try.
        uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(::getpid()) << 40) ^ reinterpret_cast<uintptr_t>(&x);
        for (unsigned char& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
    }
    std::string out;
    for (unsigned char b : bytes) out += digits[b % 36];
    return out;
}

namespace {

// The target's name as its temporaries carry it: whole when it fits, else cut with the hash.
std::string NameInTemp(const std::string& base)
{
    if (base.size() <= kMaxBase) return base;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (const char c : base) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = base.substr(0, kCutBase) + "~";
    for (size_t i = 0; i < kHashSize; ++i) out += hex[(hash >> (4 * (kHashSize - 1 - i))) & 15];
    return out;
}

std::string TempNameOf(const std::string& base)
{
    // Built by appending: GCC 12 warns (-Wrestrict, wrongly) on a literal added before a string.
    std::string name(1, '.');
    name += NameInTemp(base);
    name += kMark;
    name += RandomNamePart();
    name += kExt;
    return name;
}

void SplitTarget(const std::string& target, std::string& folder, std::string& base)
{
    const size_t slash = target.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    base = slash == std::string::npos ? target : target.substr(slash + 1);
}

// True when name in the folder dir is the very file open as fd (not a link, not a newer file).
bool NameHolds(int dir, const std::string& name, int fd)
{
    struct stat a {}, b {};
    return ::fstatat(dir, name.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes one leftover: a regular file that no living save holds locked.
void RemoveIfLeftover(int dir, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameHolds(dir, name, fd)) ::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
}

// The leftovers of interrupted saves of base in the folder dir.
void RemoveLeftovers(int dir, const std::string& base)
{
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (list == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(list)) {
        if (IsSaveTempOf(e->d_name, base)) RemoveIfLeftover(dir, e->d_name);
    }
    ::closedir(list);
}

}  // namespace

TSaveTemp::TSaveTemp(const std::string& target) { SplitTarget(target, folder_, base_); }

TSaveTemp::TSaveTemp(int folder, const std::string& name) : base_(name), given_(folder) {}

TSaveTemp::~TSaveTemp()
{
    const int err = errno;
    if (fd_ >= 0) {
        if (!committed_ && NameHolds(dir_, name_, fd_)) ::unlinkat(dir_, name_.c_str(), 0);
        ::close(fd_);
    }
    if (dir_ >= 0) ::close(dir_);
    errno = err;
}

bool TSaveTemp::Create(unsigned mode)
{
    if (fd_ >= 0 || dir_ >= 0) {
        errno = EINVAL;
        return false;
    }
    if (base_.empty() || base_ == "." || base_ == "..") {
        errno = EISDIR;
        return false;
    }
    dir_ = given_ >= 0 ? ::fcntl(given_, F_DUPFD_CLOEXEC, 0)
                       : ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return false;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        const std::string name = TempNameOf(base_);
        const int fd = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Locked before anything is written; a clean-up that got the file between its creation
        // and the lock removes it, and this save takes another name. A file system without
        // locks still saves, only without that protection.
        const bool lockedByOther = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (lockedByOther || !NameHolds(dir_, name, fd)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        name_ = name;
        path_ = folder_ + name;
        return true;
    }
    errno = EEXIST;
    return false;
}

int TSaveTemp::DupHandle() const
{
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool TSaveTemp::Commit()
{
    if (fd_ < 0 || committed_) {
        errno = EBADF;
        return false;
    }
    if (!NameHolds(dir_, name_, fd_)) {
        errno = ENOENT;
        return false;
    }
    if (::renameat(dir_, name_.c_str(), dir_, base_.c_str()) != 0) return false;
    committed_ = true;
    ::fsync(dir_);  // makes the rename durable (best effort)
    RemoveLeftovers(dir_, base_);
    return true;
}

std::string SaveTempName(const std::string& target)
{
    std::string folder, base;
    SplitTarget(target, folder, base);
    return folder + TempNameOf(base);
}

bool IsSaveTempOf(const std::string& name, const std::string& targetName)
{
    std::string head(1, '.');
    head += NameInTemp(targetName);
    head += kMark;
    if (name.size() != head.size() + kRandomSize + kExtSize || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - kExtSize, kExtSize, kExt) != 0)
        return false;
    for (size_t i = head.size(); i < head.size() + kRandomSize; ++i)
        if (!IsRandomChar(name[i])) return false;
    return true;
}

}  // namespace platform
