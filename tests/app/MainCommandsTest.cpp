// The main window's commands as the user reaches them: Reset Counters with each answer, Run
// at Startup in portable mode, the advice of "Check mail every", the sound and tray option
// windows with OK and Cancel, the auto-accept passwords, the web commands; and the texts of
// every menu, tool button, pop-up entry, column and label in another language and back.
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/AutoChangeF.h"
#include "app/FrPasswordF.h"
#include "app/MessageF.h"
#include "app/EditFilterF.h"
#include "app/SoundF.h"
#include "app/TrayOptF.h"
#include "app/qbSound.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "tests/app/CommandsFixture.h"
#include "tests/app/OldDataFixture.h"
#include "ui/XFolderDialog.h"
#include "ui/XInternetDialog.h"
#include "ui/XListView.h"
#include "ui/XPanels.h"

namespace {

// Sound player that keeps each file name it is asked to play in played and makes no sound, so the
// sound options window can be driven without audio output.
class SilentPlayer : public ISoundPlayer {
public:
    void Play(const std::string& fileName) override { played.push_back(fileName); }
    std::vector<std::string> played;
};

// Adds ownership of the two advice windows that switching automatic checking can show; the main
// window only keeps raw pointers to them in AutoChangeForm and AutoUnChangeForm.
class MainCommandsTest : public qbtest::CommandsFixture {
protected:
    void TearDown() override
    {
        // The advice windows go first, before the base class tears down the rest.
        autoChange.reset();
        autoUnChange.reset();
        CommandsFixture::TearDown();
    }
    void MakeAdviceForms()
    {
        // Call after each Open: the pointers are set on the current form, so a case loop that
        // resets form must call this again for the next one.
        autoChange.reset(TXForm::Create<TAutoChangeForm>());
        autoUnChange.reset(TXForm::Create<TAutoUnChangeForm>());
        form->AutoChangeForm = autoChange.get();
        form->AutoUnChangeForm = autoUnChange.get();
    }
    std::unique_ptr<TAutoChangeForm> autoChange;
    std::unique_ptr<TAutoUnChangeForm> autoUnChange;
};

TEST_F(MainCommandsTest, ResetCountersOnlyOnYes)
{
    // Each answer the question box can return: only mrYes resets, while No and the close box
    // (mrCancel) leave both counters and the statistics untouched.
    const struct {
        const char* Name;
        int32_t Answer;
        bool Reset;
    } cases[] = {{"Yes", mrYes, true}, {"No", mrNo, false}, {"close box", mrCancel, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open([](TQuellboxIni& ini) {
            ini.MBDeleted = 5.5;
            ini.MsgDeleted = 9;
        });
        // The statistics show the account.
        const int statistics = form->AccountLog->ItemCount();
        ASSERT_GT(statistics, 0);
        // boxes is cleared so the size check counts only the question this trigger asks, and
        // Answer is the result that question returns.
        boxes.clear();
        Answer = c.Answer;
        form->actResetCounters->trigger();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Icon, miQuestion);
        EXPECT_EQ(boxes[0].Caption, Lg.Cap("ycwspgffdqkv"));
        EXPECT_EQ(boxes[0].Text, Lg.Msg("ymwzmtazclyw"));
        EXPECT_DOUBLE_EQ(form->qbIni->MBDeleted, c.Reset ? 0 : 5.5);
        EXPECT_DOUBLE_EQ(form->qbIni->MsgDeleted, c.Reset ? 0 : 9);
        // The saved file is checked as well as memory: after Yes it holds 0, and otherwise it
        // still holds the 9 that Open wrote.
        EXPECT_DOUBLE_EQ(SavedSettings()->MsgDeleted, c.Reset ? 0 : 9);
        EXPECT_EQ(form->AccountLog->ItemCount(), c.Reset ? 0 : statistics);
        // Dropping the window and clearing DataDir makes the next case's Open start over with its
        // own settings.
        form.reset();
        DataDir.clear();
    }
}

TEST_F(MainCommandsTest, RunAtStartupRefusesTheTrayInPortableMode)
{
    // AutoRun takes 0, 1 and 2 from actAutoRun, actRunTray and actRunOpen, as these triggers show;
    // outside portable mode the tray choice is taken without any message.
    Open();
    form->actRunTray->trigger();
    EXPECT_EQ(form->qbIni->AutoRun, 1);
    EXPECT_TRUE(form->actRunTray->isChecked());
    EXPECT_TRUE(boxes.empty());

    // Portable mode: here the tray choice is refused with one information box, AutoRun stays 0 and
    // actAutoRun stays checked, while the open choice is still accepted.
    CardModeActive = true;
    form->actAutoRun->trigger();
    EXPECT_EQ(form->qbIni->AutoRun, 0);
    form->actRunTray->trigger();
    EXPECT_EQ(form->qbIni->AutoRun, 0);
    EXPECT_TRUE(form->actAutoRun->isChecked());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, miInformation);
    form->actRunOpen->trigger();
    EXPECT_EQ(form->qbIni->AutoRun, 2);
    EXPECT_TRUE(form->actRunOpen->isChecked());
}

