#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileChangeWatch.h"
#include "platform/PlatformFiles.h"
#include "support/BindMount.h"
#include "support/RefusedSystemCall.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What a path names, followed through a link at its end or not; the identity of two names of
// one file; nothing for a missing path or a dangling link.
TEST(FileSystem, StatusOfEachKind)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "file", folder = root.Path() + "folder", link = root.Path() + "link",
                      hard = root.Path() + "hard", dangling = root.Path() + "dangling";
    Write(file, "12345");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink((root.Path() + "none").c_str(), dangling.c_str()), 0);

    TFileStatus f, d, l, h, ll;
    ASSERT_TRUE(FileStatus(file, f));
    EXPECT_TRUE(f.Regular());
    EXPECT_EQ(f.Size, 5);
    EXPECT_EQ(f.Mode, 0640u);
    EXPECT_FALSE(f.Executable());
    EXPECT_GT(f.Modified.Seconds, 0);
    ASSERT_TRUE(FileStatus(folder, d));
    EXPECT_TRUE(d.Folder());
    EXPECT_EQ(d.Mode, 0700u);
    ASSERT_TRUE(FileStatus(link, l));
    EXPECT_TRUE(l.Regular());
    EXPECT_TRUE(l.SameObject(f));
    ASSERT_TRUE(FileStatus(hard, h));
    EXPECT_TRUE(h.SameObject(f));
    EXPECT_FALSE(d.SameObject(f));
    ASSERT_TRUE(LinkStatus(link, ll));
    EXPECT_TRUE(ll.Link());
    EXPECT_FALSE(ll.SameObject(f));
    ASSERT_TRUE(LinkStatus(file, ll));
    EXPECT_TRUE(ll.Regular());

    TFileStatus none;
    EXPECT_FALSE(FileStatus(root.Path() + "none", none));
    EXPECT_FALSE(FileStatus(dangling, none));
    ASSERT_TRUE(LinkStatus(dangling, none));
    EXPECT_TRUE(none.Link());
    EXPECT_FALSE(MayAccess(dangling, kMayExist));
    EXPECT_TRUE(MayAccess(file, kMayExist));
    EXPECT_TRUE(MayAccess(folder, kMayRun | kMayWrite));
}

// Where the system refuses faccessat2 with EPERM (the seccomp profiles of older container
// runtimes), through which the C library asks for the effective user's rights, every question
// gets the answer it gets elsewhere: what exists exists, what is missing is missing (ENOENT),
// a file without execute bits may not be run, and the folder takes new entries.
TEST(FileSystem, MayAccessAnswersWhereFaccessat2IsRefused)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "file", folder = root.Path() + "folder/", missing = root.Path() + "none",
                      dangling = root.Path() + "dangling";
    Write(file, "x");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(missing.c_str(), dangling.c_str()), 0);
    const struct {
        std::string path;
        unsigned what;
    } questions[] = {
        {file, kMayExist},       {file, kMayRead | kMayWrite}, {file, kMayRun},           {folder, kMayRun | kMayWrite},
        {missing, kMayExist},    {missing, kMayWrite},         {dangling, kMayExist},     {missing + "/x", kMayRead},
    };
    const auto answers = [&] {
        std::string all;
        for (const auto& q : questions) {
            errno = 0;
            const bool may = MayAccess(q.path, q.what);
            all += may ? "yes " : "no:" + std::to_string(errno) + " ";
        }
        all += MayWriteIn(folder) ? "folder writable " : "folder not writable ";
        all += MayWriteIn(missing + "/") ? "missing writable" : "missing not writable";
        return all;
    };
    const std::string here = answers();
    EXPECT_EQ(here, "yes yes no:" + std::to_string(EACCES) + " yes no:" + std::to_string(ENOENT) + " no:" +
                        std::to_string(ENOENT) + " no:" + std::to_string(ENOENT) + " no:" + std::to_string(ENOENT) +
                        " folder writable missing not writable");

    const std::optional<std::string> sandboxed = qbtest::InAChildWithout("faccessat2", EPERM, [&] {
        // The sandbox is in place: the C library's own call is refused.
        const bool refused = ::faccessat(AT_FDCWD, file.c_str(), F_OK, AT_EACCESS) != 0 && errno == EPERM;
        return std::string(refused ? "refused|" : "not refused|") + answers();
    });
    if (!sandboxed) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(*sandboxed, "refused|" + here);
}

