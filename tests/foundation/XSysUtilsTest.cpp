/*
 * Tests the system helpers. Areas covered are command-line switch detection, platform folders,
 * unique names, folder creation and write probing, file copying with progress, extension changes,
 * mask matching, recursive listing, command-line splitting, environment expansion, bit helpers and
 * FreeAndNil. Copy failures are recorded in the global XError as code xeFileCopy, with errno as
 * the parameter and the target path as the message. The raise-mode argument decides between
 * returning false and throwing EXError. Fixture tests run in a fresh TempRoot folder, where
 * WinDir, GetSystemDir and TempDir resolve as the folder test checks.
 */
#include "foundation/XSysUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStringList.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders, then writes the content in binary, replacing any existing file.
void Touch(const std::string& path, const std::string& content = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the whole file as bytes. A missing file gives an empty string.
std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// XError is global, so it is cleared before and after each test to keep one test's error out of
// another.
class XSysUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { XError.Clear(); }
    void TearDown() override { XError.Clear(); }
    qbtest::TempRoot root;
};

// Only an exact "/a", in either case and at any position, counts. "/auto", " /a" and "a" do not.
// The overload with no arguments reads the real program's parameters.
TEST(XSysUtils, IsAutoStartRun)
{
    const struct {
        std::vector<std::string> params;
        bool expected;
    } cases[] = {
        {{"/a"}, true},  {{"/A"}, true},          {{"/auto"}, false}, {{}, false},
        {{"x", "/a"}, true}, {{" /a"}, false}, {{"a"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAutoStartRun(c.params), c.expected) << testing::PrintToString(c.params);
    EXPECT_FALSE(IsAutoStartRun());  // the test program was not started with /a
}

TEST_F(XSysUtilsTest, FoldersComeFromThePlatform)
{
    EXPECT_EQ(WinDir(), root.Path() + "Windows/");
    EXPECT_EQ(GetSystemDir(), root.Path() + "Windows/System/");
    EXPECT_EQ(TempDir(), root.Path() + "Temp/");
    EXPECT_FALSE(AppDir().empty());
    EXPECT_EQ(AppDir().back(), '/');
    EXPECT_TRUE(fs::is_directory(AppDir()));
}

// A free name comes back unchanged. A taken name gets a number before the extension, starting at 1
// and skipping taken numbers: with a.txt and a1.txt present the result is a2.txt.
TEST_F(XSysUtilsTest, UniqueFileName)
{
    std::string name;
    UniqueFileName(root.Path() + "a.txt", name);
    EXPECT_EQ(name, root.Path() + "a.txt");
    Touch(root.Path() + "a.txt");
    Touch(root.Path() + "a1.txt");
    UniqueFileName(root.Path() + "a.txt", name);
    EXPECT_EQ(name, root.Path() + "a2.txt");
    // A folder of the name counts as taken; a dot in a folder name is no extension.
    fs::create_directories(root.Path() + "x.d/log");
    UniqueFileName(root.Path() + "x.d/log", name);
    EXPECT_EQ(name, root.Path() + "x.d/log1");
}

// Missing parent folders are created. The parent may be given with or without a trailing slash.
// Names are numbered as in UniqueFileName. When the parent is a file, the call fails and the
// output path is emptied.
TEST_F(XSysUtilsTest, CreateUniqueDir)
{
    std::string path;
    ASSERT_TRUE(CreateUniqueDir(root.Path() + "p/q", "Data", path));
    EXPECT_EQ(path, root.Path() + "p/q/Data");
    ASSERT_TRUE(CreateUniqueDir(root.Path() + "p/q/", "Data", path));
    EXPECT_EQ(path, root.Path() + "p/q/Data1");
    EXPECT_TRUE(fs::is_directory(path));
    Touch(root.Path() + "file");
    EXPECT_FALSE(CreateUniqueDir(root.Path() + "file", "Data", path));
    EXPECT_EQ(path, "");
}

// ForceDirs succeeds when the folder exists or can be created. It fails for a file, for a path
// under a file, and for an empty path.
TEST_F(XSysUtilsTest, ForceDirsAndExists)
{
    EXPECT_TRUE(ForceDirs(root.Path() + "a/b/c"));
    EXPECT_TRUE(FileOrDirExists(root.Path() + "a/b/c"));
    Touch(root.Path() + "f");
    EXPECT_TRUE(FileOrDirExists(root.Path() + "f"));
    EXPECT_FALSE(ForceDirs(root.Path() + "f"));
    EXPECT_FALSE(ForceDirs(root.Path() + "f/sub"));
    EXPECT_FALSE(ForceDirs(""));
    EXPECT_FALSE(FileOrDirExists(root.Path() + "none"));
    EXPECT_FALSE(FileOrDirExists(""));
}

// The probe writes a file named tmp.tmp, or a numbered name when that is taken, and removes it
// afterwards. It creates the folder when it is missing. Here a dangling link at a probe name is
// not followed, so "gone" is never created, and the folder still tests writable.
TEST_F(XSysUtilsTest, IsFolderWritable)
{
    Touch(root.Path() + "w/tmp.tmp");  // the probe takes another name then
    EXPECT_TRUE(IsFolderWritable(root.Path() + "w"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path() + "w"), {}), 1) << "the probe is removed";
    EXPECT_TRUE(IsFolderWritable(root.Path() + "new/folder/"));
    EXPECT_TRUE(fs::is_directory(root.Path() + "new/folder"));
    EXPECT_FALSE(IsFolderWritable("/proc/"));  // read-only even for root
    // A dangling link where the probe used to go does not make the folder look read-only.
    fs::create_symlink(root.Path() + "gone", root.Path() + "w/tmp1.tmp");
    fs::create_symlink(root.Path() + "gone", root.Path() + "new/folder/tmp.tmp");
    EXPECT_TRUE(IsFolderWritable(root.Path() + "w"));
    EXPECT_TRUE(IsFolderWritable(root.Path() + "new/folder"));
    EXPECT_FALSE(fs::exists(root.Path() + "gone"));
}

// The name is joined onto both folders with or without a trailing slash, and an existing target is
// overwritten byte for byte, NULs included. Success clears the error 11 set beforehand. Failure
// records xeFileCopy, the errno and the target path. InnerRaise records the error and then throws
// EXError.
TEST_F(XSysUtilsTest, CopyFileToReportsCode3)
{
    Touch(root.Path() + "from/a.bin", std::string("\0\1\2", 3));
    Touch(root.Path() + "to/a.bin", "old");
    XError.SetError(11, 0, "", false);
    ASSERT_TRUE(CopyFileTo("a.bin", root.Path() + "from", root.Path() + "to/", DefaultRaise));
    EXPECT_EQ(ReadAll(root.Path() + "to/a.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(XError.GetCode(), 0) << "success clears the error";

    EXPECT_FALSE(CopyFileTo("a.bin", root.Path() + "from", root.Path() + "missing", DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeFileCopy);
    EXPECT_EQ(XError.GetParam(), ENOENT);
    EXPECT_EQ(XError.GetMessage(), root.Path() + "missing/a.bin");
    EXPECT_THROW(CopyFileTo("none", root.Path() + "from", root.Path() + "to", InnerRaise), EXError);
    EXPECT_EQ(XError.GetCode(), xeFileCopy);
}

// Names whose source is missing are skipped but still count as a step. The item's Max becomes the
// name count, and the finished item leaves overall progress at 1000. In the second run the names
// are 1.txt and 3.txt and the target folder is missing, so the first copy fails before any step.
// An empty name list succeeds even without a progress item.
TEST_F(XSysUtilsTest, CopyFilesSkipsMissingSourcesAndStepsEachName)
{
    Touch(root.Path() + "from/1.txt", "one");
    Touch(root.Path() + "from/3.txt", "three");
    fs::create_directory(root.Path() + "to");  // copying never creates the target folder
    TXProgress progress;
    TXProgressItem* item = progress.Start("copy");
    TStringList names;
    names.AddStrings({"1.txt", "2.txt", "3.txt"});
    ASSERT_TRUE(CopyFiles(names, root.Path() + "from", root.Path() + "to", DefaultRaise, item));
    EXPECT_EQ(ReadAll(root.Path() + "to/1.txt"), "one");
    EXPECT_EQ(ReadAll(root.Path() + "to/3.txt"), "three");
    EXPECT_FALSE(FileOrDirExists(root.Path() + "to/2.txt"));
    EXPECT_EQ(item->Max(), 3u);
    EXPECT_EQ(item->Position(), 3u);
    EXPECT_EQ(progress.Position(), 1000);

    // The first failed copy ends the run before its step.
    TXProgressItem* again = progress.Start("copy");
    names.Delete(1);
    EXPECT_FALSE(CopyFiles(names, root.Path() + "from", root.Path() + "nowhere", DefaultRaise, again));
    EXPECT_EQ(again->Position(), 0u);
    EXPECT_EQ(XError.GetCode(), xeFileCopy);
    names.Clear();
    EXPECT_TRUE(CopyFiles(names, root.Path() + "from", root.Path() + "to", DefaultRaise, nullptr));
}

TEST_F(XSysUtilsTest, CopyFilesSkipsNamesThatAreFoldersInTheSource)
{
    // Only names whose source is a file are copied; a folder of that name counts as missing.
    Touch(root.Path() + "from/1.txt", "one");
    Touch(root.Path() + "from/sub/inner.txt", "inner");
    Touch(root.Path() + "from/3.txt", "three");
    fs::create_directory(root.Path() + "to");
    TXProgress progress;
    TXProgressItem* item = progress.Start("copy");
    TStringList names;
    names.AddStrings({"1.txt", "sub", "3.txt"});
    ASSERT_TRUE(CopyFiles(names, root.Path() + "from", root.Path() + "to", DefaultRaise, item));
    EXPECT_EQ(XError.GetCode(), 0);
    EXPECT_EQ(ReadAll(root.Path() + "to/1.txt"), "one");
    EXPECT_EQ(ReadAll(root.Path() + "to/3.txt"), "three");
    EXPECT_FALSE(FileOrDirExists(root.Path() + "to/sub"));
    // The folder name takes its step like a missing file, so all three names count.
    EXPECT_EQ(item->Position(), 3u);
}

// Only the last dot in the file name part marks the extension, and dots in folder names are
// ignored. An empty extension removes the old one. In ".hidden" the whole name counts as the
// extension.
TEST(XSysUtils, ChangeFileExt)
{
    const struct {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"Filters.ini", ".tmp", "Filters.tmp"}, {"dir/a.b.c", ".tmp", "dir/a.b.tmp"}, {"dir.d/name", ".tmp", "dir.d/name.tmp"},
        {"noext", ".tmp", "noext.tmp"},          {"a.ini", "", "a"},                  {"/x/.hidden", ".tmp", "/x/.tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected) << c.path;
}

// Matching ignores case, accented letters included. "*.*" and "log.*" also match names without a
// dot. "?" matches exactly one character, "*" matches an empty name, and an empty mask matches
// nothing.
TEST(XSysUtils, MatchesMask)
{
    const struct {
        const char* name;
        const char* mask;
        bool expected;
    } cases[] = {
        {"a.txt", "*.txt", true},   {"A.TXT", "*.txt", true},  {"a.txt.bak", "*.txt", false},
        {"README", "*.*", true},    {"a.b.c", "*.*", true},    {"README", "*.txt", false},
        {"log", "log.*", true},     {"log.1", "log.*", true},  {"logx", "log.*", false},
        {"abc", "a?c", true},       {"ac", "a?c", false},      {"\xe9t\xe9.txt", "\xc9T\xc9.*", true},
        {"aXbXc", "a*b*c", true},   {"abcb", "*b", true},      {"abcd", "*b", false},
        {"", "*", true},            {"x", "", false},          {"mail.dat", "*.DAT", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.expected) << c.name << " ~ " << c.mask;
}

// ListFiles clears the list, then in each folder lists subfolders before files, both in
// case-insensitive name order (Sub0 before sub1), as full paths. The linked folder is not
// followed. The folder may be given with or without a slash. ListFilesIn appends instead of
// clearing. ExtractFileNames strips the folders. A missing folder gives an empty list.
TEST_F(XSysUtilsTest, ListFilesVisitsSubFoldersFirstInNameOrder)
{
    const std::string r = root.Path() + "tree/";
    for (const char* f : {"b.txt", "A.TXT", "noext", "sub2/x.txt", "sub1/z.dat", "sub1/deep/y.txt", "Sub0/w.txt"})
        Touch(r + f);
    fs::create_directory_symlink(r + "sub1", r + "link");  // not followed
    TStringList list;
    list.Add("cleared first");
    ListFiles(r, "*.txt", list, true);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{r + "Sub0/w.txt", r + "sub1/deep/y.txt", r + "sub2/x.txt",
                                                         r + "A.TXT", r + "b.txt"}));
    ListFiles(root.Path() + "tree", "*.*", list, false);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{r + "A.TXT", r + "b.txt", r + "noext"}));
    ListFilesIn(r + "sub1", "*", list, false);  // appends
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[3], r + "sub1/z.dat");
    ExtractFileNames(list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"A.TXT", "b.txt", "noext", "z.dat"}));
    ListFiles(r + "missing", "*.*", list, true);
    EXPECT_EQ(list.Count(), 0);
}

