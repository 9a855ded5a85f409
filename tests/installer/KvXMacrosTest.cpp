/*
 * Tests the installer's macro expansion against values the fixture controls. SetUp points the
 * program-files folder below a temporary root, clears the macro values with InitMacros and fills
 * them with known paths, so each expected string can be built from the same fields. The tests
 * check the order of the expansion steps, the case rules, the lowcase, upcase, reg and short
 * operators, and the mapping of package paths below the root. TearDown resets the macro values and
 * system paths so no test sees another's values.
 */
#include "installer/KvXMacros.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "installer/KvXInst.h"
#include "installer/KvXInstTextObjects.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;
using namespace kvinst;

namespace {

class KvXMacrosTest : public testing::Test {
protected:
    // kv::ProgramFilesDir is set before InitMacros and the macro values after it, since InitMacros
    // empties those values, as a later test shows.
    void SetUp() override
    {
        InitKvSysUtils();
        InitKvShellUtils();
        pf = root.Path() + "Program Files/";
        kv::ProgramFilesDir = pf;
        InitMacros();
        MacroInstall = pf + "Korvane/Quellbox/";
        MacroGroup = "Korvane Quellbox";
        MacroOld = root.Path() + "old/";
        MacroLogExe = root.Path() + "kvuinst3";
        MacroLogName = root.Path() + "qb.ui3";
    }
    void TearDown() override
    {
        InitMacros();
        InitKvSysUtils();
    }

    qbtest::TempRoot root;
    std::string pf;
};

// The name is only the failure message, so a failing row can be told from the others.
struct MacroCase {
    const char* name;
    std::string text;
    std::string expected;
};

}  // namespace

TEST_F(KvXMacrosTest, EachStep)
{
    const std::string kvui = pf + "Uninstall Information/Korvane/";
    // In the reg rows, "(" ")" and "/" become "_" while spaces inside stay. For example,
    // "Key\\<REG> a/b \r\n" keeps "Key\\", trims " a/b \r\n" to "a/b" and gives "a_b".
    const MacroCase cases[] = {
        {"path macros", "<pf>a<TMP>b", pf + "a" + kv::TempDir + "b"},
        {"kvui in any case", "<KVUI>kvuinst3.exe", kvui + "kvuinst3.exe"},
        {"install unchanged", "<Install>bin", MacroInstall + "bin"},
        {"group with a separator", "<group>Quellbox.lnk", "Korvane Quellbox/Quellbox.lnk"},
        {"setup folder and program", "<setup><setupexe>", kv::ExeDir + "test_installer"},
        {"old, uninstaller and log", "<old>|<LOGEXE>|<logname>", MacroOld + "|" + MacroLogExe + "|" + MacroLogName},
        {"every occurrence", "<group><GROUP>", "Korvane Quellbox/Korvane Quellbox/"},
        {"unknown macros stay", "<nothing> <pf", "<nothing> <pf"},
        {"lowcase", "ABC<lowcase>Def<LOWCASE>", "abcdef"},
        {"lowcase only in its own writing", "ABC<LOWCASE>", "ABC<LOWCASE>"},
        {"upcase", "<upcase>abc\xe9", "ABC\xe9"},
        {"lowcase then upcase", "<lowcase>Mixed<upcase>", "MIXED"},
        {"lowcase over inserted values", "<lowcase><group>", "korvane quellbox/"},
        {"reg", "<reg>Quellbox (Test) 5.0", "Quellbox _Test_ 5.0"},
        {"reg keeps the part before it", "Key\\<REG> a/b \r\n", "Key\\a_b"},
        {"reg line by line", "<reg>x y\r\nplain\r\n<reg>(z)", "x y\r\nplain\r\n_z_"},
        {"no operator, no trimming", "  text\r\n", "  text\r\n"},
    };
    for (const MacroCase& c : cases) EXPECT_EQ(ExpandMacros(c.text), c.expected) << c.name;
}

TEST_F(KvXMacrosTest, AValueIsExpandedOnlyByTheLaterSteps)
{
    MacroInstall = "<pf>x/";  // step 3 inserts it, step 1 is past
    MacroOld = "<install>";    // step 7 inserts it, step 3 is past
    MacroLogName = "<upcase>log";
    // Each assigned value comes back unexpanded, because the step that inserts it runs after the
    // step that would expand its text.
    EXPECT_EQ(ExpandMacros("<install>"), "<pf>x/");
    EXPECT_EQ(ExpandMacros("<old>"), "<install>");
    EXPECT_EQ(ExpandMacros("<logname>"), "LOG");  // the operators come later
    MacroInstall = "<group>";  // step 4 comes after step 3
    EXPECT_EQ(ExpandMacros("<install>"), "Korvane Quellbox/");
}

