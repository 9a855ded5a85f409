// The file-system calls of the libraries above the platform layer, one routine per job: what a
// path or an open file is (kind, permission bits, size, times, identity), what the program may
// do with a path, permission bits and times, removal of a file or an empty folder, the names
// in a folder, the entries of an open folder (listed, looked at, changed and removed by its
// handle), where something is mounted, the limits of names and paths, the descriptor of an
// open file (open, read, write, seek, size, flush, close), the extended attributes of an open
// file, and a read-only mapping of one.
// The atomic save, the bounded read and the making of folders are PlatformFiles.h's.
// The removal of a folder with what is in it, and the walk of a folder tree, by handles, are
// FolderRemoval.h's.
// Stateless; any thread. Failures answer false (or -1, or nullptr) with errno set; nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class TFileKind { Regular, Folder, Link, Other };

// A time of a file, to the nanosecond.
struct TFileTime {
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    bool operator==(const TFileTime&) const = default;
};

struct TFileStatus {
    TFileKind Kind = TFileKind::Other;
    unsigned Mode = 0;  // the permission bits (07777)
    int64_t Size = 0;
    TFileTime Modified;  // the content's last change
    TFileTime Changed;   // the last change of content or attributes
    uint64_t Device = 0;  // with Inode: the object's identity on this machine
    uint64_t Inode = 0;

    bool Regular() const { return Kind == TFileKind::Regular; }
    bool Folder() const { return Kind == TFileKind::Folder; }
    bool Link() const { return Kind == TFileKind::Link; }
    // Some execute bit (owner, group or others) is set.
    bool Executable() const { return (Mode & 0111) != 0; }
    bool SameObject(const TFileStatus& o) const { return Device == o.Device && Inode == o.Inode; }
};

// What path names, a link at its end followed. False when it names nothing or cannot be
// looked at.
[[nodiscard]] bool FileStatus(const std::string& path, TFileStatus& status);
// The same with a link at the end of path taken as itself.
[[nodiscard]] bool LinkStatus(const std::string& path, TFileStatus& status);
// What an open file is.
[[nodiscard]] bool HandleStatus(int handle, TFileStatus& status);

// What the program may do with path (a link at its end followed), as the system decides for
// its effective user (a read-only mount counted): any of these together; kMayExist alone asks
// whether the path names anything. Also where the system refuses the call that asks for the
// effective user (faccessat2): the answer then comes from older calls. False with errno set
// (ENOENT: the path names nothing).
inline constexpr unsigned kMayExist = 0, kMayRun = 1, kMayWrite = 2, kMayRead = 4;
[[nodiscard]] bool MayAccess(const std::string& path, unsigned what);

// Sets the permission bits of path (a link at its end followed) / of an open file, whatever
// the umask says.
[[nodiscard]] bool SetFileMode(const std::string& path, unsigned mode);
[[nodiscard]] bool SetHandleMode(int handle, unsigned mode);
// Sets the modification time of an open file to whole seconds since 1970 (UTC); the time of
// its last access stays.
[[nodiscard]] bool SetHandleModified(int handle, int64_t seconds);

// Removes the name path: a file, or a link itself (never what it points to); never a folder.
[[nodiscard]] bool RemoveFile(const std::string& path);
// Removes the folder path when it is empty.
[[nodiscard]] bool RemoveEmptyFolder(const std::string& path);
// The names in the folder (without "." and ".."), in the order the system gives them. False
// when the folder cannot be read.
[[nodiscard]] bool FolderEntryNames(const std::string& folder, std::vector<std::string>& names);

// ---- the entries of an open folder ----
// Each is named by the handle of the folder that holds it and its name there, so a folder on
// the way that is exchanged with a link meanwhile is never reached through it.

