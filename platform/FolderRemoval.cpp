#include "platform/FolderRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

namespace {

// A folder is opened as a folder, never through a link at its name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The handles of the folders being walked kept open at once; a folder further up is entered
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

// What name in the open folder at is (at: AT_FDCWD for a path; flags: AT_SYMLINK_NOFOLLOW, or
// AT_EMPTY_PATH with name "" for the open folder itself).
bool IdAt(int at, const char* name, int flags, TFolderId& id)
{
    struct statx sx {};
    if (::statx(at, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return false;
    id.Device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.Inode = sx.stx_ino;
    id.MountKnown = (sx.stx_mask & STATX_MNT_ID) != 0;
    id.Mount = sx.stx_mnt_id;
    id.RootKnown = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    id.MountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return true;
}

bool IdOf(int fd, TFolderId& id) { return IdAt(fd, "", AT_EMPTY_PATH, id); }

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
// where something is mounted (EXDEV) unless mountsToo. -1 when it cannot (ELOOP or ENOTDIR:
// no folder there).
int OpenFolderIn(int at, const std::string& name, const TFolderId& atId, TFolderId& id, bool mountsToo = false)
{
    TOwnedHandle fd(::openat(at, name.c_str(), kFolderFlags));
    if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return -1;
    if (!mountsToo && MountedOn(id, atId)) {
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

// Whether an entry went with result (that of unlinkat): removed now, or gone meanwhile (another
// process tidying the same tree).
bool Gone(int result) { return result == 0 || errno == ENOENT; }

// Walks one folder tree depth first by handles: a stack of the folders entered, each with the
// entries it takes read at once, of which the deepest kOpenLevels keep their handles open. What
// is taken, and what is done with a folder when all of it is taken, is the kind of walk's.
class TTreeWalk {
public:
    TTreeWalk() = default;
    TTreeWalk(const TTreeWalk&) = delete;
    TTreeWalk& operator=(const TTreeWalk&) = delete;
    virtual ~TTreeWalk()
    {
        for (TLevel& level : levels_) TOwnedHandle closed(level.Fd);
    }

    // Walks the open folder (taking its handle); false when it was not walked whole.
    bool Walk(int fd, const TFolderId& id)
    {
        if (!Enter(fd, id, std::string())) return false;
        for (;;) {
            const size_t at = levels_.size() - 1;
            TLevel& top = levels_[at];
            if (top.Next < top.Entries.size()) {
                const TFolderEntry entry = std::move(top.Entries[top.Next++]);
                if (!Take(at, entry)) levels_[at].Whole = false;
                continue;
            }
            Done(top);
            if (at == 0) return top.Whole;
            if (!Leave()) {
                stopped_ = errno;
                return false;
            }
        }
    }

    // Why the walk stopped before its end (a folder left and entered again from below no
    // longer the same, or no handle for it); 0 when it did not.
    int Stopped() const { return stopped_; }

protected:
    struct TLevel {
        int Fd = -1;
        TFolderId Id;
        std::string Name;  // in the folder above
        std::vector<TFolderEntry> Entries;
        size_t Next = 0;
        bool Whole = true;  // nothing has stayed in it (or been passed over) so far
    };

    // The entries of the folder just opened that the walk takes, in order.
    virtual bool Listed(int fd, std::vector<TFolderEntry>& entries) = 0;
    // Takes one entry of the deepest folder, level at; false when it stays or is passed over.
    virtual bool Take(size_t at, const TFolderEntry& entry) = 0;
    // The deepest folder, all its entries taken, before it is left.
    virtual void Done(TLevel& /*level*/) {}
    // The deepest folder, top, is being left for the one above it.
    virtual void Left(TLevel& /*above*/, const TLevel& /*top*/) {}

    // Pushes the folder opened from the deepest one (taking its handle).
    bool Enter(int fd, const TFolderId& id, std::string name)
    {
        std::vector<TFolderEntry> entries;
        if (!Listed(fd, entries)) {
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

    std::vector<TLevel> levels_;

private:
    // Leaves the deepest folder for the one above it. False when the folder above, entered
    // again from below, is no longer the same.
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
        Left(levels_[above], top);
        TOwnedHandle closed(top.Fd);
        levels_.pop_back();
        return true;
    }

    size_t firstOpen_ = 0;  // the first level whose handle is open
    int stopped_ = 0;
};

// Empties a folder tree: every entry is removed, a folder by entering it and removing it when
// it is left empty.
class TTreeRemoval final : public TTreeWalk {
public:
    explicit TTreeRemoval(bool subFolders) : subFolders_(subFolders) {}

    // The first reason something stayed, or 0 when nothing stayed but by choice (a folder
    // where something is mounted, sub-folders not asked for) or nothing stayed at all.
    int Reason() const { return reason_ != 0 ? reason_ : Stopped(); }

private:
    bool Listed(int fd, std::vector<TFolderEntry>& entries) override
    {
        MakeWritable(fd);
        return FolderHandleEntries(fd, entries);
    }

    // An entry that stays notes why, unless it stays by choice: a mount is kept (EXDEV), and
    // the folder that holds what stays fails in turn only for that (ENOTEMPTY), which is no
    // reason of its own.
    bool Take(size_t at, const TFolderEntry& entry) override
    {
        if (TakeEntry(at, entry)) return true;
        Note(errno);
        return false;
    }

    void Note(int reason)
    {
        if (reason_ == 0 && reason != EXDEV && reason != ENOTEMPTY && reason != EEXIST) reason_ = reason;
    }

    // Anything but a folder goes at once, a folder by entering it.
    bool TakeEntry(size_t at, const TFolderEntry& entry)
    {
        const int here = levels_[at].Fd;
        const char* name = entry.Name.c_str();
        if (entry.Kind != TFileKind::Folder) {
            if (Gone(::unlinkat(here, name, 0))) return true;
            if (errno != EISDIR) return false;
        }
        if (!subFolders_) return true;  // the folder stays, as asked
        TFolderId id;
        const int fd = OpenFolderIn(here, entry.Name, levels_[at].Id, id);
        if (fd >= 0) return Enter(fd, id, entry.Name);
        if (errno == ENOENT) return true;
        // Not a folder after all (a link or file put there meanwhile): removed as itself.
        if (errno == ENOTDIR || errno == ELOOP) return Gone(::unlinkat(here, name, 0));
        // A folder that cannot be read goes when it is empty; else that it cannot be read
        // is why it stays.
        if (errno != EACCES) return false;
        if (Gone(::unlinkat(here, name, AT_REMOVEDIR))) return true;
        errno = EACCES;
        return false;
    }

    // A folder left empty goes.
    void Left(TLevel& above, const TLevel& top) override
    {
        if (top.Whole && Gone(::unlinkat(above.Fd, top.Name.c_str(), AT_REMOVEDIR))) return;
        if (top.Whole) Note(errno);
        above.Whole = false;
    }

    bool subFolders_;
    int reason_ = 0;
};

// Hands each folder of a tree to the visitor, after the folders in it.
class TFolderVisit final : public TTreeWalk {
public:
    TFolderVisit(bool subFolders, const std::function<void(int)>& visit, bool mountsToo = true)
        : subFolders_(subFolders), mountsToo_(mountsToo), visit_(visit)
    {
    }

private:
    // Its sub-folders in the order of their names, when asked for.
    bool Listed(int fd, std::vector<TFolderEntry>& entries) override
    {
        if (!subFolders_) return true;
        std::vector<TFolderEntry> all;
        if (!FolderHandleEntries(fd, all)) return false;
        for (TFolderEntry& entry : all)
            if (entry.Kind == TFileKind::Folder) entries.push_back(std::move(entry));
        std::sort(entries.begin(), entries.end(),
                  [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
        return true;
    }

    bool Take(size_t at, const TFolderEntry& entry) override
    {
        TFolderId id;
        const int fd = OpenFolderIn(levels_[at].Fd, entry.Name, levels_[at].Id, id, mountsToo_);
        if (fd >= 0) return Enter(fd, id, entry.Name);
        // No folder there any more (a link or file put there, or gone): nothing to walk. A
        // folder where something is mounted (EXDEV) is passed over.
        return errno == ENOTDIR || errno == ELOOP || errno == ENOENT;
    }

    void Done(TLevel& level) override { visit_(level.Fd); }

    // A folder passed over anywhere below makes every folder above it not walked whole.
    void Left(TLevel& above, const TLevel& top) override
    {
        if (!top.Whole) above.Whole = false;
    }

    bool subFolders_;
    bool mountsToo_;
    const std::function<void(int)>& visit_;
};

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Opens the folder at path as the user chose it (links on the way followed), with its identity;
// with searchOnly, a folder that may be searched but not read is opened only to reach its
// entries. -1 with errno when it cannot.
int OpenAsChosen(const std::string& path, TFolderId& id, bool searchOnly = false)
{
    TOwnedHandle fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 && errno == EACCES && searchOnly) fd.Reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return -1;
    return fd.Release();
}

// The folder to start from and the parts of path below it; false when path names no entry
// below from, or a part is "." or "..".
bool SplitBelow(const std::string& from, std::string path, std::string& base, std::vector<std::string>& parts)
{
    path = WithoutTrailingSlashes(std::move(path));
    std::string rest;
    if (from.empty()) {
        const size_t slash = path.rfind('/');
        base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        rest = slash == std::string::npos ? path : path.substr(slash + 1);
    } else {
        base = WithoutTrailingSlashes(from);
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

// Empties the open folder fd (taking its handle) as what allows, then removes it as name from
// the open folder at, when name there still is that folder (else ESTALE). When it stays, errno
// is the first reason something in it stayed, else the system's word on the folder itself.
bool RemoveOpenFolder(int at, const std::string& name, int fd, const TFolderId& id, unsigned what)
{
    TTreeRemoval walk((what & kRemoveSubFolders) != 0);
    (void)walk.Walk(fd, id);  // what stays keeps the folder, which says so
    TFolderId there;
    if (!IdAt(at, name.c_str(), AT_SYMLINK_NOFOLLOW, there)) return false;
    if (!there.Same(id)) {
        errno = ESTALE;  // another folder put in its place meanwhile
        return false;
    }
    if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0) return true;
    if (walk.Reason() != 0) errno = walk.Reason();
    return false;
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
    return RemoveOpenFolder(at, name, fd, id, what);
}

// Removes the last of parts, each part before it opened from the open folder at (id) and the
// one before it.
bool RemovePartsIn(int at, TFolderId id, const std::vector<std::string>& parts, unsigned what)
{
    TOwnedHandle here(-1);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        TFolderId next;
        const int fd = OpenFolderIn(here.Get() >= 0 ? here.Get() : at, parts[i], id, next);
        if (fd < 0) return false;
        here.Reset(fd);
        id = next;
    }
    return RemoveEntry(here.Get() >= 0 ? here.Get() : at, id, parts.back(), what);
}

// Opens the part name of the open folder at as a folder, as OpenFolderIn does, one that may be
// searched but not read only to reach its entries; a part that is no folder says whether it is
// a link (ELOOP) or not (ENOTDIR).
int OpenPartIn(int at, const std::string& name, const TFolderId& atId, TFolderId& id)
{
    int fd = OpenFolderIn(at, name, atId, id);
    if (fd < 0 && errno == EACCES) {
        TOwnedHandle path(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (path.Get() < 0 || !IdOf(path.Get(), id)) return -1;
        if (MountedOn(id, atId)) {
            errno = EXDEV;
            return -1;
        }
        fd = path.Release();
    }
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
        struct stat st {};
        const bool link = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        errno = link ? ELOOP : ENOTDIR;
    }
    return fd;
}

// OpenFolderBelow, with make each part that is not there made first (mode, before the umask).
int ReachFolderBelow(const std::string& from, const std::string& path, bool make, unsigned mode)
{
    std::string base;
    std::vector<std::string> parts;
    const bool itself = !from.empty() && WithoutTrailingSlashes(from) == WithoutTrailingSlashes(path);
    if (from.empty() || (!itself && !SplitBelow(from, path, base, parts))) {
        errno = EINVAL;
        return -1;
    }
    TFolderId id;
    TOwnedHandle at(OpenAsChosen(from, id, true));
    if (at.Get() < 0) return -1;
    for (const std::string& part : parts) {
        TFolderId next;
        int fd = OpenPartIn(at.Get(), part, id, next);
        // A folder made meanwhile by another is as good as one made here.
        if (fd < 0 && errno == ENOENT && make && (::mkdirat(at.Get(), part.c_str(), mode) == 0 || errno == EEXIST))
            fd = OpenPartIn(at.Get(), part, id, next);
        if (fd < 0) return -1;
        at.Reset(fd);
        id = next;
    }
    return at.Release();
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
    TFolderId id;
    TOwnedHandle at(OpenAsChosen(base, id));
    if (at.Get() < 0) return false;
    return RemovePartsIn(at.Get(), id, parts, what);
}

bool WalkFolders(const std::string& path, bool subFolders, const std::function<void(int folder)>& visit)
{
    TOwnedHandle fd(::open(path.c_str(), kFolderFlags & ~O_NOFOLLOW));
    TFolderId id;
    if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return false;
    TFolderVisit walk(subFolders, visit);
    return walk.Walk(fd.Release(), id);
}

THeldFolder::~THeldFolder() { Release(); }

void THeldFolder::Release()
{
    TOwnedHandle above(std::exchange(above_, -1));
    TOwnedHandle folder(std::exchange(folder_, -1));
    path_.clear();
    name_.clear();
}

bool THeldFolder::Hold(const std::string& path)
{
    Release();
    std::string base;
    std::vector<std::string> parts;
    if (!SplitBelow("", path, base, parts)) {
        errno = EINVAL;
        return false;
    }
    TFolderId aboveId, id;
    TOwnedHandle above(OpenAsChosen(base, aboveId));
    if (above.Get() < 0) return false;
    const int folder = OpenFolderIn(above.Get(), parts.back(), aboveId, id);
    if (folder < 0) return false;
    above_ = above.Release();
    folder_ = folder;
    path_ = WithoutTrailingSlashes(path);
    name_ = parts.back();
    return true;
}

bool THeldFolder::IsAt(const std::string& path) const
{
    if (folder_ < 0 || WithoutTrailingSlashes(path) != path_) return false;
    const size_t slash = path_.rfind('/');
    const std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    TFolderId above, aboveNow, folder, folderNow;
    return IdOf(above_, above) && IdOf(folder_, folder) && IdAt(AT_FDCWD, base.c_str(), 0, aboveNow) &&
           IdAt(AT_FDCWD, path_.c_str(), AT_SYMLINK_NOFOLLOW, folderNow) && aboveNow.Same(above) &&
           folderNow.Same(folder);
}

bool THeldFolder::Remove(const std::string& path, unsigned what)
{
    TFolderId id;
    if (folder_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!IdOf(folder_, id)) return false;
    if (WithoutTrailingSlashes(path) != path_) {
        std::string base;
        std::vector<std::string> parts;
        if (!SplitBelow(path_, path, base, parts)) {
            errno = EINVAL;
            return false;
        }
        return RemovePartsIn(folder_, id, parts, what);
    }
    if (!(what & kRemoveFolder)) {
        errno = EISDIR;
        return false;
    }
    // The walk takes a handle of its own; the held one stays for a look afterwards.
    const int fd = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    return RemoveOpenFolder(above_, name_, fd, id, what);
}

int OpenFolderBelow(const std::string& from, const std::string& path) { return ReachFolderBelow(from, path, false, 0); }

int MakeFolderBelow(const std::string& from, const std::string& path, unsigned mode)
{
    return ReachFolderBelow(from, path, true, mode);
}

bool WalkOpenFolder(int folder, bool subFolders, const std::function<void(int folder)>& visit)
{
    TOwnedHandle fd(folder);
    TFolderId id;
    if (fd.Get() < 0 || !IdOf(fd.Get(), id)) return false;
    TFolderVisit walk(subFolders, visit, false);
    return walk.Walk(fd.Release(), id);
}

bool RemoveEmptyFolderIn(int folder, const std::string& name)
{
    // A link there is never followed: the system refuses it as no folder.
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform
