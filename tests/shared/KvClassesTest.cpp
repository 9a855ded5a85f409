/*
 * Tests the shared stream and text helpers: length-prefixed strings and streams, editing of object
 * text properties, and reading and writing object text plain or compressed. It also covers writing
 * object text files through a temporary file and TKvStoredStream's text form. Small helpers build
 * raw bytes, compress text and read files back, so results are compared byte for byte.
 */
#include "shared/KvClasses.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/XObjectText.h"
#include "foundation/XZStreams.h"
#include "support/TempRoot.h"

namespace {

// Builds a byte string from integer values, so length fields can be spelled out byte by byte.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Produces the compressed form of a text that ReadObjectText is expected to recognise.
std::string Deflate(const std::string& text)
{
    TMemoryStream out;
    TXCompressionStream z(2, out);
    z.Write(text.data(), static_cast<int64_t>(text.size()), nullptr);
    z.Finish();
    return out.DataString();
}

std::string FileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KvLStringTest, WritesALittleEndianLengthThenTheBytes)
{
    TMemoryStream s;
    WriteLString(s, "abc");
    // The length takes eight bytes, least significant first, so "abc" is 3 followed by seven
    // zeros, then the characters.
    EXPECT_EQ(s.DataString(), Bytes({3, 0, 0, 0, 0, 0, 0, 0}) + "abc");
    TMemoryStream empty;
    WriteLString(empty, "");
    EXPECT_EQ(empty.DataString(), std::string(8, '\0'));
    s.SetPosition(0);
    EXPECT_EQ(ReadLString(s), "abc");
    // Reading consumes the 8 length bytes plus 3 characters, leaving the position at 11.
    EXPECT_EQ(s.Position(), 11);
}

TEST(KvLStringTest, ReadsTableOfLengths)
{
    const struct {
        const char* name;
        std::string bytes;
        bool throws;
        std::string value;
    } rows[] = {
        {"zero", std::string(8, '\0') + "xyz", false, ""},
        {"negative", Bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}) + "xyz", false, ""},
        {"exact", Bytes({4, 0, 0, 0, 0, 0, 0, 0}) + "abcd", false, "abcd"},
        {"10 before 4 bytes", Bytes({10, 0, 0, 0, 0, 0, 0, 0}) + "abcd", true, ""},
        {"huge", Bytes({0, 0, 0, 0, 0, 0, 0, 0x40}) + "abcd", true, ""},
        {"cut length", Bytes({3, 0, 0}), true, ""},
    };
    // Zero and negative lengths read as an empty string. A length past the remaining bytes, or a
    // length field that is itself cut short, throws EReadError with the text "Stream read error".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TMemoryStream s(row.bytes);
        if (row.throws) {
            try {
                ReadLString(s);
                ADD_FAILURE() << "no exception";
            } catch (const EReadError& e) {
                EXPECT_STREQ(e.what(), "Stream read error");
            }
        } else {
            EXPECT_EQ(ReadLString(s), row.value);
        }
    }
}

TEST(KvLStringTest, StreamsRoundTripAndRefuseTruncation)
{
    TMemoryStream source(std::string("\0\1\2payload", 10));
    source.SetPosition(7);  // written from 0 whatever the position
    TMemoryStream record;
    WriteLStream(record, source);
    WriteLString(record, "after");
    record.SetPosition(0);
    TMemoryStream dest(std::string("old content"));
    // ReadLStream replaces what dest held ("old content") with the payload and rewinds dest to 0,
    // leaving record positioned at the string that follows.
    ReadLStream(record, dest);
    EXPECT_EQ(dest.DataString(), source.DataString());
    EXPECT_EQ(dest.Position(), 0);
    EXPECT_EQ(ReadLString(record), "after");

    // Twelve bytes keep the 8-byte length but only 4 of the 10 payload bytes; the read throws and
    // dest is left empty.
    TMemoryStream cut(record.DataString().substr(0, 12));
    EXPECT_THROW(ReadLStream(cut, dest), EReadError);
    EXPECT_EQ(dest.Size(), 0);
}

TEST(KvObjectTextEditTest, SetAndRemovePropertyTable)
{
    const std::string text = "object qbIni: TQuellboxIni\r\n  Language = 'en'\r\n  AutoCleanMinutes = 30\r\nend\r\n";
    const struct {
        const char* name;
        std::string in, prop, value;
        bool keep;
        std::string out;
    } rows[] = {
        {"replace", text, "AutoCleanMinutes", "15", false,
         "object qbIni: TQuellboxIni\r\n  Language = 'en'\r\n  AutoCleanMinutes = 15\r\nend\r\n"},
        {"case-differing name keeps its own writing", text, "autocleanminutes", "15", false,
         "object qbIni: TQuellboxIni\r\n  Language = 'en'\r\n  AutoCleanMinutes = 15\r\nend\r\n"},
        {"keep existing", text, "Language", "'de'", true, text},
        {"keep existing inserts a missing line", text, "Portable", "True", true,
         "object qbIni: TQuellboxIni\r\nPortable = True\r\n  Language = 'en'\r\n  AutoCleanMinutes = 30\r\nend\r\n"},
        {"final CR LF added", "object X\n  A = 1\nend", "A", "2", false, "object X\r\n  A = 2\r\nend\r\n"},
        {"empty text", "", "A", "1", false, "A = 1\r\n"},
        {"only the part before the first =", "object X\r\n  A=B = 1\r\nend\r\n", "A", "2", false,
         "object X\r\n  A= 2\r\nend\r\n"},
    };
    // Names match ignoring case but keep their existing spelling, and only the text after the
    // first '=' is replaced. With keep set, a missing property is inserted unindented after the
    // first line. The output uses CR LF line ends and gains a final one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SetObjectTextProperty(row.in, row.prop, row.value, row.keep), row.out);
    }
    // Removal also ignores case; removing a missing name still normalises the line ends to CR LF.
    EXPECT_EQ(RemoveObjectTextProperty(text, "LANGUAGE"),
              "object qbIni: TQuellboxIni\r\n  AutoCleanMinutes = 30\r\nend\r\n");
    EXPECT_EQ(RemoveObjectTextProperty("object X\nend", "Missing"), "object X\r\nend\r\n");
}

