#include "platform/FolderRemoval.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "support/BindMount.h"
#include "support/ChildAnswer.h"
#include "support/ExchangeRace.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void Write(const std::string& path) { std::ofstream(path) << "x"; }

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// A tree to remove beside a folder outside it:
//   outside/keep.txt
//   tree/a.txt (read-only), tree/fifo, tree/link-out -> outside
//   tree/sub/b.txt, tree/sub/file-link -> outside/keep.txt, tree/sub/ro/x.txt (ro not writable)
//   via -> tree, plain.txt
void MakeTree(const std::string& r)
{
    fs::create_directories(r + "outside");
    fs::create_directories(r + "tree/sub/ro");
    Write(r + "outside/keep.txt");
    Write(r + "tree/a.txt");
    ::chmod((r + "tree/a.txt").c_str(), 0400);
    ::mkfifo((r + "tree/fifo").c_str(), 0600);
    fs::create_directory_symlink(r + "outside", r + "tree/link-out");
    Write(r + "tree/sub/b.txt");
    fs::create_symlink(r + "outside/keep.txt", r + "tree/sub/file-link");
    Write(r + "tree/sub/ro/x.txt");
    ::chmod((r + "tree/sub/ro").c_str(), 0500);
    fs::create_directory_symlink(r + "tree", r + "via");
    Write(r + "plain.txt");
}

// A chain of depth folders from path (path, path/d, path/d/d, ...), each with a file "f" and an
// empty folder "side".
void MakeDeepTree(std::string path, int depth)
{
    for (int i = 0; i < depth; ++i) {
        fs::create_directory(path);
        Write(path + "/f");
        fs::create_directory(path + "/side");
        path += "/d";
    }
}

int OpenHandles() { return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {})); }

}  // namespace

// Each way of naming what to remove, on a fresh tree: what goes, what stays, the answer. A
// link met anywhere goes as a link; nothing outside the tree ever goes.
TEST(FolderRemoval, WhatGoesAndWhatStays)
{
    constexpr unsigned kTree = kRemoveFolder | kRemoveSubFolders;
    const std::string kRoot = "<root>";  // from: the temporary folder itself
    struct Case {
        const char* name;
        std::string from;  // below the root, or kRoot, or empty
        std::string path;  // below the root
        unsigned what;
        bool removed;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"the whole tree", "", "tree", kTree, true, {"tree"}, {"via", "plain.txt"}},
        {"with its slash", "", "tree/", kTree, true, {"tree"}, {}},
        {"files and links only", "", "tree", kRemoveFolder, false,
         {"tree/a.txt", "tree/fifo", "tree/link-out"}, {"tree/sub/b.txt", "tree/sub/file-link"}},
        {"from a folder above", kRoot, "tree/sub", kTree, true, {"tree/sub"}, {"tree/a.txt"}},
        {"a link on the way", kRoot, "via/sub", kTree, false, {}, {"tree/sub/b.txt", "via"}},
        {"a file on the way", kRoot, "plain.txt/x", kTree | kRemoveFile, false, {}, {"plain.txt"}},
        {"a link to a folder", "", "via", kRemoveFolder, true, {"via"}, {"tree/a.txt"}},
        {"a link to a file", kRoot, "tree/sub/file-link", kRemoveFolder, true, {"tree/sub/file-link"}, {}},
        {"a file as a folder", "", "plain.txt", kTree, false, {}, {"plain.txt"}},
        {"a file as a file", kRoot, "plain.txt", kRemoveFile, true, {"plain.txt"}, {}},
        {"a folder as a file", kRoot, "tree/sub", kRemoveFile, false, {}, {"tree/sub/b.txt"}},
        {"the starting folder itself", "tree", "tree", kTree, false, {}, {"tree/a.txt"}},
        {"a part ..", kRoot, "tree/../outside", kTree, false, {}, {}},
        {"a part .", kRoot, "tree/./sub", kTree, false, {}, {"tree/sub/b.txt"}},
        {"beside the starting folder", "tree", "tree2", kTree, false, {}, {}},
        {"nothing there", "", "none", kTree | kRemoveFile, false, {}, {}},
    };
    for (const Case& c : cases) {
        qbtest::TempRoot root;
        const std::string r = root.Path();
        MakeTree(r);
        const std::string from = c.from.empty() ? "" : c.from == kRoot ? r : r + c.from;
        EXPECT_EQ(RemoveBelow(from, r + c.path, c.what), c.removed) << c.name;
        for (const std::string& p : c.gone) EXPECT_FALSE(Exists(r + p)) << c.name << ": " << p;
        for (const std::string& p : c.kept) EXPECT_TRUE(Exists(r + p)) << c.name << ": " << p;
        EXPECT_TRUE(Exists(r + "outside/keep.txt")) << c.name;
        ::chmod((r + "tree/sub/ro").c_str(), 0700);  // for the root's own removal
    }
}

