/*
 * Gathers the file facts and removal steps the install scripts use: dates convert between platform
 * civil time and TDateTime, folder creation notes what it made, and path limits come from the
 * nearest existing folder. Deletion works relative to an open folder handle, wrapped by TFolderOf
 * or TFolderHandle, so only the final name is looked up. Removal for an install or uninstall first
 * picks a starting folder from MacroInstall or from InstalledFolders, which TInstalledFoldersScope
 * swaps in and back. It then opens the path below that folder through platform::OpenFolderBelow.
 * MadeFolders and InstalledFolders are function-local static lists shared by every caller; plain
 * text path helpers close the file.
 */
#include "installer/KvXInstFileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string_view>
#include <utility>

#include "foundation/Win1252.h"
#include "foundation/XDateUtils.h"
#include "foundation/XSysUtils.h"
#include "installer/KvXInst.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FolderRemoval.h"
#include "platform/PlatformFiles.h"
#include "shared/KvSysUtils.h"

namespace kvinst {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Splits a TDateTime into civil fields with DecodeDateTime and no time-zone change, so the fields
// stay local; false when decoding fails.
bool LocalOf(double localDateTime, platform::TCivilTime& t)
{
    TXDateParts p;
    if (!DecodeDateTime(localDateTime, p)) return false;
    t.Year = static_cast<int>(p.Year);
    t.Month = p.Month;
    t.Day = p.Day;
    t.Hour = p.Hour;
    t.Minute = p.Minute;
    t.Second = p.Second;
    return true;
}

}  // namespace

double FileDateOf(const std::string& path)
{
    platform::TFileStatus st;
    if (!platform::FileStatus(path, st) || st.Folder()) return 0;
    platform::TCivilTime t;
    // Seconds are capped at 59, the last second an encoded time holds, so a reported 60 still
    // gives a date.
    if (!platform::UnixToLocal(st.Modified.Seconds, t)) return 0;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(t.Year, t.Month, t.Day, date) || !TryEncodeTime(t.Hour, t.Minute, std::min(t.Second, 59), 0, time))
        return 0;
    return ComposeDateTime(date, time);
}

TKvVersion FileVersionOf(const std::string& path)
{
    TKvVersion v;
    // A failed lookup answers a fresh all-zero version, never one that GetFileVersion filled in
    // part of.
    if (!GetFileVersion(path, v.Major, v.Minor, v.Release, v.Build)) return TKvVersion{};
    return v;
}

std::string DateTimeText(double localDateTime)
{
    platform::TCivilTime t;
    // 0 means no date here, so it gives empty text rather than the base date.
    if (localDateTime == 0 || !LocalOf(localDateTime, t)) return std::string();
    std::tm tm{};
    tm.tm_year = t.Year - 1900;
    tm.tm_mon = t.Month - 1;
    tm.tm_mday = t.Day;
    tm.tm_hour = t.Hour;
    tm.tm_min = t.Minute;
    tm.tm_sec = t.Second;
    char buffer[128];
    // strftime answers 0 when the text does not fit in 128 bytes, which gives an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &tm);
    return std::string(buffer, n);
}

std::string VersionText(const TKvVersion& v) { return VersionToStr(v.Major, v.Minor, v.Release, v.Build); }

bool SetFileDosDate(int fd, double localDateTime)
{
    platform::TCivilTime t;
    if (!std::isfinite(localDateTime) || !LocalOf(localDateTime, t)) return false;
    // A DOS date counts years from 1980 in seven bits, so the last year it holds is 1980 + 127 =
    // 2107.
    if (t.Year < 1980 || t.Year > 2107) return false;
    // Example: 37 seconds becomes 36, and 36 stays 36.
    t.Second -= t.Second % 2;  // a DOS time counts in two-second steps
    int64_t unixSeconds = 0;
    if (!platform::LocalToUnix(t, unixSeconds)) return false;
    return platform::SetHandleModified(fd, unixSeconds);
}

bool FileEntryExists(const std::string& path)
{
    platform::TFileStatus st;
    return !path.empty() && platform::LinkStatus(path, st) && !st.Folder();
}

bool IsRealFolder(const std::string& path)
{
    platform::TFileStatus st;
    return !path.empty() && platform::LinkStatus(path, st) && st.Folder();
}

std::vector<std::string>& MadeFolders()
{
    // A single list for the whole process, made on first use and kept until exit; nothing here
    // clears it.
    static std::vector<std::string> made;
    return made;
}

