/*
 * Tests of TXLgWizard, which lists languages from files or a built-in stream, switches the global
 * Lg to a listed one, and falls back to the built-in English when a listed file cannot be loaded.
 * Each test starts with Lg cleared and the built-in English as header 0, and writes its language
 * files into a temporary folder. A switch first runs the wizard's OnChange handler and then the
 * language listeners in the order they were added, as the recorded "change;aJab" shows. Registered
 * menu controls are refilled when the list changes and marked with the loaded language. TearDown
 * puts notification and the listener registry back so that no test leaks state into the next.
 */
#include "foundation/XLanguageWizard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/LanguageTestUtil.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"
#include "support/TempRoot.h"

namespace {

using qbtest::LgSample;
using qbtest::RecordingControl;
using qbtest::WriteLanguageFile;

// A wizard of the program's application with the built-in English listed, a folder for
// language files, and Lg and the listener registry left as they were found.
class XLanguageWizardTest : public ::testing::Test {
protected:
    // Lg is global, so words from an earlier test are cleared; English is added first because
    // every test takes index 0 to be English.
    void SetUp() override
    {
        Lg.Clear();
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
    }
    void TearDown() override
    {
        // A test that suspended notification, or a switch that raised, would otherwise leave it
        // suspended for the next test.
        ResumeLanguageNotify(false);
        // Removal shifts the list, so the first listener is taken each time until none are left.
        while (ListenerList().Count() > 0)
            RemoveLanguageListener(static_cast<TXProcedureObject*>(ListenerList().Items(0)));
        Lg.Clear();
    }
    std::string File(const std::string& name) const { return root.Path() + name; }
    // Joins the header names in list order, each followed by ';', for example "English;Deutsch;";
    // an empty list gives "".
    std::string Names() const
    {
        std::string s;
        for (int i = 0; i < wizard.Headers().Count(); ++i) s += wizard.Headers().Headers(i)->Name + ";";
        return s;
    }

