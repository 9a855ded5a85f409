// The main window's checking run off screen, with a recording connection and notification
// area: a manual run against dovecot over three accounts (good, wrong password, no stored
// password answered at the prompt), Delete Marked, Stop before the run, a close asked for
// during a run, a trigger inside a run, a due tick while a modal window is open, dial-up
// failures, and a message log that cannot be appended to.
#include <QScreen>

#include "app/qbDateText.h"
#include "foundation/XSafeFormat.h"
#include "net/MailDate.h"
#include "tests/app/CheckRunFixture.h"

TEST_F(CheckRunTest, ManualRunOverThreeAccountsThenDeleteMarked)
{
    server->AddMessage("good", Mail("Keep me"));
    server->AddMessage("good", Mail("Spam offer"));
    server->AddMessage("prompt", Mail("Prompted"));
    TqbAccountItem* good = AddAccount("Good", "good", Password);
    AddAccount("Bad", "bad", "wrong");
    TqbAccountItem* prompt = AddAccount("Prompt", "prompt", "");
    std::vector<std::string> prompted;
    form->OnLoginPrompt = [&](std::string& user, std::string& password) {
        prompted.push_back(user);
        EXPECT_TRUE(accWork->isVisible());
        qbtest::SaveScreen(*accWork, "CheckRunTest", "ProgressInRun");
        password = Password;
        return true;
    };

    RunManually();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(prompted, std::vector<std::string>{"prompt"});
    EXPECT_TRUE(connection->Calls.empty()) << "no dial, no test, no hang-up";
    ASSERT_EQ(form->AccountLog->ItemCount(), 3);
    EXPECT_EQ(Column(form->AccountLog, 0, 3).substr(0, 2), "2 ");
    EXPECT_EQ(Column(form->AccountLog, 0, 4).substr(0, 2), "0 ");
    EXPECT_EQ(Column(form->AccountLog, 1, 3), Lg.Cap("yctkyubkblfa"));
    EXPECT_EQ(Column(form->AccountLog, 1, 4), "");
    EXPECT_EQ(Column(form->AccountLog, 2, 3).substr(0, 2), "1 ");
    EXPECT_EQ(Column(form->AccountLog, 0, 5), "0 (0.00 MB)");
    EXPECT_EQ(accWork->AccountList->topLevelItem(1)->text(1).toStdString(), Lg.Cap("yctkyubkblfa"));
    EXPECT_EQ(form->Tray->IconIndex(), tsRed);
    EXPECT_EQ(prompt->CheckStatus, crDone);
    ASSERT_EQ(form->ManualLog->ItemCount(), 3);
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_EQ(form->qbIni->MsgDeleted, 0);
    EXPECT_FALSE(accWork->isVisible());

    // Delete Marked without a tick does nothing; with the spam's row ticked only it goes.
    form->DeleteMarkedBtnClick();
    EXPECT_FALSE(form->checkInProgress);
    int spamRow = -1;
    for (int i = 0; i < form->ManualLog->ItemCount(); ++i)
        if (Column(form->ManualLog, i, 4) == "Spam offer") spamRow = i;
    ASSERT_GE(spamRow, 0);
    form->ManualLog->Item(spamRow)->SetChecked(true);
    RunManually(true);
    EXPECT_FALSE(form->checkInProgress);
    ASSERT_EQ(server->Messages("good").size(), 1u);
    EXPECT_NE(server->Messages("good")[0].find("Keep me"), std::string::npos);
    EXPECT_EQ(server->Messages("prompt").size(), 1u);
    EXPECT_EQ(good->DeletedCount, 1);
    EXPECT_EQ(form->qbIni->MsgDeleted, 1);
    EXPECT_GT(form->qbIni->MBDeleted, 0);
    ASSERT_EQ(form->LogList->ItemCount(), 1);
    ASSERT_EQ(LogCount(form->logCollection.get()), 1);
    EXPECT_EQ(LogDateAt(form->logCollection.get(), 0), form->qbIni->MailLastChecked);
    const std::string log = LogBytes();
    EXPECT_FALSE(log.empty()) << "the deletion is in the message log file";
    EXPECT_TRUE(boxes.empty());
    qbtest::SaveScreen(*form, "CheckRunTest", "AfterDeleteMarked");

    // Stop before the run: every account is passed over; nothing is logged a second time.
    form->CheckMailBtnClick();
    form->ConnectWaitTimer->stop();
    form->runFlags.waitingForConnection = false;
    form->runFlags.cancelRequested = true;
    form->actProcessAccountsExecute();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(good->CheckStatus, crAborted);
    EXPECT_EQ(LogBytes(), log);
    EXPECT_EQ(form->LogList->ItemCount(), 1);
    EXPECT_EQ(form->qbIni->MsgDeleted, 1);
    EXPECT_EQ(Column(form->AccountLog, 0, 3), Lg.Cap("ycpnjdkrjwvz"));
}

