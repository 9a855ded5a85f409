/*
 * Tests TQuellboxSettingsStore, which loads and saves a TQuellboxIni at FileName and keeps the
 * autostart entry in step with AutoRun. Each test works in its own temporary folder. Load has to
 * come first, because Save refuses before a load and refuses without a file name. A file that
 * cannot be read is copied aside before anything writes over it, and KeptAsideMessage lists those
 * copies for the user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <cerrno>

#include "app/qbSettings.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XSysUtils.h"
#include "platform/Autostart.h"
#include "support/RefusedSystemCall.h"
#include "support/TempRoot.h"

namespace {

// Reads the whole file as raw bytes. A missing file gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file with exactly these bytes.
void WriteAll(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

class SettingsStoreTest : public testing::Test {
protected:
    // The store works on the fixture's ini, so the tests set fields on ini and the store saves
    // them.
    SettingsStoreTest() : store(ini) { store.FileName = root.Path() + SettingsFileName; }
    // CardModeActive is global, so it is reset here to keep one test's portable mode out of the
    // next test.
    ~SettingsStoreTest() override { CardModeActive = false; }
    // Checks whether the desktop autostart file for the program's value name exists.
    bool EntryExists() { return std::filesystem::exists(platform::AutostartEntryFile(AutoRunValueName)); }

    qbtest::TempRoot root;
    TQuellboxIni ini;
    TQuellboxSettingsStore store;
    // Only written into the autostart entry as the program's path; no file has to exist there.
    const std::string program = "/opt/quellbox/quellbox";
};

}  // namespace

TEST_F(SettingsStoreTest, MissingFileGivesTheResetValues)
{
    // A missing file still counts as loaded, so a later Save is allowed to write.
    EXPECT_EQ(store.Load(), TQuellboxSettingsStore::TLoadResult::Missing);
    EXPECT_TRUE(store.Loaded());
    EXPECT_EQ(ini.AutoCleanMinutes, 30);
    EXPECT_TRUE(store.KeptAside().empty());
}

TEST_F(SettingsStoreTest, SaveAndLoadAgainCompressed)
{
    store.Load();
    ini.AutoCleanMinutes = 12;
    ini.Form_Width = 777;
    ini.AdvServers()->Add()->Domain = "example.org";
    ASSERT_TRUE(store.Save(true, program));
    // A plain settings file begins with "object", so a file that does not begin with it was
    // written compressed.
    EXPECT_NE(ReadAll(store.FileName).rfind("object", 0), 0u);  // compressed

    TQuellboxIni back;
    TQuellboxSettingsStore backStore(back);
    backStore.FileName = store.FileName;
    back.Form_Maximized = true;
    EXPECT_EQ(backStore.Load(), TQuellboxSettingsStore::TLoadResult::Loaded);
    EXPECT_EQ(back.AutoCleanMinutes, 12);
    EXPECT_EQ(back.Form_Width, 777);
    EXPECT_FALSE(back.Form_Maximized);  // not in the file: false, not what was held
    ASSERT_EQ(back.AdvServers()->Count(), 1);
}

TEST_F(SettingsStoreTest, NothingIsSavedBeforeTheFolderIsOpenAndLoaded)
{
    std::string error;
    ASSERT_TRUE(platform::WriteAutostartEntry(AutoRunValueName, program, {"/a"}, error));
    // Not loaded: every key is 0, AutoRun 0 would remove the user's autostart entry.
    EXPECT_FALSE(store.Save(true, program));
    store.Load();
    // Even after the load, a save called with false as its first argument writes no file.
    EXPECT_FALSE(store.Save(false, program));
    EXPECT_FALSE(std::filesystem::exists(store.FileName));
    EXPECT_TRUE(EntryExists());
    // This store has no FileName, so its save refuses even after a load.
    TQuellboxSettingsStore noName(ini);
    noName.Load();
    EXPECT_FALSE(noName.Save(true, program));
    EXPECT_TRUE(EntryExists());
}

TEST_F(SettingsStoreTest, AutostartFollowsAutoRun)
{
    store.Load();
    // AutoRun 1 writes an entry that names the program, and AutoRun 0 removes it again.
    ini.AutoRun = 1;
    ASSERT_TRUE(store.Save(true, program));
    ASSERT_TRUE(EntryExists());
    EXPECT_NE(ReadAll(platform::AutostartEntryFile(AutoRunValueName)).find(program), std::string::npos);
    ini.AutoRun = 0;
    ASSERT_TRUE(store.Save(true, program));
    EXPECT_FALSE(EntryExists());
}

TEST_F(SettingsStoreTest, PortableModeLeavesAutostartAlone)
{
    store.Load();
    // AutoRun 2 also writes an entry.
    ini.AutoRun = 2;
    ASSERT_TRUE(store.Save(true, program));
    ASSERT_TRUE(EntryExists());
    // In portable mode the save still writes the file but leaves the existing autostart entry as
    // it is.
    CardModeActive = true;
    ini.AutoRun = 0;
    ASSERT_TRUE(store.Save(true, program));
    EXPECT_TRUE(EntryExists());
    CardModeActive = false;
    store.Load();
    EXPECT_EQ(ini.AutoRun, 0);  // what the portable save wrote
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideBeforeItIsWrittenOver)
{
    // Settings text that stops in the middle of a value.
    const std::string damaged = "object qbIni: TQuellboxIni\n  lgID = 3\n  AutoCleanMinutes = ";  // cut off
    WriteAll(store.FileName, damaged);
    EXPECT_EQ(store.Load(), TQuellboxSettingsStore::TLoadResult::Damaged);
    // Clears the error that the failed load left, so it does not carry into the save.
    XError.Clear();
    ASSERT_FALSE(store.KeptAside().empty());
    EXPECT_EQ(ReadAll(store.KeptAside()), damaged);
    // The copy is a separate file next to the original.
    EXPECT_NE(store.KeptAside(), store.FileName);
    ASSERT_TRUE(store.Save(true, program));
    EXPECT_EQ(ReadAll(store.KeptAside()), damaged);  // the copy outlives the save
    EXPECT_NE(ReadAll(store.FileName), damaged);
}

TEST_F(SettingsStoreTest, ADamagedFileThatCannotBeKeptAsideIsNotWrittenOver)
{
    const std::string damaged = "\x78\x9c garbage";
    WriteAll(store.FileName, damaged);
    // A read-only folder: no copy can be made beside the file.
    std::filesystem::permissions(root.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // Some accounts can still write to the folder despite its permissions; the test cannot show
    // anything then, so it restores the right and skips.
    if (::access(root.Path().c_str(), W_OK) == 0) {
        std::filesystem::permissions(root.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_EQ(store.Load(), TQuellboxSettingsStore::TLoadResult::Damaged);
    // No copy could be made, so KeptAside stays empty and the damaged file is left unchanged.
    EXPECT_TRUE(store.KeptAside().empty());
    std::filesystem::permissions(root.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // Now the copy can be made: the save makes it first, then writes.
    XError.Clear();
    // The save first makes the copy that the load could not make, and only then writes over the
    // file.
    ASSERT_TRUE(store.Save(true, program));
    ASSERT_FALSE(store.KeptAside().empty());
    EXPECT_EQ(ReadAll(store.KeptAside()), damaged);
}

// Where the system refuses faccessat2 with EPERM (the seccomp profiles of older container
// runtimes), a healthy settings file loads at every start: nothing is kept aside as damaged and
// the save writes the settings read, not the defaults.
TEST_F(SettingsStoreTest, AHealthyFileLoadsWhereFaccessat2IsRefused)
{
    // Saves a healthy compressed file holding 12 before the restricted child process starts.
    store.Load();
    ini.AutoCleanMinutes = 12;
    ASSERT_TRUE(store.Save(true, program));
    // Runs the lambda in a child process where faccessat2 fails with EPERM and returns what it
    // reports. It returns nothing when no such filter could be installed.
    const std::optional<std::string> starts = qbtest::InAChildWithout("faccessat2", EPERM, [&] {
        std::string said;
        // Two starts in turn; the second loads the file that the first one saved.
        for (int start = 0; start < 2; ++start) {
            TQuellboxIni back;
            TQuellboxSettingsStore backStore(back);
            backStore.FileName = store.FileName;
            const bool loaded = backStore.Load() == TQuellboxSettingsStore::TLoadResult::Loaded;
            said += std::string(loaded ? "loaded " : "not loaded ") + std::to_string(back.AutoCleanMinutes);
            said += backStore.KeptAside().empty() ? "" : " kept aside";
            said += backStore.Save(true, program) ? " saved|" : " not saved|";
        }
        // Appends the name of any file in the folder whose name contains "damaged". The expected
        // text has none.
        for (const auto& entry : std::filesystem::directory_iterator(root.Path()))
            if (entry.path().filename().string().find("damaged") != std::string::npos) said += entry.path().filename().string();
        return said;
    });
    if (!starts) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(*starts, "loaded 12 saved|loaded 12 saved|");
}

TEST(KeptAsideMessage, NamesEveryCopyOnce)
{
    // Loads the built-in English language so the message text can be searched.
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    EXPECT_EQ(KeptAsideMessage({}), "");
    // Empty paths are left out, so a list holding only empty paths gives no message.
    EXPECT_EQ(KeptAsideMessage({"", ""}), "");
    const std::string text = KeptAsideMessage({"/h/q/quellbox.damaged.ini", "", "/h/q/Accounts.damaged.ini"});
    EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
    // The copies are joined by CR LF in the given order, and the empty path between them is
    // dropped.
    EXPECT_NE(text.find("/h/q/quellbox.damaged.ini\r\n/h/q/Accounts.damaged.ini"), std::string::npos) << text;
    // Clears the language so later tests start without one loaded.
    Lg.Clear();
}
