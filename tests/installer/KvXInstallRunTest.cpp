// The install and import runs on scripted objects: which objects run (language, component,
// conditions), where their undo records go (logs, cleanup), how failures are reported by
// ErrorMode, and which import objects run for a previous version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "installer/InstallerTestUtil.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstRegObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXUndo.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvRStream.h"
#include "shared/KvXLang.h"
#include "support/BindMount.h"
#include "support/ExchangeRace.h"
#include "support/FileSystemLimits.h"
#include "support/Unchangeable.h"
#include "support/UserLocale.h"

using namespace insttest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> ran;

// An object whose Execute is scripted: it records its run, may set an error code, skip on
// purpose, throw, and returns an undo record (a text object keyed by its name) when it
// succeeds with CreateUndo set.
struct Scripted : TKvXInstCustomObject {
    std::string name;
    int32_t code = 0;
    bool result = true;
    bool skip = false;
    bool throws = false;
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undo) override
    {
        ErrorObject.ClearError();
        Skipped = false;
        ran.push_back(name);
        if (throws) throw std::runtime_error("refused");
        if (code) ErrorObject.SetError(code, 0, "/path/" + name, false);
        Skipped = skip;
        if (result && CreateUndo) {
            auto u = std::make_unique<TKvXInstTextObject>();
            u->Key = name;
            u->Stage = Stage;
            undo = std::move(u);
        }
        return result;
    }
    std::string GetDisplayText() const override { return name; }
};

class InstallRunTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        ran.clear();
        TMemoryStream words(
            "MsgUnableCreateFolder=no folder %s\r\nMsgUnableCreateFile=no file %s\r\n"
            "MsgSetupErrorCreatingData=failed: %s\r\nMsgTrySetupRestart=restart\r\nCapError=Error\r\n"
            "MsgErrorWritingUninstallData=log %s not written\r\nMsgFolderNotWritable=cannot write %s\r\n"
            "MsgPathNotUsable=step %s: %s is no full path\r\nMsgSystemSays=system: %s\r\n"
            "MsgFileInTheWay=in the way %s\r\n");
        CurrentLanguage.ClearAndLoadWords(words, true);
        setup.DefaultFolder = root.Path() + "Quellbox";
        setup.InitMacros();
    }
    void TearDown() override
    {
        CurrentLanguage.Clear();
        InstallerTest::TearDown();
    }
    Scripted* Add(const std::string& name, uint8_t stage = 6)
    {
        auto* o = new Scripted;
        o->name = name;
        o->Stage = stage;
        setup.Objects.Add(o);
        return o;
    }
    bool Run()
    {
        setup.AfterLoad();
        TMemoryStream package;
        return setup.Install(&package);
    }

    TKvXInstall setup;
};

// Answers every message box, noting its text.
struct Messages {
    std::vector<std::string> texts;
    TKvMessageDialogScope scope{[this](const std::string& text, const std::string& caption, int icon, int,
                                       const TKvMsgButtons&) {
        EXPECT_EQ(caption, "Error");
        EXPECT_EQ(icon, 32513);
        texts.push_back(text);
        return 1;
    }};
};

}  // namespace

TEST_F(InstallRunTest, LanguageAndComponentFilters)
{
    kvinst::CurrentLanguageId = 0x0407;
    Add("all");
    Add("german")->Language = 0x0407;
    Add("french")->Language = 0x040C;
    Add("component 1")->Component = 1;
    Add("component 0")->Component = 0;
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"all", "german", "component 0"}));
    EXPECT_TRUE(kvinst::SelectedComponents.test(0));  // none ticked: component 0 added

    ran.clear();
    kvinst::SelectedComponents.reset();
    kvinst::SelectedComponents.set(1);
    setup.Objects.Clear();
    Add("component 1")->Component = 1;
    Add("component 0")->Component = 0;
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"component 1"}));
}

TEST_F(InstallRunTest, ConditionsInPairs)
{
    // A fresh folder, no previous version, entry registered in the user's root.
    struct Case {
        const char* name;
        TKvXInstConditions conditions;
        bool runs;
    } cases[] = {
        {"always", {icAlways}, true},
        {"always and folder has version", {icAlways, icFolderHasVersion}, true},
        {"folder has version", {icFolderHasVersion}, false},
        {"folder has none", {icFolderHasNoVersion}, true},
        {"both of a pair: the first decides", {icFolderHasVersion, icFolderHasNoVersion}, false},
        {"previous", {icPreviousVersion}, false},
        {"no previous", {icNoPreviousVersion}, true},
        {"skip entry", {icSkipUninstallEntry}, false},
        {"no skip", {icNoSkipUninstallEntry}, true},
        {"local machine", {icLocalMachine}, false},
        {"not local machine", {icNotLocalMachine}, true},
        {"all pairs pass", {icFolderHasNoVersion, icNoPreviousVersion, icNoSkipUninstallEntry, icNotLocalMachine}, true},
        {"one pair fails", {icFolderHasNoVersion, icPreviousVersion}, false},
        {"no element", {}, true},
        {"a position without element", TKvXInstConditions::FromBits(1u << 12), true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Add(c.name)->Conditions = c.conditions;
        if (c.runs) expected.push_back(c.name);
    }
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, expected);

    // With a previous installation found and the entry skipped, the other sides run.
    ran.clear();
    setup.Objects.Clear();
    setup.SkipUninstallEntry = true;
    kvinst::MacroOld = root.Path() + "old/";
    Add("previous")->Conditions = {icPreviousVersion};
    Add("no previous")->Conditions = {icNoPreviousVersion};
    Add("skip entry")->Conditions = {icSkipUninstallEntry};
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"previous", "skip entry"}));
}

TEST_F(InstallRunTest, ConditionOnAFolderThatHoldsAVersion)
{
    auto* search = new TKvXInstFolderSearchVersionObject;
    search->FileName = "<install>quellbox";
    search->MinVersion = "5.0.0.0";
    search->MaxVersion = "5.99.0.0";
    search->SearchKind = 1;
    setup.Objects.Add(search);
    Add("has version")->Conditions = {icFolderHasVersion};
    Add("has none")->Conditions = {icFolderHasNoVersion};
    WriteVersioned(kvinst::MacroInstall + "quellbox", "5.10.0.0");
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"has version"}));
}

TEST_F(InstallRunTest, ErrorModesWithAndWithoutCodes)
{
    struct Case {
        const char* name;
        uint8_t errorMode;
        int32_t code;
        bool result;
        bool skip;
        const char* message;  // "" none
        bool aborts;
    } cases[] = {
        {"folder", 1, 9, false, false, "no folder /path/folder", false},
        {"file", 1, 10, false, false, "no file /path/file", false},
        {"other code", 1, 4, false, false, "failed: other code", false},
        {"code with success", 1, 10, true, false, "no file /path/code with success", false},
        {"no code", 1, 0, false, false, "failed: no code", false},
        {"skipped", 1, 0, false, true, "", false},
        {"silent", 0, 10, false, false, "", false},
        {"silent no code", 0, 0, false, false, "", false},
        {"abort", 2, 10, false, false, "no file /path/abort\r\nrestart", true},
        {"abort no code", 2, 0, false, false, "failed: abort no code\r\nrestart", true},
        {"skip never aborts", 2, 0, false, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        setup.Objects.Clear();
        Messages messages;
        Scripted* o = Add(c.name);
        o->ErrorMode = c.errorMode;
        o->code = c.code;
        o->result = c.result;
        o->skip = c.skip;
        Add("after");
        EXPECT_EQ(Run(), !c.aborts);
        if (*c.message)
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(ran.size(), c.aborts ? 1u : 2u);
    }
}

TEST_F(InstallRunTest, ExceptionsBecomeCode8)
{
    Messages messages;
    Scripted* o = Add("throws");
    o->throws = true;
    o->ErrorMode = 1;
    EXPECT_TRUE(Run());
    EXPECT_EQ(messages.texts, std::vector<std::string>{"failed: throws"});
}

TEST_F(InstallRunTest, ProgressPercentsAndTexts)
{
    for (const char* n : {"a", "b", "c"}) Add(n, 7);
    std::vector<std::string> seen;
    setup.OnProgress = [&](TObject*, uint8_t stage, int32_t percent, const std::string& text) {
        seen.push_back(std::to_string(stage) + " " + std::to_string(percent) + " " + text);
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(seen, (std::vector<std::string>{"7 0 a", "7 33 b", "7 67 c"}));
}

TEST_F(InstallRunTest, CleanupStageRecordsAreReplayedAlsoAfterAnAbort)
{
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort);
        setup.Objects.Clear();
        Messages messages;
        auto* temp = new TKvXInstFolderObject;
        temp->Folder = root.Path() + "setup-temp";
        temp->Stage = 13;
        temp->CreateUndo = true;
        setup.Objects.Add(temp);
        bool existedDuringRun = false;
        Scripted* probe = Add("probe");
        probe->ErrorMode = abort ? 2 : 0;
        probe->result = !abort;
        setup.OnProgress = [&](TObject*, uint8_t, int32_t, const std::string& text) {
            if (text == "probe") existedDuringRun = fs::is_directory(root.Path() + "setup-temp");
        };
        EXPECT_EQ(Run(), !abort);
        EXPECT_TRUE(existedDuringRun);
        EXPECT_FALSE(fs::exists(root.Path() + "setup-temp"));
    }
}

TEST_F(InstallRunTest, UninstallOnlyObjectsAreCopiedNotRun)
{
    setup.CreateUninstall = true;
    setup.LogNames = root.Path() + "a.ui3";
    setup.UninstallerPath = root.Path() + "kvuinst3";
    setup.SkipUninstallEntry = true;
    WriteFile(kvinst::MacroInstall + "keep.txt", "kept");
    auto* only = new TKvXInstDelFileObject;
    only->FileName = "<install>keep.txt";
    only->UninstallOnly = true;
    setup.Objects.Add(only);
    Add("made")->CreateUndo = true;
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, std::vector<std::string>{"made"});
    EXPECT_TRUE(fs::exists(kvinst::MacroInstall + "keep.txt"));  // not run
    TKvXUndo log;
    ASSERT_TRUE(log.LoadFromFile(root.Path() + "a.ui3", true));
    ASSERT_EQ(log.Objects.Count(), 2);
    auto* copy = dynamic_cast<TKvXInstDelFileObject*>(log.Objects.Items(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->FileName, kvinst::MacroInstall + "keep.txt");  // expanded before it was copied
    EXPECT_EQ(static_cast<TKvXInstTextObject*>(log.Objects.Items(1))->Key, "made");
    EXPECT_TRUE(fs::exists(root.Path() + "kvuinst3"));  // the uninstaller copy
}

TEST_F(InstallRunTest, LogIndexBeyondTheLogs)
{
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.LogNames = root.Path() + "a.ui3\r\n" + root.Path() + "b.ui3";
    setup.UninstallerPath = root.Path() + "kvuinst3";
    std::vector<std::string> logNames;
    setup.OnProgress = [&](TObject*, uint8_t, int32_t, const std::string&) { logNames.push_back(kvinst::MacroLogName); };
    for (int i : {0, 1, 3}) {
        Scripted* o = Add("log" + std::to_string(i));
        o->LogIndex = static_cast<uint8_t>(i);
        o->CreateUndo = true;
    }
    EXPECT_TRUE(Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"log0", "log1", "log3"}));
    // The uninstaller copy comes last and belongs to log 0.
    EXPECT_EQ(logNames, (std::vector<std::string>{root.Path() + "a.ui3", root.Path() + "b.ui3", "",
                                                  root.Path() + "a.ui3"}));
    TKvXUndo a, b;
    ASSERT_TRUE(a.LoadFromFile(root.Path() + "a.ui3", true));
    ASSERT_TRUE(b.LoadFromFile(root.Path() + "b.ui3", true));
    ASSERT_EQ(a.Objects.Count(), 1);
    ASSERT_EQ(b.Objects.Count(), 1);
    EXPECT_EQ(static_cast<TKvXInstTextObject*>(b.Objects.Items(0))->Key, "log1");
    EXPECT_EQ(b.LogName, root.Path() + "b.ui3");
}