TEST(KvObjectTextEditTest, ReadsPlainAndCompressedText)
{
    const std::string text = "object X: TXIni\r\n  DocVer = 3\r\nend\r\n";
    TMemoryStream plain(text);
    plain.SetPosition(5);
    // Reading starts from the beginning of the stream, whatever its position.
    EXPECT_EQ(ReadObjectText(plain), text);
    TMemoryStream packed(Deflate(text));
    EXPECT_EQ(ReadObjectText(packed), text);
    TMemoryStream capital("Object X\r\nend\r\n");
    // Plain text must begin with lowercase "object"; a truncated compressed stream also throws.
    EXPECT_ANY_THROW(ReadObjectText(capital));
    TMemoryStream cut(Deflate(text).substr(0, 10));
    EXPECT_ANY_THROW(ReadObjectText(cut));

    TMemoryStream out;
    // With compression the written bytes differ from the text, yet they read back to it.
    ASSERT_TRUE(WriteObjectText(text, out, true));
    EXPECT_NE(out.DataString(), text);
    EXPECT_EQ(ReadObjectText(out), text);
}

class KvObjectTextFileTest : public testing::Test {
protected:
    std::string File() const { return root_.Path() + "quellbox.ini"; }
    // True when no file with the .tmp extension remains in the root.
    bool OnlyTheFileIsLeft() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(root_.Path())) n += e.path().extension() == ".tmp";
        return n == 0;
    }
    qbtest::TempRoot root_;
};

TEST_F(KvObjectTextFileTest, WritesThroughATemporaryFileKeepingTheMode)
{
    const std::string text = "object qbIni: TQuellboxIni\r\n  A = 1\r\nend\r\n";
    ASSERT_TRUE(WriteObjectTextFile("object old\r\nend\r\n", File(), false));
    ASSERT_EQ(::chmod(File().c_str(), 0600), 0);
    // The second write replaces a file with mode 0600, and the new file must keep that mode.
    ASSERT_TRUE(WriteObjectTextFile(text, File(), true));
    EXPECT_EQ(ReadObjectTextFile(File()), text);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(OnlyTheFileIsLeft());
    // A missing file reads as an empty string rather than failing.
    EXPECT_EQ(ReadObjectTextFile(root_.Path() + "missing.ini"), "");
}

TEST_F(KvObjectTextFileTest, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string old = "object qbIni: TQuellboxIni\r\n  A = 1\r\nend\r\n";
    ASSERT_TRUE(WriteObjectTextFile(old, File(), false));
    // Over a folder.
    const std::string folder = root_.Path() + "folder.ini";
    std::filesystem::create_directory(folder);
    // A directory with the target name must make the write fail and remain a directory.
    EXPECT_FALSE(WriteObjectTextFile("object new\r\nend\r\n", folder, false));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Into a folder nobody may write: run as a user without rights when this is root.
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0555), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root ignores the folder's mode, so the child first drops to user and group 65534. Exit
        // code 2 means that step failed, 1 that the write succeeded, and 0 that it failed as
        // expected.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(WriteObjectTextFile("object new\r\nend\r\n", File(), false) ? 1 : 0);
    }
    int status = -1;
    // After the child ends, the parent restores mode 0700 before any check, so a failing assertion
    // cannot leave the folder unwritable.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(root_.Path().c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write into a read-only folder did not fail";
    // The old file's bytes must be unchanged and no temporary file left behind.
    EXPECT_EQ(FileText(File()), old);
    EXPECT_TRUE(OnlyTheFileIsLeft());
}

TEST(KvStoredStreamTest, StoresDataOrCDataAndReadsBack)
{
    std::string payload;
    // (i * 7) % 251 gives a 251-byte cycle, so the payload is not one repeated byte.
    for (int i = 0; i < 5309; ++i) payload += static_cast<char>((i * 7) % 251);
    const struct {
        const char* name;
        std::string bytes;
        bool compressed;
        const char* present;
        const char* absent;
    } rows[] = {
        {"empty raw", "", false, nullptr, "Data"},
        {"empty compressed", "", true, nullptr, "CData"},
        {"raw", payload, false, "Data =", "CData"},
        {"compressed", payload, true, "CData =", "  Data ="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TKvStoredStream s;
        s.SetName("EngStream");
        s.Compressed = row.compressed;
        s.BinStream().WriteString(row.bytes);
        std::string text;
        ComponentToString(s, text);
        // Raw data is written under Data and compressed data under CData. The absent check for the
        // compressed row uses "  Data =" because "CData =" itself contains "Data =", and empty
        // streams write neither.
        if (row.present) {
            EXPECT_NE(text.find(row.present), std::string::npos) << text.substr(0, 200);
        }
        EXPECT_EQ(text.find(row.absent), std::string::npos) << text.substr(0, 200);
        TKvStoredStream back;
        // The target starts with "stale" bytes that reading must replace in the non-empty rows;
        // the empty rows check only the Compressed flag.
        back.BinStream().WriteString("stale");
        StringToComponent(text, &back);
        EXPECT_EQ(back.Compressed, row.compressed);
        if (!row.bytes.empty()) {
            EXPECT_EQ(back.BinStream().DataString(), row.bytes);
        }
    }
}

}  // namespace