// A tree far deeper than the handles kept open at once goes whole, and no handle stays open.
TEST(FolderRemoval, ADeepTreeGoesWithAFewHandles)
{
    constexpr int kDepth = 80;
    qbtest::TempRoot root;
    MakeDeepTree(root.Path() + "deep", kDepth);
    const int before = OpenHandles();
    EXPECT_TRUE(RemoveBelow("", root.Path() + "deep", kRemoveFolder | kRemoveSubFolders));
    EXPECT_FALSE(Exists(root.Path() + "deep"));
    EXPECT_EQ(OpenHandles(), before);
}

// The walk hands each folder's handle to the visitor after the folders in it, the sub-folders
// in the order of their names; a link to a folder is passed over, never entered; without
// sub-folders only the folder itself is handed over. Through the handle the visitor removes
// what it chooses.
TEST(FolderRemoval, TheWalkHandsOverEachFolderAfterItsSubFolders)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    MakeTree(r);
    ::chmod((r + "tree/sub/ro").c_str(), 0700);
    fs::create_directories(r + "tree/a-sub");
    Write(r + "tree/a-sub/c.txt");
    auto idOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    };
    std::vector<ino_t> visited;
    auto record = [&](int folder) {
        struct stat st {};
        EXPECT_EQ(::fstat(folder, &st), 0);
        visited.push_back(st.st_ino);
    };
    EXPECT_TRUE(WalkFolders(r + "tree", true, record));
    EXPECT_EQ(visited, (std::vector<ino_t>{idOf(r + "tree/a-sub"), idOf(r + "tree/sub/ro"), idOf(r + "tree/sub"),
                                           idOf(r + "tree")}));
    visited.clear();
    EXPECT_TRUE(WalkFolders(r + "via/", false, record));  // the path itself is taken as given
    EXPECT_EQ(visited, std::vector<ino_t>{idOf(r + "tree")});
    EXPECT_FALSE(WalkFolders(r + "plain.txt", true, record));
    EXPECT_FALSE(WalkFolders(r + "none", true, record));

    // Every ".txt" entry goes, links too, and nothing the links point to.
    Write(r + "outside/x.txt");
    fs::create_symlink(r + "outside/x.txt", r + "tree/sub/x.txt");
    EXPECT_TRUE(WalkFolders(r + "tree", true, [](int folder) {
        std::vector<TFolderEntry> entries;
        ASSERT_TRUE(FolderHandleEntries(folder, entries));
        for (const TFolderEntry& e : entries) {
            if (e.Kind != TFileKind::Folder && e.Name.ends_with(".txt")) {
                EXPECT_TRUE(RemoveEntryIn(folder, e.Name)) << e.Name;
            }
        }
    }));
    for (const char* gone : {"tree/a.txt", "tree/a-sub/c.txt", "tree/sub/b.txt", "tree/sub/x.txt", "tree/sub/ro/x.txt"})
        EXPECT_FALSE(Exists(r + gone)) << gone;
    for (const char* kept : {"outside/keep.txt", "outside/x.txt", "tree/sub/ro", "tree/fifo", "tree/link-out"})
        EXPECT_TRUE(Exists(r + kept)) << kept;
}