// Opens the folder path (a link on the way followed, as in any path); one that may not be read
// is opened only to reach its entries, and cannot be listed. -1 when path is no folder. Closed
// with CloseHandle.
[[nodiscard]] int OpenFolderHandle(const std::string& path);
// An entry of an open folder, with its kind (a link is one of its own, never a folder).
struct TFolderEntry {
    std::string Name;
    TFileKind Kind = TFileKind::Other;
};
// The entries of the open folder (without "." and ".."), in the order the system gives them,
// each with its kind as the listing tells it or, where the file system does not say, as a
// look at the name tells it (Other for one gone meanwhile). False when it cannot be read.
[[nodiscard]] bool FolderHandleEntries(int folder, std::vector<TFolderEntry>& entries);
// What the entry name of the open folder is, a link taken as itself.
[[nodiscard]] bool EntryStatusIn(int folder, const std::string& name, TFileStatus& status);
// Sets the permission bits of the entry name of the open folder, never through a link: a link
// there stays as it is and the answer is false.
[[nodiscard]] bool SetEntryModeIn(int folder, const std::string& name, unsigned mode);
// Removes the entry name of the open folder: a file, or a link itself; never a folder.
[[nodiscard]] bool RemoveEntryIn(int folder, const std::string& name);
// Renames the entry from of the open folder to to in the same folder, replacing what to names
// (a link there is replaced, never followed).
[[nodiscard]] bool RenameEntryIn(int folder, const std::string& from, const std::string& to);

// Whether path (a link at its end taken as itself) is where a file system, or a folder bound
// from elsewhere, is mounted: what lies below it is not on the file system of the folder that
// holds it. False also when path cannot be looked at.
[[nodiscard]] bool IsMountPoint(const std::string& path);
// The longest name (in bytes) of one entry, and the longest path, that the file system of the
// existing folder takes; -1 when the folder cannot be asked (or sets no limit).
int64_t LongestNameIn(const std::string& folder);
int64_t LongestPathIn(const std::string& folder);

// ---- the descriptor of an open file ----

enum class THandleAccess { Read, Write, ReadWrite };
// Opens the existing file path (or folder); -1 when it cannot be opened.
[[nodiscard]] int OpenFileHandle(const std::string& path, THandleAccess access);
// Creates path, or empties the file there, open for reading and writing; a new file gets the
// permission bits given (before the umask). -1 when it cannot be made.
[[nodiscard]] int CreateFileHandle(const std::string& path, unsigned mode);
// Closes the descriptor; false when the system reported an error at the close.
bool CloseHandle(int handle);
// Reads up to count bytes at the file position (retrying interrupted reads); fewer only at
// the end of the file or on an error. The number read.
int64_t ReadHandle(int handle, void* buffer, int64_t count);
// The same at position, leaving the file position alone; -1 when the first read fails.
int64_t ReadHandleAt(int handle, void* buffer, int64_t count, int64_t position);
// Writes up to count bytes at the file position (retrying interrupted writes); fewer only on
// an error, whose number errno then holds (EIO when the system gave none). The number written.
int64_t WriteHandle(int handle, const void* buffer, int64_t count);
enum class TSeekFrom { Start, Current, End };
// Moves the file position; the new position, or -1.
int64_t SeekHandle(int handle, int64_t offset, TSeekFrom from);
// Cuts or extends the file to size bytes.
[[nodiscard]] bool SetHandleSize(int handle, int64_t size);
// Flushes the file's content to the disk.
[[nodiscard]] bool SyncHandle(int handle);

// ---- extended attributes of an open file ----

// value := the attribute's value, when it has one of 1 to maxSize bytes.
[[nodiscard]] bool ReadHandleAttribute(int handle, const std::string& name, size_t maxSize, std::string& value);
[[nodiscard]] bool WriteHandleAttribute(int handle, const std::string& name, const std::string& value);
// Removes the attribute (false also when the file has none of that name).
bool RemoveHandleAttribute(int handle, const std::string& name);

// ---- a read-only mapping of an open file ----

// The size of a page of memory, to which mappings and their advice are aligned.
int64_t PageSize();
// Maps the first size bytes of the open file privately for reading; nullptr when it cannot.
[[nodiscard]] void* MapFileHandle(int handle, size_t size);
void UnmapFile(void* map, size_t size);
// Lets the system drop the pages of a mapping's range (they are read again when touched) /
// asks it to read them in now (a system without that advice reads them as they are touched).
// from is a page boundary.
void DropMappedPages(void* from, size_t size);
void FetchMappedPages(void* from, size_t size);

}  // namespace platform
