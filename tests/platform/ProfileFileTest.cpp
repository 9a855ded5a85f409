/*
 * Tests an editor for INI-style profile text and the file writers built on it. SetProfileString
 * and SetProfileSection edit a string in memory and report whether anything changed. The file
 * writers read the file, apply the same edit, and replace the file only when the text changed,
 * keeping its mode. Section and key names match without regard to case, and the existing
 * line-ending style is kept.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/SpecialFolders.h"
#include "support/TempRoot.h"

namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

// Reads the whole file in binary, so CR LF pairs are compared exactly as written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StringRow {
    const char* Name;
    const char* Before;
    const char* Section;
    // Key and Value are optional: a missing Value deletes the key, and a missing Key deletes the
    // whole section, as the rows show.
    Opt Key;
    Opt Value;
    const char* After;  // nullptr: unchanged
};

// The text uses CR LF line ends and has a comment line, a key written with blanks around '=', and
// a blank line before the second section.
const std::string kFile = "; settings\r\n[Main]\r\nA=1\r\nb = 2\r\n\r\n[Other]\r\nA=x\r\n";

TEST(ProfileFile, StringEdits)
{
    // Row 1: a key found without regard to case is rewritten as one Key=Value line in the caller's
    // spelling, dropping the old blanks ("b = 2" becomes "B=3"). Row 2: a new key goes after the
    // section's last key, before the blank separator. Row 3: a new section is appended after a
    // blank line. Row 5: deleting a section also drops its trailing blank line.
    const StringRow rows[] = {
        {"set an existing key (any case)", kFile.c_str(), "main", "B", "3",
         "; settings\r\n[Main]\r\nA=1\r\nB=3\r\n\r\n[Other]\r\nA=x\r\n"},
        {"a new key after the section's last line", kFile.c_str(), "Main", "C", "4",
         "; settings\r\n[Main]\r\nA=1\r\nb = 2\r\nC=4\r\n\r\n[Other]\r\nA=x\r\n"},
        {"a new section at the end", kFile.c_str(), "New", "K", "v",
         "; settings\r\n[Main]\r\nA=1\r\nb = 2\r\n\r\n[Other]\r\nA=x\r\n\r\n[New]\r\nK=v\r\n"},
        {"no value deletes the key", kFile.c_str(), "Main", "A", nullopt,
         "; settings\r\n[Main]\r\nb = 2\r\n\r\n[Other]\r\nA=x\r\n"},
        {"no key deletes the section", kFile.c_str(), "Main", nullopt, nullopt, "; settings\r\n[Other]\r\nA=x\r\n"},
        {"deleting a missing key changes nothing", kFile.c_str(), "Main", "Z", nullopt, nullptr},
        {"deleting a missing section changes nothing", kFile.c_str(), "None", nullopt, nullopt, nullptr},
        {"the same value changes nothing", kFile.c_str(), "Other", "A", "x", nullptr},
        {"an empty file", "", "S", "K", "V", "[S]\r\nK=V\r\n"},
        {"LF line ends are kept", "[S]\nK=1\n", "S", "K", "2", "[S]\nK=2\n"},
    };
    for (const StringRow& r : rows) {
        std::string text = r.Before;
        const bool changed = platform::SetProfileString(text, r.Section, r.Key, r.Value);
        // Rows with a null After must return false and leave the text equal to Before.
        EXPECT_EQ(changed, r.After != nullptr) << r.Name;
        EXPECT_EQ(text, r.After ? r.After : r.Before) << r.Name;
    }
}

TEST(ProfileFile, SectionEdits)
{
    std::string text = kFile;
    // Section data may be NUL-separated pairs or CR LF lines. Both forms are written as lines in
    // the file's ending and replace all of Main's keys in place.
    ASSERT_TRUE(platform::SetProfileSection(text, "Main", std::string("X=1\0Y=2\0", 8)));
    EXPECT_EQ(text, "; settings\r\n[Main]\r\nX=1\r\nY=2\r\n\r\n[Other]\r\nA=x\r\n");
    ASSERT_TRUE(platform::SetProfileSection(text, "Third", std::string("P=1\r\nQ=2")));
    EXPECT_EQ(text, "; settings\r\n[Main]\r\nX=1\r\nY=2\r\n\r\n[Other]\r\nA=x\r\n\r\n[Third]\r\nP=1\r\nQ=2\r\n");
    ASSERT_TRUE(platform::SetProfileSection(text, "Other", nullopt));
    EXPECT_EQ(text, "; settings\r\n[Main]\r\nX=1\r\nY=2\r\n\r\n[Third]\r\nP=1\r\nQ=2\r\n");
    EXPECT_FALSE(platform::SetProfileSection(text, "Main", std::string("X=1\nY=2")));
}

TEST(ProfileFile, FilesAreWrittenWholeAndOnlyWhenChanged)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "app.ini";
    std::string error;
    // Deleting from a missing file succeeds and makes no file.
    EXPECT_TRUE(platform::WritePrivateProfileString("S", nullopt, nullopt, file, error));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(platform::WritePrivateProfileString("S", "K", "V", file, error)) << error;
    EXPECT_EQ(ReadFile(file), "[S]\r\nK=V\r\n");
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(platform::WritePrivateProfileSection("T", "A=1", file, error));
    EXPECT_EQ(ReadFile(file), "[S]\r\nK=V\r\n\r\n[T]\r\nA=1\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its mode";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1) << "no temporary file left";

    // Line breaks in names and values are refused; a missing folder fails.
    EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "a\r\n[Evil]", file, error));
    EXPECT_FALSE(platform::WritePrivateProfileString("S\n", "K", "V", file, error));
    // An empty section name is refused as well.
    EXPECT_FALSE(platform::WritePrivateProfileString("", "K", "V", file, error));
    EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", root.Path() + "none/x.ini", error));
    // None of the refused writes changed the file.
    EXPECT_EQ(ReadFile(file), "[S]\r\nK=V\r\n\r\n[T]\r\nA=1\r\n");

    // A file larger than the bound is not read, and not replaced.
    const std::string big = root.Path() + "big.ini";
    // The file is one byte over kProfileMaxSize.
    std::ofstream(big, std::ios::binary) << std::string(platform::kProfileMaxSize + 1, ';');
    EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", big, error));
    EXPECT_EQ(std::filesystem::file_size(big), static_cast<uintmax_t>(platform::kProfileMaxSize + 1));

    // win.ini lives in the Windows folder.
    std::filesystem::create_directories(platform::WindowsFolder());
    ASSERT_TRUE(platform::WriteProfileString("Windows", "Load", "x", error)) << error;
    EXPECT_EQ(ReadFile(platform::WindowsFolder() + "win.ini"), "[Windows]\r\nLoad=x\r\n");
    EXPECT_EQ(platform::WinIniFileName(), platform::WindowsFolder() + "win.ini");
}

}  // namespace