TEST_F(MainCommandsTest, CheckMailEveryAdvice)
{
    // From is the check box's state before the toggle, and the toggle sets it to !From. Turning
    // checking on with hang-up off shows TAutoChangeForm, and turning it off with hang-up on shows
    // TAutoUnChangeForm. While settings load, no advice is shown and nothing is saved.
    const struct {
        const char* Name;
        bool Loading;
        bool HangUp;
        bool From;
        const char* Advice;  // the advice window's class, nullptr: none
        bool Saved;
    } cases[] = {
        {"on, hang-up off", false, false, false, "TAutoChangeForm", true},
        {"on, hang-up on", false, true, false, nullptr, true},
        {"off, hang-up on", false, true, true, "TAutoUnChangeForm", true},
        {"off, hang-up off", false, false, true, nullptr, true},
        {"while loading", true, false, false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open([&](TQuellboxIni& ini) {
            ini.HangUpWhenFinished = c.HangUp;
            ini.AutoClean = c.From;
        });
        // New advice windows for the form this case's Open made.
        MakeAdviceForms();
        ASSERT_EQ(form->AutoCleanChk->isChecked(), c.From);
        std::string shown;
        // The watcher is registered before the toggle because the advice window opens modally from
        // setChecked; it records the class and confirms with OK.
        if (c.Advice) {
            qbtest::WhenModalOf<TAutoAdviceForm>([&shown](TAutoAdviceForm& advice) {
                shown = advice.metaObject()->className();
                advice.OKBtn->click();
            });
        }
        // The settings file is removed so that its reappearance proves the toggle saved the
        // settings.
        std::remove((DataFolder() + "quellbox.ini").c_str());
        // loadingSettings is set only around setChecked, so just this change is treated as coming
        // from loaded settings.
        form->loadingSettings = c.Loading;
        form->AutoCleanChk->setChecked(!c.From);
        form->loadingSettings = false;
        // Even while loading, the setting and the timer still follow the box: in the loading case
        // AutoClean and the timer are on, and only the advice and the save are skipped.
        EXPECT_EQ(form->qbIni->AutoClean, !c.From);
        EXPECT_EQ(form->AutoCleanTimer->isActive(), !c.From);
        EXPECT_EQ(shown, c.Advice ? c.Advice : "");
        EXPECT_EQ(std::filesystem::exists(DataFolder() + "quellbox.ini"), c.Saved);
        form.reset();
        DataDir.clear();
    }
}

// Each window is run with Cancel first and then OK; only OK changes the settings in memory and in
// the saved file.
TEST_F(MainCommandsTest, SoundAndTrayOptionsTakeTheirSettingsOnOKOnly)
{
    Open([](TQuellboxIni& ini) {
        ini.EnableSound = true;
        ini.PopupMail = true;
        ini.PopupMailType = 0;
    });
    auto player = std::make_shared<SilentPlayer>();
    // The form plays option sounds through this player, so nothing is heard.
    form->OptionsSoundPlayer = player;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        qbtest::WhenModalOf<TSoundForm>([ok](TSoundForm& sound) {
            EXPECT_TRUE(sound.EnableSoundChk->isChecked());
            sound.EnableSoundChk->setChecked(false);
            if (ok)
                sound.OKBtn->click();
            else
                sound.CloseBtn->click();
        });
        form->actSoundOptions->trigger();
        EXPECT_EQ(form->qbIni->EnableSound, !ok);
        EXPECT_EQ(SavedSettings()->EnableSound, !ok);
        form->qbIni->EnableSound = true;
    }
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // FrBtn matches PopupMailType 0 from Open. AllBtn gives type 2 and MailChk off gives
        // PopupMail false, but only after OK. Because Cancel changes nothing, the OK round still
        // starts with FrBtn checked.
        qbtest::WhenModalOf<TTrayOptionsForm>([ok](TTrayOptionsForm& tray) {
            EXPECT_TRUE(tray.FrBtn->isChecked());
            tray.AllBtn->setChecked(true);
            tray.MailChk->setChecked(false);
            if (ok) {
                EXPECT_TRUE(qbtest::SaveScreen(tray, "MainCommands", "TrayOptions"));
                tray.OKBtn->click();
            } else {
                tray.CloseBtn->click();
            }
        });
        form->actTrayOptions->trigger();
        EXPECT_EQ(form->qbIni->PopupMailType, ok ? 2 : 0);
        EXPECT_EQ(form->qbIni->PopupMail, !ok);
        EXPECT_EQ(SavedSettings()->PopupMailType, ok ? 2 : 0);
    }
}