bool MakeFolders(const std::string& folder, bool note, int* reason)
{
    // Collected before the folders exist, walking up until an entry is found. Example: for
    // "/a/b/c" with only "/a" present, this holds "/a/b/c/" and then "/a/b/".
    std::vector<std::string> missing;  // innermost first
    if (note && IsAbsolutePath(folder)) {
        // The walk stops at "/", whose size is 1, or at the first entry that exists; a relative
        // folder is never noted.
        for (std::string at = IncludeBackslash(folder); at.size() > 1; at = FolderOf(RemoveBackslash(at))) {
            platform::TFileStatus st;
            if (platform::LinkStatus(RemoveBackslash(at), st)) break;
            missing.push_back(at);
        }
    }
    std::string error;
    // Every missing parent is made with mode 0777; reason is passed through for the caller.
    const bool made = platform::MakeFolders(folder, 0777, error, reason);
    // Walked outermost first, and only folders that now exist are noted, so a failure deeper down
    // still leaves the outer ones recorded.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (IsRealFolder(RemoveBackslash(*it))) MadeFolders().push_back(*it);
    }
    return made;
}

namespace {

constexpr int64_t kUsualLongestName = 255;
constexpr int64_t kUsualLongestPath = 4096;

// The nearest existing folder at or above folder, the one whose file system answers about the
// limits below folder; empty when there is none.
std::string NearestRealFolder(const std::string& folder)
{
    // Example: "/x/y/" is tried as "/x/y", then "/x", then "/". FolderOf("/") is "/", which the
    // size test keeps, so the loop breaks there; a relative path ends when FolderOf gives "".
    for (std::string path = RemoveBackslash(folder); !path.empty();) {
        if (IsRealFolder(path)) return path;
        if (path == "/") break;
        const std::string up = FolderOf(path);
        path = up.size() > 1 ? RemoveBackslash(up) : up;
    }
    return std::string();
}

// What ask answers about the file system at the existing folder at; usual when there is no
// such folder (at empty) or it does not answer.
int64_t LimitAt(const std::string& at, int64_t (*ask)(const std::string&), int64_t usual)
{
    // A zero or negative answer, such as -1 for no limit or a failed query, falls back to the
    // usual value.
    const int64_t limit = at.empty() ? -1 : ask(at);
    return limit > 0 ? limit : usual;
}

}  // namespace

TKvPathFit FolderPathFit(const std::string& folder, int64_t room)
{
    const std::string at = NearestRealFolder(folder);
    const int64_t longestName = LimitAt(at, platform::LongestNameIn, kUsualLongestName);
    // Each "/"-separated segment is measured in bytes. Capping find's npos at the size handles the
    // last segment, and start can reach size + 1, which ends the loop. A 300-byte segment against
    // a limit of 255 gives NameTooLong with Limit 255.
    for (size_t start = 0; start <= folder.size();) {
        const size_t slash = std::min(folder.find('/', start), folder.size());
        if (static_cast<int64_t>(slash - start) > longestName) return {TKvPathFit::NameTooLong, longestName};
        start = slash + 1;
    }
    // The longest path counts the end of the text (pathconf's PATH_MAX).
    const int64_t longestPath = LimitAt(at, platform::LongestPathIn, kUsualLongestPath);
    // Example: "/opt/app" becomes "/opt/app/", which is 9 bytes; 9 + 64 + 1 = 74 is then compared
    // with the path limit.
    if (static_cast<int64_t>(IncludeBackslash(folder).size()) + room + 1 > longestPath)
        return {TKvPathFit::PathTooLong, longestPath};
    return {};
}

int64_t LongestNameBelow(const std::string& folder)
{
    return LimitAt(NearestRealFolder(folder), platform::LongestNameIn, kUsualLongestName);
}

