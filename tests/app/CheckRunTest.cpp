// The main window's checking run off screen, with a recording connection and notification
// area: a manual run against dovecot over three accounts (good, wrong password, no stored
// password answered at the prompt), Delete Marked, Stop before the run, a close asked for
// during a run, a trigger inside a run, a due tick while a modal window is open, dial-up
// failures, and a message log that cannot be appended to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestServers.h"
#include "app/AccWorkF.h"
#include "app/FilterF.h"
#include "app/MainF.h"
#include "app/PopF.h"
#include "app/qbEngineData.h"
#include "app/qbRunConnection.h"
#include "foundation/XAppUtils.h"
#include "foundation/XComponent.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XApplication.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/app/CheckRunLog.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XListView.h"
#include "ui/XProgressBar.h"

namespace {

class QuietTray : public TXTrayHost {
public:
    bool Add(const QIcon&, const std::string&) override { return true; }
    void ChangeIcon(const QIcon&) override {}
    void ChangeTip(const std::string&) override {}
    void Delete() override {}
};

struct FakeConnection : IRunConnection {
    bool DialResult = true;
    bool IsConnected = true;
    std::vector<std::string> Calls;
    bool Dial() override
    {
        Calls.push_back("dial");
        return DialResult;
    }
    bool Connected() override
    {
        Calls.push_back("test");
        return IsConnected;
    }
    void HangUp() override { Calls.push_back("hangup"); }
};

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string Mail(const std::string& subject)
{
    return "From: Sender <sender@example.org>\nTo: user@example.org\nSubject: " + subject +
           "\nDate: Mon, 07 Dec 2026 10:00:00 +0000\nMessage-ID: <" + subject.substr(0, 4) +
           "@example.org>\n\nBody of " + subject + "\n";
}

const char Password[] = "pw-1";

class CheckRunTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<qbtest::TDovecotServer>();
        for (const char* user : {"good", "bad", "prompt", "quit", "stop", "append"}) server->AddUser(user, Password);
        started = server->Start();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << server->Error();
        ResetFolders();
        ProgramFolderOverride = root_.Path() + "prog/";
        ASSERT_TRUE(ForceDirs(ProgramFolderOverride));
        DefaultDataDir = root_.Path() + "appdata/Korvane/Quellbox/";
        if (LgWizard.Headers().Count() == 0) {
            ASSERT_TRUE(LgWizard.AddLanguageStream(BuiltinEnglishStream()));
        }
        ASSERT_TRUE(LgWizard.SwitchLanguage(0));
        CreateEngineObjects(&engine_);
        ASSERT_TRUE(ForceDirs(DefaultDataDir));
        TQuellboxIni ini;
        ini.Reset();
        ini.StartHelp = false;
        ASSERT_TRUE(ini.SaveToFile(DefaultDataDir + "quellbox.ini", true));
        oldDialog_ = XMessageDialog;
        XMessageDialog = [this](const std::string& text, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) {
            boxes.push_back(text);
            return 1;
        };

        pop.reset(TXForm::Create<TPopForm>());
        accWork.reset(TXForm::Create<TAccWorkForm>());
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        form->PopForm = pop.get();
        form->AccWorkForm = accWork.get();
        filterForm.reset(TXForm::Create<TFilterForm>(FilterBase()));
        form->FilterForm = filterForm.get();
        form->CommandLine = {"quellbox"};
        form->ProgramPath = root_.Path() + "prog/quellbox";
        form->OnTerminateApplication = [this] { ++terminated; };
        connection = std::make_shared<FakeConnection>();
        form->RunConnection = connection;
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitFor([this] { return !form->Tray->StartTimer().isActive(); }));
        Accounts->Items()->Clear();
    }
    void TearDown() override
    {
        XMessageDialog = oldDialog_;
        form.reset();
        pop.reset();
        accWork.reset();
        filterForm.reset();
        ResetFolders();
        settingsFileName.clear();
    }
    static void ResetFolders()
    {
        ProgramFolderOverride.clear();
        DefaultDataDir.clear();
        DataDir.clear();
        IniFileName.clear();
        CardModeActive = false;
    }

    TqbAccountItem* AddAccount(const std::string& name, const std::string& user, const std::string& password)
    {
        TqbAccountItem* a = Accounts->Items()->Add();
        a->Name = name;
        a->POP3Server = "127.0.0.1";
        a->POP3Port = server->Port();
        a->UserName = user;
        a->SessionPassword = password;
        a->Active = true;
        a->TimeOut = 10;
        a->FilteringMode = qbfmNone;
        return a;
    }
    // A manual Check Mail Now (or Delete Marked) through to its end: without ManualAutoConnect
    // the first tick of the wait runs the accounts.
    void RunManually(bool deleteMarked = false)
    {
        if (deleteMarked)
            form->DeleteMarkedBtnClick();
        else
            form->CheckMailBtnClick();
        ASSERT_TRUE(form->checkInProgress);
        form->ConnectWaitTimerTimer();
    }
    std::string LogBytes() const
    {
        std::ifstream in(form->logFileName, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string Column(TXCustomListView* list, int row, int column)
    {
        return list->Item(row)->ColumnText(column);
    }

    static std::unique_ptr<qbtest::TDovecotServer> server;
    static bool started;
    qbtest::TempRoot root_;
    TComponent engine_;
    std::unique_ptr<TPopForm> pop;
    std::unique_ptr<TAccWorkForm> accWork;
    std::unique_ptr<TFilterForm> filterForm;
    std::unique_ptr<TMainForm> form;
    std::shared_ptr<FakeConnection> connection;
    std::vector<std::string> boxes;
    int terminated = 0;
    TXMessageDialogProc oldDialog_;
};

std::unique_ptr<qbtest::TDovecotServer> CheckRunTest::server;
bool CheckRunTest::started = false;

}  // namespace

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
