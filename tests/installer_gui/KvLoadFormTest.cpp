/*
 * Tests the start window that reads the setup package, shows its progress and then either offers a
 * choice of language or hands straight over to the wizard. FakeWizard stands in for the wizard:
 * its ReadSetup reports progress synchronously, and an optional hook lets a test inspect or act on
 * the form in the middle of the load. Each test builds a TLoadForm over a fake, then calls Start
 * or lets the form's Timer do so. It then checks texts, the progress bar, what is visible, the
 * process-wide CurrentLanguage and CurrentLanguageId, program termination, and how often
 * StartWizard ran. The fixture resets those globals before and after each test, so that one test's
 * language or termination does not leak into the next.
 */
#include "installer/gui/KvLoadForm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "foundation/gui/XQtStrings.h"
#include "installer/KvData.h"
#include "installer/KvXInst.h"
#include "installer/gui/KvInstApp.h"
#include "shared/KvXRes.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"

using namespace kvinst;

namespace {

// Builds the word table from CRLF-separated "Key=Value" lines, with CapNext set to the language
// name plus "-Next". The Next button therefore names the language, and the form adds " >" after
// it, giving e.g. "Deutsch-Next >". Every caller hands the result to a TKvXLanguageList through
// Add.
TKvXLanguage* MakeLanguage(int32_t id, const std::string& name, const std::string& cancel, const std::string& title,
                           const std::string& more = "")
{
    auto* l = new TKvXLanguage();
    l->Header.LangID = id;
    l->Header.Kind = 1;
    l->Header.Version = 3;
    l->Header.Strings[0] = name;
    TMemoryStream words("LangID=" + std::to_string(id) + "\r\nLangName=" + name + "\r\nCapCancel=" + cancel +
                        "\r\nCapInitializingSetup=" + title + "\r\nCapNext=" + name + "-Next\r\n" + more);
    l->LoadWords(words, true);
    return l;
}

// The wizard as the start window sees it: languages, a default, and a load of `entries`
// entries whose progress the test may act on.
class FakeWizard : public TKvSetupWizardLink {
public:
    TKvXLanguageList languages{true};
    int32_t defaultLanguage = 0;
    int64_t entries = 5;
    bool readResult = true;
    int started = 0;
    std::function<void(int64_t handled)> onProgress;

    // Reports every count from 0 through entries inclusive, so entries 7 gives 8 reports. The
    // form's progress callback runs before the hook, so the hook sees the bar already updated. A
    // failed read also leaves the program terminating, as a real failed start would.
    bool ReadSetup(const TKvLoadProgress& progress) override
    {
        for (int64_t i = 0; i <= entries; ++i) {
            progress(i, entries);
            if (onProgress) onProgress(i);
        }
        if (!readResult) TerminateProgram(kvExitCannotStart);
        return readResult;
    }
    const TKvXLanguageList& Languages() const override { return languages; }
    int32_t DefaultLanguage() const override { return defaultLanguage; }
    void StartWizard() override { ++started; }

    // The order fixes the list indices the tests rely on: English at 0 (id 9, as
    // ADefaultNotOfferedPreselectsTheFirst expects), German (id 7) at 1 and French (id 12) at 2.
    void AddThree()
    {
        auto* english = new TKvXLanguage();
        english->Assign(&CurrentLanguage);  // the built-in English
        languages.Add(english);
        languages.Add(MakeLanguage(7, "Deutsch", "Abbrechen", "Setup wird vorbereitet",
                                   "CapChooseLanguage=Sprache w\xE4hlen\r\nTxtThisProgramAvailableLanguages=Dieses "
                                   "Programm gibt es in den folgenden Sprachen. W\xE4hlen Sie die Sprache der "
                                   "Installation:\r\n"));
        languages.Add(MakeLanguage(12, "Fran\xE7" "ais", "Annuler", "Pr\xE9paration de l'installation",
                                   "CapChooseLanguage=Choix de la langue\r\nTxtThisProgramAvailableLanguages=Ce "
                                   "programme existe dans les langues suivantes. Choisissez la langue de "
                                   "l'installation :\r\n"));
    }
};

// Converts to Windows-1252 bytes, so expectations can use the same \xE7-style literals that built
// the languages.
std::string Text(const QString& s) { return QStringToWin1252(s); }

class KvLoadFormTest : public testing::Test {
protected:
    // Every test starts with no termination pending, language id 0 and a fresh TData holding the
    // English texts.
    void SetUp() override
    {
        ClearProgramTermination();
        CurrentLanguageId = 0;
        data = std::make_unique<TData>();  // English, as at the program's start
    }
    void TearDown() override
    {
        data.reset();
        CurrentLanguage.Clear();
        ClearProgramTermination();
        CurrentLanguageId = 0;
    }
    std::unique_ptr<TData> data;
};

}  // namespace

