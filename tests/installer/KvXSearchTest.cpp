// The version search: where a previous installation is found (folder and registry searches,
// the four forms of an uninstall command), which versions match, and the choice of the
// uninstall entry's key name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstall.h"
#include "installer/InstallerTestUtil.h"
#include "platform/Registry.h"

using namespace insttest;
using namespace std::string_literals;

namespace {

// Short names for the two registry roots used by the searches and by the uninstall entries.
constexpr uint32_t HKCU = platform::HKEY_CURRENT_USER;
constexpr uint32_t HKLM = platform::HKEY_LOCAL_MACHINE;

// Holds the setup whose Objects receive the searches. Tests that loop call ResetState and clear
// Objects, so globals and searches do not carry over from case to case.
class SearchTest : public InstallerTest {
protected:
    // Search kind and compare mode default to 0, the kind whose match sets MacroOld.
    TKvXInstFolderSearchVersionObject* AddFolderSearch(const std::string& file, const std::string& min,
                                                       const std::string& max, uint8_t kind = 0, uint8_t mode = 0)
    {
        auto* s = new TKvXInstFolderSearchVersionObject;
        s->FileName = file;
        s->MinVersion = min;
        s->MaxVersion = max;
        s->SearchKind = kind;
        s->CompareMode = mode;
        setup.Objects.Add(s);
        return s;
    }
    TKvXInstRegSearchVersionObject* AddRegSearch(uint32_t rootKey, const std::string& value, const std::string& file,
                                                 uint8_t kind = 0)
    {
        platform::TRegistry reg(rootKey);
        EXPECT_TRUE(reg.OpenKey("Software\\Test\\App", true));
        EXPECT_TRUE(reg.WriteString("Uninstall", value));
        auto* s = new TKvXInstRegSearchVersionObject;
        s->Root = rootKey;
        s->Key = "Software\\Test\\App";
        s->ValueName = "Uninstall";
        s->FileName = file;
        s->MinVersion = "1.0.0.0";
        s->MaxVersion = "9.0.0.0";
        s->SearchKind = kind;
        setup.Objects.Add(s);
        return s;
    }
    // The trailing slash lets file names be appended directly and matches the form of MacroOld,
    // which ends in a slash.
    std::string Dir(const std::string& name) const { return root.Path() + name + "/"; }

    TKvXInstall setup;
};

}  // namespace

TEST(SearchObjects, RecordsAndDefaults)
{
    TKvXInstRegSearchVersionObject r;
    EXPECT_EQ(r.TypeCode, -1210);
    EXPECT_EQ(r.Stage, 3);
    EXPECT_EQ(r.Root, HKCU);
    EXPECT_EQ(TKvXInstFolderSearchVersionObject().TypeCode, -1200);
    r.Conditions = {};
    r.FileName = "bin\\qb";
    r.MinVersion = "4.0.0.0";
    r.MaxVersion = "4.99.0.0";
    r.SearchKind = 1;
    r.CompareMode = 2;
    r.Root = HKLM;
    r.Key = "K";
    r.ValueName = "V";
    TMemoryStream s;
    ASSERT_TRUE(r.SaveToStream(3000, s));
    // The expected bytes follow the field order: a fixed prefix and 32 zero bytes, then the
    // conditions, file name, min and max through LStr. After those come kind and mode as single
    // bytes, the root through Le32, then key and value name.
    const std::string expected = "\0\x03\0\0\0\0\0\0\0"s + std::string(32, '\0') + LStr("") + LStr("bin\\qb") +
                                 LStr("4.0.0.0") + LStr("4.99.0.0") + "\x01\x02"s + Le32(HKLM) + LStr("K") + LStr("V");
    EXPECT_EQ(s.DataString(), expected);
    s.SetPosition(0);
    TKvXInstRegSearchVersionObject back;
    ASSERT_TRUE(back.LoadFromStream(3000, s));
    // Load must restore every field. Changing only the case of ValueName breaks IsEqual, so the
    // comparison is case-sensitive.
    EXPECT_TRUE(back.IsEqual(&r));
    back.ValueName = "v";
    EXPECT_FALSE(back.IsEqual(&r));
}