TEST_F(KvXMacrosTest, AnEmptyGroupGivesNothing)
{
    MacroGroup.clear();
    EXPECT_EQ(ExpandMacros("<group>Quellbox.lnk"), "Quellbox.lnk");
    MacroGroup = "Korvane/";
    EXPECT_EQ(ExpandMacros("<group>"), "Korvane/");
}

TEST_F(KvXMacrosTest, Now)
{
    // The fraction is written as whole ten-thousandths, cut off rather than rounded: .999999 gives
    // 9999, not the next day, and .0625 gives 625 with no leading zero.
    EXPECT_EQ(FormatNowMacro(45000.5), "45000.5000");
    EXPECT_EQ(FormatNowMacro(45000.0), "45000.0");
    EXPECT_EQ(FormatNowMacro(45000.999999), "45000.9999");
    EXPECT_EQ(FormatNowMacro(2.0625), "2.625");  // whole units, not padded

    const std::time_t before = std::time(nullptr);
    const std::string now = ExpandMacros("<now>");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(now, m, std::regex("(\\d+)\\.(\\d{1,4})"))) << now;
    const long days = std::stol(m[1]);
    // This turns the Unix time into the day count that <now> writes: whole days of 86400 seconds
    // plus a fixed 25569 days.
    const long utcDays = static_cast<long>(before / 86400) + 25569;
    EXPECT_LE(std::abs(days - utcDays), 1);  // local time is at most a day away from UTC

    // In capitals alone it stays; with the lower-case form present both are replaced.
    EXPECT_EQ(ExpandMacros("<NOW>"), "<NOW>");
    const std::string both = ExpandMacros("<now>|<NOW>");
    ASSERT_TRUE(std::regex_match(both, m, std::regex("(\\d+\\.\\d+)\\|(\\d+\\.\\d+)"))) << both;
}

TEST_F(KvXMacrosTest, ShortOnTheSecondLine)
{
    const std::string file = MacroInstall + "quellbox";
    fs::create_directories(MacroInstall);
    std::ofstream(file) << "x";
    // Only the line holding <short> is replaced by the file's short path, and the trailing line
    // end is dropped.
    EXPECT_EQ(ExpandMacros("first line\r\nrun <short><install>quellbox\r\n"), "first line\r\nrun " + file);
    EXPECT_EQ(ExpandMacros("<SHORT><install>quellbox"), file);
    // A path that does not exist has no short form.
    EXPECT_EQ(ExpandMacros(" first\r\n<short><install>missing\r\n"), "first");
    // Lines that ended in a bare "\n" come back joined by "\r\n".
    EXPECT_EQ(ExpandMacros("<short>" + file + "\n<short>" + file), file + "\r\n" + file);
}

TEST_F(KvXMacrosTest, PackagePathsMapBelowTheRoot)
{
    // A drive-letter or rooted Windows path is placed under the temporary root, with backslashes
    // turned into slashes.
    EXPECT_EQ(ExpandMacroPath("C:\\Program Files\\Korvane\\quellbox.exe"),
              root.Path() + "Program Files/Korvane/quellbox.exe");
    EXPECT_EQ(ExpandMacroPath("<install>Help\\quellbox.chm"), MacroInstall + "Help/quellbox.chm");
    EXPECT_EQ(ExpandMacroPath("\\Windows\\win.ini"), root.Path() + "Windows/win.ini");
    EXPECT_EQ(ExpandMacroPath("<pf>x"), pf + "x");  // this system's paths stay as they are
    // Texts are not mapped.
    EXPECT_EQ(ExpandMacros("Software\\Korvane\\Quellbox"), "Software\\Korvane\\Quellbox");
}

TEST_F(KvXMacrosTest, InitMacrosClearsTheSixValues)
{
    MacroPrevious = "x";
    InitMacros();
    for (const std::string* v : {&MacroInstall, &MacroGroup, &MacroOld, &MacroPrevious, &MacroLogExe, &MacroLogName})
        EXPECT_EQ(*v, "");
    // Each of these macros is known, so each is replaced, and an empty group adds no separator.
    EXPECT_EQ(ExpandMacros("<install><old><logexe><logname><group>"), "");
}

TEST_F(KvXMacrosTest, ObjectsExpandTheirText)
{
    TKvXInstTextObject t;
    t.Text = "<upgrade>4.0;<group></upgrade>";
    t.Value = "<install>";  // a class's own fields are the class's to expand
    // Only Text is expanded; the object leaves Value alone even though it holds a macro.
    t.ExpandMacros();
    EXPECT_EQ(t.Text, "<upgrade>4.0;Korvane Quellbox/</upgrade>");
    EXPECT_EQ(t.Value, "<install>");
}