namespace {

// The folder that holds path, open by its handle, closed when it goes.
class TFolderOf {
public:
    // name_ is empty when path ends in "/". A path with no folder part opens ".", the current
    // folder.
    explicit TFolderOf(const std::string& path)
        : name_(NameOf(path)), fd_(platform::OpenFolderHandle(FolderOf(path).empty() ? "." : FolderOf(path)))
    {
    }
    TFolderOf(const TFolderOf&) = delete;
    TFolderOf& operator=(const TFolderOf&) = delete;
    ~TFolderOf()
    {
        if (fd_ >= 0) (void)platform::CloseHandle(fd_);
    }
    // Whether the folder is open and path names an entry in it (not the folder itself).
    bool Usable() const { return fd_ >= 0 && !name_.empty(); }
    int Handle() const { return fd_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int fd_;
};

bool FileEntryExistsIn(int folder, const std::string& name)
{
    platform::TFileStatus st;
    return platform::EntryStatusIn(folder, name, st) && !st.Folder();
}

}  // namespace

void ClearReadOnlyIn(int folder, const std::string& name)
{
    platform::TFileStatus st;
    // Changes only a regular file whose owner-write bit (0200) is clear; folders, links and files
    // that are already writable are left alone.
    if (!platform::EntryStatusIn(folder, name, st) || !st.Regular() || (st.Mode & 0200) != 0) return;
    (void)platform::SetEntryModeIn(folder, name, st.Mode | 0200);
}

void ClearReadOnly(const std::string& path)
{
    const TFolderOf folder(path);
    if (folder.Usable()) ClearReadOnlyIn(folder.Handle(), folder.Name());
}

void DeleteHelpCompanionsIn(int folder, const std::string& name)
{
    if (AnsiUpperCase(MaskExtension(name)) != ".HLP") return;
    // The companions are looked for in the letter case of the help file's extension too.
    const bool lower = name.compare(name.size() - 4, 4, ".hlp") == 0;
    // Upper case is always tried; lower case is tried too only when the extension is exactly
    // ".hlp". "a.hlp" removes a.GID, a.gid, a.FTS and a.fts, while "a.Hlp" removes only a.GID and
    // a.FTS.
    for (const char* companion : {".GID", ".FTS"}) {
        for (const std::string& ext : {std::string(companion), AnsiLowerCase(companion)}) {
            const std::string other = ChangeFileExt(name, ext);
            if (FileEntryExistsIn(folder, other)) (void)platform::RemoveEntryIn(folder, other);
            if (!lower) break;
        }
    }
}

void DeleteHelpCompanions(const std::string& path)
{
    const TFolderOf folder(path);
    if (folder.Usable()) DeleteHelpCompanionsIn(folder.Handle(), folder.Name());
}

bool DeleteOneFileIn(int folder, const std::string& name)
{
    // Companions go first, whether or not the help file itself can then be deleted.
    DeleteHelpCompanionsIn(folder, name);
    platform::TFileStatus st;
    // Only a file that is not there counts as deleted, never one that cannot be looked at.
    if (!platform::EntryStatusIn(folder, name, st)) return errno == ENOENT;
    if (st.Folder()) return false;
    ClearReadOnlyIn(folder, name);
    return platform::RemoveEntryIn(folder, name);
}

bool DeleteOneFile(const std::string& path)
{
    const TFolderOf folder(path);
    if (folder.Usable()) return DeleteOneFileIn(folder.Handle(), folder.Name());
    // Nothing there, or path names a folder (it ends in "/"), which is never deleted.
    platform::TFileStatus st;
    // ENOTDIR covers a file standing where a folder of the path should be; both errors count as
    // nothing there to delete.
    return !platform::LinkStatus(path, st) && (errno == ENOENT || errno == ENOTDIR);
}

namespace {

// The install folder when folder lies at or below it; else empty.
std::string InstallFolderAbove(const std::string& folder)
{
    const std::string install = IncludeTrailingPathDelimiter(MacroInstall);
    // Both sides carry a trailing "/", so "/opt/app2" is not taken as lying below "/opt/app".
    if (!IsAbsolutePath(MacroInstall) || IncludeTrailingPathDelimiter(folder).rfind(install, 0) != 0)
        return std::string();
    return install;
}

}  // namespace

TFolderHandle::~TFolderHandle()
{
    if (fd_ < 0) return;
    // errno is kept across the close, so a caller still sees the error of the call that failed
    // while the handle lived.
    const int reason = errno;
    (void)platform::CloseHandle(fd_);
    errno = reason;
}

std::vector<std::string>& InstalledFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

TInstalledFoldersScope::TInstalledFoldersScope(std::vector<std::string> folders)
    : before_(std::exchange(InstalledFolders(), std::move(folders)))
{
}

TInstalledFoldersScope::~TInstalledFoldersScope() { InstalledFolders() = std::move(before_); }

std::string ReachedFrom(const std::string& folder)
{
    if (HasDotSegments(folder)) return folder;  // reached as given (see ReachedPath)
    const std::string install = InstallFolderAbove(folder);
    if (!install.empty()) return install;
    const std::string path = IncludeTrailingPathDelimiter(folder);
    std::string outermost;
    // The shortest matching prefix is the outermost. With "/srv/x/" and "/srv/x/y/" listed, the
    // folder "/srv/x/y/z" gives "/srv/x/".
    for (const std::string& made : InstalledFolders())
        if (IsAbsolutePath(made) && path.rfind(made, 0) == 0 && (outermost.empty() || made.size() < outermost.size()))
            outermost = made;
    return outermost.empty() ? folder : outermost;
}

std::string ReachedPath(const std::string& folder)
{
    const std::string clean = WithoutDotSegments(folder);
    // Example: with install "/opt/app/", "/opt/app/sub/../f" becomes "/opt/app/f". Its starting
    // folder differs from it, so the cleaned path is used. When no starting folder lies above the
    // cleaned path, the dotted path is returned and is then opened from itself.
    return ReachedFrom(clean) != clean ? clean : folder;
}

int OpenReachedFolder(const std::string& folder)
{
    const std::string path = ReachedPath(folder);
    // When the starting folder is the path itself, OpenFolderBelow opens it as given.
    return platform::OpenFolderBelow(ReachedFrom(path), path);
}

bool DeleteReachedFile(const std::string& path)
{
    // Relative paths and paths ending in "/" go through plain DeleteOneFile.
    if (!IsAbsolutePath(path) || NameOf(path).empty()) return DeleteOneFile(path);
    const TFolderHandle folder(OpenReachedFolder(FolderOf(path)));
    // A missing folder on the way counts as deleted; a link, a mount or a refusal gives false.
    if (folder.Get() < 0) return errno == ENOENT || errno == ENOTDIR;
    return DeleteOneFileIn(folder.Get(), NameOf(path));
}

bool ReachedEntryStands(const std::string& path)
{
    const std::string item = RemoveBackslash(path);
    // Relative paths, the root and folder paths are checked directly with FileOrDirExists.
    if (!IsAbsolutePath(item) || item == "/" || NameOf(item).empty()) return FileOrDirExists(item);
    const TFolderHandle folder(OpenReachedFolder(FolderOf(item)));
    if (folder.Get() < 0) return errno != ENOENT && errno != ENOTDIR;
    platform::TFileStatus st;
    // Only ENOENT counts as absent; any other failure to look at the entry counts as standing.
    return platform::EntryStatusIn(folder.Get(), NameOf(item), st) || errno != ENOENT;
}

bool RemoveReachedEmptyFolder(const std::string& folder)
{
    const std::string path = ReachedPath(RemoveBackslash(folder));
    const std::string from = IncludeTrailingPathDelimiter(ReachedFrom(path));
    // A folder reached from no other, or the one reached from itself, is removed as given.
    if (!IsAbsolutePath(path) || path == "/" || IncludeTrailingPathDelimiter(path) == from)
        return platform::RemoveEmptyFolder(folder);
    const TFolderHandle above(OpenReachedFolder(FolderOf(path)));
    // Only the last name is removed relative to the parent's handle, so that name is never
    // followed as a link.
    return above.Get() >= 0 && platform::RemoveEmptyFolderIn(above.Get(), NameOf(path));
}

std::vector<std::string> FileEntryNamesIn(int folder)
{
    std::vector<std::string> names;
    std::vector<platform::TFolderEntry> entries;
    if (!platform::FolderHandleEntries(folder, entries)) return names;
    for (const platform::TFolderEntry& entry : entries)
        if (entry.Kind != platform::TFileKind::Folder) names.push_back(entry.Name);
    // Sorted so callers get a stable order whatever order the folder lists its entries in.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::vector<std::string> Entries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    if (!IsAbsolutePath(folder)) return names;  // never the folder the program happens to run in
    std::vector<std::string> all;
    if (!platform::FolderEntryNames(folder, all)) return names;
    const std::string base = IncludeTrailingPathDelimiter(folder);
    for (const std::string& name : all) {
        // IsRealFolder does not follow links, so a link to a folder lands among the files.
        if (IsRealFolder(base + name) == folders) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> SubFolderNames(const std::string& folder) { return Entries(folder, true); }
std::vector<std::string> FileEntryNames(const std::string& folder) { return Entries(folder, false); }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string WithoutDotSegments(const std::string& path)
{
    // Example: "/a/./b/../c//" keeps the parts a and c, giving "/a/c/"; "/.." gives "/".
    if (!IsAbsolutePath(path)) return path;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // nothing lies above "/"
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty()) return "/";
    if (path.back() == '/') out += '/';
    return out;
}

bool HasDotSegments(const std::string& path)
{
    // Relative paths are checked too: "a/./b" is true and "a/.b" is false.
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string_view part = std::string_view(path).substr(start, slash - start);
        if (part == "." || part == "..") return true;
        start = slash + 1;
    }
    return false;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/a/b" gives "/a/" and "b" gives ""; NameOf below gives "b" for both.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MaskExtension(const std::string& mask)
{
    const size_t dot = mask.find_last_of('.');
    // "*.tar.gz" gives ".gz".
    return dot == std::string::npos ? std::string() : mask.substr(dot);
}

std::vector<std::string> SplitMasks(const std::string& masks)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // "a;;b" gives "a", "" and "b"; an empty string gives one empty part.
        const size_t semi = masks.find(';', start);
        parts.push_back(masks.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return parts;
}

}  // namespace kvinst
