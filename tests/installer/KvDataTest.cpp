/*
 * Checks the installer's built-in English language data and its program-role detection. The
 * fixture clears the global CurrentLanguage before and after each test, because creating a TData
 * loads the built-in container and makes English current for the whole process. The tests read the
 * container directly, look up words by the keys of KvXRes.h, format them, parse the help item, and
 * save and reload the language. The last test maps executable paths to setup or uninstall.
 */
#include "installer/KvData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "installer/KvProgramRole.h"
#include "installer/KvlgStream.h"
#include "shared/KvRStream.h"
#include "shared/KvRtf.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

using namespace kvinst;

namespace {

// The keys of KvXRes.h, read from the header itself so the test follows it.
std::vector<std::string> ResourceKeys()
{
    // The header is read from the source tree at run time; a missing file gives no keys, and the
    // count check then fails.
    std::ifstream in(std::string(QB_SOURCE_DIR) + "/shared/KvXRes.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<std::string> keys;
    // Group 2 is the quoted value, which is the key actually looked up, not the constant's name.
    const std::regex re("constexpr const char\\* (\\w+) = \"(\\w+)\";");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[2]);
    return keys;
}

// Stored texts mark line breaks with the literal #13#10. Expectations are written the same way and
// converted to CRLF here before comparing.
std::string Lines(const std::string& stored) { return ReplaceText("#13#10", "\r\n", stored, true); }

class KvDataTest : public testing::Test {
protected:
    void SetUp() override { CurrentLanguage.Clear(); }
    void TearDown() override
    {
        CurrentLanguage.Clear();
        // As well as clearing the words, the header is reset to a default-constructed one.
        const TKvXLanguageHeader empty;
        CurrentLanguage.Header.Assign(&empty);
    }
};

}  // namespace

TEST_F(KvDataTest, TheBuiltInContainer)
{
    // The container is read straight from the built-in bytes, without a TData.
    TMemoryStream s(BuiltinEnglishLanguageFile());
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &s));
    EXPECT_EQ(c.Header().Type, 1u);
    EXPECT_EQ(c.Header().Version, 1u);
    EXPECT_EQ(c.Header().Name, "English");
    EXPECT_EQ(c.Header().Id2, 1u);
    EXPECT_EQ(c.Header().Id3, 3u);
    EXPECT_EQ(c.Header().Id4, 0u);
    EXPECT_EQ(c.Header().Id5, 0u);
    // There are three entries, with the negative kinds checked below.
    ASSERT_EQ(c.Header().EntryCount, 3);
    EXPECT_EQ(c.GetEntryKind(0), -24);
    EXPECT_EQ(c.GetEntryKind(1), -25);
    EXPECT_EQ(c.GetEntryKind(2), -26);

    TMemoryStream record;
    ASSERT_TRUE(c.ExtractByIndex(0, record));
    // The first entry is the 97-byte language header: ID 9, kind 1, version 3 and six strings, of
    // which only the name and the publisher are set.
    EXPECT_EQ(record.Size(), 97);
    TKvXLanguageHeader h;
    ASSERT_TRUE(ReadLanguageHeader(h, record));
    EXPECT_EQ(h.LangID, 9);
    EXPECT_EQ(h.Kind, 1);
    EXPECT_EQ(h.Version, 3);
    const std::array<std::string, 6> strings = {"English", "", "Korvane Marketing & Publishing", "", "", ""};
    EXPECT_EQ(h.Strings, strings);
}

TEST_F(KvDataTest, CreatingTheModuleMakesEnglishCurrent)
{
    int updates = 0;
    // The counter is reset after registering, so only updates made while the TData exists are
    // counted.
    TLanguageInitObject* listener = RegisterLanguageProc([&] { ++updates; });
    updates = 0;
    {
        TData data;
        EXPECT_TRUE(data.Loaded);
        ASSERT_NE(data.EngStream, nullptr);
        EXPECT_EQ(data.FindComponent("EngStream"), data.EngStream);
        EXPECT_TRUE(data.EngStream->Compressed);
        // The component holds the built-in bytes unchanged and marks them as compressed.
        EXPECT_EQ(data.EngStream->BinStream().DataString(), BuiltinEnglishLanguageFile());
    }
    // The listener is removed before the checks, and the language set by TData stays current after
    // the TData is destroyed.
    UnregisterLanguageObject(listener);
    EXPECT_GE(updates, 1);
    EXPECT_EQ(CurrentLanguage.GetLangID(), 9);
    EXPECT_EQ(CurrentLanguage.GetLangName(), "English");
    // The ID is also stored as a word, in hex with a dollar sign: 9 gives $0009.
    EXPECT_EQ(CurrentLanguage.GetWord("LangID"), "$0009");
    EXPECT_EQ(CurrentLanguage.Header.Kind, 1);
    EXPECT_EQ(CurrentLanguage.Header.Version, 3);
    EXPECT_EQ(CurrentLanguage.GetWord(kvres::CapOK), "OK");
}

