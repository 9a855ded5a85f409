// The file facts and steps the install-script objects share: a file's date (local time, as
// TDateTime) and version, setting a file's date to 2-second precision, deleting one file
// with the companions of a help file (by its path, or in a folder open by its handle), the
// entries of a folder, and small path helpers.
//
// Paths use "/"; folders end in "/". A link is an entry of its own: it is never followed
// into a folder, and deleting it removes the link, not what it points to.
// GUI thread; failures answer false or an empty or zero result as each routine says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/KvString.h"

namespace kvinst {

// The file's last-write time as days since 1899-12-30 in local time; 0 when the path names
// no file or its date cannot be read.
double FileDateOf(const std::string& path);
// The file's version (what-string); all 0 when it has none.
TKvVersion FileVersionOf(const std::string& path);
// The date as the system shows it (the locale's date and time); empty for 0.
std::string DateTimeText(double localDateTime);
// The version as four numbers joined by dots.
std::string VersionText(const TKvVersion& v);

// The last-write time of the open file: date taken as local time and cut to a DOS date and
// time (years 1980 to 2107, even seconds). False when the date lies outside that range or
// the time cannot be set.
bool SetFileDosDate(int fd, double localDateTime);

// True when something other than a folder has that path (a link counts, even a dangling one).
bool FileEntryExists(const std::string& path);
// True when the path is a folder (a link to a folder is not).
bool IsRealFolder(const std::string& path);
// Creates folder with every missing parent. With note, each folder it had to make is appended
// to MadeFolders, outermost first (also when a deeper one then failed), so that the install
// run can undo them. On failure reason (when given) receives the system error number (ENOTDIR
// or EEXIST where a file stands in the way).
bool MakeFolders(const std::string& folder, bool note, int* reason = nullptr);
// The folders MakeFolders made and noted since the list was last cleared (folders end in "/").
std::vector<std::string>& MadeFolders();

// Room a folder to be made keeps in its path for the names of what goes inside it (a link's
// or a file's name), in bytes.
constexpr int64_t kRoomForNames = 64;
// How a folder to be made (its bytes as they go to disk, "/" between its parts) fits the file
// system that is to hold it, as the nearest existing folder at or above it answers (pathconf;
// the usual 255 and 4096 bytes when none answers): each part no longer than the longest name,
// and the whole path with its "/", room bytes more and the end, no longer than the longest
// path. Kind says which limit it goes over, Limit that limit in bytes.
struct TKvPathFit {
    enum TKind { Fits, NameTooLong, PathTooLong };
    TKind Kind = Fits;
    int64_t Limit = 0;
};
TKvPathFit FolderPathFit(const std::string& folder, int64_t room = kRoomForNames);
// The longest name of one entry (in bytes) that the file system below folder takes, as the
// nearest existing folder at or above it answers; 255 when none answers.
int64_t LongestNameBelow(const std::string& folder);
// Clears the read-only state of an existing file (the owner may write it again); a link is
// left as it is, and what it points to is never changed.
void ClearReadOnly(const std::string& path);

// Deletes the ".GID" and ".FTS" companions of a help file (extension ".HLP", any case);
// nothing for any other file.
void DeleteHelpCompanions(const std::string& path);
// Deletes one file: for a file whose extension is ".HLP" (any case) first its ".GID" and
// ".FTS" companions (results ignored); then the file itself when it exists. True also when
// it did not exist; false when it exists and cannot be deleted (a folder is never deleted), or
// cannot be looked at (a folder on the way may not be searched).
bool DeleteOneFile(const std::string& path);

// The same three for the entry name of a folder open by its handle (platform::WalkFolders,
// platform::OpenFolderHandle), looked at, changed and removed relative to that handle.
void ClearReadOnlyIn(int folder, const std::string& name);
void DeleteHelpCompanionsIn(int folder, const std::string& name);
bool DeleteOneFileIn(int folder, const std::string& name);
// What the installer removes it reaches by handles from the install folder ("<install>",
// MacroInstall): the install folder and the folders above it are opened as the user chose
// them (a link on the way followed), and below it no link and no mount is followed
// (platform::OpenFolderBelow). The same holds below each folder the installation made
// (InstalledFolders, while an uninstall log runs) for what lies outside the install folder. A
// folder below none of them is opened as given. The folder open by its handle, or -1 with
// errno as OpenFolderBelow answers (ENOENT, ENOTDIR: nothing there; ELOOP, EXDEV: a link or a
// mount on the way). Closed with platform::CloseHandle.
int OpenReachedFolder(const std::string& folder);
// The folder a folder is reached from so: the install folder when folder lies at or below it,
// else the outermost folder the installation made that holds it, else folder itself (also
// for a folder whose path holds "." or "..").
std::string ReachedFrom(const std::string& folder);
// The path a folder is reached by: its "." and ".." taken out as text when it then lies below
// a folder it is reached from (the parts on the way are opened by handles, so no link changes
// what ".." means there); else the path as given.
std::string ReachedPath(const std::string& folder);
// The folders the installation made (each with its "/"), as the uninstall log being run names
// them in its folder records; empty outside such a run (TKvXUndo::Execute sets them).
std::vector<std::string>& InstalledFolders();
// Sets InstalledFolders for as long as it lives, then gives back what they were.
class TInstalledFoldersScope {
public:
    explicit TInstalledFoldersScope(std::vector<std::string> folders);
    TInstalledFoldersScope(const TInstalledFoldersScope&) = delete;
    TInstalledFoldersScope& operator=(const TInstalledFoldersScope&) = delete;
    ~TInstalledFoldersScope();

private:
    std::vector<std::string> before_;
};
// A folder handle closed when it goes (keeping errno); -1 for none.
class TFolderHandle {
public:
    explicit TFolderHandle(int fd) : fd_(fd) {}
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;
    ~TFolderHandle();
    int Get() const { return fd_; }

private:
    int fd_;
};
// DeleteOneFile for a file in a folder reached so. True also when the file, or a folder on the
// way, is not there; false when a folder on the way is a link or a mount (nothing is deleted).
bool DeleteReachedFile(const std::string& path);
// Whether something (a file, a folder or a link, taken as itself) stands at path as reached
// so; true also when a folder on the way cannot be reached (a link, a mount, no right to
// search it), as a record of it then stays whatever lies behind the link.
bool ReachedEntryStands(const std::string& path);
// Removes the empty folder reached so (its own name never followed as a link); false with
// errno as rmdir's (ENOTEMPTY, ENOENT, ...), or ELOOP or EXDEV for a link or mount on the way.
bool RemoveReachedEmptyFolder(const std::string& folder);

// The names of the entries of the open folder that are not folders (links among them), sorted;
// nothing when it cannot be read.
std::vector<std::string> FileEntryNamesIn(int folder);

// The names in the folder (without "." and ".."), sorted: folders only (links excepted), or
// every entry that is not a folder. Nothing for an empty or relative folder.
std::vector<std::string> SubFolderNames(const std::string& folder);
std::vector<std::string> FileEntryNames(const std::string& folder);

// True when the path is absolute (begins with "/"); false for an empty or relative path.
bool IsAbsolutePath(const std::string& path);

// An absolute path with its "." and ".." segments taken out as text (a ".." takes the segment
// before it, never more than up to "/") and doubled "/" made single; a trailing "/" is kept.
// Links are not looked at: "/a/link/.." is "/a". A relative path comes back unchanged.
std::string WithoutDotSegments(const std::string& path);
// True when a segment of the path is "." or "..".
bool HasDotSegments(const std::string& path);

// The folder part with its "/" ("" when there is none) and the name part of a path.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// The part of a mask from its last "." on; empty when it has none.
std::string MaskExtension(const std::string& mask);
// Splits at every ";" (empty parts kept, so positions stay).
std::vector<std::string> SplitMasks(const std::string& masks);

}  // namespace kvinst
