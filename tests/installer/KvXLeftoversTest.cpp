// Which leftover folders the uninstaller may offer: never "/", the root of the run, the home
// folder, a special folder or a folder holding one, a link or a folder reached through one.
#include "installer/KvXLeftovers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "installer/KvXInstFileUtils.h"
#include "platform/SpecialFolders.h"
#include "shared/KvSysUtils.h"
#include "support/BindMount.h"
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
        {r + "apps/Missing/", false},  // what cannot be resolved is not offered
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

TEST(LeftoversTest, DotSegmentsAreTakenOutAsText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/user/..", "/home"},
        {"/home/user/../", "/home/"},
        {"/", "/"},
        {"/..", "/"},
        {"/../..", "/"},
        {"/../etc", "/etc"},
        {"/a/./b", "/a/b"},
        {"/a//b/", "/a/b/"},
        {"/a/b/c/../../d/.", "/a/d"},
        {"/a/..b/c.", "/a/..b/c."},  // names that merely begin or end with dots stay
        {"a/./b", "a/./b"},          // relative: unchanged (and refused where a folder is needed)
        {"", ""},
    };
    for (const auto& [path, normal] : cases) {
        EXPECT_EQ(WithoutDotSegments(path), normal) << path;
        EXPECT_FALSE(HasDotSegments(normal.empty() || !IsAbsolutePath(normal) ? "/x" : normal)) << path;
    }
    for (const std::string dotted : {"..", ".", "/a/..", "/a/./b", "a/../b", "/a/.", "./"})
        EXPECT_TRUE(HasDotSegments(dotted)) << dotted;
    for (const std::string plain : {"/a/..b", "/.hidden", "/a/b.", "", "/"})
        EXPECT_FALSE(HasDotSegments(plain)) << plain;
}

namespace {

// Every path below folder with the contents of its files, for a before-and-after comparison.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string content;
        if (it->is_regular_file()) {
            std::ifstream in(it->path());
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        tree[it->path().string()] = content;
    }
    return tree;
}

void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

// With a decoy tree around the root of the run (the user's files beside the home folder, the
// documents, files beside the root itself), no folder a log may name through ".", "..", a
// link or a bind mount is offered, and deleting every folder that is offered leaves the decoys
// as they were.
TEST(LeftoversTest, NoPathLeadsTheOfferToAProtectedFolder)
{
    char outerName[] = "/tmp/qbtest-decoy-XXXXXX";
    ASSERT_NE(::mkdtemp(outerName), nullptr);
    const std::string outer = std::string(outerName) + "/";
    const std::string r = outer + "root/";
    fs::create_directories(r);
    struct Cleanup {
        std::string folder;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } cleanup{outer};
    const char* oldRoot = std::getenv("QUELLBOX_ROOT");
    const std::string savedRoot = oldRoot ? oldRoot : "";
    ::setenv("QUELLBOX_ROOT", r.c_str(), 1);
    const std::string h = r + "home/user/";
    HomeBelow home(h);

    Write(outer + "beside-root.txt", "outside the run");
    Write(h + "mail.txt", "the user's mail");
    Write(r + "home/other/notes.txt", "beside the home folder");
    const std::string documents = platform::SpecialFolderPath(platform::sfPersonal);
    Write(documents + "letter.txt", "a document");
    Write(r + "apps/Quellbox/data.bin", "leftover");
    Write(r + "apps/Deep/x.txt", "leftover");
    Write(r + "apps/Holder/Plain/x.txt", "leftover");
    fs::create_directories(r + "apps/Holder/Bound");
    fs::create_directory_symlink(r + "apps", r + "via");
    fs::create_directory_symlink(h, r + "apps/homelink");
    fs::create_directory_symlink(r + "home", r + "apps/Quellbox/up");
    fs::create_directory_symlink(r + "nowhere", r + "apps/dangling");
    // The home folder bind-mounted inside a folder that looks like a leftover.
    qbtest::BindMount bound(h, r + "apps/Holder/Bound");

    const auto before = Snapshot(outer);
    struct Case {
        std::string folder;
        bool offered;
    };
    std::vector<Case> cases = {
        {h + "..", false},                // ".." in the path itself
        {WithoutDotSegments(h + ".."), false},  // taken out: the folder that holds home
        {documents + "..", false},
        {WithoutDotSegments(documents + ".."), false},  // the root of the run
        {"/", false},
        {"/..", false},
        {WithoutDotSegments("/.."), false},
        {"a/./b", false},
        {r + "apps/./Quellbox", false},  // "." is refused as it stands ...
        {WithoutDotSegments(r + "apps/./Quellbox"), true},  // ... and offered once taken out
        {r + "apps/Quellbox/up/..", false},  // through a link and ".."
        {WithoutDotSegments(r + "apps/Quellbox/up/.."), true},  // as text: the folder itself
        {r + "via/Quellbox", false},     // reached through a link
        {r + "apps/homelink", false},    // a link to the home folder
        {h, false},
        {documents, false},
        {r, false},
        {outer, false},  // holds the root of the run
        {r + "..", false},
        {r + "apps/Deep", true},
        {r + "apps/dangling", false},           // a link to nothing: cannot be resolved
        {r + "apps/Deep/x.txt/sub", false},     // through a file
        {r + "apps/Missing", false},            // nothing there
    };
    if (bound.Mounted()) {
        cases.push_back({r + "apps/Holder", false});        // holds the home folder, mounted
        cases.push_back({r + "apps/Holder/Bound", false});  // is the home folder
    } else {
        std::fprintf(stderr, "bind mounts are not allowed here: those cases are left out\n");
    }
    std::vector<std::string> offered;
    for (const Case& c : cases) {
        EXPECT_EQ(IsOfferableFolder(c.folder), c.offered) << "\"" << c.folder << "\"";
        if (IsOfferableFolder(c.folder)) offered.push_back(c.folder);
    }
    // Deleting all that was offered takes the leftovers and nothing else.
    for (const std::string& folder : offered) EXPECT_TRUE(DeleteFolder(folder, true) || !fs::exists(folder)) << folder;
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        const bool leftover = it->first.rfind(r + "apps/Quellbox", 0) == 0 || it->first.rfind(r + "apps/Deep", 0) == 0;
        it = leftover ? expected.erase(it) : std::next(it);
    }
    if (bound.Mounted()) {
        // What the mount shows is the home folder's: in the snapshot twice, kept both times.
        EXPECT_TRUE(fs::exists(r + "apps/Holder/Bound/mail.txt"));
    }
    EXPECT_EQ(Snapshot(outer), expected);
    if (savedRoot.empty())
        ::unsetenv("QUELLBOX_ROOT");
    else
        ::setenv("QUELLBOX_ROOT", savedRoot.c_str(), 1);
}

