/*
 * Derives folder paths from the environment at every call. With QUELLBOX_ROOT set, each special
 * folder is a fixed sub-folder of that root taken from RootSubFolder. Otherwise XdgSpecialFolder
 * builds it from HomeFolder, ConfigHome and DataHome, and reads user-dirs.dirs for the desktop and
 * documents folders. RuntimeFolder only names a path; EnsureRuntimeFolder creates it and checks
 * its owner and mode. MapWindowsPath rewrites drive-rooted paths onto FileSystemRoot.
 */
#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/PlatformFiles.h"

namespace platform {

namespace {

// Upper bound, 64 KiB, on the user-dirs.dirs text read through ReadFileBounded.
constexpr int64_t kMaxUserDirsFile = 64 * 1024;

std::string WithSlash(std::string s)
{
    // An empty string becomes "/".
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An environment variable that names an absolute folder, with a trailing "/"; else empty.
std::string EnvFolder(const char* name)
{
    std::string v = Env(name);
    // A relative value is treated like an unset one.
    if (v.empty() || v[0] != '/') return std::string();
    return WithSlash(std::move(v));
}

std::string XdgFolder(const char* name, const char* fallbackBelowHome)
{
    std::string v = EnvFolder(name);
    // With XDG_CONFIG_HOME unset and HOME=/home/u, this gives "/home/u/" + ".config/".
    return v.empty() ? HomeFolder() + fallbackBelowHome : v;
}


// One entry of the user's user-dirs.dirs (lines such as XDG_DESKTOP_DIR="$HOME/Desktop"),
// else HomeFolder + fallback.
std::string UserDir(const std::string& key, const char* fallback)
{
    std::string text;
    std::string error;
    // When the file cannot be read within the bound, the fallback below HomeFolder is used.
    if (ReadFileBounded(ConfigHome() + "user-dirs.dirs", kMaxUserDirsFile, text, error)) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            const size_t eq = line.find('=');
            // The key must be the whole text before "="; a line such as XDG_DESKTOP_DIRS=... or
            // one with leading blanks does not match.
            if (eq == std::string::npos || line.compare(0, eq, key) != 0 || eq != key.size()) continue;
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Skipping the "/" after $HOME avoids a double slash, since HomeFolder ends in "/":
            // "\"$HOME/Desktop\"" loses its quotes, then becomes "/home/u/Desktop", and WithSlash
            // makes it "/home/u/Desktop/".
            if (value.compare(0, 5, "$HOME") == 0) {
                value = HomeFolder() + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
            }
            // A value that is still not absolute is skipped, and a later matching line may still
            // be used; the first absolute match wins.
            if (!value.empty() && value[0] == '/') return WithSlash(value);
        }
    }
    return HomeFolder() + fallback;
}

// Below QUELLBOX_ROOT: the sub-folder of each id.
const char* RootSubFolder(int id)
{
    // Ids outside the table give nullptr, which SpecialFolderPath turns into an empty path.
    switch (id) {
    case sfDesktop:
    case sfDesktopDirectory: return "Desktop/";
    case sfPrograms:
    case sfStartMenu: return "StartMenu/";
    case sfPersonal: return "Documents/";
    case sfStartup: return "Autostart/";
    case sfAppData: return "AppData/";
    case sfLocalAppData: return "LocalAppData/";
    case sfWindows: return "Windows/";
    case sfSystem: return "Windows/System/";
    case sfProgramFiles: return "ProgramFiles/";
    case sfProfile: return "Home/";
    case sfTemp: return "Temp/";
    default: return nullptr;
    }
}

std::string XdgSpecialFolder(int id)
{
    switch (id) {
    case sfDesktop:
    case sfDesktopDirectory: return UserDir("XDG_DESKTOP_DIR", "Desktop/");
    case sfPrograms:
    case sfStartMenu: return DataHome() + "applications/";
    case sfPersonal: return UserDir("XDG_DOCUMENTS_DIR", "Documents/");
    case sfStartup: return ConfigHome() + "autostart/";
    case sfAppData:
    case sfLocalAppData: return DataHome();
    case sfWindows: return ConfigHome();
    // The system and program-files folders are per-user folders below the home folder.
    case sfSystem: return HomeFolder() + ".local/lib/";
    case sfProgramFiles: return HomeFolder() + ".local/opt/";
    case sfProfile: return HomeFolder();
    case sfTemp: {
        std::string t = EnvFolder("TMPDIR");
        return t.empty() ? std::string("/tmp/") : t;
    }
    default: return std::string();
    }
}

}  // namespace