// A run whose last account failed leaves no part-filled gauge behind.
TEST_F(CheckRunTest, TheGaugesAreEmptyAfterAFailedAccount)
{
    TqbAccountItem* bad = AddAccount("Bad", "bad", "wrong");
    RunManually();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(bad->CheckStatus, crFailed);
    EXPECT_EQ(form->WorkingGauge->value(), 0);
    EXPECT_EQ(accWork->WorkingGauge->value(), 0);
}

// Nor after a cancelled one: Stop while the run waits for its connection, and Stop while
// an account is being checked.
TEST_F(CheckRunTest, TheGaugesAreEmptyAfterACancelledRun)
{
    AddAccount("Prompt", "prompt", "");
    form->qbIni->ManualAutoConnect = true;
    connection->IsConnected = false;
    form->CheckMailBtnClick();
    form->ConnectWaitTimerTimer();
    ASSERT_TRUE(form->runFlags.waitingForConnection);
    EXPECT_GT(form->WorkingGauge->value(), 0) << "the wait shows on the gauge";
    accWork->StopBtnClick();
    form->ConnectWaitTimerTimer();
    ASSERT_FALSE(form->checkInProgress);
    EXPECT_EQ(form->WorkingGauge->value(), 0);
    EXPECT_EQ(accWork->WorkingGauge->value(), 0);

    connection->IsConnected = true;
    form->OnLoginPrompt = [&](std::string&, std::string&) {
        EXPECT_GT(form->WorkingGauge->value(), 0);
        accWork->StopBtnClick();
        return false;
    };
    form->CheckMailBtnClick();
    form->ConnectWaitTimerTimer();
    ASSERT_FALSE(form->checkInProgress);
    EXPECT_EQ(form->WorkingGauge->value(), 0);
    EXPECT_EQ(accWork->WorkingGauge->value(), 0);
}

// "Waiting for an Internet connection..." shows only while the run waits for one; while the
// accounts are checked the status bar tells what the progress window tells, and after the
// run (done, failed or stopped) it tells neither.
TEST_F(CheckRunTest, TheStatusBarTellsTheRunsOwnProgress)
{
    const std::string waiting = Lg.Cap("ycumrkqviybq");
    const std::string checking = Lg.Cap("ycfmcpggmthk");
    server->AddMessage("prompt", Mail("Prompted"));
    TqbAccountItem* prompt = AddAccount("Dovecot local test account", "prompt", "");
    std::string during, progressCaption;
    bool stop = false;
    form->OnLoginPrompt = [&](std::string&, std::string& password) {
        during = form->StatusBar->Panel(0).Text;
        progressCaption = accWork->windowTitle().toStdString();
        if (stop) {
            accWork->StopBtnClick();
            return false;
        }
        EXPECT_TRUE(qbtest::SaveScreen(*form, "CheckRunTest", "StatusDuringRun"));
        password = Password;
        return true;
    };

    // A manual run that needs no connection does not wait for one.
    form->CheckMailBtnClick();
    EXPECT_EQ(form->StatusBar->Panel(0).Text, checking);
    EXPECT_EQ(accWork->windowTitle().toStdString(), checking);
    form->ConnectWaitTimerTimer();
    ASSERT_FALSE(form->checkInProgress);
    EXPECT_EQ(prompt->CheckStatus, crDone);
    EXPECT_EQ(progressCaption, checking);
    EXPECT_TRUE(during == Lg.Cap("ycmwggqbjsdm") || during == Lg.Cap("ycukoxomwpbb")) << during;
    EXPECT_EQ(form->StatusBar->Panel(0).Text, "");
    EXPECT_TRUE(qbtest::SaveScreen(*form, "CheckRunTest", "StatusAfterRun"));

    // A failed account and a stopped run leave nothing of the run's texts behind.
    struct Case {
        const char* Name;
        std::string Password;
        bool Stop;
        TqbCheckResult Status;
    };
    const Case cases[] = {{"failed", "wrong", false, crFailed}, {"stopped", "", true, crAborted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        prompt->SessionPassword = c.Password;
        stop = c.Stop;
        RunManually();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_EQ(prompt->CheckStatus, c.Status);
        EXPECT_EQ(form->StatusBar->Panel(0).Text, "");
    }

    // With the connection asked for, the run waits for it until it is there.
    form->qbIni->ManualAutoConnect = true;
    prompt->SessionPassword = Password;
    connection->IsConnected = false;
    form->CheckMailBtnClick();
    EXPECT_EQ(form->StatusBar->Panel(0).Text, waiting);
    EXPECT_EQ(accWork->windowTitle().toStdString(), waiting);
    form->ConnectWaitTimerTimer();
    EXPECT_EQ(form->StatusBar->Panel(0).Text, waiting);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "CheckRunTest", "StatusWaiting"));
    connection->IsConnected = true;
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(prompt->CheckStatus, crDone);
    EXPECT_EQ(form->StatusBar->Panel(0).Text, "");
}