TEST_F(InstallRunTest, AnAbortedInstallWritesNoLog)
{
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.LogNames = root.Path() + "a.ui3";
    setup.UninstallerPath = root.Path() + "kvuinst3";
    Messages messages;
    Add("made")->CreateUndo = true;
    Scripted* o = Add("fails");
    o->ErrorMode = 2;
    o->result = false;
    EXPECT_FALSE(Run());
    EXPECT_FALSE(fs::exists(root.Path() + "a.ui3"));
}

// A log that cannot be saved is named with the system's reason, as a file that cannot be
// written is.
TEST_F(InstallRunTest, ALogThatCannotBeSavedIsReported)
{
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.LogNames = root.Path() + "no such folder/a.ui3";
    setup.UninstallerPath = root.Path() + "kvuinst3";
    Messages messages;
    Add("made")->CreateUndo = true;
    XError.SetError(xeWrite, ENOSPC, "an earlier file", false);  // not the log's reason
    EXPECT_TRUE(Run());  // the install itself is done
    EXPECT_EQ(messages.texts, std::vector<std::string>{"log " + root.Path() +
                                                       "no such folder/a.ui3 not written\r\nsystem: No such file or "
                                                       "directory"});
    EXPECT_EQ(setup.FailedSteps, 1);
}

// A link that cannot be written is named with the system's reason.
TEST_F(InstallRunTest, ALinkThatCannotBeWrittenSaysTheSystemsReason)
{
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    fs::create_directories(menu + "Quellbox.desktop/inside");
    auto* icon = new TKvXInstIconObject;
    icon->LinkName = "Quellbox.lnk";
    icon->Target = "/opt/q";
    icon->ErrorMode = 1;
    setup.Objects.Add(icon);
    Messages messages;
    EXPECT_TRUE(Run());
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"no file " + menu + "Quellbox.desktop\r\nsystem: Is a directory"});
    EXPECT_EQ(setup.FailedSteps, 1);
}

// The system's reason comes in the user's language and the encoding of the user's locale (a
// Russian one in UTF-8, a Brazilian one in ISO-8859-1) and goes to the box as such, a part of
// its own beside the path, which the window layer reads in that encoding.
TEST_F(InstallRunTest, TheSystemsReasonKeepsTheUsersLanguageAndEncoding)
{
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    fs::create_directories(menu + "Quellbox.desktop/inside");
    struct Case {
        const char* locale;
        const char* charset;
        std::string reason;  // EISDIR's text, in the locale's encoding
    };
    const std::vector<Case> cases = {
        {"ru_RU.UTF-8", "UTF-8", "\xd0\xad\xd1\x82\xd0\xbe \xd0\xba\xd0\xb0\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbe\xd0\xb3"},
        {"pt_BR.ISO-8859-1", "ISO-8859-1", "\xc9 um diret\xf3rio"},
    };
    using K = TKvMessageText::TKind;
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ran += qbtest::InUserLocale(c.locale, c.charset, [&] {
            setup.Objects.Clear();
            auto* icon = new TKvXInstIconObject;
            icon->LinkName = "Quellbox.lnk";
            icon->Target = "/opt/q";
            icon->ErrorMode = 1;
            setup.Objects.Add(icon);
            std::vector<TKvMessageText> shown;
            TKvMessageDialogScope scope(nullptr, nullptr,
                                        [&](const TKvMessageText& text, const std::string&, int32_t, int32_t,
                                            const TKvMsgButtons&) {
                                            shown.push_back(text);
                                            return 1;
                                        });
            EXPECT_TRUE(Run());
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Parts(), (std::vector<TKvMessageText::TPart>{{"no file ", K::Text},
                                                                             {menu + "Quellbox.desktop", K::FileName},
                                                                             {"\r\nsystem: ", K::Text},
                                                                             {c.reason, K::LocaleText}}));
        });
    }
    if (ran == 0) GTEST_SKIP() << "no user's locale can be made here";
}

TEST_F(InstallRunTest, NoPackageNoRun)
{
    Add("a");
    setup.AfterLoad();
    EXPECT_FALSE(setup.Install(nullptr));
    EXPECT_TRUE(ran.empty());
}

TEST_F(InstallRunTest, ImportRanges)
{
    struct Case {
        const char* range;
        TKvVersion old;
        bool runs;
    } cases[] = {
        {"4.0;4.99", {4, 5, 0, 0}, true},
        {"4.0;4.99", {5, 0, 0, 0}, false},
        {"4.0;4.99", {0, 0, 0, 0}, false},    // none found
        {"4.0;4.99", {4, 99, 7, 7}, true},    // release and build not compared
        {"4.0;4.9", {4, 10, 0, 0}, false},    // 4.10 lies above 4.9
        {"4.0;", {4, 5, 0, 0}, false},        // an upper bound of 0
        {"4.0;", {0, 0, 0, 0}, false},
        {"0;5", {0, 5, 0, 0}, true},          // bounds without "." are minors: 0.0 to 0.5
        {"0;5", {5, 0, 0, 0}, false},
        {"", {0, 0, 0, 0}, true},             // no tag: 0 to 0
        {" 4.0 ; 5.x ", {5, 0, 0, 0}, true},  // blanks trimmed, a minor that is no number is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        ran.clear();
        setup.Objects.Clear();
        Scripted* o = Add("import", 4);
        o->Text = std::string("<upgrade>") + c.range + "</upgrade>";
        kvinst::OldVersion = c.old;
        setup.Import();
        EXPECT_EQ(ran.size(), c.runs ? 1u : 0u);
    }
}

TEST_F(InstallRunTest, ImportShowsEveryFailure)
{
    Messages messages;
    kvinst::OldVersion = TKvVersion{4, 5, 0, 0};
    for (const char* n : {"a", "b", "c", "d"}) Add(n, 4)->Text = "<upgrade>4.0;4.99</upgrade>";
    auto* b = static_cast<Scripted*>(setup.Objects.Items(1));
    b->result = false;  // no code, errorMode 0: shown anyway
    auto* c = static_cast<Scripted*>(setup.Objects.Items(2));
    c->result = false;
    c->skip = true;
    auto* d = static_cast<Scripted*>(setup.Objects.Items(3));
    d->code = 9;
    d->ErrorMode = 2;
    d->CreateUndo = true;
    std::vector<int> percents;
    setup.OnProgress = [&](TObject*, uint8_t stage, int32_t percent, const std::string&) {
        EXPECT_EQ(stage, 4);
        percents.push_back(percent);
    };
    setup.Import();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"failed: b", "no folder /path/d"}));
}