// A descriptor: create, write, seek, read at a position without moving, cut, mode, status;
// opening for reading only refuses writes.
TEST(FileSystem, HandleCalls)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    const int fd = CreateFileHandle(file, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteHandle(fd, "abcdefgh", 8), 8);
    EXPECT_EQ(SeekHandle(fd, 2, TSeekFrom::Start), 2);
    char buf[16] = {};
    EXPECT_EQ(ReadHandle(fd, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(ReadHandleAt(fd, buf, 16, 6), 2);
    EXPECT_EQ(std::string(buf, 2), "gh");
    EXPECT_EQ(SeekHandle(fd, 0, TSeekFrom::Current), 5);
    EXPECT_EQ(SeekHandle(fd, -1, TSeekFrom::End), 7);
    ASSERT_TRUE(SetHandleSize(fd, 4));
    ASSERT_TRUE(SetHandleMode(fd, 0751));
    ASSERT_TRUE(SyncHandle(fd));
    TFileStatus st;
    ASSERT_TRUE(HandleStatus(fd, st));
    EXPECT_EQ(st.Size, 4);
    EXPECT_EQ(st.Mode, 0751u);
    EXPECT_TRUE(st.Executable());
    EXPECT_TRUE(CloseHandle(fd));

    const int ro = OpenFileHandle(file, THandleAccess::Read);
    ASSERT_GE(ro, 0);
    EXPECT_EQ(WriteHandle(ro, "x", 1), 0);
    EXPECT_EQ(ReadHandle(ro, buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_TRUE(CloseHandle(ro));
    EXPECT_LT(OpenFileHandle(root.Path() + "none", THandleAccess::ReadWrite), 0);
    EXPECT_LT(ReadHandleAt(-1, buf, 1, 0), 0);
}

// The mapping of an open file shows its bytes; page advice leaves them readable.
TEST(FileSystem, MapsAnOpenFile)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    const std::string text(3 * PageSize() + 5, 'q');
    Write(file, text);
    const int fd = OpenFileHandle(file, THandleAccess::Read);
    ASSERT_GE(fd, 0);
    void* map = MapFileHandle(fd, text.size());
    ASSERT_NE(map, nullptr);
    FetchMappedPages(map, text.size());
    DropMappedPages(map, static_cast<size_t>(PageSize()));
    EXPECT_EQ(std::string(static_cast<const char*>(map), text.size()), text);
    UnmapFile(map, text.size());
    EXPECT_TRUE(CloseHandle(fd));
}

// An extended attribute is read back whole, a larger one than asked for is not read, and a
// removed one is gone. File systems without them (some temp folders) skip.
TEST(FileSystem, AttributesOfAnOpenFile)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    Write(file, "x");
    const int fd = OpenFileHandle(file, THandleAccess::ReadWrite);
    ASSERT_GE(fd, 0);
    if (!WriteHandleAttribute(fd, "user.quellbox.test", "value")) {
        CloseHandle(fd);
        GTEST_SKIP() << "no extended attributes here";
    }
    std::string value;
    ASSERT_TRUE(ReadHandleAttribute(fd, "user.quellbox.test", 64, value));
    EXPECT_EQ(value, "value");
    EXPECT_FALSE(ReadHandleAttribute(fd, "user.quellbox.test", 3, value));
    EXPECT_TRUE(RemoveHandleAttribute(fd, "user.quellbox.test"));
    EXPECT_FALSE(ReadHandleAttribute(fd, "user.quellbox.test", 64, value));
    EXPECT_FALSE(RemoveHandleAttribute(fd, "user.quellbox.test"));
    CloseHandle(fd);
}

// A watched file counts as changed after a write by anyone, not before; a file that cannot be
// watched always counts as changed.
TEST(FileSystem, ChangeWatchSeesWrites)
{
    qbtest::TempRoot root;
    const std::string a = root.Path() + "a", b = root.Path() + "b";
    Write(a, "1");
    Write(b, "1");
    const int fa = OpenFileHandle(a, THandleAccess::ReadWrite), fb = OpenFileHandle(b, THandleAccess::Read);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    TFileChangeWatch watch;
    EXPECT_EQ(WriteHandle(fa, "2", 1), 1);  // before the mark: not counted
    const int wa = watch.Mark(fa), wb = watch.Mark(fb);
    ASSERT_GE(wa, 0);
    ASSERT_GE(wb, 0);
    const uint64_t generation = watch.Generation();
    EXPECT_FALSE(watch.ChangedSince(wa, generation));
    EXPECT_FALSE(watch.ChangedSince(wb, generation));
    Write(a, "changed by another writer");
    EXPECT_TRUE(watch.ChangedSince(wa, generation));
    EXPECT_FALSE(watch.ChangedSince(wb, generation));
    EXPECT_TRUE(watch.ChangedSince(-1, generation));
    CloseHandle(fa);
    CloseHandle(fb);
}

// Removal takes a file or a link itself, never a folder or what a link points to; a folder
// only when empty. Modes and times are set as asked; the names of a folder come without "."
// and "..".
TEST(FileSystem, RemovalModesTimesAndNames)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "file", folder = root.Path() + "folder", link = root.Path() + "link";
    Write(file, "x");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    Write(folder + "/inner", "y");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

    std::vector<std::string> names;
    ASSERT_TRUE(FolderEntryNames(root.Path(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "folder", "link"}));
    EXPECT_FALSE(FolderEntryNames(file, names));

    ASSERT_TRUE(SetFileMode(link, 0604));  // through the link
    TFileStatus st;
    ASSERT_TRUE(FileStatus(file, st));
    EXPECT_EQ(st.Mode, 0604u);
    const int fd = OpenFileHandle(file, THandleAccess::Read);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SetHandleModified(fd, 1000000000));
    CloseHandle(fd);
    ASSERT_TRUE(FileStatus(file, st));
    EXPECT_EQ(st.Modified, (TFileTime{1000000000, 0}));

    EXPECT_FALSE(RemoveFile(folder));
    EXPECT_FALSE(RemoveEmptyFolder(folder));
    EXPECT_TRUE(RemoveFile(link));
    EXPECT_TRUE(FileStatus(file, st));
    EXPECT_TRUE(RemoveFile(folder + "/inner"));
    EXPECT_TRUE(RemoveEmptyFolder(folder));
    EXPECT_FALSE(LinkStatus(folder, st));
    EXPECT_FALSE(RemoveFile(root.Path() + "none"));
}

