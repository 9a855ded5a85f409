/*
 * Tests the text stream and file helpers. WriteText and ReadText move raw bytes, zero bytes
 * included, to and from a stream at its current position, and a read that throws any exception
 * type leaves an empty string. SaveTextToFile and LoadTextFromFile are tested in a fixture that
 * makes a fresh folder with mkdtemp for each test and removes it afterwards. Counting the entries
 * of that folder shows whether a save left a temporary file behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "foundation/XStreams.h"
#include "foundation/XTextIO.h"

namespace fs = std::filesystem;

namespace {

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qbtextioXXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer; a null
        // result stops the test.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST(TextStreams, WriteAndRead)
{
    TMemoryStream m;
    // The string is built with an explicit length of 4, so the zero byte is part of the text.
    WriteText(m, std::string("ab\0c", 4));
    EXPECT_EQ(m.DataString(), std::string("ab\0c", 4));
    std::string s = "old";
    m.SetPosition(1);
    // From position 1, two bytes are read, "b" and the zero byte, and they replace the old
    // contents of s.
    ReadText(m, 2, s);
    EXPECT_EQ(s, std::string("b\0", 2));
    // A count of -1 reads from the position to the end of the stream.
    ReadText(m, -1, s);
    EXPECT_EQ(s, "c");
    ReadText(m, -1, s);  // at the end
    EXPECT_EQ(s, "");
    m.SetPosition(2);
    ReadText(m, 100, s);  // fewer bytes than asked: what is there
    EXPECT_EQ(s, std::string("\0c", 2));
}

// A stream whose reads fail with whatever it was given to throw.
template <class E>
class FailingStream : public TMemoryStream {
public:
    FailingStream(E e) : TMemoryStream("abc"), e_(e) {}
    // Every read throws a copy of the value given to the constructor.
    int64_t Read(void*, int64_t) override { throw e_; }

private:
    E e_;
};

TEST(TextStreams, ReadFailuresLeaveAnEmptyText)
{
    std::string s = "old";
    FailingStream<EReadError> standard(EReadError("gone"));
    EXPECT_NO_THROW(ReadText(standard, -1, s));
    EXPECT_EQ(s, "");
    s = "old";
    // An int is not a std::exception, and ReadText still swallows it and leaves the text empty.
    FailingStream<int> other(5);
    EXPECT_NO_THROW(ReadText(other, 2, s));
    EXPECT_EQ(s, "");
}

TEST_F(TextFiles, SaveReplacesThroughATemporaryFile)
{
    const std::string f = Path("a.txt");
    SaveTextToFile(f, "first");
    // The mode is set to 0600 before the second save, so the check below shows that replacing the
    // file keeps its permissions.
    ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
    SaveTextToFile(f, std::string("sec\0ond\r\n", 9));
    std::string s;
    LoadTextFromFile(f, s);
    EXPECT_EQ(s, std::string("sec\0ond\r\n", 9));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a private file stays private
}

TEST_F(TextFiles, FailuresRaiseAndKeepTheOldFile)
{
    std::string s = "x";
    EXPECT_THROW(LoadTextFromFile(Path("missing.txt"), s), EFOpenError);
    EXPECT_THROW(SaveTextToFile(Path("no/such/folder.txt"), "x"), EFCreateError);
    const std::string f = Path("big.txt");
    SaveTextToFile(f, std::string(100, 'z'));
    // A size limit of 99 on a file of 100 bytes raises EReadError rather than returning part of
    // the text.
    EXPECT_THROW(LoadTextFromFile(f, s, 99), EReadError);
    fs::create_directory(Path("dir.txt"));
    EXPECT_THROW(SaveTextToFile(Path("dir.txt"), "x"), EFCreateError);  // rename over a folder
    // The two entries are big.txt and the dir.txt folder, so neither failed save left a temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left
    LoadTextFromFile(f, s, 100);
    EXPECT_EQ(s, std::string(100, 'z'));
}

}  // namespace
