// Taking over older data without windows: the picker's folder tests, every stage of the
// version-4 import from a folder in mixed-case names (with missing and damaged files), the
// import of another copy's data files, and the portable copy with its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/qbImport.h"
#include "app/qbIni.h"
#include "app/qbOldData.h"
#include "foundation/XComponent.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "support/PeFile.h"
#include "support/TempRoot.h"
#include "tests/app/OldDataFixture.h"
#include "ui/XDataFolder.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// One call of the import's warning callback as recorded: the message key and the file it names.
// The defaulted equality lets a whole list of them be compared in one EXPECT_EQ.
struct Warning {
    std::string Key;
    std::string Path;
    bool operator==(const Warning&) const = default;
};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, so a
// comparison against expected text simply fails.
std::string FileText(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a fresh temporary root with a prog/ and a data/ folder. Engine objects are
// created whose filter and account files lie in data/, and the ini settings are reset against the
// temporary program folder.
class ImportDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set first, so that ini_.ProgramFolder below takes the temporary folder rather than an
        // earlier one.
        ProgramFolderOverride = root_.Path() + "prog/";
        ASSERT_TRUE(ForceDirs(ProgramFolderOverride));
        ASSERT_TRUE(ForceDirs(Data()));
        CreateEngineObjects();
        ini_.ProgramFolder = ProgramFolderOverride;
        ini_.Reset();
    }
    // Clearing the override keeps the path of a root that no longer exists from reaching the next
    // test.
    void TearDown() override { ProgramFolderOverride.clear(); }
    // Filters must exist before the accounts object, which is built on them. Tests call this again
    // to get empty objects that read back what was saved.
    void CreateEngineObjects()
    {
        engine_ = std::make_unique<TComponent>();
        CreateFilters(engine_.get());
        CreateAccountsObject(engine_.get(), Filters);
        FiltersFileName = Data() + "Filters.ini";
        AccountsFileName = Data() + "Accounts.ini";
    }
    std::string Data() const { return root_.Path() + "data/"; }
    std::string Old() const { return root_.Path() + "Old Quellbox/"; }
    // The callback captures this, so it must not be kept past the fixture. Each warning is
    // appended in the order the import reports it.
    TImportWarning Recorder()
    {
        return [this](const char* key, const std::string& path) { warnings_.push_back({key, path}); };
    }

    qbtest::TempRoot root_;
    std::unique_ptr<TComponent> engine_;
    TQuellboxIni ini_;
    std::vector<Warning> warnings_;
};