// The entries of a folder open by its handle: listed with their kinds (again from the start at
// every listing), looked at, changed and removed by name, a link always as itself.
TEST(FileSystem, TheEntriesOfAnOpenFolder)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    Write(r + "file", "x");
    Write(r + "outside", "y");
    ASSERT_EQ(::chmod((r + "outside").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((r + "folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((r + "outside").c_str(), (r + "link").c_str()), 0);
    ASSERT_EQ(::symlink((r + "folder").c_str(), (r + "folder-link").c_str()), 0);
    EXPECT_EQ(OpenFolderHandle(r + "file"), -1);
    EXPECT_EQ(OpenFolderHandle(r + "none"), -1);
    const int fd = OpenFolderHandle(r);
    ASSERT_GE(fd, 0);

    for (int listing = 0; listing < 2; ++listing) {
        std::vector<TFolderEntry> entries;
        ASSERT_TRUE(FolderHandleEntries(fd, entries));
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        std::vector<std::pair<std::string, TFileKind>> got;
        for (const TFolderEntry& e : entries) got.emplace_back(e.Name, e.Kind);
        EXPECT_EQ(got, (std::vector<std::pair<std::string, TFileKind>>{{"file", TFileKind::Regular},
                                                                       {"folder", TFileKind::Folder},
                                                                       {"folder-link", TFileKind::Link},
                                                                       {"link", TFileKind::Link},
                                                                       {"outside", TFileKind::Regular}}))
            << "listing " << listing;
    }

    TFileStatus st;
    ASSERT_TRUE(EntryStatusIn(fd, "link", st));
    EXPECT_TRUE(st.Link());
    EXPECT_FALSE(EntryStatusIn(fd, "none", st));
    EXPECT_FALSE(SetEntryModeIn(fd, "link", 0644));  // never through the link
    ASSERT_TRUE(FileStatus(r + "outside", st));
    EXPECT_EQ(st.Mode, 0444u);
    EXPECT_TRUE(SetEntryModeIn(fd, "file", 0600));
    ASSERT_TRUE(FileStatus(r + "file", st));
    EXPECT_EQ(st.Mode, 0600u);

    EXPECT_FALSE(RemoveEntryIn(fd, "folder"));
    EXPECT_TRUE(RemoveEntryIn(fd, "link"));
    EXPECT_TRUE(RemoveEntryIn(fd, "folder-link"));
    EXPECT_TRUE(FileStatus(r + "outside", st));
    EXPECT_TRUE(FileStatus(r + "folder", st));
    EXPECT_FALSE(RemoveEntryIn(fd, "none"));
    EXPECT_TRUE(CloseHandle(fd));
}

// Where something is mounted: "/", and a folder bound onto a folder of the same file system
// (whose device is that of the folder around it); never a plain folder, a file, a link or
// nothing.
TEST(FileSystem, MountPoints)
{
    qbtest::TempRoot root;
    const std::string from = root.Path() + "from", onto = root.Path() + "onto", link = root.Path() + "link";
    ASSERT_EQ(::mkdir(from.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(onto.c_str(), 0755), 0);
    Write(from + "/p.txt", "x");
    ASSERT_EQ(::symlink(from.c_str(), link.c_str()), 0);
    EXPECT_TRUE(IsMountPoint("/"));
    for (const std::string& path : {from, onto, from + "/p.txt", link, root.Path() + "none"})
        EXPECT_FALSE(IsMountPoint(path)) << path;
    qbtest::BindMount bound(from, onto);
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    EXPECT_TRUE(IsMountPoint(onto));
    EXPECT_TRUE(IsMountPoint(onto + "/"));
    EXPECT_FALSE(IsMountPoint(onto + "/p.txt"));
    EXPECT_FALSE(IsMountPoint(from));
}

// The limits of a file system: one name and one path, in bytes; nothing for a missing folder.
TEST(FileSystem, LongestNameAndPath)
{
    qbtest::TempRoot root;
    const int64_t name = LongestNameIn(root.Path());
    EXPECT_GE(name, 14);  // the least POSIX allows
    EXPECT_GT(LongestPathIn(root.Path()), name);
    // A name of that length is taken, one byte more is not.
    const std::string longest = root.Path() + std::string(static_cast<size_t>(name), 'n');
    Write(longest, "x");
    TFileStatus st;
    EXPECT_TRUE(FileStatus(longest, st));
    EXPECT_LT(CreateFileHandle(longest + "n", 0644), 0);
    EXPECT_EQ(LongestNameIn(root.Path() + "none"), -1);
}

}  // namespace