TEST(SearchObjects, ProgramPathOfACommand)
{
    struct Case {
        const char* value;
        const char* path;
    } cases[] = {
        {"kvuinst3.exe -f\"C:\\Apps\\QB\\setup.ui3\" -x", "C:\\Apps\\QB\\setup.ui3"},
        {"\"C:\\Setup\\unins.exe\" \"/UNINST=C:\\Apps\\QB\\qb.log\"", "C:\\Apps\\QB\\qb.log"},
        {"\"C:\\Program Files\\kvuinst3.exe\" \"C:\\Apps\\QB\\qb.ui3\"", "C:\\Apps\\QB\\qb.ui3"},
        {"\"C:\\Apps\\QB\\uninstall.exe\"", "C:\\Apps\\QB\\uninstall.exe"},
        {"C:\\Apps\\QB\\uninstall.exe /S", ""},
        {"x -F\"a\" -f\"b\"", "a"},  // found with exact case, cut at the first in any case
    };
    // The forms covered are a -f"…" marker, a /UNINST= marker, a quoted path after a blank, and a
    // lone quoted path. An unquoted command without a marker yields "".
    for (const Case& c : cases) EXPECT_EQ(ProgramPathFromCommand(c.value), c.path) << c.value;
    EXPECT_EQ(ProgramPathFromCommand("x -F\"a\""), "a");
}

TEST_F(SearchTest, FolderSearchRangesAndModes)
{
    struct Case {
        const char* installed;
        const char* min;
        const char* max;
        uint8_t mode;
        bool found;
        bool folderHolds;
    } cases[] = {
        {"4.5.0.0", "4.0.0.0", "4.99.0.0", 0, true, true},
        {"5.0.0.0", "4.0.0.0", "4.99.0.0", 0, false, false},
        {"4.10.0.0", "4.0.0.0", "4.9.0.0", 0, false, false},  // 4.10 lies above 4.9
        {"4.9.7.9", "4.0.0.0", "4.9.0.0", 0, true, true},      // release and build not compared in mode 0
        {"4.5.0.0", "4.0.0.0", "4.99.0.0", 1, true, true},     // mode 1: builds 0 to 0
        {"4.5.0.3", "4.0.0.0", "4.99.0.0", 1, false, false},
        {"4.5.0.3", "4.0.0.2", "4.99.0.4", 1, true, true},
        {"9.0.0.0", "4.0.0.0", "4.99.0.0", 2, true, false},  // mode 2: any file is a previous version
        {"", "0.0.0.0", "0.0.0.0", 0, true, true},            // no version information: 0.0.0.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " mode " + std::to_string(c.mode));
        ResetState();
        setup.Objects.Clear();
        // Each installed version gets its own folder, so a file written for one case cannot be
        // found in another.
        const std::string folder = Dir("QB" + std::string(c.installed));
        if (*c.installed)
            WriteVersioned(folder + "quellbox", c.installed);
        else
            WriteFile(folder + "quellbox", "no version here");
        AddFolderSearch(folder + "quellbox", c.min, c.max, 0, c.mode);
        setup.SearchPreviousVersions();
        // MacroOld becomes the folder of the matched file, slash included, and stays "" when
        // nothing matches.
        EXPECT_EQ(kvinst::MacroOld, c.found ? folder : "");
        if (c.found) {
            EXPECT_EQ(CompareVersions(kvinst::OldVersion, StrToKvVersion(c.installed)), 0);
        }
        // FolderHoldsVersion agrees with the search except in mode 2: any file is then found as
        // previous, while the folder test still reports false.
        EXPECT_EQ(setup.FolderHoldsVersion(folder, 0), c.folderHolds);
    }
}

TEST_F(SearchTest, NothingFoundKeepsTheEarlierVersion)
{
    AddFolderSearch(Dir("none") + "quellbox", "1.0.0.0", "9.0.0.0");
    // A stale folder from before must be cleared when no search finds anything, and OldVersion
    // must stay empty.
    kvinst::MacroOld = "/stale/";
    kvinst::OldVersion = TKvVersion{};
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, "");
    EXPECT_EQ(CompareVersions(kvinst::OldVersion, TKvVersion{}), 0);
    EXPECT_FALSE(setup.FolderHoldsVersion(Dir("none"), 0));
}