TEST_F(MainCommandsTest, AutoAcceptPasswordsAreListedInOrder)
{
    Open();
    qbtest::WhenModalOf<TFrPasswordForm>([](TFrPasswordForm& window) {
        // Stored as beta, alpha and listed as alpha, beta, so the window sorts the passwords.
        EXPECT_EQ(window.WordList->Captions(), (std::vector<std::string>{"alpha", "beta"}));
        window.CloseBtn->click();
    });
    SetAutoAcceptPasswords({"beta", "alpha"});
    form->actFriendlyPassword->trigger();
    // The command creates the window and keeps it on the form.
    ASSERT_NE(form->FrPasswordForm, nullptr);
}

// "Auto Reply Options" of the Auto Accept Friends window opens the auto-reply window of the
// real main window.
TEST_F(MainCommandsTest, AutoReplyOptionsOfTheAutoAcceptWindowOpenTheAutoReplyWindow)
{
    Open();
    bool replyShown = false;
    // The inner watcher polls with its own timer, declared in the test body so it outlives both
    // handlers.
    auto replyPoll = std::make_unique<QTimer>();
    qbtest::WhenModalOf<TFrPasswordForm>([&](TFrPasswordForm& window) {
        qbtest::WhenModalOf<TMessageForm>([&replyShown](TMessageForm& reply) {
            replyShown = true;
            reply.OKBtn->click();
        }, *replyPoll);
        // The Auto Reply Options button: its click returns only after the reply window's OK, and
        // then the auto-accept window is closed.
        window.spSkinButton1->click();
        window.CloseBtn->click();
    });
    form->actFriendlyPassword->trigger();
    EXPECT_TRUE(replyShown);
}

TEST_F(MainCommandsTest, WebCommandsOpenTheLanguagesAddresses)
{
    // xdg-open is replaced by a stub under the temporary root that records each call's arguments.
    qbtest::StubPrograms stubs(root_.Path());
    stubs.Add("xdg-open", 0);
    Open();
    form->actOnlineHelp->trigger();
    form->actVisitKv->trigger();
    form->actDownloadNewFilters->trigger();
    // The launches can end after the triggers return, so the test waits until three calls are
    // recorded; their last arguments follow the trigger order.
    const auto calls = stubs.WaitForCalls("xdg-open", 3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].back(), Lg.Url("yxzdgedomlxo"));
    EXPECT_EQ(calls[1].back(), Lg.Url("yxrrmrpzzftf"));
    EXPECT_EQ(calls[2].back(), Lg.Url("yxlzyzknjcii"));
    // No error box: every launch went through.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainCommandsTest, WorkingFolderChangeDropsTheRowsOfTheOldAccounts)
{
    Open();
    // Rows of the old folder's account and of messages on its server.
    TXListItem* stats = form->AccountLog->AddItem();
    stats->SetCaption("");
    stats->SetSubItem(1, "home");
    stats->Data = FirstAccount();
    for (const char* subject : {"b subject", "a subject"}) {
        TXListItem* row = form->ManualLog->AddItem();
        row->SetSubItem(3, subject);
        row->Data = AddLeftMessage(subject);
    }
    const std::string newFolder = root_.Path() + "new data/";
    qbtest::WhenModalOf<TXFolderDlg>([&](TXFolderDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle().toStdString(), Lg.Cap("ycbgfhqjbqyg"));
        EXPECT_TRUE(qbtest::SaveScreen(dlg, "MainCommands", "WorkingFolder"));
        // The new folder is typed into the dialog and confirmed with OK.
        dlg.FolderEdit->setText(QString::fromStdString(newFolder));
        dlg.OKBtn->click();
    });
    form->actChangeWorkingFolder->trigger();
    EXPECT_EQ(DataDir, newFolder);
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "quellbox.ini"));
    // The settings file name follows the new folder, and both lists are emptied of rows that held
    // data of the old accounts.
    EXPECT_EQ(settingsFileName, newFolder + "quellbox.ini");
    EXPECT_EQ(form->ManualLog->ItemCount(), 0);
    EXPECT_EQ(form->AccountLog->ItemCount(), 0);
    // Painted and sorted again without touching what the old rows held.
    form->ManualLog->SortBy(4, 1);
    EXPECT_FALSE(form->grab().isNull());

    // In portable mode the folder stays.
    CardModeActive = true;
    boxes.clear();
    form->actChangeWorkingFolder->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, miInformation);
    EXPECT_EQ(DataDir, newFolder);
}

