// Removal of a folder with what is in it, or of one entry, and the walk of a folder tree, by
// handles: every folder on the way and inside is opened from the handle of the folder that
// holds it without following a link, listed through its own handle, and every mode change and
// removal is made relative to a handle. No path is looked up again, so a process that
// exchanges a folder of the tree with a link while the removal or walk runs (renameat2
// RENAME_EXCHANGE) never makes it reach through that link: a link met anywhere is removed as a
// link, or passed over by the walk.
// Stateless; any thread. Failures answer false with errno set (the last failure's reason);
// nothing throws.
#pragma once

#include <functional>
#include <string>

namespace platform {

// What RemoveBelow removes at the path; a link there is always removed, as a link.
inline constexpr unsigned kRemoveFolder = 1;      // a folder: its files and links, then itself
inline constexpr unsigned kRemoveSubFolders = 2;  // with kRemoveFolder: its sub-folders as well
inline constexpr unsigned kRemoveFile = 4;        // anything that is neither a folder nor a link

// Removes what path names, reached from the folder from without following a link.
// from is a folder that holds path (path begins with it, with or without its "/"), opened as
// given; empty: the folder that holds path. Each part of path below from is opened from the
// part before it; a link, a file or a mount on the way makes the removal fail with nothing
// removed, as do path naming from itself and a part "." or "..".
// A folder, with kRemoveFolder: its entries that are no folders are removed (a folder its
// owner may not write is made writable first); with kRemoveSubFolders its sub-folders too,
// each emptied the same way and removed; then the folder itself. It stays on its own file
// system: a folder where something is mounted (a disk, a folder bound there) is neither
// entered nor removed, so the folders holding it stay; a folder that is itself mounted on is
// not touched at all. An entry that another process removes meanwhile counts as removed. The
// result is that of removing the folder (false when anything stays).
// Any depth: at most a few dozen handles are open at once; a folder left and entered again
// from below is taken only when it is the same folder (device and inode), else the removal
// stops there.
// When something stays, errno is the first reason anything in the tree stayed (EMFILE when
// no handle was left for a folder, EACCES, ...), else the system's word on the folder itself
// (ENOTEMPTY when only a mount inside stayed).
[[nodiscard]] bool RemoveBelow(const std::string& from, const std::string& path, unsigned what);

// A folder held by its handle from a look at it to its removal, so that what is removed is
// what was looked at: a process that exchanges the folder, or a folder above it, with another
// meanwhile changes nothing of what the removal reaches. The folder that holds it is opened as
// its path says (links on the way followed: reached as the user chose it), the folder itself
// from that one without following a link. Owns its two handles; one thread at a time.
class THeldFolder {
public:
    THeldFolder() = default;
    THeldFolder(const THeldFolder&) = delete;
    THeldFolder& operator=(const THeldFolder&) = delete;
    ~THeldFolder();

    // Holds the folder at path (a trailing "/" ignored), letting go what was held before.
    // False, with errno, when there is no folder there, it is a link (ELOOP or ENOTDIR), or
    // something is mounted on it (EXDEV: what a mount shows is not the folder's own).
    [[nodiscard]] bool Hold(const std::string& path);
    // Whether path, as given to Hold, still names the held folder in the folder held with it.
    [[nodiscard]] bool IsAt(const std::string& path) const;
    // As RemoveBelow from the held folder: path is the held folder's path as given to Hold, or
    // lies below it and is reached from the held folder. path naming the held folder removes
    // it, emptied through its handle wherever it is now, from the folder held with it, but
    // only while its name there still names it (else ESTALE, the folder emptied).
    [[nodiscard]] bool Remove(const std::string& path, unsigned what);
    void Release();

private:
    int above_ = -1;
    int folder_ = -1;
    std::string path_;
    std::string name_;  // in the folder above
};

// Walks the folder tree at path by handles, each folder after the folders in it, handing
// every folder's handle to visit, which decides what of its entries to look at, change or
// remove through FileSystem.h's routines for the entries of an open folder (and leaves the
// handle open). path is opened as given (a link on the way followed). With subFolders each
// sub-folder, in the order of the bytes of the names, is opened from the handle of the folder
// that holds it without following a link and walked the same way; a link or file found in its
// place, or a folder that cannot be opened or read, is passed over. A folder where something
// is mounted is walked like any other. Any depth, with the handles and the check on folders
// entered again from below of RemoveBelow. False when a folder could not be walked whole (path
// is no folder that can be read, a sub-folder was passed over other than as no folder, or the
// walk stopped); visit has then been handed the folders that were walked.
bool WalkFolders(const std::string& path, bool subFolders, const std::function<void(int folder)>& visit);

// Opens the folder path by handles from the folder from, as RemoveBelow reaches what it
// removes: from is opened as given (a link on the way followed); each part of path below it is
// opened from the part before it without following a link, and never where something is
// mounted. path may name from itself. A folder that may be searched but not read is opened only
// to reach its entries. -1 when it cannot, with errno: ENOENT a part is not there, ENOTDIR a
// part is no folder (a file), ELOOP a part is a link, EXDEV something is mounted on a part,
// EINVAL path does not lie below from or holds a part "." or ".."; else the system's reason.
// Closed with CloseHandle.
[[nodiscard]] int OpenFolderBelow(const std::string& from, const std::string& path);
// The same, making each part below from that is not there (with mode, before the umask) from
// the handle of the part before it; a part made meanwhile by another process is taken as well.
[[nodiscard]] int MakeFolderBelow(const std::string& from, const std::string& path, unsigned mode);

// Walks the folder tree of the open folder (taking its handle) as WalkFolders walks the tree at
// its path, but stays on the folder's own file system: a sub-folder where something is mounted
// is neither entered nor handed to visit, and the walk is then not whole.
bool WalkOpenFolder(int folder, bool subFolders, const std::function<void(int folder)>& visit);

// Removes the empty folder name of the open folder, never through a link (a link there stays,
// ENOTDIR). False with errno as rmdir's (ENOTEMPTY when it holds something).
[[nodiscard]] bool RemoveEmptyFolderIn(int folder, const std::string& name);

}  // namespace platform
