/*
 * Tests shell objects: start-menu groups, icons written as .desktop entries, desktop shortcuts,
 * and property edits in compressed settings files. Each also checks the undo records these objects
 * return and how they expand macros. Most tests execute an object, look at the files it made, then
 * run the returned undo record and check that only what the install made is removed. The fixture
 * turns the global CreateDesktopShortcut choice on for every test and off afterwards. The group
 * test clears the shared list from kvinst::MadeFolders before each case, because that list decides
 * which groups get a record.
 */
#include "installer/KvXInstShellObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <cerrno>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "foundation/XShellUtils.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTypes.h"
#include "platform/SpecialFolders.h"
#include "shared/KvClasses.h"
#include "shared/KvMessages.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "support/TempRoot.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KvXInstShellObjectsTest : public testing::Test {
protected:
    KvXInstShellObjectsTest()
    {
        InitKvSysUtils();
        // This is global installer state, so the destructor sets it back.
        kvinst::CreateDesktopShortcut = true;
    }
    ~KvXInstShellObjectsTest() override { kvinst::CreateDesktopShortcut = false; }

    // Both paths end in a separator, so the tests append relative names directly.
    static std::string StartMenu() { return platform::SpecialFolderPath(platform::sfPrograms); }
    static std::string Desktop() { return platform::SpecialFolderPath(platform::sfDesktopDirectory); }

    qbtest::TempRoot root;
};

TEST_F(KvXInstShellObjectsTest, GroupFolderAndItsUndo)
{
    TKvXInstGroupObject g;
    // The default SpecialFolder is 2. Backslashes in GroupName become "/" in the created path.
    EXPECT_EQ(g.SpecialFolder, 2);
    g.GroupName = "Korvane\\Quellbox";
    g.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(g.Execute(undo));
    EXPECT_TRUE(fs::is_directory(StartMenu() + "Korvane/Quellbox"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelFolderObject);
    // The undo's display text is the full folder path.
    EXPECT_EQ(undo->GetDisplayText(), StartMenu() + "Korvane/Quellbox");
    std::unique_ptr<TKvXInstCustomObject> none;
    EXPECT_TRUE(undo->Execute(none));
    EXPECT_FALSE(fs::exists(StartMenu() + "Korvane/Quellbox"));

    TKvXInstDelGroupObject d;
    d.GroupName = "Korvane";
    // The delete-group object removes the given path below the start menu. It also returns true
    // when that path is absent.
    EXPECT_TRUE(d.Execute(none));
    EXPECT_FALSE(fs::exists(StartMenu() + "Korvane"));
    EXPECT_TRUE(d.Execute(none)) << "a missing group";

    // A special folder this system does not have: error 9.
    TKvXInstGroupObject odd;
    odd.SpecialFolder = 0x7777;
    odd.GroupName = "X";
    EXPECT_FALSE(odd.Execute(none));
    EXPECT_EQ(ErrorObject.Code, keFolderNotCreated);
}

TEST_F(KvXInstShellObjectsTest, IconBecomesADesktopEntryWithItsUndo)
{
    TKvXInstIconObject i;
    // The .lnk name maps to a .desktop file at the same relative path, with "/" separators. The
    // entry's Name is the base name without extension.
    i.LinkName = "Korvane\\Quellbox.lnk";
    i.Description = "Keeps spam out";
    i.Target = "/opt/korvane/quellbox";
    i.Arguments = "/a \"x y\"";
    i.WorkDir = "/opt/korvane/";
    i.CreateUndo = true;
    // The parent folder is made first, because a missing parent folder makes the icon fail with
    // keFileNotCreated.
    ASSERT_TRUE(fs::create_directories(StartMenu() + "Korvane"));
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(i.Execute(undo));
    const std::string file = StartMenu() + "Korvane/Quellbox.desktop";
    const std::string entry = ReadFile(file);
    EXPECT_NE(entry.find("Name=Quellbox\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Comment=Keeps spam out\n"), std::string::npos) << entry;
    // Exec joins Target and Arguments with one blank and keeps the quotes in Arguments unchanged.
    EXPECT_NE(entry.find("Exec=/opt/korvane/quellbox /a \"x y\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Path=/opt/korvane/\n"), std::string::npos) << entry;
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelFileObject);
    EXPECT_EQ(undo->GetDisplayText(), file) << "the undo record names the real file";
    std::unique_ptr<TKvXInstCustomObject> none;
    EXPECT_TRUE(undo->Execute(none));
    EXPECT_FALSE(fs::exists(file));

    // The delete-icon object takes the same name.
    ASSERT_TRUE(i.Execute(undo));
    TKvXInstDelIconObject d;
    d.LinkName = "Korvane\\Quellbox.lnk";
    EXPECT_TRUE(d.Execute(none));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(d.Execute(none)) << "absent";
}