std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config/"); }
std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share/"); }

std::string QuellboxRoot()
{
    std::string root = Env("QUELLBOX_ROOT");
    // An unset or empty QUELLBOX_ROOT selects the XDG folders.
    if (root.empty()) return root;
    if (root[0] != '/') {
        std::vector<char> cwd(4096);
        // A relative root is taken from the current folder at call time; when that cannot be read
        // into 4096 bytes, the root counts as unset.
        if (::getcwd(cwd.data(), cwd.size()) == nullptr) return std::string();
        root = WithSlash(cwd.data()) + root;
    }
    return WithSlash(std::move(root));
}

std::string HomeFolder()
{
    std::string home = EnvFolder("HOME");
    if (!home.empty()) return home;
    // The password entry of the effective user, read with the reentrant call into a 16 KiB buffer,
    // is used only when HOME is missing or relative.
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return WithSlash(found->pw_dir);
    return "/";
}

std::string SpecialFolderPath(int id)
{
    const std::string root = QuellboxRoot();
    if (root.empty()) return XdgSpecialFolder(id);
    const char* sub = RootSubFolder(id);
    return sub ? root + sub : std::string();
}

std::string RegistryFolder()
{
    const std::string root = QuellboxRoot();
    return root.empty() ? ConfigHome() + "korvane/" : root + "Registry/";
}

std::string RuntimeFolder()
{
    const std::string root = QuellboxRoot();
    if (!root.empty()) return root + "Runtime/";
    const std::string xdg = EnvFolder("XDG_RUNTIME_DIR");
    if (!xdg.empty()) return xdg + "korvane/";
    // Without XDG_RUNTIME_DIR or TMPDIR and with effective uid 1000, this is "/tmp/korvane-1000/".
    return TempFolder() + "korvane-" + std::to_string(::geteuid()) + "/";
}

bool EnsureRuntimeFolder(std::string& error)
{
    std::string folder = RuntimeFolder();
    folder.pop_back();  // lstat must see the folder itself, not a link's target
    if (!MakeFolders(folder, 0700, error)) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = SystemErrorText(folder, errno);
        return false;
    }
    // lstat sees a symbolic link itself, so a link, another file type, or a folder of another user
    // made beforehand in the temporary folder is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = folder + ": not a folder of this user";
        return false;
    }
    // Group and other bits are removed: a folder with mode 0755 becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = SystemErrorText(folder, errno);
        return false;
    }
    return true;
}

std::string FileSystemRoot()
{
    const std::string root = QuellboxRoot();
    return root.empty() ? std::string("/") : root;
}

std::string MapWindowsPath(const std::string& path)
{
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    // "C:\Data\x.txt" becomes "C:/Data/x.txt", the slash after the drive is skipped, and with no
    // root the result is "/Data/x.txt"; "C:x" gives "/x".
    const bool drive = p.size() >= 2 && p[1] == ':' &&
                       ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    if (drive) {
        size_t rest = 2;
        if (rest < p.size() && p[rest] == '/') ++rest;
        return FileSystemRoot() + p.substr(rest);
    }
    // A path rooted on the current drive ("\folder"), but not a network path ("\\server").
    // A path that already uses "/" is left alone, so mapping twice changes nothing.
    if (!path.empty() && path[0] == '\\' && (path.size() < 2 || (path[1] != '\\' && path[1] != '/')))
        return FileSystemRoot() + p.substr(1);
    // Relative paths and network paths only get their separators turned: "\\server\share" comes
    // back as "//server/share".
    return p;
}

}  // namespace platform
