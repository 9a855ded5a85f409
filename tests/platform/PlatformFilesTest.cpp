/*
 * Tests the platform file helpers: atomic replace with a fixed mode, bounded reads, the
 * folder-writability probe, folder creation, copying, and system error texts. The tests expect
 * atomic writes to go through a temporary file beside the target. A failed write must leave the
 * old content and no stray file. Errors must name the target and carry the errno. Several checks
 * count directory entries to show that no temporary file is left behind.
 */
#include "platform/PlatformFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/SaveTemp.h"
#include "support/FileSystemLimits.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

TEST(PlatformFiles, AtomicWriteReplacesAndSetsTheMode)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, "one", 0600, error)) << error;
    // The second write contains an embedded NUL, so the string is built with an explicit length,
    // and the NUL must survive the round trip.
    ASSERT_TRUE(WriteFileAtomic(file, std::string("two\0three", 9), 0600, error)) << error;
    std::string data;
    ASSERT_TRUE(ReadFileBounded(file, 100, data, error));
    EXPECT_EQ(data, std::string("two\0three", 9));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The requested mode 0600 is found on the replaced file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A single entry means the temporary file was renamed over the target, not left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1);

    // A folder that does not exist: failure with the system's reason, and nothing written.
    int err = 0;
    // The optional int receives the errno, and the message must contain the path the caller asked
    // for.
    EXPECT_FALSE(WriteFileAtomic(root.Path() + "no/f", "x", 0600, error, &err));
    EXPECT_NE(error.find("no/f"), std::string::npos) << error;
    EXPECT_EQ(err, ENOENT);
}

// A write that fails half-way (here beyond the file-size limit) names the file the caller
// asked for, never the temporary file, which is gone; the old file stays.
TEST(PlatformFiles, AFailedWriteNamesTheTargetFile)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "x.pkg";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, "old", 0644, error)) << error;
    int err = 0;
    {
        // FileSizeLimit lowers the file-size limit for this scope, so writing 4096 bytes fails
        // with EFBIG part-way through.
        const qbtest::FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteFileAtomic(file, std::string(4096, 'n'), 0644, error, &err));
    }
    // The message has the exact form: target path, ": ", then the system's text for the errno.
    EXPECT_EQ(error, file + ": File too large");
    EXPECT_EQ(err, EFBIG);
    std::string data;
    ASSERT_TRUE(ReadFileBounded(file, 100, data, error));
    EXPECT_EQ(data, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1);
}

// Temporary files of saves that crashed: those of the save's own pattern for this file go
// with the next successful save; everything else stays, whatever its name.
TEST(PlatformFiles, AtomicWriteRemovesTheTempFilesOfCrashedSaves)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "quellbox.ini";
    // SaveTempName gives the temporary name a save of this file would use, and a file by that name
    // is planted as if a save had crashed.
    const std::string left = SaveTempName(file);
    // These are near misses that must survive: other suffixes, one carrying this process's id, the
    // temp name of a different file, and the real temp name with one extra character.
    const std::string others[] = {file + ".tmp", file + ".tmp" + std::to_string(::getpid()), file + ".tmpx1",
                                  SaveTempName(root.Path() + "other.ini"), left + "x"};
    std::ofstream(left) << "left";
    for (const std::string& o : others) std::ofstream(o) << "other";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, "one", 0600, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(left));
    for (const std::string& o : others) EXPECT_TRUE(std::filesystem::exists(o)) << o;
}

// The writability probe opens nothing that is in the folder: links of every name a probe
// ever took, dangling or leading to a file outside, leave the folder writable and untouched.
TEST(PlatformFiles, WritableFolderProbeNeverFollowsALink)
{
    qbtest::TempRoot root;
    namespace fs = std::filesystem;
    const std::string folder = root.Path() + "w/";
    const std::string outside = root.Path() + "outside/";
    fs::create_directory(folder);
    fs::create_directory(outside);
    std::ofstream(outside + "theirs") << "theirs";
    // Every planted link points to a missing file in outside. tmp2.tmp links to a real file there,
    // and kvtmp2.tmp is a regular file that must not be touched.
    const std::string planted[] = {"tmp.tmp", "tmp1.tmp", "kvtmp.tmp", "kvtmp1.tmp", ".~probe-.tmp"};
    for (const std::string& name : planted) fs::create_symlink(outside + name + ".gone", folder + name);
    fs::create_symlink(outside + "theirs", folder + "tmp2.tmp");
    std::ofstream(folder + "kvtmp2.tmp") << "the user's";

    // The folder is checked both with and without its trailing slash, and both spellings must be
    // accepted.
    for (const std::string& f : {folder, folder.substr(0, folder.size() - 1)}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(IsFolderWritable(f));
    }
    // The planted links plus tmp2.tmp and kvtmp2.tmp make size+2 entries, so the probe's own file
    // was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), std::ssize(planted) + 2) << "the probe is removed";
    // outside still holds only theirs, so no dangling link was followed to create its target.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1) << "nothing made through a link";
    for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(folder + name)) << name;

    // A missing folder is reported as not writable, and the probe does not create it.
    EXPECT_FALSE(IsFolderWritable(root.Path() + "missing"));
    EXPECT_FALSE(fs::exists(root.Path() + "missing"));
    EXPECT_FALSE(IsFolderWritable(outside + "theirs"));  // a file is no folder
    EXPECT_FALSE(IsFolderWritable("/proc/"));            // refuses new files even to root
}