TEST_F(KvXInstShellObjectsTest, DesktopShortcutFollowsTheUsersChoice)
{
    TKvXInstIconObject i;
    i.SpecialFolder = platform::sfDesktopDirectory;
    i.DesktopShortcut = true;
    i.LinkName = "Quellbox.lnk";
    i.Target = "/opt/q";
    i.CreateUndo = true;
    kvinst::CreateDesktopShortcut = false;
    std::unique_ptr<TKvXInstCustomObject> undo;
    // When the user declined desktop shortcuts, Execute still succeeds, but it writes no file and
    // returns no undo.
    EXPECT_TRUE(i.Execute(undo));
    EXPECT_EQ(undo, nullptr);
    EXPECT_FALSE(fs::exists(Desktop() + "Quellbox.desktop"));

    kvinst::CreateDesktopShortcut = true;
    ASSERT_TRUE(i.Execute(undo)) << "the desktop folder is made when missing";
    EXPECT_TRUE(fs::exists(Desktop() + "Quellbox.desktop"));
    ASSERT_TRUE(undo);
}

TEST_F(KvXInstShellObjectsTest, IconThatCannotBeWrittenIsErrorTen)
{
    TKvXInstIconObject i;
    i.LinkName = "missing folder\\Quellbox.lnk";
    i.Target = "/opt/q";
    std::unique_ptr<TKvXInstCustomObject> undo;
    // A missing parent folder gives keFileNotCreated. The message is the .desktop path and Data is
    // the system's errno.
    EXPECT_FALSE(i.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keFileNotCreated);
    EXPECT_EQ(ErrorObject.Message, StartMenu() + "missing folder/Quellbox.desktop");
    EXPECT_EQ(ErrorObject.Data, ENOENT) << "the system's reason goes with it";

    // A folder where the link is to go: the system's own reason, not an earlier one.
    ASSERT_TRUE(fs::create_directories(StartMenu() + "Quellbox.desktop/inside"));
    // A stale ENOSPC is stored first. EISDIR in Data then shows that the reason comes from this
    // failed write.
    XError.SetError(xeWrite, ENOSPC, "an earlier file", false);
    i.LinkName = "Quellbox.lnk";
    EXPECT_FALSE(i.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keFileNotCreated);
    EXPECT_EQ(ErrorObject.Message, StartMenu() + "Quellbox.desktop");
    EXPECT_EQ(ErrorObject.Data, EISDIR);

    // A value the link cannot hold is no refusal of the system: no reason.
    i.Description = "a bell \x07";
    i.LinkName = "Other.lnk";
    EXPECT_FALSE(i.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keFileNotCreated);
    // A control character in Description fails without any system error, so Data is 0.
    EXPECT_EQ(ErrorObject.Data, 0);
}

// A group that was there before the install, even an empty one (picked from the list), is not
// the install's: no record removes it; a group the install makes, and only the part of its
// path the install makes, is recorded.
TEST_F(KvXInstShellObjectsTest, OnlyAGroupTheInstallMadeIsRecorded)
{
    // "Mail Tools" exists before any case runs.
    ASSERT_TRUE(fs::create_directories(StartMenu() + "Mail Tools"));
    struct Case {
        std::string group;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"Mail Tools", false},
        {"Mail Tools\\Quellbox", true},
        {"Korvane", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        TKvXInstGroupObject g;
        g.GroupName = c.group;
        g.CreateUndo = true;
        // Each case starts with an empty list of made folders, so its record depends only on what
        // this case creates.
        kvinst::MadeFolders().clear();
        std::unique_ptr<TKvXInstCustomObject> undo;
        ASSERT_TRUE(g.Execute(undo));
        ASSERT_EQ(undo != nullptr, c.recorded);
        // The recorded path is the full group with "/" separators. For "Mail Tools\\Quellbox" that
        // is the new sub-folder, not the existing parent.
        if (undo) { EXPECT_EQ(undo->GetDisplayText(), StartMenu() + ReplaceText("\\", "/", c.group, true)); }
    }
    // Run again, every group is there before: nothing is recorded.
    for (const Case& c : cases) {
        TKvXInstGroupObject g;
        g.GroupName = c.group;
        g.CreateUndo = true;
        std::unique_ptr<TKvXInstCustomObject> undo;
        ASSERT_TRUE(g.Execute(undo));
        EXPECT_EQ(undo, nullptr) << c.group;
    }
    // The list is global, so it is cleared to keep it from reaching later tests.
    kvinst::MadeFolders().clear();
}