TEST_F(KvLoadFormTest, EnglishTextsAtFirst)
{
    FakeWizard wizard;
    TLoadForm form(wizard);
    EXPECT_EQ(Text(form.windowTitle()), "Initializing Setup");
    EXPECT_EQ(Text(form.LoadingLabel->text()), "Loading...");
    EXPECT_EQ(Text(form.NextButton->text()), "Next >");
    EXPECT_EQ(Text(form.CancelButton->text()), "Cancel");
    EXPECT_EQ(Text(form.LanguageGroup->title()), "Choose Language");
    EXPECT_TRUE(form.NextButton->isDefault());
    EXPECT_FALSE(form.Timer->isActive());  // the program entry starts it
    EXPECT_EQ(form.Timer->interval(), 100);
}

// The maximum counts the entries plus two steps around the read: with 7 entries it is 9.
TEST_F(KvLoadFormTest, ProgressMaximumIsEntriesPlusTwo)
{
    FakeWizard wizard;
    wizard.AddThree();
    wizard.entries = 7;
    TLoadForm form(wizard);
    std::vector<std::pair<int, int>> seen;
    wizard.onProgress = [&](int64_t handled) {
        seen.emplace_back(form.ProgressBar->value(), form.ProgressBar->maximum());
        EXPECT_TRUE(form.isVisible());
        if (handled == 3) {
            EXPECT_TRUE(qbtest::SaveScreen(form, "KvLoadForm", "Loading"));
        }
    };
    form.Start();
    ASSERT_EQ(seen.size(), 8u);
    // Report i shows value i against maximum 9, so the bar never reaches its end during the read
    // itself.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(seen[i], std::make_pair(i, 9)) << i;
    EXPECT_EQ(form.ProgressBar->value(), 9);  // set to its maximum when the read is done
}

TEST_F(KvLoadFormTest, ThreeLanguagesOfferAChoice)
{
    FakeWizard wizard;
    wizard.AddThree();
    // Id 7 is German, the second entry, so index 1 must be preselected.
    wizard.defaultLanguage = 7;
    TLoadForm form(wizard);
    form.Start();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.LanguageGroup->isVisible());
    EXPECT_TRUE(form.NextButton->isVisible());
    EXPECT_FALSE(form.ProgressBar->isVisible());
    EXPECT_FALSE(form.LoadingLabel->isVisible());
    EXPECT_EQ(wizard.started, 0);
    ASSERT_EQ(form.LanguageList->count(), 3);
    EXPECT_EQ(Text(form.LanguageList->itemText(2)), "Fran\xE7" "ais");
    // DefaultLanguage preselected and made current.
    EXPECT_EQ(form.LanguageList->currentIndex(), 1);
    EXPECT_EQ(CurrentLanguageId, 7);
    EXPECT_EQ(CurrentLanguage.GetLangName(), "Deutsch");
    EXPECT_EQ(Text(form.CancelButton->text()), "Abbrechen");
    EXPECT_TRUE(qbtest::SaveScreen(form, "KvLoadForm", "Languages"));

    // A change re-texts at once.
    form.LanguageList->setCurrentIndex(2);
    EXPECT_EQ(CurrentLanguageId, 12);
    EXPECT_EQ(Text(form.windowTitle()), "Pr\xE9paration de l'installation");
    EXPECT_EQ(Text(form.CancelButton->text()), "Annuler");
    EXPECT_EQ(Text(form.NextButton->text()), "Fran\xE7" "ais-Next >");
    EXPECT_EQ(Text(form.LanguageGroup->title()), "Choix de la langue");
    EXPECT_TRUE(qbtest::SaveScreen(form, "KvLoadForm", "LanguagesChanged"));

    form.NextButton->click();
    EXPECT_EQ(wizard.started, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ProgramTerminating());
    // The first click hid the form and started the wizard; a further click must not start it
    // again.
    form.NextButton->click();  // hidden, and handed over once only
    EXPECT_EQ(wizard.started, 1);
}

