/*
 * Tests where the platform layer places the Windows-style special folders and how it maps Windows
 * paths. While a TempRoot exists, every folder, the registry and runtime folders and the file
 * system root lie below its path. Without QUELLBOX_ROOT, the folders come from HOME, the XDG
 * variables and user-dirs.dirs. MapWindowsPath turns drive, rooted and UNC paths into local ones,
 * and mapping twice changes nothing. EnsureRuntimeFolder forces mode 0700 and refuses a symlink,
 * and EnvVar swaps one environment variable for a test's scope.
 */
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/TempRoot.h"

namespace {

using namespace platform;

// Sets an environment variable for one test and restores it afterwards.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        // had_ separates an unset variable from one set to an empty string, so the destructor
        // restores exactly what was there. A null value unsets the variable.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the EnvVar; every use here passes a
    // literal.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SpecialFolders, EveryFolderLiesBelowTheRoot)
{
    qbtest::TempRoot root;
    const int ids[] = {sfDesktop,   sfPrograms, sfPersonal, sfStartup,      sfStartMenu, sfDesktopDirectory, sfAppData,
                       sfLocalAppData, sfWindows, sfSystem, sfProgramFiles, sfProfile,   sfTemp};
    for (int id : ids) {
        const std::string f = SpecialFolderPath(id);
        // rfind with position 0 matches only at the start, so this tests that the folder begins
        // with the root.
        EXPECT_EQ(f.rfind(root.Path(), 0), 0u) << id << ": " << f;
        // Strictly longer, so no folder is the root itself.
        EXPECT_GT(f.size(), root.Path().size()) << id;
        EXPECT_EQ(f.back(), '/') << id;
    }
    EXPECT_EQ(RegistryFolder().rfind(root.Path(), 0), 0u);
    EXPECT_EQ(RuntimeFolder().rfind(root.Path(), 0), 0u);
    // An id the mapping does not know gives an empty string.
    EXPECT_EQ(SpecialFolderPath(0x7777), "");
    EXPECT_EQ(FileSystemRoot(), root.Path());
    EXPECT_NE(WindowsFolder(), SystemFolder());
}

TEST(SpecialFolders, RelativeRootIsMadeAbsolute)
{
    EnvVar r("QUELLBOX_ROOT", "some/where");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The relative root is resolved against the working folder and ends with a slash.
    EXPECT_EQ(QuellboxRoot(), std::string(cwd) + "/some/where/");
}

TEST(SpecialFolders, WithoutRootTheXdgFoldersAreUsed)
{
    qbtest::TempRoot scratch;  // only a place for a fake home
    const std::string home = scratch.Path() + "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((home + "/cfg").c_str(), 0700), 0);
    // The first entry uses $HOME, which must expand to the fake home; the second is absolute and
    // must be used as it stands.
    std::ofstream(home + "/cfg/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"/elsewhere/docs\"\n";
    // QUELLBOX_ROOT is unset so that the XDG rules apply. The EnvVars are destroyed in reverse
    // order, which puts each variable back.
    EnvVar noRoot("QUELLBOX_ROOT", nullptr);
    EnvVar h("HOME", home.c_str());
    EnvVar c("XDG_CONFIG_HOME", (home + "/cfg").c_str());
    EnvVar d("XDG_DATA_HOME", nullptr);
    EnvVar t("TMPDIR", "/var/tmp");
    EnvVar rt("XDG_RUNTIME_DIR", "/run/user/4242");
    const std::string H = home + "/";
    EXPECT_EQ(SpecialFolderPath(sfDesktop), H + "Schreibtisch/");
    EXPECT_EQ(SpecialFolderPath(sfPersonal), "/elsewhere/docs/");
    // XDG_DATA_HOME is unset, so the data folders fall back to ~/.local/share.
    EXPECT_EQ(SpecialFolderPath(sfAppData), H + ".local/share/");
    EXPECT_EQ(SpecialFolderPath(sfPrograms), H + ".local/share/applications/");
    EXPECT_EQ(SpecialFolderPath(sfStartup), H + "cfg/autostart/");
    EXPECT_EQ(SpecialFolderPath(sfProfile), H);
    EXPECT_EQ(TempFolder(), "/var/tmp/");
    // The registry folder follows XDG_CONFIG_HOME, and the runtime folder follows XDG_RUNTIME_DIR.
    EXPECT_EQ(RegistryFolder(), H + "cfg/korvane/");
    EXPECT_EQ(RuntimeFolder(), "/run/user/4242/korvane/");
    EXPECT_EQ(FileSystemRoot(), "/");
}

TEST(SpecialFolders, MapWindowsPath)
{
    qbtest::TempRoot root;
    const std::string R = root.Path();
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"C:\\Program Files\\Korvane\\quellbox.exe", R + "Program Files/Korvane/quellbox.exe"},
        {"d:\\", R},
        {"C:file.txt", R + "file.txt"},
        {"\\Windows\\win.ini", R + "Windows/win.ini"},
        {"\\\\server\\share\\x", "//server/share/x"},
        {"relative\\path", "relative/path"},
        {"/already/mapped", "/already/mapped"},
        {"", ""},
    };
    // Drive letters of either case and drive-relative paths map below the root, and a leading
    // backslash means the root. UNC paths become "//server/...". Relative paths only swap
    // separators, and forward-slash or empty input is returned unchanged.
    for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.in), c.out) << c.in;
    // Mapping twice changes nothing.
    EXPECT_EQ(MapWindowsPath(MapWindowsPath("C:\\a\\b")), MapWindowsPath("C:\\a\\b"));
}

TEST(SpecialFolders, RuntimeFolderIsPrivate)
{
    qbtest::TempRoot root;
    std::string error;
    ASSERT_TRUE(EnsureRuntimeFolder(error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(RuntimeFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up by someone: made private again.
    ASSERT_EQ(::chmod(RuntimeFolder().c_str(), 0777), 0);
    ASSERT_TRUE(EnsureRuntimeFolder(error)) << error;
    ASSERT_EQ(::stat(RuntimeFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SpecialFolders, RuntimeFolderThatIsALinkIsRefused)
{
    qbtest::TempRoot root;
    const std::string target = root.Path() + "elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    std::string link = RuntimeFolder();
    // The trailing slash is dropped so that the link is made at the folder's own name; the runtime
    // folder does not exist yet here.
    link.pop_back();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(EnsureRuntimeFolder(error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
