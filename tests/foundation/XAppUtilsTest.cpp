/*
 * Tests the application utilities, each against a fresh temporary root. They cover autostart
 * registration in the registry Run key and in an autostart entry file, the card (portable) mode
 * that leaves both alone, and removal of this program's entries only. They also cover default
 * string reads, shell command lookup, the single-instance lock with its activation hook,
 * version-text comparison, file versions taken from an embedded what-string, pixel scaling and
 * MulDiv. The fixture resets CardModeActive after each test.
 */
#include "foundation/XAppUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/XSysUtils.h"
#include "platform/Autostart.h"
#include "platform/FileVersion.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "support/TempRoot.h"

// Declares this test program's version string, which FileVersions expects AppVersion to return.
QB_WHAT_VERSION("test_foundation", "5.0.0.1")

namespace {

using platform::TRegistry;

class XAppUtilsTest : public ::testing::Test {
protected:
    // CardModeActive is global, so a test that sets it must not leave it set for later tests.
    void TearDown() override { CardModeActive = false; }

    // Returns "<missing>" when the Run key cannot be opened or the value is absent; the tests read
    // that as "no value".
    static std::string RunValue(const std::string& name)
    {
        TRegistry reg;
        std::string data = "<missing>";
        if (reg.OpenKeyReadOnly(RunKey)) reg.ReadString(name, data);
        return data;
    }

    qbtest::TempRoot root;
};

TEST_F(XAppUtilsTest, SetAutoRunWritesTheValueAndTheAutostartEntry)
{
    // The Run value quotes the path, then adds " /a " and the parameters, so empty parameters
    // leave a trailing blank. The entry's Exec line is unquoted and has no trailing blank.
    ASSERT_TRUE(SetAutoRun(true, "Korvane Quellbox", "/opt/Korvane/quellbox", ""));
    EXPECT_EQ(RunValue("Korvane Quellbox"), "\"/opt/Korvane/quellbox\" /a ");
    std::ifstream entry(platform::AutostartEntryFile("Korvane Quellbox"));
    const std::string text((std::istreambuf_iterator<char>(entry)), {});
    EXPECT_NE(text.find("\nExec=/opt/Korvane/quellbox /a\n"), std::string::npos) << text;

    ASSERT_TRUE(SetAutoRun(true, "Korvane Quellbox", "/opt/Korvane/quellbox", "-min \"two words\""));
    EXPECT_EQ(RunValue("Korvane Quellbox"), "\"/opt/Korvane/quellbox\" /a -min \"two words\"");

    // When disabling, the name is ignored: the entry stored under the earlier name is the one
    // removed.
    ASSERT_TRUE(SetAutoRun(false, "ignored", "/opt/Korvane/quellbox", ""));
    EXPECT_EQ(RunValue("Korvane Quellbox"), "<missing>");
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryFile("Korvane Quellbox")));
}

TEST_F(XAppUtilsTest, PortableModeLeavesRegistryAndAutostartAlone)
{
    ASSERT_TRUE(SetAutoRun(true, "Korvane Quellbox", "/opt/q", ""));
    // In card mode SetAutoRun refuses and writes nothing. RemoveAutoRun reports success but leaves
    // the earlier value and entry in place.
    CardModeActive = true;
    EXPECT_FALSE(SetAutoRun(true, "Other", "/opt/q", ""));
    EXPECT_EQ(RunValue("Other"), "<missing>");
    EXPECT_TRUE(RemoveAutoRun("/opt/q"));
    EXPECT_EQ(RunValue("Korvane Quellbox"), "\"/opt/q\" /a ");
    EXPECT_TRUE(std::filesystem::exists(platform::AutostartEntryFile("Korvane Quellbox")));
}