// The progress window shows an account's name whole beside its image, growing as far as
// the screen allows; only a name too long for the screen is cut.
TEST_F(CheckRunTest, TheProgressWindowShowsAccountNamesWhole)
{
    TqbAccountItem* named = AddAccount("Dovecot local test account", "good", Password);
    TqbAccountItem* endless = AddAccount(std::string(400, 'W'), "good", Password);
    form->CheckMailBtnClick();
    form->ConnectWaitTimerTimer();
    ASSERT_FALSE(form->checkInProgress);
    accWork->ClearRows();
    accWork->show();
    ASSERT_TRUE(WaitFor([this] { return accWork->isVisible(); }));
    QTreeWidget& list = *accWork->AccountList;
    form->AddWorkRow(named);
    QApplication::processEvents();
    const int image = list.iconSize().isValid() ? list.iconSize().width() : 16;
    const int name = list.fontMetrics().horizontalAdvance(QString::fromStdString(named->Name));
    EXPECT_GE(list.columnWidth(0), name + image);
    int columns = 0;
    for (int c = 0; c < list.columnCount(); ++c) columns += list.columnWidth(c);
    EXPECT_LE(columns, list.viewport()->width());
    EXPECT_TRUE(qbtest::SaveScreen(*accWork, "CheckRunTest", "ProgressLongName"));

    form->AddWorkRow(endless);
    QApplication::processEvents();
    EXPECT_GT(list.columnWidth(0), name + image);
    EXPECT_LE(accWork->frameGeometry().width(), accWork->screen()->availableGeometry().width())
        << list.columnWidth(0) << " " << list.columnWidth(1) << " " << list.columnWidth(2) << " " << list.columnWidth(3)
        << " viewport " << list.viewport()->width() << " list " << list.width() << " min " << list.minimumWidth();
    EXPECT_TRUE(qbtest::SaveScreen(*accWork, "CheckRunTest", "ProgressEndlessName"));
    accWork->hide();
}

// "Quellboxed so far" in the statistics is each account's count since the program started
// (it is not stored), the status bar's the count of all runs (stored): after a restart the
// row says 0 while the bar keeps the stored total, and a deletion adds to both.
TEST_F(CheckRunTest, QuellboxedSoFarCountsThisProgramRunPerAccountAndAllRunsInTheStatusBar)
{
    server->AddMessage("counted", Mail("Spam to delete"));
    AddAccount("Counted", "counted", Password);
    form->qbIni->MsgDeleted = 12;
    form->qbIni->MBDeleted = 0.5;
    form->RefreshAccounts();
    form->UpdateTotalsPanel();
    ASSERT_EQ(form->AccountLog->ItemCount(), 1);
    EXPECT_EQ(Column(form->AccountLog, 0, 5), "0 (0.00 MB)");
    EXPECT_EQ(form->StatusBar->Panel(3).Text, SafeFormat(Lg.Msg("ymdiamfqpjlg"), 12.0, 0.5));

    RunManually();
    ASSERT_EQ(form->ManualLog->ItemCount(), 1);
    form->ManualLog->Item(0)->SetChecked(true);
    RunManually(true);
    EXPECT_EQ(Column(form->AccountLog, 0, 5).substr(0, 3), "1 (");
    EXPECT_EQ(form->qbIni->MsgDeleted, 13);
    EXPECT_EQ(form->StatusBar->Panel(3).Text.substr(0, 28), SafeFormat(Lg.Msg("ymdiamfqpjlg"), 13.0, 0.5).substr(0, 28));
    EXPECT_TRUE(qbtest::SaveScreen(*form, "CheckRunTest", "QuellboxedSoFar"));
}

TEST_F(CheckRunTest, AutomaticRunAsksNobodyAndHangsUp)
{
    server->AddMessage("stop", Mail("Auto one"));
    TqbAccountItem* a = AddAccount("NoPassword", "stop", "");
    int prompts = 0;
    form->OnLoginPrompt = [&](std::string&, std::string&) { return ++prompts, true; };
    form->qbIni->HangUpWhenFinished = true;
    form->qbIni->AutoCleanMinutes = 1;
    form->AutoCleanTimerTimer();
    ASSERT_TRUE(form->checkInProgress);
    EXPECT_TRUE(form->autoRunInProgress);
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(a->CheckStatus, crAborted);
    EXPECT_EQ(connection->Calls, (std::vector<std::string>{"dial", "test", "hangup"}));
    EXPECT_EQ(server->Messages("stop").size(), 1u);
}