    qbtest::TempRoot root;
    // Files whose application ID (2001 below) or version (400 below) differ from these are not
    // listed.
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
};

// Words are CRLF lines, e.g. Sample("Deutsch", 7, "Ja") gives
// "LangID=7\r\nLangName=Deutsch\r\nCapYes=Ja\r\n"; AppID and AppVer keep the LgSample defaults
// unless a test sets them.
LgSample Sample(const std::string& name, int32_t id, const std::string& yes)
{
    LgSample s;
    s.Name = name;
    s.LgID = id;
    s.Words = "LangID=" + std::to_string(id) + "\r\nLangName=" + name + "\r\nCapYes=" + yes + "\r\n";
    return s;
}

// Of the files written, only a_deqb and e_esqb are listed: b_deqb repeats ID 7, c is another
// application's, d an older version, f and the sub folder's file are not matched, g cannot be
// read, and h repeats English's ID 9.
TEST_F(XLanguageWizardTest, ScanListsOneLanguagePerIdAndOnlyThisApplications)
{
    WriteLanguageFile(File("a_deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    WriteLanguageFile(File("b_deqb.xlg"), Sample("Deutsch zwei", 7, "Jawohl"));
    LgSample foreign = Sample("Francais", 12, "Oui");
    foreign.AppID = 2001;
    WriteLanguageFile(File("c_frqb.xlg"), foreign);
    LgSample old = Sample("Italiano", 16, "Si");
    old.AppVer = 400;
    WriteLanguageFile(File("d_itqb.xlg"), old);
    WriteLanguageFile(File("e_esqb.xlg"), Sample("Espanol", 10, "Si"));
    WriteLanguageFile(File("f_ptqb.lng"), Sample("Portugues", 22, "Sim"));
    qbtest::WriteBytes(File("g_damagedqb.xlg"), "not a language");
    WriteLanguageFile(File("h_englishqb.xlg"), Sample("English again", 9, "Yep"));
    ASSERT_EQ(::mkdir(File("sub").c_str(), 0700), 0);
    WriteLanguageFile(File("sub/nlqb.xlg"), Sample("Nederlands", 19, "Ja"));

    // The blank entry and "*.none" in the mask list match nothing and do no harm.
    wizard.ScanLanguageFiles(root.Path(), "*qb.xlg; ;*.none");
    EXPECT_EQ(Names(), "English;Deutsch;Espanol;");
    const TXLgHeader* de = wizard.Headers().Headers(1);
    EXPECT_EQ(de->FileName, File("a_deqb.xlg"));
    // A file header keeps only its name and is read when picked; the built-in header keeps the
    // stream itself.
    EXPECT_EQ(de->Stream, nullptr);
    EXPECT_EQ(wizard.Headers().Headers(0)->Stream, &BuiltinEnglishStream());

    // Both masks are scanned.
    wizard.ScanLanguageFiles(root.Path(), "*qb.xlg;*.lng");
    // The rescan with both masks still lists each language once.
    EXPECT_EQ(Names(), "English;Deutsch;Espanol;Portugues;");
}

TEST_F(XLanguageWizardTest, SwitchLoadsTheLanguageAndNotifiesOnce)
{
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    ASSERT_TRUE(wizard.AddLanguageFile(File("deqb.xlg")));
    RecordingControl control;
    wizard.RegisterControl(&control);
    // Registering fills the control at once with the listed names.
    ASSERT_EQ(control.Names, (std::vector<std::string>{"English", "Deutsch"}));

    std::string calls;
    AddLanguageProc([&] { calls += "a" + Lg.Cap("CapYes"); });
    AddLanguageProc([&] { calls += "b"; });
    // Clears anything recorded while the procs were being added, so only the switch is counted.
    calls.clear();
    int changes = 0;
    std::string projectName;
    // The sender is the project of the language switched to; "?" would show that it is not a
    // TXLgProject.
    wizard.OnChange = [&](TObject* sender) {
        ++changes;
        auto* p = dynamic_cast<TXLgProject*>(sender);
        projectName = p ? p->Name : "?";
        calls += "change;";
    };

    EXPECT_TRUE(wizard.SwitchLanguage(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(projectName, "Deutsch");
    // OnChange comes first, and listener a already reads the German CapYes.
    EXPECT_EQ(calls, "change;aJab");
    EXPECT_EQ(wizard.LgID, 7);
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(Lg.GetItem("help").DataString(), "{\\rtf1 Hilfe}");
    // Marked is the index of the loaded language in the control's list.
    EXPECT_EQ(control.Marked, 1);
    EXPECT_FALSE(LanguageNotifySuspended());

    // And back to English: the German words are gone.
    calls.clear();
    EXPECT_TRUE(wizard.SwitchLanguage(0));
    EXPECT_EQ(calls, "change;aYesb");
    EXPECT_EQ(wizard.LgID, 9);
    EXPECT_EQ(control.Marked, 0);
    // Indexes outside the list return false without running OnChange, so changes stays 2.
    EXPECT_FALSE(wizard.SwitchLanguage(2));
    EXPECT_FALSE(wizard.SwitchLanguage(-1));
    EXPECT_EQ(changes, 2);
}

TEST_F(XLanguageWizardTest, AnUnlistedIdSwitchesToEnglish)
{
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    WriteLanguageFile(File("afqb.xlg"), Sample("Afrikaans", 54, "Ja"));
    wizard.ScanLanguageFiles(root.Path(), "*qb.xlg");
    ASSERT_EQ(Names(), "English;Afrikaans;Deutsch;");

    // SwitchToLanguageID looks up the listed language whose ID equals LgID.
    wizard.LgID = 7;
    EXPECT_TRUE(wizard.SwitchToLanguageID());
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    wizard.LgID = 1234;
    // ID 1234 is not listed, so English is loaded and LgID becomes its 9.
    EXPECT_TRUE(wizard.SwitchToLanguageID());
    EXPECT_EQ(Lg.Value("LangName"), "English");
    EXPECT_EQ(wizard.LgID, 9);
}

TEST_F(XLanguageWizardTest, ALanguageThatCannotBeLoadedFallsBackToEnglish)
{
    const std::string good = qbtest::LanguageBytes(Sample("Deutsch", 7, "Ja"));
    struct Case {
        const char* name;
        std::string bytes;  // written over the listed file before the pick; empty: removed
    };
    const Case cases[] = {
        {"removed", ""},
        {"cut short", good.substr(0, good.size() - 20)},
        {"garbage", std::string(good.size(), 'x')},
        {"words over the bound", qbtest::LanguageBytes([] {
             LgSample s = Sample("Deutsch", 7, "Ja");
             // The words go past LgMaxWordsBytes, so the file is refused when loaded.
             s.Words += std::string(static_cast<size_t>(LgMaxWordsBytes), 'w');
             return s;
         }())},
    };
    RecordingControl control;
    wizard.RegisterControl(&control);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::WriteBytes(File("deqb.xlg"), good);
        // The header is added in the first round only; later rounds reuse it and only rewrite the
        // file.
        if (wizard.Headers().Count() < 2) {
            ASSERT_TRUE(wizard.AddLanguageFile(File("deqb.xlg")));
        }
        // Each round starts from German loaded, so English afterwards can only come from the
        // fall-back.
        ASSERT_TRUE(wizard.SwitchLanguage(1));
        ASSERT_EQ(Lg.Value("LangName"), "Deutsch");
        if (c.bytes.empty()) {
            std::remove(File("deqb.xlg").c_str());
        } else {
            qbtest::WriteBytes(File("deqb.xlg"), c.bytes);
        }
        int notified = 0;
        TXProcedureObject* listener = AddLanguageProc([&] { ++notified; });
        notified = 0;
        // A pick through the control that fails to load still leaves English, mark 0, exactly one
        // notification and notification resumed.
        control.UserPicks(1);
        EXPECT_EQ(Lg.Value("LangName"), "English");
        EXPECT_EQ(Lg.Cap("CapYes"), "Yes");
        EXPECT_EQ(wizard.LgID, 9);
        EXPECT_EQ(control.Marked, 0);
        EXPECT_EQ(notified, 1);
        EXPECT_FALSE(LanguageNotifySuspended());
        RemoveLanguageListener(listener);
    }
}

TEST_F(XLanguageWizardTest, APickWhileSuspendedDoesNothing)
{
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    ASSERT_TRUE(wizard.AddLanguageFile(File("deqb.xlg")));
    RecordingControl control;
    wizard.RegisterControl(&control);
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    SuspendLanguageNotify();
    // While notification is suspended a pick is ignored: no load and no mark.
    control.UserPicks(1);
    EXPECT_EQ(Lg.Value("LangName"), "English");
    EXPECT_EQ(control.Marked, 0);
    ResumeLanguageNotify(false);
    // A pick of -1 selects nothing and leaves English loaded.
    control.UserPicks(-1);
    EXPECT_EQ(Lg.Value("LangName"), "English");
    control.UserPicks(1);
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(control.Marked, 1);
}

TEST_F(XLanguageWizardTest, ControlsAreFilledOnlyWhileNotSuspendedAndUnregisterThemselves)
{
    auto control = std::make_unique<RecordingControl>();
    SuspendLanguageNotify();
    wizard.RegisterControl(control.get());
    // While suspended the control is not filled; registering it again below keeps a single entry.
    EXPECT_EQ(control->Fills, 0);
    ResumeLanguageNotify(false);
    wizard.RegisterControl(control.get());
    EXPECT_EQ(control->Fills, 1);
    EXPECT_EQ(wizard.Controls().size(), 1u);
    // Nothing is marked before any language has been switched to.
    EXPECT_EQ(control->Marked, -1);

    // A control filled after a switch shows the language loaded.
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    ASSERT_TRUE(wizard.AddLanguageFile(File("deqb.xlg")));
    ASSERT_TRUE(wizard.SwitchLanguage(1));
    WriteLanguageFile(File("afqb.xlg"), Sample("Afrikaans", 54, "Ja"));
    ASSERT_TRUE(wizard.AddLanguageFile(File("afqb.xlg")));
    // Adding a file refills the control, and the mark follows Deutsch to its new index 2.
    EXPECT_EQ(control->Names, (std::vector<std::string>{"English", "Afrikaans", "Deutsch"}));
    EXPECT_EQ(control->Marked, 2);

    // Destroying the control takes it out of the wizard, so the switch below does not touch it.
    control.reset();
    EXPECT_TRUE(wizard.Controls().empty());
    EXPECT_TRUE(wizard.SwitchLanguage(0));
}

TEST_F(XLanguageWizardTest, AFailedSwitchWithoutBuiltinLeavesTheLanguageAsItWas)
{
    // This wizard has no built-in stream, so a failed load has nothing to fall back to.
    TXLgWizard files(LgQuellboxAppID, LgQuellboxAppVer);
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    ASSERT_TRUE(files.AddLanguageFile(File("deqb.xlg")));
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    qbtest::WriteBytes(File("deqb.xlg"), "damaged");
    int notified = 0;
    AddLanguageProc([&] { ++notified; });
    notified = 0;
    // The switch fails, Lg keeps the English loaded by the fixture's wizard, and LgID is set to
    // DefaultLgID.
    EXPECT_FALSE(files.SwitchLanguage(0));
    EXPECT_EQ(Lg.Value("LangName"), "English");
    EXPECT_EQ(Lg.Cap("CapYes"), "Yes");
    EXPECT_EQ(files.LgID, DefaultLgID);
    EXPECT_FALSE(LanguageNotifySuspended());
}

TEST_F(XLanguageWizardTest, NotificationIsResumedWhenASwitchRaises)
{
    WriteLanguageFile(File("deqb.xlg"), Sample("Deutsch", 7, "Ja"));
    ASSERT_TRUE(wizard.AddLanguageFile(File("deqb.xlg")));
    RecordingControl control;
    wizard.RegisterControl(&control);
    wizard.OnChange = [](TObject*) { throw std::runtime_error("handler failed"); };
    // The handler's exception reaches the caller, yet notification is resumed.
    EXPECT_THROW(wizard.SwitchLanguage(1), std::runtime_error);
    EXPECT_FALSE(LanguageNotifySuspended());
    // A pick lets nothing out, and the menu keeps working afterwards.
    control.UserPicks(0);
    EXPECT_FALSE(LanguageNotifySuspended());
    wizard.OnChange = nullptr;
    control.UserPicks(1);
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(control.Marked, 1);
}

TEST_F(XLanguageWizardTest, AFileCutAtAnyOffsetIsNotListedOrFallsBack)
{
    // A small built-in language keeps the many fall-backs quick.
    TMemoryStream english(qbtest::LanguageBytes(Sample("English", 9, "Yes")));
    TXLgWizard small(LgQuellboxAppID, LgQuellboxAppVer);
    ASSERT_TRUE(small.AddLanguageStream(english));
    const std::string good = qbtest::LanguageBytes(Sample("Deutsch", 7, "Ja"));
    qbtest::WriteBytes(File("deqb.xlg"), good);
    ASSERT_TRUE(small.AddLanguageFile(File("deqb.xlg")));
    RecordingControl control;
    small.RegisterControl(&control);
    // n runs over every cut length from 0 up to one byte short of the whole file.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string cut = good.substr(0, n);
        // Cut before it is listed: not listed.
        qbtest::WriteBytes(File("cutqb.xlg"), cut);
        // A fresh wizard each round, so the cut file is judged on its own.
        TXLgWizard other(LgQuellboxAppID, LgQuellboxAppVer);
        ASSERT_FALSE(other.AddLanguageFile(File("cutqb.xlg"))) << n;
        // Cut after it was listed, then picked: English.
        qbtest::WriteBytes(File("deqb.xlg"), cut);
        control.UserPicks(1);
        ASSERT_EQ(Lg.Value("LangName"), "English") << n;
        ASSERT_EQ(control.Marked, 0) << n;
        ASSERT_FALSE(LanguageNotifySuspended());
    }
    // With the whole file restored, the header listed at the start still loads.
    qbtest::WriteBytes(File("deqb.xlg"), good);
    control.UserPicks(1);
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
}

}  // namespace
