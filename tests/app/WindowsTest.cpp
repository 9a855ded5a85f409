/*
 * Drives the application's small windows through their widgets and checks the effects on the
 * fixture's TFakeMainWindow, whose counters, flags and settings the forms update. The windows
 * covered are the mail notice popup, the mail check progress window, the hang-up advice dialogs
 * and the popup notice options, plus the rule that a timed check waits for a modal dialog. SetUp
 * loads the built-in English language before each test, so captions are compared as plain English
 * text. Windows come from TXForm::Create and are owned by unique_ptr, and several tests also save
 * screenshots through SaveScreen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AccWorkF.h"
#include "app/AutoChangeF.h"
#include "app/PopF.h"
#include "app/TrayOptF.h"
#include "app/qbTimedCheck.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/gui/XQtColors.h"
#include "mail/qbAccount.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/app/FakeMainWindow.h"
#include "ui/XTopForm.h"

namespace {

// Keeps each requested sound file name in order instead of playing it, so a test can compare the
// exact sequence.
class TRecordingPlayer : public ISoundPlayer {
public:
    void Play(const std::string& fileName) override { played.push_back(fileName); }
    std::vector<std::string> played;
};

class WindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The built-in English stream is the only language added, so index 0 selects it; ASSERT
        // stops the test when it cannot be loaded.
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
    }
    void TearDown() override { Lg.Clear(); }
    // Sends a real close event synchronously and reports whether the window accepted it, which
    // shows whether its close handler vetoed the close.
    bool Closed(QWidget& w)
    {
        QCloseEvent close;
        QApplication::sendEvent(&w, &close);
        return close.isAccepted();
    }

    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TFakeMainWindow main;
};

}  // namespace

// Shows the popup twice: first without a tray icon rectangle, placed by TrayPosition, and then
// with one, placed by TrayIconPosition. Its buttons and its close query act on the fake main
// window.
TEST_F(WindowsTest, PopFormTextsButtonsAndCloseQuery)
{
    TRecordingPlayer player;
    std::unique_ptr<TPopForm> pop(TXForm::Create<TPopForm>(&player));
    EXPECT_EQ(pop->CloseBtn->text(), "Close");
    EXPECT_EQ(pop->OpenBtn->text(), "Open Quellbox");
    EXPECT_EQ(pop->GroupBox1->title(), "Quellbox Message");
    EXPECT_TRUE(pop->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(pop->windowFlags() & Qt::WindowStaysOnTopHint);

    pop->SetMessage("You've got mail!");
    // Without a known icon: beside the task bar of the screen under the mouse.
    pop->ShowNotice();
    EXPECT_TRUE(pop->isVisible());
    // The expected place is computed from the primary screen, so the test expects the mouse to be
    // on that screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(pop->pos(), TrayPosition(screen->geometry(), screen->availableGeometry(), pop->frameGeometry().size()));
    // A non-empty mask means the popup is cut to its balloon shape rather than shown as a plain
    // rectangle.
    EXPECT_FALSE(pop->mask().isEmpty()) << "the balloon's shape";
    qbtest::SaveScreen(*pop, "app", "PopForm");
    // Beside the tray icon, where the desktop tells its place; a shown notice follows it.
    const QRect work = screen->availableGeometry();
    const QRect icon(work.center().x(), work.bottom() - 30, 22, 22);
    // Once TrayIconRect returns a rectangle, the next ShowNotice moves the popup above the icon so
    // that its width spans the icon's centre, as the three checks below require.
    pop->TopForm->TrayIconRect = [&] { return icon; };
    pop->ShowNotice();
    EXPECT_EQ(pop->pos(), TrayIconPosition(screen->geometry(), work, icon, pop->frameGeometry().size()));
    EXPECT_LT(pop->frameGeometry().bottom(), icon.top());
    EXPECT_GT(pop->frameGeometry().right(), icon.center().x());
    EXPECT_LT(pop->frameGeometry().left(), icon.center().x());
    pop->CloseBtn->click();
    EXPECT_FALSE(pop->isVisible());
    pop->ShowNotice();
    // Open hides the popup like Close, and also asks the main window to open exactly once.
    pop->OpenBtn->click();
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(main.opened, 1);

    // The popup leaves the close decision to the main window: one refused and one allowed close
    // give two queries.
    main.mayClose = false;
    EXPECT_FALSE(Closed(*pop));
    main.mayClose = true;
    EXPECT_TRUE(Closed(*pop));
    EXPECT_EQ(main.closeQueries, 2);
}

TEST_F(WindowsTest, PopFormSoundsFollowTheSettings)
{
    qbtest::TempRoot dir;
    std::ofstream(dir.Path() + "mail.wav") << "x";
    std::ofstream(dir.Path() + "failed.wav") << "x";
    TRecordingPlayer player;
    std::unique_ptr<TPopForm> pop(TXForm::Create<TPopForm>(&player));
    pop->SoundFolder = dir.Path();
    // Each sound is played from SoundFolder joined with its file name; once EnableSound is false,
    // the count stays at two.
    pop->PlayMailSound();
    pop->PlayFailedSound();
    EXPECT_EQ(player.played, (std::vector<std::string>{dir.Path() + "mail.wav", dir.Path() + "failed.wav"}));
    main.ini.EnableSound = false;
    pop->PlayMailSound();
    EXPECT_EQ(player.played.size(), 2u);
}

TEST_F(WindowsTest, ProgressWindowDisablesTheMainWindowAndStops)
{
    // The title, header text and column width are checked before showing, so the window has them
    // from creation on.
    std::unique_ptr<TAccWorkForm> work(TXForm::Create<TAccWorkForm>());
    EXPECT_EQ(work->windowTitle(), "Mail Check");
    EXPECT_EQ(work->AccountList->headerItem()->text(2), "Left on Server");
    EXPECT_EQ(work->AccountList->columnWidth(1), 180);

    // Showing the window disables the main window, and hiding it enables the main window again.
    work->show();
    EXPECT_FALSE(main.mainEnabled);
    work->hide();
    EXPECT_TRUE(main.mainEnabled);

    // Stop while the run waits for a connection: only the wait ends.
    main.running = true;
    main.flags.waitingForConnection = true;
    work->show();
    work->StopBtn->click();
    EXPECT_TRUE(main.flags.cancelRequested);
    EXPECT_EQ(main.aborts, 0);
    // Later in the run: the account's run is aborted too.
    main.flags.waitingForConnection = false;
    work->StopBtn->click();
    EXPECT_EQ(main.aborts, 1);
    // The close box during a run stops it and keeps the window.
    main.flags = {};
    EXPECT_FALSE(Closed(*work));
    EXPECT_TRUE(work->isVisible());
    EXPECT_FALSE(main.mainEnabled);
    EXPECT_TRUE(main.flags.cancelRequested);
    EXPECT_EQ(main.aborts, 2);
    // reject, the path that Escape takes, is refused during a run as well.
    work->reject();
    EXPECT_TRUE(work->isVisible());
    // Skip touches no run flag.
    main.flags = {};
    main.aborts = 0;
    // Skip aborts only the current account: aborts goes up by one and no cancel is requested.
    work->SkipAccountBtn->click();
    EXPECT_FALSE(main.flags.cancelRequested);
    EXPECT_EQ(main.aborts, 1);
    // The run ends and hides the window; then the close box just closes.
    work->hide();
    main.running = false;
    EXPECT_TRUE(main.mainEnabled);
    work->show();
    // Once the run has ended, the close event is accepted and hides the window like any other.
    EXPECT_TRUE(Closed(*work));
    EXPECT_FALSE(work->isVisible());
    EXPECT_TRUE(main.mainEnabled);
}

TEST_F(WindowsTest, ProgressRowsAreColouredByTheLastRun)
{
    // The colour values keep red in their low byte. crDone's 0xFF0000 shows as QColor(0, 0, 255)
    // in row 0, and crFailed's 0x0000FF as QColor(255, 0, 0) in row 1. crNone keeps the list's own
    // window text colour.
    EXPECT_EQ(AccWorkRowColor(crDone), 0xFF0000);
    EXPECT_EQ(AccWorkRowColor(crFailed), 0x0000FF);
    EXPECT_EQ(AccWorkRowColor(crAborted), 0x0000FF);
    EXPECT_EQ(AccWorkRowColor(crNone), clWindowText);

    std::unique_ptr<TAccWorkForm> work(TXForm::Create<TAccWorkForm>());
    const TqbCheckResult states[] = {crDone, crFailed, crAborted, crNone};
    const char* names[] = {"home", "work", "club", "shop"};
    // Rows 0 to 3 take the states done, failed, aborted and none in that order. The checks below
    // look at different columns to show that the whole row is coloured.
    for (int i = 0; i < 4; ++i) {
        TqbAccountItem* account = main.accounts.Items()->Add();
        account->Name = names[i];
        account->CheckStatus = states[i];
        work->AddRow(account);
        work->SetRow(i, i == 3 ? "Connecting..." : "Finished", std::to_string(i), std::to_string(2 * i));
    }
    EXPECT_EQ(work->AccountList->topLevelItem(0)->foreground(0).color(), QColor(0, 0, 255));
    EXPECT_EQ(work->AccountList->topLevelItem(1)->foreground(1).color(), QColor(255, 0, 0));
    EXPECT_EQ(work->AccountList->topLevelItem(2)->foreground(3).color(), QColor(255, 0, 0));
    EXPECT_EQ(work->AccountList->topLevelItem(3)->foreground(0).color(),
              work->AccountList->palette().color(QPalette::WindowText));
    // RowAccount maps a row index back to the account item that the row was added for.
    EXPECT_EQ(work->RowAccount(1), main.accounts.Items()->GetItem(1));
    work->WorkingGauge->setValue(60);
    qbtest::SaveScreen(*work, "app", "AccWorkForm");
    // Every column shows whole: the columns side by side fit into the list.
    EXPECT_LE(work->AccountList->header()->length(), work->AccountList->viewport()->width());
    // A long account name and a long status widen their columns, and the window with them.
    TqbAccountItem* wide = main.accounts.Items()->Add();
    wide->Name = "Dovecot local at the office";
    work->AddRow(wide);
    work->SetRow(4, "Wrong password: the server refused the login", "", "");
    work->adjustSize();
    // Processing events lets the resized layout settle before column widths are measured against
    // the text widths.
    QApplication::processEvents();
    const QFontMetrics metrics = work->AccountList->fontMetrics();
    EXPECT_GT(work->AccountList->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Dovecot local at the office")));
    EXPECT_GT(work->AccountList->columnWidth(1),
              metrics.horizontalAdvance(QStringLiteral("Wrong password: the server refused the login")));
    EXPECT_LE(work->AccountList->header()->length(), work->AccountList->viewport()->width());
    qbtest::SaveScreen(*work, "app", "AccWorkFormLongTexts");
    work->ClearRows();
    EXPECT_EQ(work->AccountList->topLevelItemCount(), 0);
    // After ClearRows, asking for a missing row gives nullptr.
    EXPECT_EQ(work->RowAccount(0), nullptr);
}

TEST_F(WindowsTest, AdviceTogglesOnlyOnADifference)
{
    std::unique_ptr<TAutoChangeForm> on(TXForm::Create<TAutoChangeForm>());
    std::unique_ptr<TAutoUnChangeForm> off(TXForm::Create<TAutoUnChangeForm>());
    EXPECT_EQ(on->windowTitle(), "Options");
    EXPECT_EQ(on->HangupChk->text(), "Hang Up When Finished");
    EXPECT_NE(on->Labels[0]->text(), off->Labels[0]->text());

    // For each setting, ShowAdvice runs modally; the zero-delay timer fires inside its event loop,
    // after the box has been ticked from the setting. The click then makes the box differ, so it
    // toggles once, flips HangUpWhenFinished, and OK ends the dialog as Accepted.
    for (bool setting : {false, true}) {
        main.ini.HangUpWhenFinished = setting;
        main.toggles = 0;
        // Showing ticks the box from the setting without a toggle.
        QTimer::singleShot(0, on.get(), [&] {
            EXPECT_EQ(on->HangupChk->isChecked(), setting);
            EXPECT_EQ(main.toggles, 0);
            on->HangupChk->click();  // now differs: one toggle
            EXPECT_EQ(main.toggles, 1);
            EXPECT_EQ(main.ini.HangUpWhenFinished, !setting);
            on->OKBtn->click();
        });
        EXPECT_EQ(on->ShowAdvice(), QDialog::Accepted);
    }
    // A box that already matches the setting toggles nothing.
    main.toggles = 0;
    // The click handler compares the box with the setting and does nothing when they already
    // match.
    off->HangupChk->setChecked(main.ini.HangUpWhenFinished);
    off->HangupChkClick();
    EXPECT_EQ(main.toggles, 0);

    // Each advice as the user meets it: switching on with hang-up off, switching off with it on
    // (the box ticked from the setting, which toggles nothing).
    main.toggles = 0;
    main.ini.HangUpWhenFinished = false;
    // Each box is set to match the setting before the form is shown, so showing both windows for
    // the screenshots leaves toggles at zero.
    on->HangupChk->setChecked(false);
    on->show();
    qbtest::SaveScreen(*on, "app", "AutoChangeForm");
    main.ini.HangUpWhenFinished = true;
    off->HangupChk->setChecked(true);
    off->show();
    qbtest::SaveScreen(*off, "app", "AutoUnChangeForm");
    EXPECT_EQ(main.toggles, 0);
}

TEST_F(WindowsTest, TrayOptionsKeepTheChoiceWhileIncomingMailIsOff)
{
    std::unique_ptr<TTrayOptionsForm> form(TXForm::Create<TTrayOptionsForm>());
    EXPECT_EQ(form->windowTitle(), "Popup Notices");
    struct Case {
        int type;
        QRadioButton* TTrayOptionsForm::*button;
        int back;
    };
    // Types 0 to 2 select their own buttons. The out-of-range 7 shows as All and is saved back as
    // 2.
    const Case cases[] = {{0, &TTrayOptionsForm::FrBtn, 0},
                          {1, &TTrayOptionsForm::SpBtn, 1},
                          {2, &TTrayOptionsForm::AllBtn, 2},
                          {7, &TTrayOptionsForm::AllBtn, 2}};
    for (const Case& c : cases) {
        TQuellboxIni ini;
        // PopupFailed alternates between cases so that SaveTo can be seen to pass it through
        // unchanged.
        ini.PopupFailed = c.type % 2 == 0;
        ini.PopupMail = true;
        ini.PopupMailType = c.type;
        form->LoadFrom(ini);
        EXPECT_TRUE((form.get()->*c.button)->isChecked()) << c.type;
        // Unticking incoming mail disables the type buttons, yet SaveTo still writes the chosen
        // type; ticking it again enables them with the same choice.
        form->MailChk->click();  // off
        EXPECT_FALSE(form->FrBtn->isEnabled());
        EXPECT_FALSE(form->AllBtn->isEnabled());
        TQuellboxIni back;
        form->SaveTo(back);
        EXPECT_FALSE(back.PopupMail);
        EXPECT_EQ(back.PopupMailType, c.back);
        EXPECT_EQ(back.PopupFailed, ini.PopupFailed);
        form->MailChk->click();  // on again
        EXPECT_TRUE(form->SpBtn->isEnabled());
        EXPECT_TRUE((form.get()->*c.button)->isChecked());
    }
    form->show();
    qbtest::SaveScreen(*form, "app", "TrayOptionsForm");
}

TEST_F(WindowsTest, ATimedRunWaitsForTheModalDialog)
{
    int started = 0;
    bool due = true;
    // A tick starts a run only while one is due and TimedRunMayStart allows it, and starting
    // clears due, so at most one run starts.
    auto tick = [&] {
        if (due && TimedRunMayStart()) {
            ++started;
            due = false;
        }
    };
    std::unique_ptr<TTrayOptionsForm> dialog(TXForm::Create<TTrayOptionsForm>());
    // The zero-delay timer fires inside the dialog's exec loop. There the tick is refused and due
    // stays set, so the first tick after the dialog closes starts the run.
    QTimer::singleShot(0, dialog.get(), [&] {
        tick();  // a minute tick under the dialog
        EXPECT_EQ(started, 0);
        dialog->CloseBtn->click();
    });
    dialog->exec();
    tick();  // the first tick after it closed
    EXPECT_EQ(started, 1);
}