TEST_F(KvDataTest, TheEnglishTextsTheWindowsQuote)
{
    TData data;
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {kvres::CapErrorStartingSetup, "Error Starting Setup"},
        {kvres::MsgSetupInvalidParameters, "Setup initialization parameters are incorrect!"},
        {kvres::MsgSetupDataCorrupted, "Setup data file is corrupted %s"},
        {kvres::MsgSetupAdministratorNeeded, "You must have administrative privileges to install #13#10%s"},
        {kvres::CapWarning, "Warning"},
        {kvres::MsgSetupFolderContainsOldVer,
         "You are not allowed to install %s in selected folder. Please select another folder."},
        {kvres::MsgSetupFolderNeedsReinstallVer,
         "Setup was unable to find %s in selected folder. To proceed with installation select folder that contains %s."},
        {kvres::CapClosing, "Closing"},
        {kvres::MsgUnableCloseApplication, "Unable to automatically close %s!#13#10Exit from %s and then click OK."},
        {kvres::CapExitSetup, "Exit Setup"},
        {kvres::CapResume, "Resume"},
        {kvres::MsgExitSetupWarning,
         "Setup is not complete. If you quit the Setup program now, the program will not be installed.#13#10#13#10"
         "You may run the Setup program at later time to complete the installation.#13#10#13#10To continue "
         "installing the program, click Resume.#13#10#13#10To quit the Setup program, click Exit Setup."},
        {kvres::TxtSetupWelcome,
         "This will install %s on your computer.#13#10#13#10It is recommended that you close all other applications "
         "before continuing.#13#10#13#10Click Next to continue, or Cancel to exit Setup."},
        {kvres::TxtSetupInstallFolder, "Setup will install %s to the following folder"},
        {kvres::TxtSetupInstallFolderFound, "Setup found %s in following folder"},
        {kvres::TxtSetupInstallFolderNotFound, "Setup was unable to find %s"},
        {kvres::TxtSetupFinish, "Setup has finished installing %s on your computer.#13#10#13#10Click Finish to exit Setup."},
        {kvres::CapRemovingProgramFromYourComputer, "Removing Program From Your Computer"},
        {kvres::CapErrorStartingUninstall, "Error Starting Uninstall"},
        {kvres::MsgUnableToOpenUninstallDataFile, "Unable to open uninstall data file %s"},
        {kvres::MsgUninstallAdministratorNeeded,
         "This installation can only be uninstalled by a user with administrative privileges."},
        {kvres::CapConfirmUninstall, "Confirm Uninstall"},
        {kvres::CapRemoving, "Removing"},
        {kvres::CapUninstallComplete, "Uninstall Complete"},
        {kvres::TxtUninstallWelcome,
         "This will completely remove %s and all of it's components from your computer!#13#10#13#10Removing files "
         "from folder:#13#10 %s#13#10#13#10Click Next to continue, or Cancel to exit."},
        {kvres::TxtFilesCreatedBeforeInstallation, "The following files were created before or after the installation."},
        {kvres::TxtUninstallSuccessfullyCompleted, "Uninstall successfully completed"},
        {kvres::CapConfirm, "Confirm"},
        {kvres::MsgConfirmDeleteFolder, "Are you sure you want to delete folder %s and its contents?"},
        {kvres::MsgUnableDelete, "Unable to delete %s"},
        {kvres::CapDelete, "Delete"},
        {kvres::CapDeleteAll, "Delete All"},
        {kvres::CapFinish, "Finish"},
        {kvres::FmtKorvaneUninstallLog, "Korvane Uninstall log"},
        {kvres::MsgErrorNoDefaultBrowser, "Unable to connect to %s#13#10Default web browser not found!"},
        {kvres::MsgErrorNoDefaultMail, "Unable to send mail to %s#13#10Default mail program not found!"},
        {kvres::CapError, "Error"},
        {"LangID", "$0009"},
        {"LangName", "English"},
    };
    // Each text is compared after its #13#10 markers are turned into CRLF.
    for (const Case& c : cases) EXPECT_EQ(CurrentLanguage.GetWord(c.key), Lines(c.text)) << c.key;
}