TEST_F(SearchTest, TheFirstMatchOfEachKindWins)
{
    WriteVersioned(Dir("a") + "quellbox", "4.1.0.0");
    WriteVersioned(Dir("b") + "quellbox", "4.2.0.0");
    WriteVersioned(Dir("c") + "qb.exe", "4.3.0.0");
    AddFolderSearch(Dir("missing") + "quellbox", "4.0.0.0", "4.99.0.0", 0);
    AddFolderSearch(Dir("a") + "quellbox", "4.0.0.0", "4.99.0.0", 0);
    AddFolderSearch(Dir("b") + "quellbox", "4.0.0.0", "4.99.0.0", 0);
    auto* previous = AddFolderSearch("<install>..\\c\\qb.exe", "4.0.0.0", "4.99.0.0", 1);
    AddFolderSearch(Dir("b") + "quellbox", "4.0.0.0", "4.99.0.0", 1);
    AddFolderSearch(Dir("b") + "quellbox", "4.0.0.0", "4.99.0.0", 7);  // other kinds are passed over
    kvinst::MacroInstall = Dir("install");
    std::filesystem::create_directories(Dir("install"));
    // Searches run in list order and the first match of each kind wins. For kind 0 the missing
    // file is passed over and a (4.1) wins over b. For kind 1 the <install> path sets
    // MacroPrevious. Kind 7 sets nothing.
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, Dir("a"));
    EXPECT_EQ(CompareVersions(kvinst::OldVersion, TKvVersion{4, 1, 0, 0}), 0);
    EXPECT_EQ(kvinst::MacroPrevious, Dir("install") + "../c/");
    // The macro is expanded into the object itself, with backslashes turned into slashes.
    EXPECT_EQ(previous->FileName, Dir("install") + "../c/qb.exe");  // expanded in place

    // The folder test takes the file name part of a folder search in the given folder.
    EXPECT_TRUE(setup.FolderHoldsVersion(Dir("c"), 1));
    EXPECT_TRUE(setup.FolderHoldsVersion(Dir("b"), 1));
    EXPECT_FALSE(setup.FolderHoldsVersion(Dir("c"), 0));
    EXPECT_TRUE(setup.FolderHoldsVersion(Dir("b").substr(0, Dir("b").size() - 1), 0));
}

TEST_F(SearchTest, RegistrySearchFindsTheProgramFolder)
{
    struct Case {
        const char* name;
        std::string value;
    };
    const std::string folder = Dir("Apps/QB");
    const Case cases[] = {
        {"-f marker", "kvuinst3 -f\"" + folder + "setup.ui3\""},
        {"/UNINST marker", "\"unins\" \"/UNINST=" + folder + "x.log\""},
        {"quoted after a blank", "\"/usr/bin/kvuinst3\" \"" + folder + "Quellbox.ui3\""},
        {"quoted alone", "\"" + folder + "uninstall\""},
    };
    WriteVersioned(folder + "bin/quellbox", "4.5.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        setup.Objects.Clear();
        // FileName holds a folder part, so the found folder is the command's folder plus "bin/",
        // with the backslash turned into a slash.
        AddRegSearch(HKCU, c.value, "bin\\quellbox");
        setup.SearchPreviousVersions();
        EXPECT_EQ(kvinst::MacroOld, folder + "bin/");
        EXPECT_EQ(CompareVersions(kvinst::OldVersion, TKvVersion{4, 5, 0, 0}), 0);
        // The folder test of a registry search: FileName in the folder given.
        EXPECT_TRUE(setup.FolderHoldsVersion(folder, 0));
        EXPECT_FALSE(setup.FolderHoldsVersion(Dir("Apps"), 0));
    }

    // No marker and no quote: nothing found. A Windows path maps below the root.
    ResetState();
    setup.Objects.Clear();
    AddRegSearch(HKCU, folder + "uninstall /S", "bin\\quellbox");
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, "");
}