TEST_F(MainCommandsTest, ExternalProgramsAreSavedWhateverTheAnswer)
{
    Open();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The file is removed each round so that its existence afterwards shows the settings were
        // written on Cancel as well as on OK.
        std::remove((DataFolder() + "quellbox.ini").c_str());
        qbtest::WhenModalOf<TXInternetDlg>([ok](TXInternetDlg& dlg) {
            if (ok)
                dlg.OKBtn->click();
            else
                dlg.CancelBtn->click();
        });
        form->actInternetSettings->trigger();
        EXPECT_TRUE(std::filesystem::exists(DataFolder() + "quellbox.ini"));
    }
}

// Every translation id's text with "~" before it: the language the texts are checked in.
void LoadMarkedLanguage()
{
    std::string words;
    // Rebuilds every word list as name=value lines with "\r\n" ends and puts "~" before each
    // value. Values outside wlPlain are stored base-36 encoded, so they are decoded, marked and
    // encoded again. Lines without '=' are dropped. The current words are then cleared and loaded
    // from the stream.
    for (int list = 0; list < TXW::wlCount; ++list) {
        const TStringList& lines = Lg.Words().List(list);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string line = lines.Get(i);
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            if (list != TXW::wlPlain) value = BaseEncode("~" + BaseDecode(value, 36), 36);
            words += line.substr(0, eq) + "=" + value + "\r\n";
        }
    }
    TMemoryStream stream;
    stream.WriteString(words);
    Lg.Words().Clear();
    Lg.LoadWords(stream, true);
}

// The titles of the menu bar's menus, in order.
std::vector<std::string> MenuBarTexts(TMainForm& f)
{
    std::vector<std::string> texts;
    for (QAction* a : f.MainMenu1->actions())
        if (a->menu() && a->isVisible()) texts.push_back(a->text().toStdString());
    return texts;
}

// The texts a user reads on the window, its menus and its lists: (where, text).
std::vector<std::pair<std::string, std::string>> VisibleTexts(TMainForm& f)
{
    std::vector<std::pair<std::string, std::string>> texts;
    auto add = [&texts](const std::string& where, const QString& text) { texts.push_back({where, text.toStdString()}); };
    // A std::function, so that the lambda can call itself for submenus.
    std::function<void(QMenu*)> addMenu = [&](QMenu* menu) {
        add("menu", menu->title());
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // The Languages menu lists the languages by their own names.
            if (a->menu() == f.Languages1) {
                add("menu", a->menu()->title());
                continue;
            }
            if (a->menu()) {
                addMenu(a->menu());
                continue;
            }
            add("entry", a->text());
        }
    };
    for (QAction* a : f.MainMenu1->actions())
        if (a->menu()) addMenu(a->menu());
    for (const std::string& caption : MenuBarTexts(f)) add("menu bar", QString::fromStdString(caption));
    for (QMenu* popup : {f.TrayMenu, f.ManualMenu, f.LogMenu})
        for (QAction* a : popup->actions())
            if (!a->isSeparator()) add("pop-up", a->text());
    for (TXCustomListView* list : {f.ManualLog, f.LogList, f.AccountLog})
        for (int c = 1; c < list->columnCount(); ++c) add("column", list->headerItem()->text(c));
    // The casts give the initializer list one element type.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.CheckMailBtn), static_cast<QAbstractButton*>(f.AutoCleanChk),
                               static_cast<QAbstractButton*>(f.MarkAllBtn), static_cast<QAbstractButton*>(f.UnmarkAllBtn),
                               static_cast<QAbstractButton*>(f.DeleteMarkedBtn), static_cast<QAbstractButton*>(f.LaunchMailerBtn),
                               static_cast<QAbstractButton*>(f.QuickLearnChk)})
        add("button", b->text());
    add("label", f.MinutesLabel->text());
    add("label", f.ManualCaption->text());
    add("picker", QString::fromStdString(f.ImportXDlg->LabelCaption));
    return texts;
}