TEST_F(CheckRunTest, DialFailureManualAndAutomatic)
{
    AddAccount("Good", "good", Password);
    connection->DialResult = false;
    struct Case {
        bool Manual;
        bool AutoClean;
        std::string Status;
        int Counter;
    };
    form->qbIni->AutoCleanMinutes = 30;
    form->qbIni->ManualAutoConnect = true;
    const Case cases[] = {{true, false, Lg.Cap("ycivoodfjyom"), 0}, {false, false, Lg.Cap("ycivoodfjyom"), 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Manual);
        form->minutesCounter = 0;
        form->qbIni->AutoClean = c.AutoClean;
        if (c.Manual)
            form->CheckMailBtnClick();
        else
            form->actAutoCleanStartExecute();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_FALSE(form->runFlags.waitingForConnection);
        EXPECT_EQ(form->Tray->IconIndex(), tsRed);
        EXPECT_EQ(form->StatusBar->Panel(0).Text, c.Status);
        EXPECT_EQ(form->minutesCounter, c.Counter);
        EXPECT_FALSE(form->ConnectWaitTimer->isActive());
    }

    // With timed checking on, the status names the time in the locale's short format (the
    // minute may turn during the run).
    form->qbIni->AutoClean = true;
    const TDateTime before = NowDateTime();
    form->actAutoCleanStartExecute();
    const TDateTime after = NowDateTime();
    const std::string status = form->StatusBar->Panel(0).Text;
    EXPECT_TRUE(status == SafeFormat(Lg.Cap("yccuiythewbw"), ShortTimeText(before), std::string("2")) ||
                status == SafeFormat(Lg.Cap("yccuiythewbw"), ShortTimeText(after), std::string("2")))
        << status;
}

TEST_F(CheckRunTest, NoConnectionWithin180TicksAndStopWhileWaiting)
{
    AddAccount("Good", "good", Password);
    form->qbIni->ManualAutoConnect = true;
    connection->IsConnected = false;
    form->CheckMailBtnClick();
    ASSERT_TRUE(form->runFlags.waitingForConnection);
    for (int i = 0; i < 180; ++i) form->ConnectWaitTimerTimer();
    EXPECT_TRUE(form->checkInProgress);
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(connection->Calls.back(), "hangup");
    EXPECT_EQ(form->StatusBar->Panel(0).Text, Lg.Cap("ycivoodfjyom"));

    // Stop while waiting: the next tick cancels, hangs up and says so.
    connection->Calls.clear();
    form->CheckMailBtnClick();
    accWork->StopBtnClick();
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(connection->Calls.back(), "hangup");
    EXPECT_EQ(form->StatusBar->Panel(0).Text, Lg.Txt("ytjpvunubhcj"));
    EXPECT_EQ(form->Tray->IconIndex(), tsGreen);
}

TEST_F(CheckRunTest, CloseDuringRunLeavesMailAndClosesAfterIt)
{
    server->AddMessage("quit", Mail("Stays on server"));
    AddAccount("Quit", "quit", "");
    TqbAccountItem* second = AddAccount("Second", "good", Password);
    form->OnLoginPrompt = [&](std::string&, std::string& password) {
        // A trigger from inside the run is ignored; the close waits for the run.
        form->CheckMailBtnClick();
        EXPECT_FALSE(form->FormCloseQuery());
        EXPECT_EQ(terminated, 0);
        password = Password;
        return true;
    };
    RunManually();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(second->CheckStatus, crAborted);
    EXPECT_EQ(server->Messages("quit").size(), 1u);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(WaitFor([this] { return terminated == 1; }));
}

TEST_F(CheckRunTest, DueTickWaitsForModalDialog)
{
    AddAccount("Good", "good", Password);
    form->qbIni->AutoCleanMinutes = 1;
    QDialog dialog;
    bool startedInside = true;
    QTimer::singleShot(0, &dialog, [&] {
        form->AutoCleanTimerTimer();
        startedInside = form->checkInProgress;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(startedInside);
    form->AutoCleanTimerTimer();
    EXPECT_TRUE(form->checkInProgress);
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
}

TEST_F(CheckRunTest, FailedLogAppendIsShown)
{
    server->AddMessage("append", Mail("To be deleted"));
    TqbAccountItem* a = AddAccount("Append", "append", Password);
    RunManually();
    ASSERT_EQ(form->ManualLog->ItemCount(), 1);
    form->ManualLog->Item(0)->SetChecked(true);
    form->logFileName = root_.Path() + "no-such-folder/quellbox.log";
    RunManually(true);
    EXPECT_EQ(a->DeletedCount, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("no-such-folder/quellbox.log"), std::string::npos);
    EXPECT_EQ(form->LogList->ItemCount(), 1);
}
