#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

TFileTime TimeOf(const struct timespec& t) { return {static_cast<int64_t>(t.tv_sec), static_cast<int64_t>(t.tv_nsec)}; }

void Fill(const struct stat& st, TFileStatus& status)
{
    status.Kind = S_ISREG(st.st_mode)   ? TFileKind::Regular
                  : S_ISDIR(st.st_mode) ? TFileKind::Folder
                  : S_ISLNK(st.st_mode) ? TFileKind::Link
                                        : TFileKind::Other;
    status.Mode = static_cast<unsigned>(st.st_mode & 07777);
    status.Size = static_cast<int64_t>(st.st_size);
    status.Modified = TimeOf(st.st_mtim);
    status.Changed = TimeOf(st.st_ctim);
    status.Device = static_cast<uint64_t>(st.st_dev);
    status.Inode = static_cast<uint64_t>(st.st_ino);
}

}  // namespace

bool FileStatus(const std::string& path, TFileStatus& status)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    Fill(st, status);
    return true;
}

bool LinkStatus(const std::string& path, TFileStatus& status)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    Fill(st, status);
    return true;
}

bool HandleStatus(int handle, TFileStatus& status)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0) return false;
    Fill(st, status);
    return true;
}

bool MayAccess(const std::string& path, unsigned what)
{
    int mode = F_OK;
    if (what & kMayRun) mode |= X_OK;
    if (what & kMayWrite) mode |= W_OK;
    if (what & kMayRead) mode |= R_OK;
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
    // The C library asks for the effective user through faccessat2, which some sandboxes
    // refuse with EPERM (the seccomp profiles of older container runtimes). That is no answer
    // about the path: ask again through calls they allow. Whether the path names anything is
    // what a status look-up says; the rights of a process whose real and effective user and
    // group are the same are what access() says. EPERM is also a real answer (writing to an
    // immutable file), which both of them give again.
    if (errno != EPERM && errno != ENOSYS) return false;
    if (mode == F_OK) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) return false;
    return ::access(path.c_str(), mode) == 0;
}

bool SetFileMode(const std::string& path, unsigned mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

bool SetHandleMode(int handle, unsigned mode) { return ::fchmod(handle, static_cast<mode_t>(mode & 07777)) == 0; }

bool SetHandleModified(int handle, int64_t seconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(handle, times) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool FolderEntryNames(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

int OpenFolderHandle(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool FolderHandleEntries(int folder, std::vector<TFolderEntry>& entries)
{
    entries.clear();
    // The listing reads through a copy of the handle, so the caller's stays open; the copy
    // shares its place in the folder, so every listing starts from the beginning.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int reason = errno;
        ::close(copy);
        errno = reason;
        return false;
    }
    ::rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TFileKind kind = e->d_type == DT_REG   ? TFileKind::Regular
                         : e->d_type == DT_DIR ? TFileKind::Folder
                         : e->d_type == DT_LNK ? TFileKind::Link
                                               : TFileKind::Other;
        if (e->d_type == DT_UNKNOWN) {
            TFileStatus status;
            if (EntryStatusIn(folder, name, status)) kind = status.Kind;
        }
        entries.push_back({name, kind});
    }
    const int reason = errno;
    ::closedir(dir);
    errno = reason;
    return reason == 0;
}

bool EntryStatusIn(int folder, const std::string& name, TFileStatus& status)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    Fill(st, status);
    return true;
}

bool SetEntryModeIn(int folder, const std::string& name, unsigned mode)
{
    // The C library refuses a link here (EOPNOTSUPP) and changes anything else as the entry it
    // has opened, never by its name again.
    return ::fchmodat(folder, name.c_str(), static_cast<mode_t>(mode & 07777), AT_SYMLINK_NOFOLLOW) == 0;
}

bool RemoveEntryIn(int folder, const std::string& name) { return ::unlinkat(folder, name.c_str(), 0) == 0; }

bool RenameEntryIn(int folder, const std::string& from, const std::string& to)
{
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

bool IsMountPoint(const std::string& path)
{
    struct statx here {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &here) != 0)
        return false;
    // The system says so itself; a bind mount of a folder of the same file system has the
    // device of the folder that holds it, so the device alone cannot tell.
    if (here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // An older system: another device than the folder that holds it, or the same folder as it.
    struct stat parent {};
    const std::string up = path + "/..";
    if (!S_ISDIR(here.stx_mode) || ::stat(up.c_str(), &parent) != 0) return false;
    const bool otherDevice = parent.st_dev != ::makedev(here.stx_dev_major, here.stx_dev_minor);
    return otherDevice || parent.st_ino == here.stx_ino;
}

int64_t LongestNameIn(const std::string& folder) { return ::pathconf(folder.c_str(), _PC_NAME_MAX); }

int64_t LongestPathIn(const std::string& folder) { return ::pathconf(folder.c_str(), _PC_PATH_MAX); }

int OpenFileHandle(const std::string& path, THandleAccess access)
{
    const int flags = access == THandleAccess::Write       ? O_WRONLY
                      : access == THandleAccess::ReadWrite ? O_RDWR
                                                           : O_RDONLY;
    return ::open(path.c_str(), flags | O_CLOEXEC);
}

int CreateFileHandle(const std::string& path, unsigned mode)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
}

bool CloseHandle(int handle) { return ::close(handle) == 0; }

int64_t ReadHandle(int handle, void* buffer, int64_t count)
{
    int64_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(handle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t ReadHandleAt(int handle, void* buffer, int64_t count, int64_t position)
{
    int64_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n =
            ::pread(handle, p + done, static_cast<size_t>(count - done), static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && done == 0) return -1;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t WriteHandle(int handle, const void* buffer, int64_t count)
{
    int64_t done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(handle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // nothing written and no reason given
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t SeekHandle(int handle, int64_t offset, TSeekFrom from)
{
    const int whence = from == TSeekFrom::Current ? SEEK_CUR : from == TSeekFrom::End ? SEEK_END : SEEK_SET;
    const off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool SetHandleSize(int handle, int64_t size) { return ::ftruncate(handle, static_cast<off_t>(size)) == 0; }

bool SyncHandle(int handle) { return ::fsync(handle) == 0; }

bool ReadHandleAttribute(int handle, const std::string& name, size_t maxSize, std::string& value)
{
    value.assign(maxSize, '\0');
    const ssize_t n = ::fgetxattr(handle, name.c_str(), value.data(), value.size());
    if (n <= 0) {
        value.clear();
        return false;
    }
    value.resize(static_cast<size_t>(n));
    return true;
}

bool WriteHandleAttribute(int handle, const std::string& name, const std::string& value)
{
    return ::fsetxattr(handle, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool RemoveHandleAttribute(int handle, const std::string& name) { return ::fremovexattr(handle, name.c_str()) == 0; }

int64_t PageSize()
{
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    return page;
}

void* MapFileHandle(int handle, size_t size)
{
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapFile(void* map, size_t size) { ::munmap(map, size); }

void DropMappedPages(void* from, size_t size) { ::madvise(from, size, MADV_DONTNEED); }

void FetchMappedPages(void* from, size_t size) { ::madvise(from, size, MADV_POPULATE_READ); }

}  // namespace platform
