// Which leftover folders the uninstaller may offer: never "/", the root of the run, the home
// folder, a special folder or a folder holding one, a link or a folder reached through one.
#include "installer/KvXLeftovers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/SpecialFolders.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;
using namespace kvinst;

namespace {

// HOME set to a folder below the root for the lifetime of the object.
class HomeBelow {
public:
    explicit HomeBelow(const std::string& home)
    {
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeBelow()
    {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(LeftoversTest, ProtectedLinkedAndRelativeFoldersAreNeverOffered)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    HomeBelow home(r + "home/user/");
    fs::create_directories(r + "home/user/Documents");
    fs::create_directories(r + "apps/Quellbox/data");
    fs::create_directories(r + "outside/sub");
    fs::create_directory_symlink(r + "outside", r + "apps/linked");
    fs::create_directory_symlink(r + "apps", r + "via");
    struct Case {
        std::string folder;
        bool offered;
    };
    const std::vector<Case> cases = {
        {r + "apps/Quellbox/", true},
        {r + "apps/Quellbox", true},
        {r + "apps/Quellbox/data", true},
        {r + "apps/Missing/", true},  // nothing to delete, but nothing protected either
        {"/", false},
        {"", false},
        {"apps/Quellbox", false},
        {r, false},
        {r + "home/user/", false},
        {r + "home/user", false},
        {r + "home/", false},  // holds the home folder
        {platform::SpecialFolderPath(platform::sfPersonal), false},
        {platform::SpecialFolderPath(platform::sfAppData), false},
        {platform::SpecialFolderPath(platform::sfProgramFiles), false},
        {platform::SpecialFolderPath(platform::sfDesktopDirectory), false},
        {platform::SpecialFolderPath(platform::sfPrograms), false},
        {platform::SpecialFolderPath(platform::sfTemp), false},
        {r + "apps/linked", false},
        {r + "apps/linked/sub/", false},
        {r + "via/Quellbox/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOfferableFolder(c.folder), c.offered) << "\"" << c.folder << "\"";

    EXPECT_TRUE(ReachedThroughLink(r + "apps/linked/sub/x.txt"));
    EXPECT_TRUE(ReachedThroughLink(r + "via/Quellbox"));
    EXPECT_FALSE(ReachedThroughLink(r + "apps/linked"));  // the link itself
    EXPECT_FALSE(ReachedThroughLink(r + "apps/Quellbox/data/"));
    EXPECT_FALSE(ReachedThroughLink("relative/linked/x"));
}
