#include "installer/KvXLeftovers.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "installer/KvXInstFileUtils.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace kvinst {

namespace {

using platform::TFileStatus;

std::string WithSlash(const std::string& path) { return !path.empty() && path.back() == '/' ? path : path + "/"; }

bool IsLink(const std::string& path)
{
    TFileStatus st;
    return platform::LinkStatus(path, st) && st.Link();
}

// True when folder (with its "/") is kept (with its "/") or holds it.
bool SameOrHolds(const std::string& folder, const std::string& kept) { return kept.compare(0, folder.size(), folder) == 0; }

bool IsKept(const TFileStatus& id, const std::vector<TFileStatus>& kept)
{
    return std::any_of(kept.begin(), kept.end(), [&](const TFileStatus& k) { return k.SameObject(id); });
}

// True when the walk of the folders inside folder (links not followed) meets none of the kept
// identities and stays within maxEntries entries and maxDepth levels; false too when a folder
// on the way cannot be read.
bool HoldsNoneOf(const std::string& folder, const std::vector<TFileStatus>& kept, int maxEntries, int maxDepth)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, int>> pending{{folder, 0}};
    int entries = 0;
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(at, ec), end;
        if (ec) return false;
        for (; it != end; it.increment(ec)) {
            if (++entries > maxEntries) return false;
            std::error_code typeError;
            if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
            const std::string sub = it->path().string();
            TFileStatus id;
            if (!platform::LinkStatus(sub, id)) return false;
            if (id.Link() || !id.Folder()) continue;
            if (IsKept(id, kept) || depth + 1 > maxDepth) return false;
            pending.emplace_back(sub, depth + 1);
        }
        if (ec) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ProtectedFolders()
{
    using namespace platform;
    std::vector<std::string> folders{"/", FileSystemRoot(), HomeFolder(), ConfigHome(), DataHome()};
    for (int id : {sfDesktop, sfPrograms, sfPersonal, sfStartup, sfStartMenu, sfDesktopDirectory, sfAppData,
                   sfLocalAppData, sfWindows, sfSystem, sfProgramFiles, sfProfile, sfTemp}) {
        const std::string folder = SpecialFolderPath(id);
        if (!folder.empty()) folders.push_back(WithSlash(folder));
    }
    return folders;
}

bool ReachedThroughLink(const std::string& path, const std::string& from)
{
    if (!IsAbsolutePath(path) || !IsAbsolutePath(from) || path.compare(0, from.size(), from) != 0) return false;
    const size_t start = std::max<size_t>(from.size(), 1);
    for (size_t slash = path.find('/', start); slash != std::string::npos && slash + 1 < path.size();
         slash = path.find('/', slash + 1)) {
        if (IsLink(path.substr(0, slash))) return true;
    }
    return false;
}

bool IsOfferableFolder(const std::string& folder, int maxEntries, int maxDepth)
{
    if (!IsAbsolutePath(folder) || HasDotSegments(folder)) return false;
    const std::string candidate = WithSlash(WithoutDotSegments(folder));
    // The real path equals the path as written: no link on the way, the folder itself none.
    std::string real;
    TFileStatus self;
    if (!platform::RealPathOf(folder, real) || WithSlash(real) != candidate) return false;
    if (!platform::LinkStatus(candidate, self) || self.Link() || !self.Folder()) return false;
    // What is mounted there (a disk, a folder bound there) is not the installation's.
    if (platform::IsMountPoint(candidate)) return false;

    std::vector<TFileStatus> kept;
    for (const std::string& protectedFolder : ProtectedFolders()) {
        if (SameOrHolds(candidate, WithSlash(WithoutDotSegments(protectedFolder)))) return false;
        std::string keptReal;
        if (!platform::RealPathOf(protectedFolder, keptReal)) continue;  // nothing there to lose
        keptReal = WithSlash(keptReal);
        if (SameOrHolds(candidate, keptReal)) return false;
        // The protected folder and every folder that holds it, by identity: the candidate may be
        // one of them reached by another path (a bind mount).
        for (std::string at = keptReal;; at = FolderOf(at.substr(0, at.size() - 1))) {
            TFileStatus id;
            if (platform::LinkStatus(at, id)) {
                if (id.SameObject(self)) return false;
                if (at == keptReal) kept.push_back(id);
            }
            if (at.size() <= 1) break;
        }
    }
    // Nor does anything inside it lead to a protected folder by another path.
    return HoldsNoneOf(candidate, kept, maxEntries, maxDepth);
}

}  // namespace kvinst