TEST_F(InstallRunTest, UninstallEntryObjects)
{
    setup.CreateUninstall = true;
    setup.LogNames = "<kvui>Quellbox.ui3\r\n<kvui>Extras.ui3";
    setup.DisplayNames = "Quellbox\r\nQuellbox Extras";
    setup.UninstallKeys = "Quellbox\r\nQuellbox";
    setup.DisplayIcons = "<install>quellbox";
    setup.VersionMajor = 5;
    auto text = [&](const std::string& key, const std::string& value) {
        auto* t = new TKvXInstTextObject;
        t->Key = key;
        t->Value = value;
        setup.Objects.Add(t);
    };
    text("publisher", "Korvane");
    text("publisher1", "Korvane Extras");
    text("comments", "Spam off");
    text("data1", "<inst folder>/opt/x/</inst folder>");
    setup.AfterLoad();
    TKvXUndo log0, log1;
    setup.FillLogHeader(log0, 0);
    setup.FillLogHeader(log1, 1);
    TStringList keys;
    setup.RegisterUninstall(log0, platform::HKEY_CURRENT_USER, 0, keys);
    keys.Add("Quellbox");  // taken by an entry of another log
    setup.DefaultFolder = "";
    setup.RegisterUninstall(log1, platform::HKEY_CURRENT_USER, 1, keys);
    ASSERT_EQ(setup.Objects.Count(), 4 + 2 * 12);

    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    auto* key = dynamic_cast<TKvXInstRegKeyObject*>(setup.Objects.Items(4));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, uninstall + "Quellbox");
    EXPECT_EQ(key->ErrorMode, 1);
    EXPECT_EQ(key->Stage, 10);
    EXPECT_TRUE(key->CreateUndo);
    const std::vector<std::pair<std::string, std::string>> values0 = {
        {"DisplayName", "Quellbox"}, {"DisplayIcon", "<install>quellbox"}, {"DisplayVersion", "5.0.0.0"},
        {"Publisher", "Korvane"}, {"URLInfoAbout", ""}, {"URLUpdateInfo", ""}, {"HelpLink", ""}, {"Contact", ""},
        {"Comments", "Folder: " + kvinst::MacroInstall + "\r\nSpam off"},
        {"UninstallString", "\"<logexe>\" \"<logname>\""}};
    for (size_t i = 0; i < values0.size(); ++i) {
        auto* v = dynamic_cast<TKvXInstRegValObject*>(setup.Objects.Items(5 + static_cast<int>(i)));
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(v->ValueName, values0[i].first);
        EXPECT_EQ(v->Data, values0[i].second) << v->ValueName;
        EXPECT_EQ(v->Kind, 1);
        EXPECT_EQ(v->ErrorMode, 0);
        EXPECT_EQ(v->LogIndex, 0);
        EXPECT_EQ(v->Key, uninstall + "Quellbox");
    }
    auto* removeLog = dynamic_cast<TKvXInstDelFileObject*>(setup.Objects.Items(15));
    ASSERT_TRUE(removeLog);
    EXPECT_EQ(removeLog->FileName, "<logname>");
    EXPECT_TRUE(removeLog->UninstallOnly);
    EXPECT_EQ(removeLog->Stage, 6);

    // The second log: its own texts, a free key, the folder from its data text.
    auto* key1 = dynamic_cast<TKvXInstRegKeyObject*>(setup.Objects.Items(16));
    ASSERT_TRUE(key1);
    EXPECT_EQ(key1->Key, uninstall + "Quellbox_i1");
    EXPECT_EQ(key1->LogIndex, 1);
    EXPECT_EQ(static_cast<TKvXInstRegValObject*>(setup.Objects.Items(17))->Data, "Quellbox Extras");
    EXPECT_EQ(static_cast<TKvXInstRegValObject*>(setup.Objects.Items(20))->Data, "Korvane Extras");
    EXPECT_EQ(static_cast<TKvXInstRegValObject*>(setup.Objects.Items(25))->Data, "Folder: /opt/x/\r\nSpam off");
    EXPECT_EQ(log1.LogName, kv::ProgramFilesDir + "Uninstall Information/Korvane/Extras.ui3");

    // Nothing without CreateUninstall, or with the entry skipped.
    const int count = setup.Objects.Count();
    setup.SkipUninstallEntry = true;
    setup.RegisterUninstall(log0, platform::HKEY_CURRENT_USER, 0, keys);
    setup.SkipUninstallEntry = false;
    setup.CreateUninstall = false;
    setup.RegisterUninstall(log0, platform::HKEY_CURRENT_USER, 0, keys);
    EXPECT_EQ(setup.Objects.Count(), count);
}

// An install that stops on an error takes away the folders and registry keys it made, those
// on the way to its own included, and leaves what was there before: a folder with its file,
// a key with its value.
TEST_F(InstallRunTest, AStoppedInstallTakesAwayWhatItMade)
{
    WriteFile(root.Path() + "there/theirs.txt", "theirs");
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Theirs", true));
        ASSERT_TRUE(reg.WriteString("Kept", "1"));
    }
    const auto folder = [&](const std::string& path) {
        auto* o = new TKvXInstFolderObject;
        o->Folder = path;
        o->CreateUndo = true;
        o->ErrorMode = 2;
        setup.Objects.Add(o);
    };
    folder(root.Path() + "made/a/b/");
    folder(root.Path() + "there/");
    auto* key = new TKvXInstRegKeyObject;
    key->Key = "Software\\Made\\Deep";
    key->CreateUndo = true;
    setup.Objects.Add(key);
    auto* value = new TKvXInstRegValObject;
    value->Key = "Software\\Theirs\\Below\\Key";
    value->ValueName = "Mine";
    value->Kind = 1;
    value->Data = "x";
    value->CreateUndo = true;
    setup.Objects.Add(value);
    Messages messages;
    Scripted* fails = Add("fails");
    fails->ErrorMode = 2;
    fails->result = false;

    EXPECT_FALSE(Run());
    EXPECT_EQ(ran, std::vector<std::string>{"fails"});
    EXPECT_FALSE(fs::exists(root.Path() + "made"));
    EXPECT_EQ(ReadFile(root.Path() + "there/theirs.txt"), "theirs");
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists("\\Software\\Made"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Theirs\\Below"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Theirs"));
    std::string kept;
    EXPECT_TRUE(reg.ReadString("Kept", kept));
}