// A folder that something is mounted on (the user's projects bound onto the install folder) is
// not offered: what it shows is not the installation's. The folder that holds the mount, and
// the folder bound there, are folders like any other.
TEST(LeftoversTest, AFolderMountedOnIsNotOffered)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    HomeBelow home(r + "home/user/");
    fs::create_directories(r + "work/projects/src");
    std::ofstream(r + "work/projects/src/main.c") << "int main() {}";
    fs::create_directories(r + "apps/Quellbox");
    qbtest::BindMount bound(r + "work/projects", r + "apps/Quellbox");
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    EXPECT_FALSE(IsOfferableFolder(r + "apps/Quellbox"));
    EXPECT_FALSE(IsOfferableFolder(r + "apps/Quellbox/"));
    EXPECT_TRUE(IsOfferableFolder(r + "apps"));
    EXPECT_TRUE(IsOfferableFolder(r + "work/projects"));
}

// The walk that looks inside a candidate stops at its bounds: a folder deeper or fuller than
// that is not offered (it cannot be told safe), one within them is.
TEST(LeftoversTest, TheWalkInsideACandidateHasABound)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    HomeBelow home(r + "home/user/");
    constexpr int kDepth = 6;
    constexpr int kEntries = 40;
    std::string deep = r + "apps/TooDeep";
    for (int level = 0; level <= kDepth; ++level) deep += "/d";
    fs::create_directories(deep);
    std::string within = r + "apps/Within";
    for (int level = 0; level < kDepth; ++level) within += "/d";
    fs::create_directories(within);
    EXPECT_FALSE(IsOfferableFolder(r + "apps/TooDeep", kEntries, kDepth));
    EXPECT_TRUE(IsOfferableFolder(r + "apps/Within", kEntries, kDepth));
    EXPECT_TRUE(IsOfferableFolder(r + "apps/TooDeep"));  // within the bounds the uninstaller uses
    // More entries than the walk reads, some in a sub-folder: not offered either.
    const std::string wide = r + "apps/Wide/";
    fs::create_directories(wide + "sub");
    for (int i = 0; i < kEntries; ++i) std::ofstream(wide + (i % 2 ? "sub/" : "") + std::to_string(i));
    EXPECT_FALSE(IsOfferableFolder(wide, kEntries, kDepth));
    fs::remove(wide + "0");
    EXPECT_TRUE(IsOfferableFolder(wide, kEntries, kDepth));
    EXPECT_TRUE(IsOfferableFolder(wide));
}