TEST_F(KvLoadFormTest, ADefaultNotOfferedPreselectsTheFirst)
{
    FakeWizard wizard;
    wizard.AddThree();
    // 0x0419 matches none of the ids 9, 7 and 12, so the first entry, English, is taken.
    wizard.defaultLanguage = 0x0419;
    TLoadForm form(wizard);
    form.Start();
    EXPECT_EQ(form.LanguageList->currentIndex(), 0);
    EXPECT_EQ(CurrentLanguageId, 9);
    EXPECT_EQ(Text(form.windowTitle()), "Initializing Setup");
    EXPECT_TRUE(qbtest::SaveScreen(form, "KvLoadForm", "LanguagesEnglish"));
}

TEST_F(KvLoadFormTest, OneLanguageGoesStraightToTheWizardInIt)
{
    FakeWizard wizard;
    wizard.languages.Add(MakeLanguage(7, "Deutsch", "Abbrechen", "Setup wird vorbereitet"));
    // With a single language the default id 9 is ignored, and German becomes current without any
    // choice being shown.
    wizard.defaultLanguage = 9;
    TLoadForm form(wizard);
    form.Start();
    EXPECT_EQ(wizard.started, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.LanguageGroup->isVisibleTo(&form));
    EXPECT_EQ(CurrentLanguageId, 7);
    EXPECT_EQ(CurrentLanguage.GetLangName(), "Deutsch");
}

// With no languages the default id is still stored, but the texts stay the built-in English ones.
TEST_F(KvLoadFormTest, NoLanguageKeepsEnglishAndTakesTheDefault)
{
    FakeWizard wizard;
    wizard.defaultLanguage = 0x0407;
    TLoadForm form(wizard);
    form.Start();
    EXPECT_EQ(wizard.started, 1);
    EXPECT_EQ(CurrentLanguageId, 0x0407);
    EXPECT_EQ(CurrentLanguage.GetLangName(), "English");
    EXPECT_EQ(form.LanguageList->count(), 0);
}

TEST_F(KvLoadFormTest, CancelOrCloseWhileLoadingEndsCleanly)
{
    for (const char* how : {"cancel", "close box", "escape"}) {
        ClearProgramTermination();
        FakeWizard wizard;
        wizard.AddThree();
        TLoadForm form(wizard);
        int reportsAfter = 0;
        wizard.onProgress = [&](int64_t handled) {
            // The window is closed after report 2 of 5. Reports 3, 4 and 5 must still arrive,
            // which is why reportsAfter is expected to be 3.
            if (handled == 2) {
                if (std::string(how) == "cancel") form.CancelButton->click();
                if (std::string(how) == "close box") {
                    EXPECT_TRUE(qbtest::ClickCloseBox(form));
                }
                if (std::string(how) == "escape") qbtest::PressKey(form, Qt::Key_Escape);
            }
            if (handled > 2) ++reportsAfter;
        };
        form.Start();
        EXPECT_TRUE(ProgramTerminating()) << how;
        EXPECT_FALSE(form.isVisible()) << how;
        EXPECT_EQ(wizard.started, 0) << how;
        EXPECT_FALSE(form.LanguageGroup->isVisibleTo(&form)) << how;
        EXPECT_EQ(CurrentLanguage.GetLangName(), "English") << how;  // nothing chosen
        EXPECT_EQ(reportsAfter, 3) << how;  // the load itself finished undisturbed
    }
}

// A failed read must neither fill the language list nor start the wizard.
TEST_F(KvLoadFormTest, AFailedReadDoesNothingFurther)
{
    FakeWizard wizard;
    wizard.AddThree();
    wizard.readResult = false;
    TLoadForm form(wizard);
    form.Start();
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_EQ(wizard.started, 0);
    EXPECT_EQ(form.LanguageList->count(), 0);
}

TEST_F(KvLoadFormTest, TheTimerStartsItOnce)
{
    FakeWizard wizard;
    wizard.AddThree();
    int reads = 0;
    wizard.onProgress = [&](int64_t handled) {
        if (handled == 0) ++reads;
    };
    TLoadForm form(wizard);
    form.Timer->start();
    // Runs a local event loop until the timer has done the load and the language group shows.
    // Polling every 10 ms checks for this, and the 10 s deadline keeps a hang from blocking the
    // test run.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(10000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.LanguageGroup->isVisible()) loop.quit();
    });
    poll.start(10);
    loop.exec();
    EXPECT_TRUE(form.LanguageGroup->isVisible());
    EXPECT_FALSE(form.Timer->isActive());
    // A second Start after the timer's load must not read again: the count of reports at 0 stays
    // 1.
    form.Start();
    EXPECT_EQ(reads, 1);
}