// A start-menu group that was there before, empty (one picked from the list), keeps its
// place after the uninstall; the group the install made and the links go.
TEST_F(InstallRunTest, TheUninstallRemovesOnlyTheGroupsTheInstallMade)
{
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    fs::create_directories(menu + "Mail Tools");
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.LogNames = root.Path() + "a.ui3";
    setup.UninstallerPath = root.Path() + "kvuinst3";
    for (const char* name : {"Mail Tools", "Korvane\\Quellbox"}) {
        auto* group = new TKvXInstGroupObject;
        group->GroupName = name;
        group->CreateUndo = true;
        group->ErrorMode = 1;
        setup.Objects.Add(group);
        auto* icon = new TKvXInstIconObject;
        icon->LinkName = name + std::string("\\Quellbox.lnk");
        icon->Target = "/opt/q";
        icon->CreateUndo = true;
        icon->ErrorMode = 1;
        setup.Objects.Add(icon);
    }
    Messages messages;
    ASSERT_TRUE(Run());
    ASSERT_TRUE(fs::exists(menu + "Mail Tools/Quellbox.desktop"));
    ASSERT_TRUE(fs::exists(menu + "Korvane/Quellbox/Quellbox.desktop"));
    TKvXUndo log;
    ASSERT_TRUE(log.LoadFromFile(root.Path() + "a.ui3", true));
    log.Execute(true);
    std::error_code ec;
    EXPECT_TRUE(fs::is_directory(menu + "Mail Tools", ec));
    EXPECT_TRUE(fs::is_empty(menu + "Mail Tools", ec));
    EXPECT_FALSE(fs::exists(menu + "Korvane"));
    EXPECT_TRUE(messages.texts.empty());
}

// The records of folders and keys made on the way remove them only when empty; one that
// holds something stays and the record counts as done, as does one that is gone. A plain
// record of a folder that holds something fails.
TEST_F(InstallRunTest, RecordsOfWhatWasMadeOnTheWayKeepWhatHoldsSomething)
{
    WriteFile(root.Path() + "full/x.txt", "x");
    fs::create_directories(root.Path() + "empty");
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Full", true));
        ASSERT_TRUE(reg.WriteString("V", "1"));
        ASSERT_TRUE(reg.CreateKey("\\Software\\Parent\\Child"));
        ASSERT_TRUE(reg.CreateKey("\\Software\\Empty"));
    }
    struct Case {
        const char* name;
        bool keepFilled;
        std::string folder;  // or the key below HKEY_CURRENT_USER
        bool isKey;
        bool done;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"empty folder", true, root.Path() + "empty/", false, true, false},
        {"folder with a file", true, root.Path() + "full/", false, true, true},
        {"folder gone", true, root.Path() + "gone/", false, true, false},
        {"plain record, folder with a file", false, root.Path() + "full/", false, false, true},
        {"empty key", true, "Software\\Empty", true, true, false},
        {"key with a value", true, "Software\\Full", true, true, true},
        {"key with a sub-key", true, "Software\\Parent", true, true, true},
        {"key gone", true, "Software\\Gone", true, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TKvXInstCustomObject> record;
        if (c.isKey) {
            auto k = std::make_unique<TKvXInstDelRegKeyObject>();
            k->Key = c.folder;
            record = std::move(k);
        } else {
            auto f = std::make_unique<TKvXInstDelFolderObject>();
            f->Folder = c.folder;
            record = std::move(f);
        }
        if (c.keepFilled) record->Text = kInstKeepFilledTag;
        std::unique_ptr<TKvXInstCustomObject> undo;
        EXPECT_EQ(record->Execute(undo), c.done) << c.name;
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        const bool there = c.isKey ? reg.KeyExists("\\" + c.folder) : fs::exists(c.folder);
        EXPECT_EQ(there, c.stays) << c.name;
    }
}

// A step that stops the install because its folder cannot be written names that folder
// instead of asking to run the setup again; one whose folder is missing still asks.
TEST_F(InstallRunTest, AFolderThatCannotBeWrittenIsNamed)
{
    const std::string folder = root.Path() + "ReadOnly/";
    fs::create_directories(folder);
    qbtest::ReadOnlyFolder readOnly(folder);
    if (!readOnly.Active()) GTEST_SKIP() << "no read-only folder can be made here";
    const auto folderObject = [&](const std::string& path) {
        auto* o = new TKvXInstFolderObject;
        o->Folder = path;
        o->ErrorMode = 2;
        setup.Objects.Add(o);
    };
    struct Case {
        std::string folder;
        std::string message;
    };
    const std::string reason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    const std::vector<Case> cases = {
        {folder + "sub/", "no folder " + folder + "sub/\r\nsystem: " + reason + "\r\ncannot write " + folder},
        {root.Path() + "missing/sub/", "no folder " + root.Path() + "missing/sub/\r\nsystem: Not a directory\r\n"
                                       "in the way " + root.Path() + "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        setup.Objects.Clear();
        folderObject(c.folder);
        Messages messages;
        if (c.folder.rfind(root.Path() + "missing", 0) == 0) {
            // A folder that cannot be made for another reason: a file in the way.
            WriteFile(root.Path() + "missing", "a file");
        }
        EXPECT_FALSE(Run());
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    }
}

// A step whose folder is empty or relative names the step and that path, whatever the step
// was to do (deleting files makes no folder).
TEST_F(InstallRunTest, AStepWithoutAFullPathSaysSo)
{
    auto* del = new TKvXInstDelFilesObject;
    del->Masks = "*.tmp";
    del->ErrorMode = 1;
    setup.Objects.Add(del);
    auto* rel = new TKvXInstDelFilesObject;
    rel->Folder = "relative/";
    rel->Masks = "*.bak";
    rel->ErrorMode = 1;
    setup.Objects.Add(rel);
    Messages messages;
    EXPECT_TRUE(Run());
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"step *.tmp: \"\" is no full path",
                                                        "step relative/*.bak: relative/ is no full path"}));
}

