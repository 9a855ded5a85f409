#include "platform/FolderRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A folder is opened as a folder, never through a link at its name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The handles of the folders being emptied kept open at once; a folder further up is entered
// again from below through "..".
constexpr size_t kOpenLevels = 32;

// A handle closed when it goes, keeping errno as it was.
class TOwnedHandle {
public:
    explicit TOwnedHandle(int fd) : fd_(fd) {}
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    ~TOwnedHandle() { Reset(-1); }
    int Get() const { return fd_; }
    // The handle, no longer closed here.
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd)
    {
        if (fd_ >= 0) {
            const int reason = errno;
            ::close(fd_);
            errno = reason;
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// What an open folder is: its identity, and what tells whether something is mounted on it.
struct TFolderId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Mount = 0;  // the id of the mount it lies on, when MountKnown
    bool MountKnown = false;
    bool RootKnown = false;  // the system says whether it is the root of a mount (MountRoot)
    bool MountRoot = false;

    bool Same(const TFolderId& o) const { return Device == o.Device && Inode == o.Inode; }
};

bool IdOf(int fd, TFolderId& id)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return false;
    id.Device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.Inode = sx.stx_ino;
    id.MountKnown = (sx.stx_mask & STATX_MNT_ID) != 0;
    id.Mount = sx.stx_mnt_id;
    id.RootKnown = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    id.MountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return true;
}

// Whether something is mounted on the folder, which lies in the folder above. A folder bound
// from the same file system has the device of the folder above, so the system's own word (or
// the mount's id) decides where it is given; the device only on an older system.
bool MountedOn(const TFolderId& folder, const TFolderId& above)
{
    if (folder.RootKnown) return folder.MountRoot;
    if (folder.MountKnown && above.MountKnown) return folder.Mount != above.Mount;
    return folder.Device != above.Device;
}

// Opens the folder name inside the open folder at without following a link, refusing one
// where something is mounted (EXDEV). -1 when it cannot (ELOOP or ENOTDIR: no folder there).
int OpenFolderIn(int at, const std::string& name, const TFolderId& atId, TFolderId& id)
{
    TOwnedHandle fd(::openat(at, name.c_str(), kFolderFlags));
    if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return -1;
    if (MountedOn(id, atId)) {
        errno = EXDEV;
        return -1;
    }
    return fd.Release();
}

// The counterpart of clearing a read-only attribute: the entries of a folder that its owner
// may not write cannot be removed.
void MakeWritable(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !(st.st_mode & S_IWUSR)) (void)::fchmod(fd, (st.st_mode & 07777) | 0300);
}

struct TEntry {
    std::string Name;
    unsigned char Type = DT_UNKNOWN;
};

// The entries of the open folder (without "." and ".."), read through a copy of its handle.
bool ListFolder(int fd, std::vector<TEntry>& entries)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        TOwnedHandle closed(copy);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string name = e->d_name;
        if (name != "." && name != "..") entries.push_back({name, e->d_type});
    }
    const int reason = errno;
    ::closedir(dir);
    errno = reason;
    return reason == 0;
}

// Empties one folder tree, walking it by handles: a stack of the folders entered, each with
// its entries read at once, of which the deepest kOpenLevels keep their handles open.
class TTreeRemoval {
public:
    explicit TTreeRemoval(bool subFolders) : subFolders_(subFolders) {}
    TTreeRemoval(const TTreeRemoval&) = delete;
    TTreeRemoval& operator=(const TTreeRemoval&) = delete;
    ~TTreeRemoval()
    {
        for (TLevel& level : levels_) TOwnedHandle closed(level.Fd);
    }

    // Empties the open folder (taking its handle); false when anything stays in it.
    bool Empty(int fd, const TFolderId& id)
    {
        if (!Enter(fd, id, std::string())) return false;
        for (;;) {
            const size_t at = levels_.size() - 1;
            TLevel& top = levels_[at];
            if (top.Next < top.Entries.size()) {
                const TEntry entry = std::move(top.Entries[top.Next++]);
                if (!Take(at, entry)) levels_[at].Whole = false;
                continue;
            }
            if (at == 0) return top.Whole;
            if (!Leave()) return false;
        }
    }

private:
    struct TLevel {
        int Fd = -1;
        TFolderId Id;
        std::string Name;  // in the folder above
        std::vector<TEntry> Entries;
        size_t Next = 0;
        bool Whole = true;  // nothing has stayed in it so far
    };

    bool Enter(int fd, const TFolderId& id, std::string name)
    {
        MakeWritable(fd);
        std::vector<TEntry> entries;
        if (!ListFolder(fd, entries)) {
            TOwnedHandle closed(fd);
            return false;
        }
        if (levels_.size() - firstOpen_ >= kOpenLevels) {
            TOwnedHandle closed(levels_[firstOpen_].Fd);
            levels_[firstOpen_++].Fd = -1;
        }
        levels_.push_back({fd, id, std::move(name), std::move(entries)});
        return true;
    }

