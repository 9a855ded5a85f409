#include "installer/KvXLeftovers.h"

#include <sys/stat.h>

#include <algorithm>

#include "installer/KvXInstFileUtils.h"
#include "platform/SpecialFolders.h"

namespace kvinst {

namespace {

std::string WithSlash(const std::string& path) { return !path.empty() && path.back() == '/' ? path : path + "/"; }

bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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

bool IsOfferableFolder(const std::string& folder)
{
    if (!IsAbsolutePath(folder)) return false;
    const std::string candidate = WithSlash(folder);
    // Links are looked for below the deepest protected folder that holds the candidate: how
    // the home folder or the root of the run is reached is the system's business.
    std::string from = "/";
    for (const std::string& kept : ProtectedFolders()) {
        // The same folder, or one that holds it.
        if (kept.compare(0, candidate.size(), candidate) == 0) return false;
        if (candidate.compare(0, kept.size(), kept) == 0 && kept.size() > from.size()) from = kept;
    }
    return !IsLink(candidate.substr(0, candidate.size() - 1)) && !ReachedThroughLink(candidate, from);
}

}  // namespace kvinst