// Each case writes its own folder named after the case, so no case sees another's program file.
TEST_F(ImportDataTest, FolderTestsOfThePicker)
{
    struct Case {
        const char* Name;
        std::string Exe;     // the bytes of "QUELLBOX.EXE" (empty: none)
        bool ExeIsFolder;
        bool Passes;
    };
    const Case cases[] = {
        {"lowest", qbtest::PeFileBytes(4, 0, 0, 0), false, true},
        {"highest", qbtest::PeFileBytes(4, 9, 9, 9999), false, true},
        {"version 5", qbtest::PeFileBytes(5, 0, 0, 0), false, false},
        {"version 3", qbtest::PeFileBytes(3, 9, 9, 9999), false, false},
        {"no version record", qbtest::PeFileBytes(4, 1, 0, 0, false), false, false},
        {"no program file", "", false, false},
        {"a folder of that name", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = root_.Path() + c.Name + "/";
        ASSERT_TRUE(ForceDirs(folder));
        if (!c.Exe.empty()) {
            ASSERT_TRUE(qbtest::WriteBytes(folder + "QUELLBOX.EXE", c.Exe));
        }
        // The folder is spelled in lower case while real files are written in upper case. A match
        // by name in another case must still be a file to pass.
        if (c.ExeIsFolder) {
            ASSERT_TRUE(ForceDirs(folder + "quellbox.exe"));
        }
        EXPECT_EQ(Is4xDataFolder(folder), c.Passes);
    }

    // Another copy's data is recognised by Filters.ini or Accounts.ini in any case. quellbox.ini
    // alone, or an empty folder, does not count.
    const struct {
        const char* File;  // nullptr: none
        bool Passes;
    } copies[] = {{"filters.INI", true}, {"ACCOUNTS.ini", true}, {"quellbox.ini", false}, {nullptr, false}};
    for (const auto& c : copies) {
        // For the case without a file, the folder name uses "none".
        const std::string folder = root_.Path() + "copy-" + (c.File ? c.File : "none") + "/";
        ASSERT_TRUE(ForceDirs(folder));
        if (c.File) {
            ASSERT_TRUE(qbtest::WriteBytes(folder + c.File, "x"));
        }
        EXPECT_EQ(Is5xDataFolder(folder), c.Passes) << (c.File ? c.File : "none");
    }
}

// The stages run in the order the import needs: settings first, because they yield the mode handed
// to the accounts. Then custom filters, word lists and finally the log, all from the folder
// written by the fixture helper.
TEST_F(ImportDataTest, Version4FolderArrivesWhole)
{
    ASSERT_TRUE(WriteOldDataFolder(Old()));
    const std::string log = Data() + "quellbox.log";

    // The mode returned here is the one every imported account receives, as the account modes
    // checked below show.
    const TqbFilteringMode mode = Import4xSettings(Old(), ini_, Recorder());
    EXPECT_EQ(mode, qbfmAuto);
    EXPECT_EQ(Import4xAccounts(Old(), mode), 2);
    EXPECT_TRUE(AccountsModified);
    EXPECT_EQ(Import4xCustomFilters(Old()), 1);
    Import4xWordLists(Old(), Recorder());
    EXPECT_TRUE(Import4xLog(Old(), log, Recorder()));
    EXPECT_TRUE(warnings_.empty());

    // The expected values are the ones the fixture helper writes into the old settings.
    const TqbFilterIni& filterIni = *Filters->FilterIni();
    EXPECT_EQ(filterIni.SpFilters, "-101,-107,");
    EXPECT_EQ(filterIni.FrFilters, "-1,");
    EXPECT_TRUE(filterIni.DeleteSize50);
    EXPECT_EQ(filterIni.DeleteSizeKB, 120);
    EXPECT_EQ(filterIni.FrPassword()->ToVector(), Strings{"open sesame"});
    EXPECT_EQ(filterIni.IgnoredWords()->ToVector(), Strings{"the"});
    ASSERT_EQ(filterIni.PrebuiltFiltersIni()->Count(), 1);
    EXPECT_EQ(filterIni.PrebuiltFiltersIni()->GetItem(0)->FilterID, 7);
    EXPECT_TRUE(filterIni.PrebuiltFiltersIni()->GetItem(0)->AlwaysDelete);
    // The active set follows the imported ids: the size filter is in it.
    const auto active = Filters->ActiveSpamFilters()->ToVector();
    // BuiltinSpamFilters(0) must be among the active filters after the import.
    EXPECT_NE(std::find(active.begin(), active.end(), Filters->BuiltinSpamFilters(0)), active.end());

    EXPECT_TRUE(ini_.AutoClean);
    EXPECT_EQ(ini_.AutoCleanMinutes, 15);
    EXPECT_DOUBLE_EQ(ini_.MBDeleted, 12.5);
    EXPECT_DOUBLE_EQ(ini_.MsgDeleted, 40);
    // Windows paths are mapped below the file-system root.
    EXPECT_EQ(ini_.MailSound, root_.Path() + "Sounds/new.wav");
    EXPECT_EQ(ini_.FailedSound, root_.Path() + "Program Files/Quellbox/failed.wav");

    EXPECT_EQ(AccountNames(), (Strings{"Office", "Work"}));
    EXPECT_EQ(AccountModes(), (std::vector<int>{qbfmAuto, qbfmAuto}));
    EXPECT_EQ(ComplexFilterNames(), Strings{"Lottery"});
    EXPECT_EQ(BuiltinTerms("spsubj.dat"), (Strings{"prize", "winner"}));
    EXPECT_EQ(BuiltinTerms("frmail.dat"), Strings{"friend@example.org"});
    EXPECT_EQ(LogSubjects(log), (Strings{"old one", "old two"}));

    // The saves keep the switches of the prebuilt filters that were taken over.
    EXPECT_TRUE(SaveImportedAccounts());
    EXPECT_TRUE(SaveImportedFilters());
    // New objects, so the loads below read the files just saved and not what is still in memory.
    CreateEngineObjects();
    ASSERT_TRUE(Filters->LoadFilterBase(FiltersFileName, nullptr));
    EXPECT_EQ(Filters->FilterIni()->SpFilters, "-101,-107,");
    ASSERT_TRUE(Accounts->LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(AccountNames(), (Strings{"Office", "Work"}));
}

// Only option value 4 gives qbfmShangrilaAuto. The values 0, 5, 7 and -1 all give qbfmNone, and
// none of them raises a warning.
TEST_F(ImportDataTest, FilteringOptionsGiveTheAccountsMode)
{
    const struct {
        int32_t Options;
        TqbFilteringMode Mode;
    } cases[] = {{0, qbfmNone}, {4, qbfmShangrilaAuto}, {7, qbfmNone}, {-1, qbfmNone}, {5, qbfmNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        // The folder name carries the number, for example "old-1/" for -1, so each case reads its
        // own settings.
        const std::string folder = root_.Path() + "old" + std::to_string(c.Options) + "/";
        TOldFolderOptions options;
        options.FilteringOptions = c.Options;
        ASSERT_TRUE(WriteOldDataFolder(folder, options));
        EXPECT_EQ(Import4xSettings(folder, ini_, Recorder()), c.Mode);
    }
    EXPECT_TRUE(warnings_.empty());
}

// Before each import, values unlike the fixture's are set. Neither a missing nor a damaged
// settings file may overwrite them.
TEST_F(ImportDataTest, MissingOrDamagedSettingsLeaveTheUsersSettingsAlone)
{
    const struct {
        const char* Name;
        bool Settings;
        bool Damaged;
    } cases[] = {{"missing", false, false}, {"damaged", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared per case so the expectation below covers only this case's import.
        warnings_.clear();
        TqbFilterIni& filterIni = *Filters->FilterIni();
        filterIni.SpFilters = "-104,";
        filterIni.DeleteSizeKB = 300;
        filterIni.FrPassword()->SetText("mine");
        filterIni.IgnoredWords()->SetText("kept");
        ini_.MBDeleted = 99;
        ini_.MsgDeleted = 7;
        ini_.AutoCleanMinutes = 45;
        const std::string folder = root_.Path() + c.Name + "/";
        TOldFolderOptions options;
        options.Settings = c.Settings;
        options.DamagedSettings = c.Damaged;
        ASSERT_TRUE(WriteOldDataFolder(folder, options));

        EXPECT_EQ(Import4xSettings(folder, ini_, Recorder()), qbfmNone);
        EXPECT_EQ(filterIni.SpFilters, "-104,");
        EXPECT_EQ(filterIni.DeleteSizeKB, 300);
        EXPECT_EQ(filterIni.FrPassword()->ToVector(), Strings{"mine"});
        EXPECT_EQ(filterIni.IgnoredWords()->ToVector(), Strings{"kept"});
        EXPECT_DOUBLE_EQ(ini_.MBDeleted, 99);
        EXPECT_DOUBLE_EQ(ini_.MsgDeleted, 7);
        EXPECT_EQ(ini_.AutoCleanMinutes, 45);
        // Only the damaged file is reported, with ImportFileFailed and the path in the folder's
        // own spelling. A missing settings file stays silent.
        const std::vector<Warning> expected =
            c.Damaged ? std::vector<Warning>{{qbkey::ImportFileFailed, folder + "Ini/QuellBox.INI"}}
                      : std::vector<Warning>{};
        EXPECT_EQ(warnings_, expected);
        // The accounts then come in with mode 0.
        (void)Import4xAccounts(folder, qbfmNone);
    }
    // Checked once after both cases have imported their accounts into the same engine objects.
    EXPECT_EQ(AccountModes(), (std::vector<int>{qbfmNone, qbfmNone}));
}

// A damaged list gives one warning naming that file. The lists after it are still imported.
TEST_F(ImportDataTest, AnUnreadableWordListIsToldAndTheNextFollows)
{
    TOldFolderOptions options;
    options.DamagedList = true;
    ASSERT_TRUE(WriteOldDataFolder(Old(), options));
    Import4xWordLists(Old(), Recorder());
    // The warning names SPFROM.DAT under Custom/ in its upper-case spelling as written in the
    // folder.
    EXPECT_EQ(warnings_, (std::vector<Warning>{{"ymohyktekbfg", Old() + "Custom/SPFROM.DAT"}}));
    EXPECT_EQ(BuiltinTerms("spsubj.dat"), (Strings{"prize", "winner"}));
    EXPECT_EQ(BuiltinTerms("frmail.dat"), Strings{"friend@example.org"});
}

// The steps share one root and one target log, so each step builds on the state the previous one
// left.
TEST_F(ImportDataTest, LogStage)
{
    const std::string log = Data() + "quellbox.log";
    // No old log: nothing, no box.
    ASSERT_TRUE(ForceDirs(root_.Path() + "empty/"));
    // The return value tells whether anything was appended. With no old log, it is false and no
    // warning is recorded.
    EXPECT_FALSE(Import4xLog(root_.Path() + "empty/", log, Recorder()));
    EXPECT_FALSE(fs::exists(log));
    // A damaged old log: a box naming it, the current log untouched.
    ASSERT_TRUE(qbtest::WriteBytes(root_.Path() + "empty/Quellbox.Log", "garbage"));
    EXPECT_FALSE(Import4xLog(root_.Path() + "empty/", log, Recorder()));
    EXPECT_EQ(warnings_, (std::vector<Warning>{{qbkey::ImportFileFailed, root_.Path() + "empty/Quellbox.Log"}}));
    EXPECT_FALSE(fs::exists(log));
    // Appended twice: the log grows, nothing is lost.
    ASSERT_TRUE(WriteOldDataFolder(Old()));
    // Each import appends without checking what the log already holds. Two runs therefore give
    // every entry twice, as the four subjects below show.
    EXPECT_TRUE(Import4xLog(Old(), log, Recorder()));
    EXPECT_TRUE(Import4xLog(Old(), log, Recorder()));
    EXPECT_EQ(LogSubjects(log), (Strings{"old one", "old two", "old one", "old two"}));
}

// Each case starts with new objects and cleared modified flags, so the flags show only what this
// import changed.
TEST_F(ImportDataTest, AnotherCopysDataFiles)
{
    const struct {
        const char* Name;
        bool Accounts;
        bool Filters;
    } cases[] = {{"accounts only", true, false}, {"filters only", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CreateEngineObjects();
        AccountsModified = false;
        FiltersModified = false;
        const std::string folder = root_.Path() + c.Name + "/";
        ASSERT_TRUE(WriteOtherCopyFolder(folder, c.Accounts, c.Filters));
        const TImport5xResult result = Import5xData(folder, nullptr);
        EXPECT_EQ(result.Accounts, c.Accounts);
        EXPECT_EQ(result.Filters, c.Filters);
        EXPECT_EQ(AccountsModified, c.Accounts);
        EXPECT_EQ(FiltersModified, c.Filters);
        // A part that is absent leaves its list empty rather than failing the other part.
        EXPECT_EQ(AccountNames(), c.Accounts ? Strings{"Remote"} : Strings{});
        EXPECT_EQ(ComplexFilterNames(), c.Filters ? Strings{"Remote filter"} : Strings{});
    }
}

// Two paths compare equal when they reach the same folder, through a symbolic link or through a
// ".." step. A different folder or a path that does not exist compares unequal.
TEST_F(ImportDataTest, SameFileObjectSeesThroughLinksAndSpellings)
{
    const std::string a = root_.Path() + "a/";
    ASSERT_TRUE(ForceDirs(a));
    // The std::filesystem overload without an error code throws if the link cannot be made, which
    // ends the test.
    fs::create_directory_symlink(root_.Path() + "a", root_.Path() + "link");
    EXPECT_TRUE(SameFileObject(a, root_.Path() + "link/"));
    EXPECT_TRUE(SameFileObject(a, root_.Path() + "a/../a"));
    EXPECT_FALSE(SameFileObject(a, root_.Path() + "data/"));
    EXPECT_FALSE(SameFileObject(a, root_.Path() + "missing/"));
}

// The program folder holds five files to be carried plus notes.txt, which must stay behind. The
// data folder holds four files to be carried plus the message log. source_ is built from the
// program file, the program folder and the data folder.
class PortableCopyTest : public ImportDataTest {
protected:
    void SetUp() override
    {
        ImportDataTest::SetUp();
        prog_ = ProgramFolderOverride;
        // Each file's content is its prefix and its own name, so a file copied under the wrong
        // name shows up in the comparison.
        for (const char* name : {"quellbox", "mail.wav", "failed.wav", "Spam.flt", "deutsch.qb.XLG", "notes.txt"})
            ASSERT_TRUE(qbtest::WriteBytes(prog_ + name, std::string("file ") + name));
        for (const char* name : {"qb.adv", "quellbox.ini", "Accounts.ini", "Filters.ini", "quellbox.log"})
            ASSERT_TRUE(qbtest::WriteBytes(Data() + name, std::string("data ") + name));
        source_ = {prog_ + "quellbox", prog_, Data()};
        target_ = root_.Path() + "stick/";
        ASSERT_TRUE(ForceDirs(target_));
    }
    std::string prog_;
    TPortableCopySource source_;
    std::string target_;
};

TEST_F(PortableCopyTest, EveryFileUnderItsOwnNameAndTheMarker)
{
    EXPECT_TRUE(CopyPortable(source_, target_, nullptr));
    for (const char* name : {"quellbox", "mail.wav", "failed.wav", "Spam.flt", "deutsch.qb.XLG"})
        EXPECT_EQ(FileText(target_ + name), std::string("file ") + name) << name;
    for (const char* name : {"qb.adv", "quellbox.ini", "Accounts.ini", "Filters.ini"})
        EXPECT_EQ(FileText(target_ + name), std::string("data ") + name) << name;
    // Neither the message log nor anything else of the folders.
    EXPECT_FALSE(fs::exists(target_ + "quellbox.log"));
    EXPECT_FALSE(fs::exists(target_ + "notes.txt"));
    // The marker begins with CardMode=1, and ReadCardMode reads it back as true.
    EXPECT_EQ(FileText(target_ + "card.ini").substr(0, 10), "CardMode=1");
    EXPECT_TRUE(ReadCardMode(target_ + "card.ini"));
}

// A folder sits where a file must be written: Filters.ini makes a data-file copy fail, and
// card.ini makes writing the marker fail.
TEST_F(PortableCopyTest, AFailedCopyOrMarkerFails)
{
    const struct {
        const char* Name;
        const char* FolderInTheWay;  // a folder in the target where a file must go
    } cases[] = {{"copy", "Filters.ini"}, {"marker", "card.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = root_.Path() + c.Name + "/";
        ASSERT_TRUE(ForceDirs(target + c.FolderInTheWay + "/inner"));
        EXPECT_FALSE(CopyPortable(source_, target, nullptr));
        // In both cases no marker is left, so the target is never taken for a portable copy.
        EXPECT_FALSE(IsFile(target + "card.ini"));
        EXPECT_FALSE(ReadCardMode(target + "card.ini"));
        // What was copied before the failure stays.
        EXPECT_TRUE(IsFile(target + "quellbox"));
    }
}

}  // namespace