TEST_F(KvDataTest, EveryKeyHasATextButTwo)
{
    TData data;
    const std::vector<std::string> keys = ResourceKeys();
    // The header holds 133 keys; the count guards against the regex missing some.
    ASSERT_EQ(keys.size(), 133u);
    std::set<std::string> known = {"LangID", "LangName"};
    for (const std::string& key : keys) {
        known.insert(key);
        // Only these two keys may be empty, and every other key must have text.
        const bool none = key == "CapIgnore" || key == "TxtDoNotShowMessageAgain";
        EXPECT_EQ(CurrentLanguage.GetWord(key).empty(), none) << key;
    }
    // One line per key, and no line for a key the program does not know.
    EXPECT_EQ(CurrentLanguage.Words.Count(), static_cast<int>(keys.size()));
    for (int i = 0; i < CurrentLanguage.Words.Count(); ++i) {
        const std::string& line = CurrentLanguage.Words[i];
        EXPECT_EQ(known.count(line.substr(0, line.find('='))), 1u) << line;
    }
}

TEST_F(KvDataTest, PlaceholdersFitWhatTheCallersPass)
{
    TData data;
    // Every "%s" is filled by the arguments the callers give; nothing is left unformatted.
    struct Case {
        const char* key;
        int args;
    } cases[] = {
        {kvres::MsgSetupDataCorrupted, 1},        {kvres::MsgSetupAdministratorNeeded, 1},
        {kvres::MsgSetupFolderContainsOldVer, 1}, {kvres::MsgSetupFolderNeedsReinstallVer, 2},
        {kvres::MsgUnableCloseApplication, 2},    {kvres::TxtSetupWelcome, 1},
        {kvres::TxtSetupInstallFolder, 1},        {kvres::TxtSetupInstallFolderFound, 1},
        {kvres::TxtSetupInstallFolderNotFound, 1}, {kvres::TxtSetupFinish, 1},
        {kvres::TxtUninstallWelcome, 2},          {kvres::MsgUnableToOpenUninstallDataFile, 1},
        {kvres::MsgConfirmDeleteFolder, 1},       {kvres::MsgUnableDelete, 1},
        {kvres::MsgFileAlreadyExistsReplaceVersion1, 3}, {kvres::MsgFileAlreadyExistsReplaceVersion2, 2},
        {kvres::MsgFileAlreadyExistsRename, 3},   {kvres::MsgSetupErrorCreatingData, 1},
        {kvres::MsgUnableCreateFile, 1},          {kvres::MsgUnableCreateFolder, 1},
        {kvres::MsgErrorWritingUninstallData, 1}, {kvres::MsgErrorNoDefaultBrowser, 1},
        {kvres::MsgErrorNoDefaultMail, 1},        {kvres::MsgSetupGroupNotUsable, 1},
        {kvres::MsgFolderNotWritable, 1},         {kvres::MsgPathNotUsable, 2},
        {kvres::MsgSystemSays, 1},                {kvres::MsgSetupGroupTooLong, 2},
        {kvres::MsgSetupGroupPathTooLong, 2},     {kvres::MsgSetupFolderTooLong, 2},
        {kvres::MsgSetupFolderPathTooLong, 2},
        {kvres::TxtSetupFinishIncomplete, 1},    {kvres::MsgFileInTheWay, 1},
    };
    for (const Case& c : cases) {
        const std::string format = CurrentLanguage.GetWord(c.key);
        std::string out;
        // Only cases with 1 to 3 arguments are formatted; any other count leaves the output empty,
        // and the 'A' check then fails.
        if (c.args == 1) out = SafeFormat(format, "A");
        if (c.args == 2) out = SafeFormat(format, "A", "B");
        if (c.args == 3) out = SafeFormat(format, "A", "B", "C");
        // No '%' may remain, the first argument must appear, and the result must differ from the
        // format, so a text that lost its placeholder fails.
        EXPECT_EQ(out.find('%'), std::string::npos) << c.key << ": " << out;
        EXPECT_NE(out.find('A'), std::string::npos) << c.key;
        EXPECT_NE(out, format) << c.key;
    }
}