TEST_F(XAppUtilsTest, RemoveAutoRunDeletesOnlyThisProgramsValues)
{
    // With no Run key at all, removal still succeeds.
    EXPECT_TRUE(RemoveAutoRun("/opt/q/quellbox"));  // no Run key yet
    const struct {
        const char* name;
        const char* data;
        bool deleted;
    } cases[] = {
        {"Korvane Quellbox", "\"/opt/q/quellbox\" /a ", true},
        {"Another Name", "\"/OPT/Q/Quellbox\" /a", true},  // any letter case, any value name
        {"Unquoted", "/opt/q/quellbox /a", true},
        {"Bare", "/opt/q/quellbox", true},
        {"Leading Blank", "  \"/opt/q/quellbox\"", true},
        {"Helper", "\"/opt/q/quellbox-helper\" /x", false},
        {"Wrapper", "\"/usr/bin/wrapper\" /opt/q/quellbox", false},  // contains the path: another program
        {"Longer", "/opt/q/quellbox2 /a", false},
        {"Folder", "\"/opt/q\" quellbox", false},
        {"Empty", "", false},
    };
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(RunKey, true));
        for (const auto& c : cases) ASSERT_TRUE(reg.WriteString(c.name, c.data));
        // An integer value in the same key must survive the removal.
        ASSERT_TRUE(reg.WriteInteger("Number", 1));
    }
    std::string error;
    ASSERT_TRUE(platform::WriteAutostartEntry("Korvane Quellbox", "/opt/q/quellbox", {"/a"}, error));
    // Two autostart entries are written; only the one for this path may go.
    ASSERT_TRUE(platform::WriteAutostartEntry("Helper", "/opt/q/quellbox-helper", {"/x"}, error));

    EXPECT_TRUE(RemoveAutoRun("/opt/q/quellbox"));
    for (const auto& c : cases) EXPECT_EQ(RunValue(c.name) == "<missing>", c.deleted) << c.name;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(RunKey));
    EXPECT_TRUE(reg.ValueExists("Number"));
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryFile("Korvane Quellbox")));
    EXPECT_TRUE(std::filesystem::exists(platform::AutostartEntryFile("Helper")));
}

TEST_F(XAppUtilsTest, RegReadStringDef)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\Quellbox", true));
    ASSERT_TRUE(reg.WriteString("DataFolder", "/data/"));
    ASSERT_TRUE(reg.WriteInteger("LgID", 9));
    EXPECT_EQ(RegReadStringDef(reg, "DataFolder", "def"), "/data/");
    EXPECT_EQ(RegReadStringDef(reg, "Missing", "def"), "def");
    // A value stored as an integer is not read as a string, so the default comes back.
    EXPECT_EQ(RegReadStringDef(reg, "LgID", "def"), "def");
}

