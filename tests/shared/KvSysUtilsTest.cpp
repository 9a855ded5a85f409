#include "shared/KvSysUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/KvString.h"
#include "shared/KvXLang.h"
#include "support/BindMount.h"
#include "support/ChildProcess.h"
#include "support/ExchangeRace.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

class KvSysUtilsTest : public testing::Test {
protected:
    void SetUp() override { InitKvSysUtils(); }
    void TearDown() override { InitKvSysUtils(); }  // the folders of the next test's root

    std::string Folder(const std::string& name)
    {
        const std::string f = root.Path() + name + "/";
        fs::create_directories(f);
        return f;
    }
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    qbtest::TempRoot root;
};

}  // namespace

TEST_F(KvSysUtilsTest, FolderGlobalsFollowTheRoot)
{
    for (const std::string* dir : {&kv::WindowsDir, &kv::SystemDir, &kv::TempDir, &kv::ProgramFilesDir}) {
        EXPECT_EQ(dir->rfind(root.Path(), 0), 0u) << *dir;
        EXPECT_EQ(dir->back(), '/') << *dir;
    }
    EXPECT_EQ(kv::ExeDir.back(), '/');
    EXPECT_TRUE(fs::exists(kv::ExeDir + "test_shared"));
}

TEST_F(KvSysUtilsTest, ProgramFilesFromTheRegistryOrThePlatform)
{
    const std::string fallback = kv::GetProgramFilesDir();
    {
        TKvRegistry reg(platform::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion", true));
        ASSERT_TRUE(reg.WriteString("ProgramFilesDir", ""));
        EXPECT_EQ(kv::GetProgramFilesDir(), fallback);  // empty counts as missing
        ASSERT_TRUE(reg.WriteString("ProgramFilesDir", "C:\\Programs"));
        EXPECT_EQ(reg.ReadStringDef("ProgramFilesDir", "def"), "C:\\Programs");
        EXPECT_EQ(reg.ReadStringDef("Missing", "def"), "def");
    }
    EXPECT_EQ(kv::GetProgramFilesDir(), root.Path() + "Programs/");
    InitKvSysUtils();
    EXPECT_EQ(kv::ProgramFilesDir, root.Path() + "Programs/");
}

TEST_F(KvSysUtilsTest, UniqueFileNames)
{
    const std::string f = Folder("u");
    EXPECT_EQ(UniqueFileName(f + "a.txt"), f + "a.txt");
    Touch(f + "a.txt");
    Touch(f + "a1.txt");
    fs::create_directory(f + "a2.txt");  // a folder takes the name as well
    EXPECT_EQ(UniqueFileName(f + "a.txt"), f + "a3.txt");
    Touch(f + "noext");
    EXPECT_EQ(UniqueFileName(f + "noext"), f + "noext1");
}

TEST_F(KvSysUtilsTest, WritableFolderProbeLeavesNothingAndCreatesNoFolder)
{
    const std::string f = Folder("w");
    Touch(f + "kvtmp.tmp");  // the probe takes another name
    EXPECT_TRUE(kv::IsFolderWritable(f));
    EXPECT_TRUE(kv::IsFolderWritable(f.substr(0, f.size() - 1)));
    EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator()), 1);

    EXPECT_FALSE(kv::IsFolderWritable(root.Path() + "missing"));
    EXPECT_FALSE(fs::exists(root.Path() + "missing"));

    // Dangling links of the probe names leave the folder writable.
    fs::create_symlink(root.Path() + "gone", f + "kvtmp1.tmp");
    fs::create_symlink(root.Path() + "gone", f + "kvtmp2.tmp");
    EXPECT_TRUE(kv::IsFolderWritable(f));
    EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator()), 3);
    EXPECT_FALSE(fs::exists(root.Path() + "gone"));

    if (::geteuid() != 0) {  // root writes anywhere
        const std::string ro = Folder("ro");
        ::chmod(ro.c_str(), 0500);
        EXPECT_FALSE(kv::IsFolderWritable(ro));
        ::chmod(ro.c_str(), 0700);
    }
}