TEST(PlatformFiles, SystemErrorTexts)
{
    EXPECT_EQ(SystemErrorMessage(ENOSPC), "No space left on device");
    // SystemErrorText prefixes the path and ": " to the same message SystemErrorMessage gives for
    // the error number.
    EXPECT_EQ(SystemErrorText("/x/f", EROFS), "/x/f: Read-only file system");
}

TEST(PlatformFiles, BoundedRead)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    std::ofstream(file) << std::string(1000, 'x');
    std::string data, error;
    // The bound is inclusive: a 1000-byte file fits a bound of 1000 but not 999, and a refused
    // read leaves data empty.
    EXPECT_TRUE(ReadFileBounded(file, 1000, data, error));
    EXPECT_EQ(data.size(), 1000u);
    EXPECT_FALSE(ReadFileBounded(file, 999, data, error));
    EXPECT_TRUE(data.empty());
    bool missing = false;
    // The optional flag separates a missing file from other failures, such as trying to read a
    // folder.
    EXPECT_FALSE(ReadFileBounded(root.Path() + "none", 10, data, error, &missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(ReadFileBounded(root.Path(), 10, data, error, &missing));  // a folder
    EXPECT_FALSE(missing);
}

TEST(PlatformFiles, MakeFolders)
{
    qbtest::TempRoot root;
    std::string error;
    ASSERT_TRUE(MakeFolders(root.Path() + "a/b/c", 0700, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() + "a/b/c"));
    // An existing folder, even given with a trailing slash, counts as success.
    EXPECT_TRUE(MakeFolders(root.Path() + "a/b/c/", 0700, error));
    std::ofstream(root.Path() + "file") << "x";
    // A file in the way says so by its error number.
    struct Case {
        std::string path;
        int err;
    };
    // A regular file at the path gives EEXIST. A file used as a parent gives ENOTDIR at any depth.
    // The empty path gives ENOENT.
    for (const Case& c : {Case{root.Path() + "file", EEXIST}, Case{root.Path() + "file/", ENOTDIR},
                          Case{root.Path() + "file/sub", ENOTDIR}, Case{root.Path() + "file/sub/deeper", ENOTDIR},
                          Case{"", ENOENT}}) {
        SCOPED_TRACE(c.path);
        int err = 0;
        EXPECT_FALSE(MakeFolders(c.path, 0700, error, &err));
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace

namespace {

TEST(PlatformFiles, CopyReplacesAndKeepsModeAndTime)
{
    qbtest::TempRoot root;
    const std::string from = root.Path() + "src", to = root.Path() + "dst";
    std::string big(300000, '\0');
    // The bytes vary with i and include NULs, so any lost, repeated or reordered piece of the
    // 300000-byte copy would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    std::ofstream(from, std::ios::binary) << big;
    ASSERT_EQ(::chmod(from.c_str(), 0750), 0);
    // Access and modification times are both set to 1000000000 seconds, so the copy can be checked
    // for keeping the modification time.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
    std::ofstream(to) << "old";
    int err = 0;
    std::string error, data;
    ASSERT_TRUE(CopyFileReplacing(from, to, err, error)) << error;
    ASSERT_TRUE(ReadFileBounded(to, 1 << 20, data, error));
    EXPECT_EQ(data, big);
    struct stat st {};
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // A missing source and a missing target folder both give ENOENT; the second also names the
    // target path in the message.
    EXPECT_FALSE(CopyFileReplacing(root.Path() + "none", to, err, error));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(CopyFileReplacing(from, root.Path() + "no/dst", err, error));
    EXPECT_EQ(err, ENOENT);
    EXPECT_NE(error.find("no/dst"), std::string::npos);
    ASSERT_TRUE(ReadFileBounded(to, 1 << 20, data, error));
    EXPECT_EQ(data, big) << "a failed copy leaves the old target";
    // Only src and dst remain, so the failed copies left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 2);
}

}  // namespace