// A quoted program runs to its closing quote, and an unclosed quote takes the rest of the line.
// Otherwise, in these rows the program ends at ".exe", ".bat" or ".com" in any case, followed by a
// space or the end. Without such an extension, the whole trimmed line is the program. "%1" and the
// quotes around it are removed from the parameters, and set variables in the program are expanded.
TEST(XSysUtils, SplitCommandLine)
{
    ::setenv("QB_TEST_PF", "/opt/programs", 1);
    const struct {
        const char* command;
        const char* program;
        const char* parameters;
    } cases[] = {
        {"\"C:\\Program Files\\Mail\\mail.exe\" /mailurl:%1", "C:\\Program Files\\Mail\\mail.exe", "/mailurl:"},
        {"\"C:\\Program Files\\Web\\web.exe\" -nohome \"%1\"", "C:\\Program Files\\Web\\web.exe", "-nohome"},
        {"C:\\WINDOWS\\notepad.EXE %1", "C:\\WINDOWS\\notepad.EXE", ""},
        {"c:\\tools\\run.bat", "c:\\tools\\run.bat", ""},
        {"c:\\x.exe\\y.com -a %1 -b", "c:\\x.exe\\y.com", "-a  -b"},
        {"%QB_TEST_PF%\\app.exe /s", "/opt/programs\\app.exe", "/s"},
        {"%QB_TEST_UNSET%\\app.exe", "%QB_TEST_UNSET%\\app.exe", ""},
        // No ".EXE", ".BAT" or ".COM": the normal case here.
        {"/usr/bin/firefox %u", "/usr/bin/firefox %u", ""},
        {"  /opt/My Programs/mailer  ", "/opt/My Programs/mailer", ""},
        {"\"/opt/My Programs/mailer\" --compose \"%1\"", "/opt/My Programs/mailer", "--compose"},
        {"\"/opt/unclosed", "/opt/unclosed", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string program = "?", parameters = "?";
        SplitCommandLine(c.command, program, parameters);
        EXPECT_EQ(program, c.program) << c.command;
        EXPECT_EQ(parameters, c.parameters) << c.command;
    }
    ::unsetenv("QB_TEST_PF");
}

// A set %NAME% is replaced by its value. An unset name and a lone or doubled percent sign stay as
// written. With a 300-character value the text stays unchanged.
TEST(XSysUtils, ExpandEnvironmentText)
{
    ::setenv("QB_TEST_A", "alpha", 1);
    EXPECT_EQ(ExpandEnvironmentText("x%QB_TEST_A%y"), "xalphay");
    EXPECT_EQ(ExpandEnvironmentText("100%"), "100%");
    EXPECT_EQ(ExpandEnvironmentText("%QB_TEST_NONE%%QB_TEST_A%"), "%QB_TEST_NONE%alpha");
    EXPECT_EQ(ExpandEnvironmentText("%%"), "%%");
    ::setenv("QB_TEST_A", std::string(300, 'a').c_str(), 1);
    EXPECT_EQ(ExpandEnvironmentText("%QB_TEST_A%"), "%QB_TEST_A%") << "too long: unchanged";
    ::unsetenv("QB_TEST_A");
}

// Bit indexes outside 0 to 31, or 0 to 63 for SetBit64, are ignored when setting and read as
// false. SetBit64 takes the index first and updates the set in place.
TEST(XSysUtils, BitSets)
{
    EXPECT_EQ(SetBit32(0, 0, true), 1u);
    EXPECT_EQ(SetBit32(0, 31, true), 0x80000000u);
    EXPECT_EQ(SetBit32(0xFFu, 3, false), 0xF7u);
    EXPECT_EQ(SetBit32(5, 40, true), 5u);
    EXPECT_EQ(SetBit32(5, -1, true), 5u);
    EXPECT_EQ(SetBits32(0, {1, 2, 40, 31}, true), 0x80000006u);
    EXPECT_EQ(SetBits32(0xFFFFFFFFu, {0, 33}, false), 0xFFFFFFFEu);
    EXPECT_TRUE(BitIsSet32(0x80000000u, 31));
    EXPECT_FALSE(BitIsSet32(0xFFFFFFFFu, 40));
    EXPECT_FALSE(BitIsSet32(0xFFFFFFFFu, -3));
    uint64_t set = 0;
    SetBit64(63, true, set);
    SetBit64(64, true, set);
    EXPECT_EQ(set, 0x8000000000000000ull);
    SetBit64(63, false, set);
    EXPECT_EQ(set, 0u);
}

TEST(XSysUtils, FreeAndNilClearsTheReferenceFirst)
{
    // The destructor records whether p was already nullptr while it ran, which proves that
    // FreeAndNil clears the reference before deleting.
    struct Probe {
        Probe** seen;
        bool* clearedFirst;
        ~Probe() { *clearedFirst = *seen == nullptr; }
    };
    Probe* p = nullptr;
    bool clearedFirst = false;
    p = new Probe{&p, &clearedFirst};
    FreeAndNil(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(clearedFirst);
    FreeAndNil(p);  // a nil reference: nothing happens
}

}  // namespace