TEST_F(KvSysUtilsTest, DeleteFolderRemovesLinksWithoutFollowingThem)
{
    const std::string outside = Folder("outside");
    Touch(outside + "keep.txt");
    const std::string f = Folder("del");
    Folder("del/sub/deeper");
    Touch(f + "a.txt");
    Touch(f + "sub/b.txt");
    Touch(f + "sub/deeper/c.txt");
    ::chmod((f + "a.txt").c_str(), 0400);
    fs::create_directory_symlink(outside, f + "link-to-outside");
    fs::create_directory_symlink(outside, f + "sub/deeper/link");
    fs::create_symlink(outside + "keep.txt", f + "file-link");

    EXPECT_FALSE(DeleteFolder(f, false));  // the sub-folder stays, so the folder does
    EXPECT_FALSE(fs::exists(f + "a.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f + "link-to-outside")));
    EXPECT_TRUE(fs::exists(f + "sub/b.txt"));

    ::chmod((f + "sub/deeper").c_str(), 0500);  // a folder its owner may not write
    EXPECT_TRUE(DeleteFolder(f, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f)));
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));

    // A folder that is itself a link: the link goes, the folder it names stays whole.
    fs::create_directory_symlink(outside, root.Path() + "alias");
    EXPECT_TRUE(DeleteFolder(root.Path() + "alias/", true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.Path() + "alias")));
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));

    EXPECT_FALSE(DeleteFolder(root.Path() + "missing", true));
    EXPECT_FALSE(DeleteFolder(outside + "keep.txt", true));
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));
}

// A folder bound inside the folder (another folder of the same file system, as a bind mount
// of the user's projects shows it) is not the folder's: nothing of it is removed, nor the
// folder that holds it; the rest goes.
TEST_F(KvSysUtilsTest, DeleteFolderStaysOnTheFoldersOwnFileSystem)
{
    const std::string projects = Folder("home/projects");
    Touch(projects + "p.txt");
    const std::string f = Folder("leftover");
    Folder("leftover/deep/projects");
    Touch(f + "a.txt");
    Touch(f + "deep/b.txt");
    qbtest::BindMount bound(projects, f + "deep/projects");
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";

    EXPECT_FALSE(DeleteFolder(f, true));
    EXPECT_TRUE(fs::exists(projects + "p.txt"));
    EXPECT_TRUE(fs::exists(f + "deep/projects/p.txt"));
    EXPECT_FALSE(fs::exists(f + "a.txt"));
    EXPECT_FALSE(fs::exists(f + "deep/b.txt"));
}

// A folder of the user's bound onto the folder within (after it was offered): what the mount
// shows is not within's own, so a deletion of a folder inside it is refused and nothing of the
// mount changes. Within reached through a link above it is used as the user chose it; within
// that is itself a link is refused.
TEST_F(KvSysUtilsTest, DeleteFolderWithinAFolderMountedOnDeletesNothing)
{
    const std::string projects = Folder("home/projects");
    Folder("home/projects/sub/src");
    Touch(projects + "sub/p.txt");
    Touch(projects + "sub/src/main.c");
    const std::string t = Folder("place/leftover");
    Folder("place/leftover/sub");
    Touch(t + "sub/own.txt");
    fs::create_directory_symlink(root.Path() + "place", root.Path() + "chosen");
    fs::create_directory_symlink(t, root.Path() + "alias");
    const std::string chosen = root.Path() + "chosen/leftover";

    EXPECT_FALSE(DeleteFolder(root.Path() + "alias/sub", true, root.Path() + "alias"));
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    EXPECT_TRUE(DeleteFolder(chosen + "/sub", true, chosen + "/"));
    EXPECT_FALSE(fs::exists(t + "sub"));
    Folder("place/leftover/sub");
    qbtest::BindMount bound(projects, t);
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    for (const std::string& within : {t, RemoveBackslash(t), chosen}) {
        errno = 0;
        EXPECT_FALSE(DeleteFolder(within + "/sub", true, within)) << within;
        EXPECT_EQ(errno, EXDEV) << within;
        EXPECT_FALSE(DeleteFolder(within, true, within)) << within;
    }
    EXPECT_TRUE(fs::exists(projects + "sub/p.txt"));
    EXPECT_TRUE(fs::exists(projects + "sub/src/main.c"));
}

