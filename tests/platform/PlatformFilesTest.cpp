#include "platform/PlatformFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/TempRoot.h"

namespace {

using namespace platform;

TEST(PlatformFiles, AtomicWriteReplacesAndSetsTheMode)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, "one", 0600, error)) << error;
    ASSERT_TRUE(WriteFileAtomic(file, std::string("two\0three", 9), 0600, error)) << error;
    std::string data;
    ASSERT_TRUE(ReadFileBounded(file, 100, data, error));
    EXPECT_EQ(data, std::string("two\0three", 9));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1);

    // A folder that does not exist: failure, and nothing written.
    EXPECT_FALSE(WriteFileAtomic(root.Path() + "no/f", "x", 0600, error));
    EXPECT_NE(error.find("no/f"), std::string::npos) << error;
}

TEST(PlatformFiles, BoundedRead)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "f";
    std::ofstream(file) << std::string(1000, 'x');
    std::string data, error;
    EXPECT_TRUE(ReadFileBounded(file, 1000, data, error));
    EXPECT_EQ(data.size(), 1000u);
    EXPECT_FALSE(ReadFileBounded(file, 999, data, error));
    EXPECT_TRUE(data.empty());
    bool missing = false;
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
    EXPECT_TRUE(MakeFolders(root.Path() + "a/b/c/", 0700, error));
    std::ofstream(root.Path() + "file") << "x";
    EXPECT_FALSE(MakeFolders(root.Path() + "file", 0700, error));
    EXPECT_FALSE(MakeFolders(root.Path() + "file/sub", 0700, error));
    EXPECT_FALSE(MakeFolders("", 0700, error));
}

}  // namespace