// Every payload file that cannot be written says its own system reason, whatever an earlier
// step failed for: under a file-size limit "File too large", in a folder that is missing "No
// such file or directory".
TEST_F(InstallRunTest, EveryFailedPayloadFileSaysItsOwnReason)
{
    std::string large(8000, '\0');
    std::mt19937 random(7);
    for (char& c : large) c = static_cast<char>(random());  // does not compress below the limit
    TMemoryStream package;
    {
        TKvXResStream w;
        ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &package));
        w.SetHeader(101, 3002, 0, 0, 0, "Setup");
        ASSERT_TRUE(w.BeginWrite());
        ASSERT_TRUE(w.AddTable("files"));
        for (const std::string& payload : {large, std::string("small")}) {
            TMemoryStream s(payload);
            ASSERT_TRUE(w.AddTableStreamEntry("files", -4, s));
        }
        ASSERT_TRUE(w.EndWrite());
        w.Close();
    }
    const std::string app = root.Path() + "app/";
    fs::create_directories(app);
    const auto file = [&](const std::string& path, int32_t payload) {
        auto* o = new TKvXInstFileObject;
        o->FileName = path;
        o->PayloadIndex = payload;
        o->ErrorMode = 1;
        setup.Objects.Add(o);
    };
    file(app + "first", 0);
    file(root.Path() + "missing/second", 1);
    file(app + "third", 0);
    setup.AfterLoad();
    const std::optional<std::string> shown = qbtest::AnswerFromAChild([&]() -> std::optional<std::string> {
        Messages messages;
        const qbtest::FileSizeLimit limit(4096);
        const bool installed = setup.Install(&package);
        std::string all = installed ? "installed" : "stopped";
        for (const std::string& text : messages.texts) all += "|" + text;
        return all;
    });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, "installed|no file " + app + "first\r\nsystem: File too large|no file " + root.Path() +
                          "missing/second\r\nsystem: No such file or directory|no file " + app +
                          "third\r\nsystem: File too large");
    EXPECT_EQ(kvinst::FileEntryNames(app), std::vector<std::string>{}) << "no temporary file left";
}

namespace {

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What the user keeps outside the installation: a folder O with a read-only keep.txt (as the
// install's own file is named) and a folder F of the user's filters.
struct Outside {
    explicit Outside(const std::string& at) : O(at + "O/"), F(at + "F/")
    {
        WriteFile(O + "keep.txt", "theirs");
        ::chmod((O + "keep.txt").c_str(), 0444);
        for (const char* name : {"a.flt", "b.flt"}) WriteFile(F + name, "their filter");
        ::chmod((F + "b.flt").c_str(), 0444);
    }
    // Nothing of it changed: every file there, with its bytes and mode.
    void ExpectUnchanged(const std::string& trace) const
    {
        EXPECT_EQ(ReadFile(O + "keep.txt"), "theirs") << trace;
        EXPECT_EQ(ModeOf(O + "keep.txt"), 0444u) << trace;
        EXPECT_EQ(ReadFile(F + "a.flt"), "their filter") << trace;
        EXPECT_EQ(ReadFile(F + "b.flt"), "their filter") << trace;
        EXPECT_EQ(ModeOf(F + "b.flt"), 0444u) << trace;
    }
    std::string O;
    std::string F;
};

// Installs into install (created as the user chose it) what writes a delete-file record
// (<install>s/keep.txt, read-only) and a masks record (<install>filters/ *.flt) into the log at
// logName, with the records of their folders.
void InstallIntoWithLog(const std::string& install, const std::string& sources, const std::string& logName)
{
    WriteFile(sources + "keep.txt", "installed");
    ::chmod((sources + "keep.txt").c_str(), 0444);
    WriteFile(sources + "filters/spam.flt", "installed filter");
    // The install copies the running program ("<setup><setupexe>") as the uninstaller: a small
    // stand-in of the same name keeps the copy short.
    kv::ExeDir = sources;
    WriteFile(sources + fs::read_symlink("/proc/self/exe").filename().string(), "uninstaller");
    TKvXInstall setup;
    setup.DefaultFolder = install;
    setup.InitMacros();
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.LogNames = logName;
    setup.UninstallerPath = sources + "kvuinst3";
    for (const char* folder : {"<install>s/", "<install>filters/"}) {
        auto* o = new TKvXInstFolderObject;
        o->Folder = folder;
        o->CreateUndo = true;
        o->ErrorMode = 1;
        setup.Objects.Add(o);
    }
    auto* file = new TKvXInstCopyFileObject;
    file->FileName = "<install>s/keep.txt";
    file->Source = sources + "keep.txt";
    file->CreateUndo = true;
    file->ErrorMode = 1;
    setup.Objects.Add(file);
    auto* filters = new TKvXInstCopyFilesObject;
    filters->Folder = "<install>filters/";
    filters->SourceFolder = sources + "filters/";
    filters->Masks = "*.flt";
    filters->CreateUndo = true;
    filters->ErrorMode = 1;
    setup.Objects.Add(filters);
    setup.AfterLoad();
    TMemoryStream package;
    ASSERT_TRUE(setup.Install(&package));
}

// The log at logName loaded as the uninstaller loads it (its macros set from its header).
void LoadLog(TKvXUndo& log, const std::string& logName)
{
    ASSERT_TRUE(log.LoadFromFile(logName, true));
    log.InitMacros();
}

std::set<std::string> RecordsOf(const TKvXUndo& log)
{
    std::set<std::string> texts;
    for (int i = 0; i < log.Objects.Count(); ++i) texts.insert(log.Objects.Items(i)->GetDisplayText());
    return texts;
}

}  // namespace

// The uninstall over a log as the install writes it, after a folder of the installation below
// the install folder has been replaced by a link to a folder of the user's, or had a folder of
// the user's mounted on it: nothing is followed there, so nothing outside changes (no file
// goes, none is made writable), and the records stay in the log, to be listed as left. An
// install into a folder reached through a link the user made above it uninstalls whole.
TEST_F(InstallRunTest, TheUninstallFollowsNoLinkAndNoMountBelowTheInstallFolder)
{
    enum Kind { kLinks, kMounts, kUsersLinkAbove };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"folders replaced by links to the user's", kLinks},
        {"install folder reached through the user's link", kUsersLinkAbove},
        {"the user's folders mounted on them", kMounts},
    };
    Messages messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = root.Path() + std::to_string(c.kind) + "/";
        const Outside outside(at);
        std::string install = at + "Quellbox/";
        if (c.kind == kUsersLinkAbove) {
            fs::create_directories(at + "real");
            fs::create_directory_symlink(at + "real", at + "via");
            install = at + "via/Quellbox/";
        }
        const std::string logName = at + "a.ui3";
        InstallIntoWithLog(install, at + "src/", logName);
        ASSERT_EQ(ReadFile(install + "s/keep.txt"), "installed");
        ASSERT_EQ(ReadFile(install + "filters/spam.flt"), "installed filter");
        TKvXUndo log;
        LoadLog(log, logName);
        // The install folder's own record (it was made on the way) removes it when it is empty.
        const std::set<std::string> left = {install + "s/", install + "s/keep.txt", install + "filters/",
                                            install + "filters/*.flt"};
        std::set<std::string> written = left;
        written.insert(install);
        ASSERT_EQ(RecordsOf(log), written);

        std::optional<qbtest::BindMount> onS, onFilters;
        if (c.kind == kLinks) {
            fs::rename(install + "s", at + "moved-s");
            fs::rename(install + "filters", at + "moved-filters");
            fs::create_directory_symlink(outside.O, install + "s");
            fs::create_directory_symlink(outside.F, install + "filters");
        } else if (c.kind == kMounts) {
            onS.emplace(outside.O, install + "s");
            if (!onS->Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
            onFilters.emplace(outside.F, install + "filters");
            ASSERT_TRUE(onFilters->Mounted());
        }
        (void)log.Execute(true);
        outside.ExpectUnchanged(c.name);
        if (c.kind == kUsersLinkAbove) {
            EXPECT_EQ(RecordsOf(log), std::set<std::string>{});
            EXPECT_FALSE(fs::exists(at + "real/Quellbox"));
            continue;
        }
        // The files behind the links and the mounts are no business of the records: they stay.
        EXPECT_EQ(RecordsOf(log), left);
        onS.reset();
        onFilters.reset();
        const std::string s = c.kind == kLinks ? at + "moved-s/" : install + "s/";
        const std::string filters = c.kind == kLinks ? at + "moved-filters/" : install + "filters/";
        EXPECT_EQ(ReadFile(s + "keep.txt"), "installed");
        EXPECT_EQ(ReadFile(filters + "spam.flt"), "installed filter");
        // Saved again, the log still holds them.
        ASSERT_TRUE(log.SaveToFile(logName));
        TKvXUndo again;
        LoadLog(again, logName);
        EXPECT_EQ(RecordsOf(again), left);
    }
    EXPECT_TRUE(messages.texts.empty());
}