TEST_F(KvDataTest, TheHelpItemIsRichText)
{
    TData data;
    // There is exactly one binary item, the help text.
    ASSERT_EQ(CurrentLanguage.Bins.Count(), 1);
    const TKvXBinItem* help = CurrentLanguage.Bins.GetItem(0);
    EXPECT_EQ(help->Name, "help");
    EXPECT_EQ(help->ItemType, "rtf");
    TRtfDocument doc;
    std::string error;
    // The item must parse as RTF, and its plain text must contain the help title.
    ASSERT_TRUE(ReadRtf(help->Data.DataString(), doc, error)) << error;
    EXPECT_NE(RtfPlainText(doc).find("Setup Help"), std::string::npos);
}

TEST_F(KvDataTest, TheBuiltInEnglishByKindAndVersion)
{
    struct Case {
        int32_t kind, version;
        bool result;
    } cases[] = {{0, 0, true}, {1, 3, true}, {1, 4, false}};
    // Kind 0 with version 0 is accepted, as are the container's own kind 1 and version 3, while
    // version 4 is refused.
    for (const Case& c : cases) {
        TMemoryStream s(BuiltinEnglishLanguageFile());
        TKvXLanguage l;
        EXPECT_EQ(LoadLanguage(l, s, c.kind, false, c.version), c.result) << c.kind << "/" << c.version;
    }
}

TEST_F(KvDataTest, SavedAndLoadedBackTheBuiltInEnglishIsTheSame)
{
    TData data;
    TMemoryStream saved;
    // Saving the current language and loading it back with the built-in kind and version must
    // return the same ID, name, words and help bytes.
    ASSERT_TRUE(SaveLanguage(CurrentLanguage, saved));
    TKvXLanguage back;
    ASSERT_TRUE(LoadLanguage(back, saved, 1, false, 3));
    EXPECT_EQ(back.GetLangID(), 9);
    EXPECT_EQ(back.GetLangName(), "English");
    EXPECT_EQ(back.Words.Text(), CurrentLanguage.Words.Text());
    ASSERT_EQ(back.Bins.Count(), 1);
    EXPECT_EQ(back.Bins.GetItem(0)->Name, "help");
    EXPECT_EQ(back.Bins.GetItem(0)->ItemType, "rtf");
    EXPECT_EQ(back.Bins.GetItem(0)->Data.DataString(), CurrentLanguage.Bins.GetItem(0)->Data.DataString());
}

TEST(KvProgramRole, TheFileNameChoosesTheRole)
{
    struct Case {
        const char* path;
        TKvProgramRole role;
    } cases[] = {
        {"/opt/korvane/kvuinst3", TKvProgramRole::Uninstall},
        {"kvuinst3", TKvProgramRole::Uninstall},
        {"/x/KVUINST3", TKvProgramRole::Uninstall},
        {"/x/KvUInst3.exe", TKvProgramRole::Uninstall},
        {"/x/kvuinst3.exe", TKvProgramRole::Uninstall},
        {"/x/KVUINST3.EXE", TKvProgramRole::Uninstall},
        {"C:\\Program Files\\Korvane\\KVUINST3.EXE", TKvProgramRole::Uninstall},
        {"/tmp/kvsetup-1/setup", TKvProgramRole::Setup},
        {"/x/kvuinst3.bak", TKvProgramRole::Setup},
        {"/x/kvuinst", TKvProgramRole::Setup},
        {"/x/my-kvuinst3", TKvProgramRole::Setup},
        {"/kvuinst3/setup", TKvProgramRole::Setup},
        {"", TKvProgramRole::Setup},
    };
    // Only the last path component counts, split at / or \. The name kvuinst3, with or without
    // .exe and in any letter case, means uninstall. Other extensions, a shorter or prefixed name,
    // a folder called kvuinst3 and an empty path all mean setup.
    for (const Case& c : cases) EXPECT_EQ(ProgramRole(c.path), c.role) << c.path;
}