// A tree far deeper than the handles kept open at once is walked whole, each folder handed over
// once, and no handle stays open.
TEST(FolderRemoval, ADeepTreeIsWalkedWithAFewHandles)
{
    constexpr int kDepth = 80;
    qbtest::TempRoot root;
    MakeDeepTree(root.Path() + "deep", kDepth);
    const int before = OpenHandles();
    int visited = 0, most = 0;
    EXPECT_TRUE(WalkFolders(root.Path() + "deep", true, [&](int) {
        ++visited;
        most = std::max(most, OpenHandles() - before);
    }));
    EXPECT_EQ(visited, 2 * kDepth);
    EXPECT_LE(most, 40);
    EXPECT_EQ(OpenHandles(), before);
}

// A folder is reached below another as the removal reaches what it removes: the folder it is
// reached from as given (a link of the user's above followed), below it no link, no file and no
// mount on the way, each refusal with its own reason; the folders made on the way are made by
// handles as well, and never through a link.
TEST(FolderRemoval, AFolderIsReachedBelowAnotherByHandles)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    const std::string inst = r + "real/inst/";
    fs::create_directories(inst + "sub/deep");
    fs::create_directories(inst + "mnt");
    fs::create_directories(r + "outside");
    Write(inst + "file.txt");
    fs::create_directory_symlink(r + "outside", inst + "link");
    fs::create_directory_symlink(r + "real", r + "users-link");
    qbtest::BindMount mount(r + "outside", inst + "mnt");
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    struct Case {
        std::string from, path;
        int reason;  // 0: reached
        bool needsMount = false;
    };
    const std::vector<Case> cases = {
        {inst, inst, 0},
        {inst, r + "real/inst", 0},
        {inst, inst + "sub/deep/", 0},
        {r + "users-link/inst/", r + "users-link/inst/sub/deep", 0},
        {inst, inst + "link", ELOOP},
        {inst, inst + "link/x", ELOOP},
        {inst, inst + "file.txt", ENOTDIR},
        {inst, inst + "file.txt/x", ENOTDIR},
        {inst, inst + "none/x", ENOENT},
        {inst, inst + "sub/../sub", EINVAL},
        {inst, r + "outside", EINVAL},
        {inst, r + "real/instant", EINVAL},
        {inst, inst + "mnt", EXDEV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " | " + c.path);
        if (c.needsMount && !mount.Mounted()) continue;
        errno = 0;
        const int fd = OpenFolderBelow(c.from, c.path);
        if (c.reason != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.reason);
            continue;
        }
        ASSERT_GE(fd, 0);
        struct stat st {};
        EXPECT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(st.st_ino, inode(c.path));
        EXPECT_TRUE(CloseHandle(fd));
    }

    const int made = MakeFolderBelow(inst, inst + "new/a/b/", 0755);
    ASSERT_GE(made, 0);
    EXPECT_TRUE(CloseHandle(made));
    EXPECT_TRUE(fs::is_directory(inst + "new/a/b"));
    EXPECT_EQ(MakeFolderBelow(inst, inst + "link/new", 0755), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(Exists(r + "outside/new"));
}

// The walk of an open folder stays on its file system: a folder mounted anywhere inside is
// neither entered nor handed over, and the walk says it was not whole; the other folders are
// walked.
TEST(FolderRemoval, TheWalkOfAnOpenFolderStaysOutOfMounts)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    fs::create_directories(r + "home/projects/inner");
    fs::create_directories(r + "tree/sub/mnt");
    fs::create_directories(r + "tree/other");
    qbtest::BindMount inside(r + "home/projects", r + "tree/sub/mnt");
    if (!inside.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    int visited = 0;
    const int fd = OpenFolderBelow(r + "tree", r + "tree");
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(WalkOpenFolder(fd, true, [&](int) { ++visited; }));
    EXPECT_EQ(visited, 3);  // other, sub, tree
    visited = 0;
    EXPECT_TRUE(WalkOpenFolder(OpenFolderBelow(r + "tree", r + "tree/other"), true, [&](int) { ++visited; }));
    EXPECT_EQ(visited, 1);
}