    // Removes one entry of the deepest folder: anything but a folder at once, a folder by
    // entering it (removed when it is left empty).
    bool Take(size_t at, const TEntry& entry)
    {
        const int here = levels_[at].Fd;
        const char* name = entry.Name.c_str();
        if (entry.Type != DT_DIR) {
            if (::unlinkat(here, name, 0) == 0) return true;
            if (errno != EISDIR) return false;
        }
        if (!subFolders_) return true;  // the folder stays, as asked
        TFolderId id;
        const int fd = OpenFolderIn(here, entry.Name, levels_[at].Id, id);
        if (fd >= 0) return Enter(fd, id, entry.Name);
        // Not a folder after all (a link or file put there meanwhile): removed as itself.
        if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(here, name, 0) == 0;
        // A folder that cannot be read goes when it is empty.
        if (errno == EACCES) return ::unlinkat(here, name, AT_REMOVEDIR) == 0;
        return false;
    }

    // Leaves the deepest folder for the one above it, removing it there when it is empty.
    // False when the folder above, entered again from below, is no longer the same.
    bool Leave()
    {
        const size_t above = levels_.size() - 2;
        TLevel& top = levels_.back();
        if (levels_[above].Fd < 0) {
            TFolderId id;
            TOwnedHandle fd(::openat(top.Fd, "..", kFolderFlags));
            if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return false;
            if (!id.Same(levels_[above].Id)) {
                errno = ESTALE;
                return false;
            }
            levels_[above].Fd = fd.Release();
            firstOpen_ = above;
        }
        if (!top.Whole || ::unlinkat(levels_[above].Fd, top.Name.c_str(), AT_REMOVEDIR) != 0)
            levels_[above].Whole = false;
        TOwnedHandle closed(top.Fd);
        levels_.pop_back();
        return true;
    }

    std::vector<TLevel> levels_;
    size_t firstOpen_ = 0;  // the first level whose handle is open
    bool subFolders_;
};

// The folder to start from and the parts of path below it; false when path names no entry
// below from, or a part is "." or "..".
bool SplitBelow(const std::string& from, std::string path, std::string& base, std::vector<std::string>& parts)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string rest;
    if (from.empty()) {
        const size_t slash = path.rfind('/');
        base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        rest = slash == std::string::npos ? path : path.substr(slash + 1);
    } else {
        base = from;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        const size_t start = base == "/" ? 1 : base.size() + 1;
        if (path.compare(0, base.size(), base) != 0 || (base != "/" && path.size() > base.size() && path[base.size()] != '/'))
            return false;
        if (path.size() <= start) return false;
        rest = path.substr(start);
    }
    parts.clear();
    for (size_t at = 0; at <= rest.size();) {
        const size_t slash = std::min(rest.find('/', at), rest.size());
        const std::string part = rest.substr(at, slash - at);
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts.push_back(part);
        at = slash + 1;
    }
    return !parts.empty();
}

// Removes the entry name of the open folder as what allows.
bool RemoveEntry(int at, const TFolderId& atId, const std::string& name, unsigned what)
{
    TFolderId id;
    const int fd = OpenFolderIn(at, name, atId, id);
    if (fd < 0) {
        if (errno == EACCES && (what & kRemoveFolder)) return ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0;
        if (errno != ENOTDIR && errno != ELOOP) return false;
        struct stat st {};
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(st.st_mode) && (S_ISDIR(st.st_mode) || !(what & kRemoveFile))) {
            errno = ENOTDIR;
            return false;
        }
        return ::unlinkat(at, name.c_str(), 0) == 0;
    }
    if (!(what & kRemoveFolder)) {
        TOwnedHandle closed(fd);
        errno = EISDIR;
        return false;
    }
    TTreeRemoval walk((what & kRemoveSubFolders) != 0);
    (void)walk.Empty(fd, id);  // what stays keeps the folder, which says so
    return ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool RemoveBelow(const std::string& from, const std::string& path, unsigned what)
{
    std::string base;
    std::vector<std::string> parts;
    if (!SplitBelow(from, path, base, parts)) {
        errno = EINVAL;
        return false;
    }
    TOwnedHandle at(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    TFolderId id;
    if (at.Get() < 0 || !IdOf(at.Get(), id)) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        TFolderId next;
        const int fd = OpenFolderIn(at.Get(), parts[i], id, next);
        if (fd < 0) return false;
        at.Reset(fd);
        id = next;
    }
    return RemoveEntry(at.Get(), id, parts.back(), what);
}

}  // namespace platform