TEST_F(XAppUtilsTest, GetShellCommandPrefersTheUsersClasses)
{
    std::string program, parameters;
    // With no class key registered yet, the lookup fails.
    EXPECT_FALSE(GetShellCommand("http", program, parameters));

    TRegistry machine(platform::HKEY_CLASSES_ROOT);
    ASSERT_TRUE(machine.OpenKey("http\\shell\\open\\command", true));
    // The test expects the quoted program to be taken out and the "%1" argument dropped, which
    // leaves "-url".
    ASSERT_TRUE(machine.WriteString("", "\"/usr/lib/Browser/browser.exe\" -url \"%1\""));
    ASSERT_TRUE(GetShellCommand("http", program, parameters));
    EXPECT_EQ(program, "/usr/lib/Browser/browser.exe");
    EXPECT_EQ(parameters, "-url");

    TRegistry user(platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(user.OpenKey("Software\\Classes\\http\\shell\\open\\command", true));
    // A user key without a default value falls back to the machine-wide command.
    ASSERT_TRUE(GetShellCommand("http", program, parameters)) << "a key without the value falls back";
    EXPECT_EQ(program, "/usr/lib/Browser/browser.exe");
    ASSERT_TRUE(user.WriteString("", "/usr/bin/web-browser %u"));
    // The protocol is matched in any letter case. The unquoted user command comes back whole as
    // the program, with empty parameters.
    ASSERT_TRUE(GetShellCommand("HTTP", program, parameters));
    EXPECT_EQ(program, "/usr/bin/web-browser %u");
    EXPECT_EQ(parameters, "");
    EXPECT_FALSE(GetShellCommand("mailto", program, parameters));
}

std::string gActivated;
bool RecordActivation(const std::string& title)
{
    gActivated = title;
    return true;
}

TEST_F(XAppUtilsTest, CheckSingleInstance)
{
    // The first call takes the lock without activating anything. The second sees the lock held and
    // passes the window title to the hook.
    ActivateRunningInstanceProc = RecordActivation;
    gActivated.clear();
    EXPECT_TRUE(CheckSingleInstance("Korvane Quellbox", "Quellbox"));
    EXPECT_TRUE(platform::TNamedMutex::IsHeld("Korvane Quellbox")) << "another process sees it held";
    EXPECT_EQ(gActivated, "");
    EXPECT_FALSE(CheckSingleInstance("Korvane Quellbox", "Quellbox"));
    EXPECT_EQ(gActivated, "Quellbox");

    platform::TNamedMutex other;
    bool elsewhere = false;
    std::string error;
    ASSERT_TRUE(other.TryAcquire("Held Elsewhere", elsewhere, error));
    // With an empty title, the hook receives the mutex name instead.
    EXPECT_FALSE(CheckSingleInstance("Held Elsewhere", ""));
    EXPECT_EQ(gActivated, "Held Elsewhere");
    ActivateRunningInstanceProc = nullptr;
    // Without a hook, a lock held elsewhere still gives false.
    EXPECT_FALSE(CheckSingleInstance("Held Elsewhere", "x"));
}

TEST(XAppUtils, CompareVersionText)
{
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"5.0.0.358", "5.0.1.0", -1}, {"5.0.0.0", "5.0.0.0", 0},   {"5.10.0.0", "5.2.0.0", 1},
        {"1.2.3", "1.2.0.0", 0},      {"1.2", "1.0.0.0", 0},       {"x.2.3.4", "0.2.3.4", 0},
        {"", "0.0.0.0", 0},           {"0.0.0.1", "", 1},          {"65535.0.0.0", "1.0.0.0", 1},
        {"1.2.3.4", "1.2.3.5", -1},   {"2.0.0.0", "10.0.0.0", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersionText(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersionText(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    // Both bounds count as inside the range.
    EXPECT_TRUE(IsVersionBetween("5.0.0.358", "5.0.0.0", "5.0.1.0"));
    EXPECT_TRUE(IsVersionBetween("5.0.0.0", "5.0.0.0", "5.0.0.0"));
    EXPECT_FALSE(IsVersionBetween("5.0.2.0", "5.0.0.0", "5.0.1.0"));
    EXPECT_FALSE(IsVersionBetween("4.9.0.0", "5.0.0.0", "5.0.1.0"));
}

TEST_F(XAppUtilsTest, FileVersions)
{
    EXPECT_EQ(AppVersion(), "5.0.0.1");
    // Spelled with "[" so this program's file holds no second what-string.
    std::string what = std::string("\x7f" "ELF\0\0", 6) + "@[#)quellbox 5.0.0.358";
    what[what.find('[')] = '(';
    std::ofstream(root.Path() + "quellbox", std::ios::binary) << what << '\0';
    // Set to nines so the failing call below must be seen to zero all four parts.
    uint16_t v[4] = {9, 9, 9, 9};
    ASSERT_TRUE(GetFileVersion(root.Path() + "quellbox", v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[3], 358);
    EXPECT_EQ(GetFileVersionStr(root.Path() + "quellbox"), "5.0.0.358");
    EXPECT_FALSE(GetFileVersion(root.Path() + "missing", v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0);
    EXPECT_EQ(GetFileVersionStr(root.Path() + "missing"), "0.0.0.0");
    TDllVersionInfo info;
    // A library that cannot be found gives false.
    EXPECT_FALSE(GetDllVersion("libno-such-library-qb.so", info));
}

TEST(XAppUtils, ScalePixels)
{
    const struct {
        int n, ppi, expected;
    } cases[] = {
        {75, 120, 94}, {96, 96, 96}, {10, 144, 15}, {-75, 120, -94}, {1, 72, 1}, {1, 47, 0}, {0, 120, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ScalePixels(c.n, c.ppi), c.expected) << c.n << " at " << c.ppi;
    // The one-argument form uses ScreenPixelsPerInch, which is set back to 96 afterwards so later
    // tests see the default.
    EXPECT_EQ(ScalePixels(75), 75);
    ScreenPixelsPerInch = 120;
    EXPECT_EQ(ScalePixels(75), 94);
    ScreenPixelsPerInch = 96;
}

TEST(XAppUtils, MulDiv)
{
    const struct {
        int32_t number, numerator, denominator, expected;
    } cases[] = {
        {8, 96, 72, 11},    {11, 72, 96, 8},   {8, 120, 72, 13},        {13, 72, 120, 8},
        {-8, 96, 72, -11},  {8, -96, 72, -11}, {8, 96, -72, -11},       {-8, -96, -72, -11},
        {3, 1, 2, 2},       {-3, 1, 2, -2},    {7, 1, 0, -1},           {INT32_MAX, 2, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