TEST_F(KvXInstShellObjectsTest, SettingsFileProperties)
{
    const std::string file = root.Path() + "quellbox.ini";
    TKvXInstXIniObject x;
    x.FileName = file;
    x.ObjectName = "qbIni";
    x.ClassName = "TQuellboxIni";
    x.PropertyName = "Language";
    // Value is written verbatim, so the quotes are part of the stored text.
    x.Value = "'German'";
    x.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(x.Execute(undo));
    EXPECT_EQ(ReadObjectTextFile(file), "object qbIni: TQuellboxIni\r\n  Language = 'German'\r\nend");
    // ReadObjectTextFile gives readable text, while the raw bytes differ from it.
    EXPECT_NE(ReadFile(file).substr(0, 6), "object") << "written compressed";
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelXIniObject);

    // A second property joins the first; Mode 1 keeps what is there.
    TKvXInstXIniObject y;
    // Assign copies the file, the names and the other settings from x.
    y.Assign(&x);
    y.PropertyName = "AutoCleanMinutes";
    y.Value = "30";
    ASSERT_TRUE(y.Execute(undo));
    TKvXInstXIniObject keep;
    keep.Assign(&x);
    keep.Value = "'French'";
    keep.Mode = 1;
    // Mode 1 keeps the existing 'German'.
    ASSERT_TRUE(keep.Execute(undo));
    TFileStream in(file, fmOpenRead);
    std::string text;
    ASSERT_TRUE(ReadIniObjectText(in, text));
    EXPECT_EQ(text, "object qbIni: TQuellboxIni\r\nAutoCleanMinutes = 30\r\n  Language = 'German'\r\nend\r\n");

    // The undo record removes its property only.
    std::unique_ptr<TKvXInstCustomObject> none;
    TKvXInstDelXIniObject del;
    // Built from y, the delete object targets AutoCleanMinutes only.
    del.Assign(&y);
    EXPECT_TRUE(del.Execute(none));
    EXPECT_EQ(ReadObjectTextFile(file), "object qbIni: TQuellboxIni\r\n  Language = 'German'\r\nend\r\n");
    del.FileName = root.Path() + "none.ini";
    EXPECT_TRUE(del.Execute(none)) << "nothing to do";
}

TEST_F(KvXInstShellObjectsTest, SettingsFileOfAnotherObjectIsLeftAlone)
{
    const std::string file = root.Path() + "other.ini";
    const std::string original = "object Other: TOther\r\n  A = 1\r\nend\r\n";
    std::ofstream(file, std::ios::binary) << original;
    TKvXInstXIniObject x;
    x.FileName = file;
    x.ObjectName = "qbIni";
    x.ClassName = "TQuellboxIni";
    x.PropertyName = "Language";
    x.Value = "x";
    x.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    // The file's header names a different object and class, so Execute fails, makes no undo and
    // leaves the file byte-for-byte unchanged.
    EXPECT_FALSE(x.Execute(undo));
    EXPECT_EQ(undo, nullptr);
    EXPECT_EQ(ReadFile(file), original);

    // The header must match in letter case too; a missing file without names is not made.
    x.ObjectName = "other";
    x.ClassName = "TOther";
    // "other" differs from "Other" only in case, and the write still fails.
    EXPECT_FALSE(x.Execute(undo));
    TKvXInstXIniObject unnamed;
    unnamed.FileName = root.Path() + "new.ini";
    unnamed.PropertyName = "A";
    // Without object and class names, a missing file is not created.
    EXPECT_FALSE(unnamed.Execute(undo));
    EXPECT_FALSE(fs::exists(root.Path() + "new.ini"));
    unnamed.FileName.clear();
    EXPECT_FALSE(unnamed.Execute(undo));
}

TEST_F(KvXInstShellObjectsTest, MacrosAndDisplayTexts)
{
    kvinst::MacroGroup = "Korvane";
    TKvXInstIconObject i;
    i.LinkName = "<group>Quellbox.lnk";
    i.Description = "<group>";
    i.Target = "<tmp>q";
    i.ExpandMacros();
    // <group> expands to the group followed by "/".
    EXPECT_EQ(i.LinkName, "Korvane/Quellbox.lnk");
    // Description is left unexpanded, just as ObjectName is in the settings object below.
    EXPECT_EQ(i.Description, "<group>") << "not expanded";
    EXPECT_EQ(i.Target, kv::TempDir + "q");
    EXPECT_EQ(i.GetDisplayText(), "Korvane/Quellbox.lnk");
    // MacroGroup is global, so it is cleared before the next object.
    kvinst::MacroGroup.clear();

    TKvXInstXIniObject x;
    x.FileName = "<tmp>a.ini";
    x.ObjectName = "<tmp>";
    x.Value = "<tmp>";
    x.ExpandMacros();
    EXPECT_EQ(x.FileName, kv::TempDir + "a.ini");
    EXPECT_EQ(x.ObjectName, "<tmp>");
    EXPECT_EQ(x.Value, kv::TempDir);
    // The display text is the expanded file name.
    EXPECT_EQ(x.GetDisplayText(), kv::TempDir + "a.ini");
}

}  // namespace