// The menus are the window's own menu bar, as in every Qt program: it is shown in the
// window's style and takes no keyboard focus, and no title keeps its look of being open or
// pointed at once its menu has closed, also when a window the command opened took the mouse
// and the main window comes back from being disabled.
TEST_F(MainCommandsTest, TheMenusAreAMenuBarThatKeepsNoTitleLitAfterUse)
{
    Open();
    form->show();
    // The menu bar needs a real height before its geometry is checked.
    ASSERT_TRUE(qbtest::WaitFor([this] { return form->MainMenu1->isVisible() && form->MainMenu1->height() > 0; }));
    EXPECT_EQ(MenuBarTexts(*form), (std::vector<std::string>{"&File", "Spam Filters", "Friendly Content", "Options", "Help"}));
    EXPECT_EQ(form->MainMenu1->style(), form->style());
    EXPECT_TRUE(form->MainMenu1->styleSheet().isEmpty());
    EXPECT_EQ(form->MainMenu1->focusPolicy(), Qt::NoFocus);
    // The menu bar sits at the top, and the panel of the check button starts below it.
    EXPECT_EQ(form->MainMenu1->geometry().top(), 0);
    EXPECT_GE(form->CheckMailBtn->parentWidget()->y(), form->MainMenu1->geometry().bottom());

    QAction* options = form->OptionsMenu->menuAction();
    // Making the Options title active opens its menu, which is then hidden without any command
    // being chosen.
    form->MainMenu1->setActiveAction(options);
    ASSERT_TRUE(qbtest::WaitFor([this] { return form->OptionsMenu->isVisible(); }));
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainCommands", "OptionsOpen"));
    form->OptionsMenu->hide();
    ASSERT_TRUE(qbtest::WaitFor([this] { return !form->OptionsMenu->isVisible(); }));
    // As after a command whose window disabled the main window.
    form->SetMainEnabled(false);
    form->SetMainEnabled(true);
    // The cursor is moved to the lower part of the window, away from the menu bar, so that
    // hovering cannot keep a title lit.
    QCursor::setPos(form->mapToGlobal(QPoint(form->width() / 2, form->height() - 20)));
    EXPECT_TRUE(qbtest::WaitFor([this] { return form->MainMenu1->activeAction() == nullptr; }));
    EXPECT_NE(QApplication::focusWidget(), form->MainMenu1);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainCommands", "MenuClosed"));
}

TEST_F(MainCommandsTest, EveryTextFollowsTheLanguage)
{
    Open();
    // A deleted-log row with a reply.
    TXListItem* row = form->LogList->AddItem();
    row->SetCaption("");
    for (int i = 0; i < 8; ++i) row->SetSubItem(i, "x");
    row->SetSubItem(8, Lg.Cap("ychcftdgapfi"));
    form->show();

    LoadMarkedLanguage();
    const auto marked = VisibleTexts(*form);
    // More than 60 texts, so a walk that found only a few would fail here.
    ASSERT_GT(marked.size(), 60u);
    for (const auto& [where, text] : marked) EXPECT_EQ(text.substr(0, 1), "~") << where << ": " << text;
    EXPECT_EQ(row->SubItem(8), "~Yes");
    // The version suffix of the title stays after the language changes.
    EXPECT_TRUE(form->windowTitle().endsWith(" 5.0"));
    ASSERT_TRUE(qbtest::WaitFor([this] { return form->MainMenu1->isVisible(); }));
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainCommands", "MarkedLanguage"));
    form->FileMenu->popup(form->mapToGlobal(QPoint(0, 30)));
    EXPECT_TRUE(qbtest::SaveScreen(*form->FileMenu, "MainCommands", "MarkedFileMenu"));
    form->FileMenu->close();

    // Switching to language 0 must take the mark off every text, the row's cell and the menu bar
    // titles.
    ASSERT_TRUE(LgWizard.SwitchLanguage(0));
    for (const auto& [where, text] : VisibleTexts(*form)) EXPECT_NE(text.substr(0, 1), "~") << where << ": " << text;
    EXPECT_EQ(row->SubItem(8), "Yes");
    EXPECT_EQ(MenuBarTexts(*form), (std::vector<std::string>{"&File", "Spam Filters", "Friendly Content", "Options", "Help"}));
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainCommands", "English"));
    form->OptionsMenu->popup(form->mapToGlobal(QPoint(150, 30)));
    EXPECT_TRUE(qbtest::SaveScreen(*form->OptionsMenu, "MainCommands", "OptionsMenu"));
    form->OptionsMenu->close();
}

}  // namespace