// The smallest form: a log of one record, <T>/s/keep.txt, and <T>/s replaced by a link to a
// folder O of the user's that holds a read-only keep.txt. The record is not carried out: O's
// file stays, read-only (as its other hard link shows), and the record stays in the log.
TEST_F(InstallRunTest, AFileRecordBehindALinkKeepsTheFileTheLinkLeadsTo)
{
    const std::string t = root.Path() + "T/";
    const std::string o = root.Path() + "O/";
    WriteFile(o + "keep.txt", "theirs");
    ::chmod((o + "keep.txt").c_str(), 0444);
    fs::create_hard_link(o + "keep.txt", root.Path() + "other-name");
    WriteFile(root.Path() + "moved/keep.txt", "installed");
    fs::create_directories(t);
    fs::create_directory_symlink(o, t + "s");
    TKvXUndo log;
    log.InstallFolder = t;
    auto* record = new TKvXInstDelFileObject;
    record->FileName = t + "s/keep.txt";
    log.Objects.Add(record);
    log.InitMacros();

    EXPECT_FALSE(log.Execute(true));
    EXPECT_EQ(log.Objects.Count(), 1);
    EXPECT_EQ(ReadFile(o + "keep.txt"), "theirs");
    EXPECT_EQ(ModeOf(root.Path() + "other-name"), 0444u);
    EXPECT_EQ(ReadFile(root.Path() + "moved/keep.txt"), "installed");

    // Once the folder is the installation's again, the record goes.
    fs::remove(t + "s");
    fs::rename(root.Path() + "moved", t + "s");
    EXPECT_TRUE(log.Execute(true));
    EXPECT_FALSE(fs::exists(t + "s/keep.txt"));
    EXPECT_EQ(ReadFile(o + "keep.txt"), "theirs");

    // The same below a folder the install made outside the install folder (a folder record of
    // the log names it): the file is reached from there.
    const std::string d = root.Path() + "data/";
    fs::create_directories(d);
    fs::create_directory_symlink(o, d + "s");
    auto* folderRecord = new TKvXInstDelFolderObject;
    folderRecord->Folder = d;
    folderRecord->Text = kInstKeepFilledTag;
    log.Objects.Add(folderRecord);
    auto* fileRecord = new TKvXInstDelFileObject;
    fileRecord->FileName = d + "s/keep.txt";
    log.Objects.Add(fileRecord);
    EXPECT_FALSE(log.Execute(true));
    EXPECT_EQ(RecordsOf(log), std::set<std::string>{d + "s/keep.txt"});
    EXPECT_EQ(ReadFile(o + "keep.txt"), "theirs");
    EXPECT_EQ(ModeOf(root.Path() + "other-name"), 0444u);
}