// Unlike the removal, the walk enters a folder where something is mounted, as any other.
TEST(FolderRemoval, TheWalkEntersAMountedFolder)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    fs::create_directories(r + "home/projects");
    fs::create_directories(r + "tree/mnt");
    qbtest::BindMount inside(r + "home/projects", r + "tree/mnt");
    if (!inside.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    int visited = 0;
    EXPECT_TRUE(WalkFolders(r + "tree", true, [&](int) { ++visited; }));
    EXPECT_EQ(visited, 2);
}

// What is mounted is not the tree's: a mount inside is neither entered nor removed, and the
// folders holding it stay; a folder that is itself mounted on is not touched; nothing is
// reached through a mount on the way.
TEST(FolderRemoval, StaysOnItsOwnFileSystem)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    fs::create_directories(r + "home/projects");
    Write(r + "home/projects/p.txt");
    fs::create_directories(r + "tree/sub/mnt");
    Write(r + "tree/a.txt");
    Write(r + "tree/sub/b.txt");
    fs::create_directories(r + "offered");
    qbtest::BindMount inside(r + "home/projects", r + "tree/sub/mnt");
    if (!inside.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    qbtest::BindMount itself(r + "home/projects", r + "offered");
    ASSERT_TRUE(itself.Mounted());

    EXPECT_FALSE(RemoveBelow(r, r + "tree/sub/mnt/p.txt", kRemoveFile));
    EXPECT_FALSE(RemoveBelow("", r + "offered", kRemoveFolder | kRemoveSubFolders));
    EXPECT_TRUE(Exists(r + "offered/p.txt"));
    const bool removed = RemoveBelow("", r + "tree", kRemoveFolder | kRemoveSubFolders);
    const int reason = errno;
    EXPECT_FALSE(removed);
    EXPECT_EQ(reason, ENOTEMPTY);  // the mount is kept by choice: the folder is not empty
    EXPECT_TRUE(Exists(r + "home/projects/p.txt"));
    EXPECT_TRUE(Exists(r + "tree/sub/mnt/p.txt"));
    EXPECT_FALSE(Exists(r + "tree/a.txt"));
    EXPECT_FALSE(Exists(r + "tree/sub/b.txt"));
}

// Folders that their owner may not write (read-only) are made writable and emptied; an empty
// one that may not even be read goes as well. Run as the owner, not as root (whom no mode
// stops): as root the tree is given to "nobody" and removed by a child running as that user.
TEST(FolderRemoval, ReadOnlyFoldersOfTheOwnerGo)
{
    constexpr uid_t kNobody = 65534;
    qbtest::TempRoot root;
    const std::string r = root.Path();
    fs::create_directories(r + "tree/ro/inner");
    fs::create_directories(r + "tree/unreadable");
    Write(r + "tree/ro/x.txt");
    Write(r + "tree/ro/inner/y.txt");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ::chmod(r.c_str(), 0755);
        for (const auto& e : fs::recursive_directory_iterator(r + "tree"))
            ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::lchown((r + "tree").c_str(), kNobody, kNobody), 0);
    }
    ::chmod((r + "tree/ro/inner").c_str(), 0500);
    ::chmod((r + "tree/ro").c_str(), 0500);
    ::chmod((r + "tree/unreadable").c_str(), 0);
    ::chmod((r + "tree").c_str(), 0500);
    ::chmod(r.c_str(), asRoot ? 0777 : 0700);  // the owner of the tree may remove it from here
    if (!asRoot) {
        EXPECT_TRUE(RemoveBelow("", r + "tree", kRemoveFolder | kRemoveSubFolders));
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            ::_exit(dropped && RemoveBelow("", r + "tree", kRemoveFolder | kRemoveSubFolders) ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_FALSE(Exists(r + "tree"));
}

// Another process removing the files of the tree at the same time (from the far end, so the two
// meet), as a program still tidying up its own files would: an entry that is gone by the time
// the removal reaches it counts as removed, so the tree goes whole, empty folders and all, and
// the answer says so, whatever the interleaving.
TEST(FolderRemoval, EntriesGoneMeanwhileCountAsRemoved)
{
    constexpr int kFolders = 40;
    constexpr int kFiles = 50;
    qbtest::TempRoot root;
    const qbtest::ScratchFolder place(root.Path());
    for (int trial = 0; trial < 4; ++trial) {
        const std::string tree = place.Path() + "tree" + std::to_string(trial);
        std::vector<std::string> folders;
        for (int i = 0; i < kFolders; ++i) {
            folders.push_back(tree + "/d" + std::to_string(i));
            fs::create_directories(folders.back());
            for (int j = 0; j < kFiles; ++j) Write(folders.back() + "/f" + std::to_string(j));
        }
        std::atomic<bool> started{false};
        std::thread other([&] {
            for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
                for (int j = kFiles - 1; j >= 0; --j) {
                    (void)::unlink((*folder + "/f" + std::to_string(j)).c_str());
                    started = true;
                }
            }
        });
        while (!started.load()) std::this_thread::yield();
        const bool removed = RemoveBelow("", tree, kRemoveFolder | kRemoveSubFolders);
        other.join();
        EXPECT_TRUE(removed) << "trial " << trial;
        EXPECT_FALSE(Exists(tree)) << "trial " << trial;
    }
}