TEST_F(SearchTest, WindowsPathsOfAValueLandBelowTheRoot)
{
    WriteVersioned(root.Path() + "Apps/QB/quellbox", "4.5.0.0");
    // The value names a C: drive path, which is mapped under root.Path() where the versioned file
    // was written.
    AddRegSearch(HKCU, "\"C:\\Apps\\QB\\kvuinst3.exe\"", "quellbox");
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, root.Path() + "Apps/QB/");
}

TEST_F(SearchTest, RegistrySearchWithoutAdministratorReadsTheUserRoot)
{
    const std::string folder = Dir("QB");
    WriteVersioned(folder + "quellbox", "4.5.0.0");
    // The value lies under HKEY_CURRENT_USER; the search names HKEY_LOCAL_MACHINE.
    auto* search = AddRegSearch(HKCU, "\"" + folder + "kvuinst3\"", "quellbox");
    // The search names HKLM while the value lives only under HKCU. Without administrator rights
    // the search reads HKCU and finds the folder; with them it reads HKLM and finds nothing.
    search->Root = HKLM;
    kvinst::IsAdministratorAtStart = false;
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, folder);
    EXPECT_EQ(search->Root, HKLM);  // the object keeps its root

    kvinst::IsAdministratorAtStart = true;
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, "");

    // A missing key or value: no path.
    search->ValueName = "Other";
    kvinst::IsAdministratorAtStart = false;
    setup.SearchPreviousVersions();
    EXPECT_EQ(kvinst::MacroOld, "");
}

TEST_F(SearchTest, UninstallKeyChoice)
{
    const std::string log = "/pf/kvui/Quellbox.ui3";
    // An ASSERT inside the lambda only returns from the lambda. A key is created even when the
    // command is empty, so its name counts as taken.
    auto entry = [](const std::string& name, const std::string& command) {
        platform::TRegistry reg(HKCU);
        ASSERT_TRUE(reg.OpenKey(std::string(TKvXInstall::kUninstallKey) + "\\" + name, true));
        if (!command.empty()) {
            ASSERT_TRUE(reg.WriteString("UninstallString", command));
        }
    };
    TStringList keys;
    // ChooseUninstallKey works on the list passed to it, so ReadUninstallKeys must be called again
    // after each batch of new entries.
    TKvXInstall::ReadUninstallKeys(HKCU, keys);
    EXPECT_EQ(keys.Count(), 0);
    EXPECT_EQ(TKvXInstall::ChooseUninstallKey("Quellbox", log, HKCU, keys), "Quellbox");

    entry("Quellbox", "\"/pf/kvui/kvuinst3\" \"/pf/other/Quellbox.ui3\"");
    entry("Other", "\"/pf/kvui/kvuinst3\" \"" + log + "\"");
    TKvXInstall::ReadUninstallKeys(HKCU, keys);
    // Keys come back sorted by name, one per CRLF-ended line.
    EXPECT_EQ(keys.Text(), "Other\r\nQuellbox\r\n");
    // The key "Quellbox" already points at another log, so the choice moves on to the first
    // suffix, _i1.
    EXPECT_EQ(TKvXInstall::ChooseUninstallKey("Quellbox", log, HKCU, keys), "Quellbox_i1");

    entry("quellbox_i1", "");
    entry("QUELLBOX_I2", "\"/pf/kvui/kvuinst3\" \"/PF/KVUI/quellbox.UI3\"");
    TKvXInstall::ReadUninstallKeys(HKCU, keys);
    EXPECT_EQ(TKvXInstall::ChooseUninstallKey("Quellbox", log, HKCU, keys), "QUELLBOX_I2");  // same log, any case
    // _i1 and _i2 are taken whatever their case, and _i2's command names another log, so the next
    // free suffix is _i3. A name with no existing key is returned unchanged.
    EXPECT_EQ(TKvXInstall::ChooseUninstallKey("Quellbox", "/pf/kvui/new.ui3", HKCU, keys), "Quellbox_i3");
    EXPECT_EQ(TKvXInstall::ChooseUninstallKey("Other", log, HKCU, keys), "Other");
}