// A process that may write in the install folder exchanges the folders of the installation
// with links to the user's folders, round after round, while the uninstall runs over the log:
// nothing outside ever changes. A few trials.
TEST_F(InstallRunTest, TheUninstallFollowsNoLinkSwappedInDuringTheRun)
{
    constexpr int kTrials = 4;
    const qbtest::ScratchFolder place(root.Path());
    Messages messages;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string at = place.Path() + "t" + std::to_string(trial) + "/";
        const Outside outside(at);
        const std::string install = at + "Quellbox/";
        InstallIntoWithLog(install, at + "src/", at + "a.ui3");
        TKvXUndo log;
        LoadLog(log, at + "a.ui3");
        fs::create_directories(at + "links");
        fs::create_directory_symlink(outside.O, at + "links/s");
        fs::create_directory_symlink(outside.F, at + "links/filters");
        {
            const qbtest::EntryExchanger exchanger(
                {{install + "s", at + "links/s"}, {install + "filters", at + "links/filters"}});
            (void)log.Execute(true);
        }
        outside.ExpectUnchanged("trial " + std::to_string(trial));
        if (HasFailure()) break;
    }
}

// The deletion by masks does not walk into a folder mounted inside the install folder: what is
// mounted there is not the installation's. The record stays; the files of the installation
// beside the mount go.
TEST_F(InstallRunTest, TheDeletionByMasksStaysOutOfAFolderMountedInside)
{
    const std::string t = root.Path() + "T/";
    WriteFile(t + "a.txt", "installed");
    WriteFile(t + "docs/b.txt", "installed");
    fs::create_directories(t + "docs/mnt");
    WriteFile(root.Path() + "user/u.txt", "theirs");
    const qbtest::BindMount mount(root.Path() + "user", t + "docs/mnt");
    if (!mount.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    TKvXUndo log;
    log.InstallFolder = t;
    auto* record = new TKvXInstDelFilesObject;
    record->Folder = t;
    record->Masks = "*.txt";
    record->SubFolders = true;
    log.Objects.Add(record);
    log.InitMacros();

    EXPECT_FALSE(log.Execute(true));
    EXPECT_EQ(log.Objects.Count(), 1);
    EXPECT_EQ(ReadFile(root.Path() + "user/u.txt"), "theirs");
    EXPECT_FALSE(fs::exists(t + "a.txt"));
    EXPECT_FALSE(fs::exists(t + "docs/b.txt"));
}

// A folder that cannot be made because a file stands where it or a folder above it has to be
// says the system's reason and names that file: running the setup again would not help while
// it stands. A step that does not stop the install says the reason alone.
TEST_F(InstallRunTest, AFileInTheWayOfAFolderIsNamed)
{
    const std::string r = root.Path();
    WriteFile(r + "file", "in the way");
    fs::create_directories(r + "real");
    fs::create_symlink(r + "nowhere", r + "real/dangling");
    fs::create_symlink(r + "real", r + "linked");  // a link to a folder is a way, as the user chose
    fs::create_directories(r + "locked");
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    fs::create_directories(menu);
    WriteFile(menu + "Korvane Quellbox", "in the way");
    struct Case {
        std::string title;
        std::function<TKvXInstCustomObject*()> make;
        uint8_t errorMode;
        std::string message;
    };
    const auto folder = [](const std::string& path) {
        return [path] {
            auto* o = new TKvXInstFolderObject;
            o->Folder = path;
            return o;
        };
    };
    const auto group = [] {
        auto* o = new TKvXInstGroupObject;
        o->GroupName = "Korvane Quellbox/Tools";
        return o;
    };
    const std::vector<Case> cases = {
        {"a file at the folder's place", folder(r + "file/"), 2,
         "no folder " + r + "file/\r\nsystem: Not a directory\r\nin the way " + r + "file"},
        {"a file above it", folder(r + "file/a/b/"), 2,
         "no folder " + r + "file/a/b/\r\nsystem: Not a directory\r\nin the way " + r + "file"},
        {"above it through the user's link", folder(r + "linked/dangling/sub/"), 2,
         "no folder " + r + "linked/dangling/sub/\r\nsystem: No such file or directory\r\nin the way " + r +
             "linked/dangling"},
        {"a group of the start menu", group, 2,
         "no folder " + menu + "Korvane Quellbox/Tools\r\nsystem: Not a directory\r\nin the way " + menu +
             "Korvane Quellbox"},
        {"a step that goes on", folder(r + "file/a/"), 1, "no folder " + r + "file/a/\r\nsystem: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setup.Objects.Clear();
        TKvXInstCustomObject* o = c.make();
        o->ErrorMode = c.errorMode;
        setup.Objects.Add(o);
        Messages messages;
        EXPECT_EQ(Run(), c.errorMode != 2);
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(ReadFile(r + "file"), "in the way");
    EXPECT_EQ(ReadFile(menu + "Korvane Quellbox"), "in the way");
}

// When the log's place holds a damaged file that cannot be moved aside (one made immutable;
// one in a folder that cannot be written), the log's box names the system's reason, and the
// damaged file stays as it was.
TEST_F(InstallRunTest, ADamagedLogThatCannotBeMovedAsideSaysWhy)
{
    setup.CreateUninstall = true;
    setup.SkipUninstallEntry = true;
    setup.UninstallerPath = root.Path() + "kvuinst3";
    Add("made")->CreateUndo = true;
    const std::string folder = root.Path() + "logs/";
    fs::create_directories(folder);
    const std::string log = folder + "Quellbox.ui3";
    int ran = 0;
    for (bool immutable : {true, false}) {
        SCOPED_TRACE(immutable ? "immutable" : "read-only folder");
        WriteFile(log, "damaged");
        std::string reason;
        std::optional<qbtest::ImmutableFile> locked;
        std::optional<qbtest::ReadOnlyFolder> readOnly;
        if (immutable) {
            locked.emplace(log);
            if (!locked->Active()) continue;  // not as root, or a file system without the flag
            reason = "Operation not permitted";
        } else {
            readOnly.emplace(folder);
            if (!readOnly->Active()) continue;
            reason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
        }
        ++ran;
        setup.LogNames = log;
        Messages messages;
        XError.Clear();
        EXPECT_TRUE(Run());
        EXPECT_EQ(messages.texts, std::vector<std::string>{"log " + log + " not written\r\nsystem: " + reason});
        EXPECT_EQ(ReadFile(log), "damaged");
        EXPECT_EQ(kvinst::FileEntryNames(folder), std::vector<std::string>{"Quellbox.ui3"});
    }
    if (ran == 0) GTEST_SKIP() << "no file here can be kept from being moved";
}