// A removal that stops because no handle is left for the next folder stops safely and says so
// (EMFILE), not that the folder it could not empty is not empty. Run in a child whose limit of
// handles leaves a few free.
TEST(FolderRemoval, ARemovalThatStopsSaysWhy)
{
    constexpr int kFree = 12;
    qbtest::TempRoot root;
    const std::string r = root.Path();
    MakeDeepTree(r + "deep", 80);
    fs::create_directories(r + "outside");
    Write(r + "outside/keep.txt");
    fs::create_directory_symlink(r + "outside", r + "deep/d/d/link");
    const std::optional<std::string> answer = qbtest::AnswerFromAChild([&]() -> std::optional<std::string> {
        // The handle numbers below the limit: those open now and kFree free ones.
        int limit = 0;
        for (int free = 0; free < kFree; ++limit)
            if (::fcntl(limit, F_GETFD) < 0 && errno == EBADF) ++free;
        rlimit few{};
        if (::getrlimit(RLIMIT_NOFILE, &few) != 0) return std::nullopt;
        few.rlim_cur = static_cast<rlim_t>(limit);
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return std::nullopt;
        const bool removed = RemoveBelow("", r + "deep", kRemoveFolder | kRemoveSubFolders);
        const int reason = errno;
        return removed ? std::string("removed") : std::to_string(reason);
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::to_string(EMFILE));
    EXPECT_TRUE(Exists(r + "deep/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/f"));
    EXPECT_TRUE(Exists(r + "outside/keep.txt"));
    // With handles enough it goes whole.
    EXPECT_TRUE(RemoveBelow("", r + "deep", kRemoveFolder | kRemoveSubFolders));
    EXPECT_TRUE(Exists(r + "outside/keep.txt"));
}

// A held folder is what goes, whatever is exchanged after it was held: the folder above it or
// the folder itself exchanged with a same-named folder elsewhere, a folder below it with a
// link. The same-named folder elsewhere never loses anything; IsAt says whether the path still
// names the held folder.
TEST(FolderRemoval, AHeldFolderIsWhatGoes)
{
    constexpr unsigned kTree = kRemoveFolder | kRemoveSubFolders;
    struct Case {
        const char* name;
        const char* exchangeA;  // exchanged with exchangeB after the hold (nothing when empty)
        const char* exchangeB;
        const char* remove;     // below the root
        bool isAt;              // IsAt("up/off") after the exchange
        bool removed;
        std::vector<std::string> gone;  // below the root
    };
    const std::vector<Case> cases = {
        {"nothing exchanged", "", "", "up/off", true, true, {"up/off"}},
        {"nothing exchanged, a folder below", "", "", "up/off/sub", true, true, {"up/off/sub"}},
        {"nothing exchanged, a file below", "", "", "up/off/sub/a.txt", true, true, {"up/off/sub/a.txt"}},
        // The held folder now lies at other/off and goes from there, with the folder above.
        {"the folder above exchanged", "up", "other", "up/off", false, true, {"other/off"}},
        // Emptied where it is now; the same-named folder in its place stays.
        {"the folder itself exchanged", "up/off", "other/off", "up/off", false, false, {"other/off/sub"}},
        {"the folder itself exchanged, a folder below", "up/off", "other/off", "up/off/sub", false, true,
         {"other/off/sub"}},
        {"a folder below exchanged with a link", "up/off/sub", "link", "up/off/sub", true, true, {"up/off/sub"}},
        {"a folder below exchanged, a file in it", "up/off/sub", "link", "up/off/sub/a.txt", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempRoot root;
        const std::string r = root.Path();
        // up/off/sub/a.txt, the held folder; other/off/sub/a.txt and outside/a.txt, the user's.
        fs::create_directories(r + "up/off/sub");
        Write(r + "up/off/sub/a.txt");
        fs::create_directories(r + "other/off/sub");
        Write(r + "other/off/sub/a.txt");
        Write(r + "other/off/mine.txt");
        fs::create_directories(r + "outside");
        Write(r + "outside/a.txt");
        fs::create_directory_symlink(r + "outside", r + "link");
        const std::vector<std::string> users = {"other/off/sub/a.txt", "other/off/mine.txt", "outside/a.txt"};
        const auto user = [&](const std::string& p) {
            // Where the user's file lies after the exchange.
            std::string at = p;
            const std::string a = c.exchangeA, b = c.exchangeB;
            if (!a.empty() && at.rfind(b + "/", 0) == 0) at = a + at.substr(b.size());
            return r + at;
        };

        THeldFolder held;
        ASSERT_TRUE(held.Hold(r + "up/off/"));
        if (*c.exchangeA) {
            ASSERT_EQ(::renameat2(AT_FDCWD, (r + c.exchangeA).c_str(), AT_FDCWD, (r + c.exchangeB).c_str(),
                                  RENAME_EXCHANGE), 0);
        }
        EXPECT_EQ(held.IsAt(r + "up/off"), c.isAt);
        EXPECT_EQ(held.Remove(r + c.remove, c.remove == std::string("up/off/sub/a.txt") ? kRemoveFile : kTree),
                  c.removed);
        for (const std::string& p : c.gone) EXPECT_FALSE(Exists(r + p)) << p;
        for (const std::string& p : users) EXPECT_TRUE(Exists(user(p))) << p;
    }
}

// Nothing is held where there is no folder of its own: a link, a file, nothing, or a folder
// something is mounted on (what the mount shows is not the folder's). A folder reached through
// a link on the way above it is held, as the user chose it.
TEST(FolderRemoval, OnlyAFolderOfItsOwnIsHeld)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    MakeTree(r);
    THeldFolder held;
    EXPECT_FALSE(held.Hold(r + "via"));
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    EXPECT_FALSE(held.Hold(r + "plain.txt"));
    EXPECT_FALSE(held.Hold(r + "none"));
    EXPECT_FALSE(held.Hold("/"));
    EXPECT_FALSE(held.IsAt(r + "via"));
    EXPECT_FALSE(held.Remove(r + "via", kRemoveFolder));
    EXPECT_TRUE(Exists(r + "tree/a.txt"));
    ASSERT_TRUE(held.Hold(r + "via/sub"));
    EXPECT_TRUE(held.IsAt(r + "via/sub"));
    EXPECT_FALSE(held.IsAt(r + "tree/sub"));  // only the path given to Hold
    EXPECT_FALSE(held.Remove(r + "tree/sub/b.txt", kRemoveFile));
    EXPECT_TRUE(held.Remove(r + "via/sub/b.txt", kRemoveFile));
    EXPECT_FALSE(Exists(r + "tree/sub/b.txt"));

    fs::create_directories(r + "home/projects");
    Write(r + "home/projects/p.txt");
    fs::create_directories(r + "offered/sub");
    qbtest::BindMount mounted(r + "home/projects", r + "offered");
    if (!mounted.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    EXPECT_FALSE(held.Hold(r + "offered"));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(Exists(r + "offered/p.txt"));
}