// A process that may write inside the folder exchanges its sub-folders with links to a folder
// outside (renameat2 with RENAME_EXCHANGE), round after round, while the folder is deleted:
// whatever the interleaving, the deletion never reaches through a link, so nothing outside goes.
// The trees live in memory (/dev/shm) where there is such a folder, so that many rounds are fast.
TEST_F(KvSysUtilsTest, DeleteFolderNeverFollowsALinkSwappedInDuringTheDeletion)
{
    constexpr int kSubFolders = 400;
    constexpr int kOutsideFiles = 50;
    const qbtest::ScratchFolder place(Folder("exchange"));
    const int trials = place.InMemory() ? 6 : 2;  // a folder on a disk is far slower to fill and empty
    const std::string top = place.Path();
    const std::string outside = top + "outside/";
    fs::create_directory(outside);
    for (int i = 0; i < kOutsideFiles; ++i) Touch(outside + "keep" + std::to_string(i));
    for (int trial = 0; trial < trials; ++trial) {
        const std::string f = top + "offered" + std::to_string(trial) + "/";
        const std::string links = top + "links" + std::to_string(trial) + "/";
        fs::create_directory(f);
        fs::create_directory(links);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < kSubFolders; ++i) {
            const std::string n = std::to_string(i);
            fs::create_directory(f + "s" + n);
            Touch(f + "s" + n + "/file");
            fs::create_directory_symlink(outside, links + "l" + n);
            pairs.emplace_back(f + "s" + n, links + "l" + n);
        }
        {
            const qbtest::EntryExchanger exchanger(std::move(pairs));
            (void)DeleteFolder(f, true);
        }
        int kept = 0;
        for (int i = 0; i < kOutsideFiles; ++i) kept += fs::exists(outside + "keep" + std::to_string(i));
        EXPECT_EQ(kept, kOutsideFiles) << "trial " << trial;
        if (kept != kOutsideFiles) break;
    }
}

TEST_F(KvSysUtilsTest, AnyMutexExistsSkipsBlankLines)
{
    EXPECT_FALSE(AnyMutexExists(""));
    EXPECT_FALSE(AnyMutexExists("\r\n  \r\nKorvane Quellbox\r\n"));

    qbtest::ChildProcess child({"--child", "hold-mutex", "Korvane Quellbox"});
    ASSERT_EQ(child.ReadLine(), "held");
    EXPECT_TRUE(AnyMutexExists("\r\n \r\nOther\r\nKorvane Quellbox"));
    EXPECT_TRUE(AnyMutexExists("Korvane Quellbox\r\n"));
    EXPECT_FALSE(AnyMutexExists("Korvane Quellbox \r\nkorvane quellbox"));
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(AnyMutexExists("Korvane Quellbox"));
}

TEST_F(KvSysUtilsTest, AssociatedProgram)
{
    std::string program = "x", params = "y";
    EXPECT_FALSE(GetAssociatedProgram("http", program, params));
    {
        TKvRegistry reg(platform::HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("\\mailto\\shell\\open\\command", true));
        ASSERT_TRUE(reg.WriteString("", ""));
        ASSERT_TRUE(reg.OpenKey("\\http\\shell\\open\\command", true));
        ASSERT_TRUE(reg.WriteString("", "\"/opt/web/browser.exe\" -new \"%1\""));
    }
    EXPECT_FALSE(GetAssociatedProgram("mailto", program, params));  // an empty command
    ASSERT_TRUE(GetAssociatedProgram("http", program, params));
    EXPECT_EQ(program, "/opt/web/browser.exe");
    EXPECT_EQ(params, "-new");
}

TEST_F(KvSysUtilsTest, FileVersionWith32BitParts)
{
    uint32_t a = 1, b = 1, c = 1, d = 1;
    ASSERT_TRUE(GetFileVersion(kv::ExeDir + "test_shared", a, b, c, d));
    EXPECT_EQ(VersionToStr(a, b, c, d), "3.10.0.7");
    EXPECT_EQ(GetFileVersionStr(kv::ExeDir + "test_shared"), "3.10.0.7");
    EXPECT_FALSE(GetFileVersion(root.Path() + "none", a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0u);
}

TEST(KvSysUtils, TodayAndAdministrator)
{
    const std::time_t before = std::time(nullptr);
    DecodeToday();
    const std::time_t after = std::time(nullptr);
    std::tm tm{};
    localtime_r(&after, &tm);
    if (before / 86400 == after / 86400) {
        EXPECT_EQ(TodayYear, tm.tm_year + 1900);
        EXPECT_EQ(TodayMonth, tm.tm_mon + 1);
        EXPECT_EQ(TodayDay, tm.tm_mday);
        EXPECT_EQ(TodayDayOfWeek, tm.tm_wday + 1);
    }
    EXPECT_EQ(TodayDate, std::floor(TodayDate));
    EXPECT_EQ((static_cast<int64_t>(TodayDate) - 1) % 7 + 1, TodayDayOfWeek);  // day 1 was a Sunday
    EXPECT_EQ(IsAdministrator(), ::geteuid() == 0);
}
