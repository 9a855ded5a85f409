// The check-run tests' fixture: the main window off screen with a recording connection, a
// quiet notification area, a recording sound player and a dovecot server of the suite's own
// holding a mailbox per test; XMessageDialog records its texts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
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
#include "tests/app/AppFoldersFixture.h"
#include "tests/app/CheckRunLog.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XListView.h"
#include "ui/XProgressBar.h"

namespace {

using qbtest::WaitFor;
using qbtest::QuietTray;

// Records the files it is asked to play.
struct RecordingPlayer : ISoundPlayer {
    // Each Play appends the file name, so a test compares the whole list in order and must clear
    // it between cases.
    std::vector<std::string> Played;
    void Play(const std::string& fileName) override { Played.push_back(fileName); }
};

// Stands in for the dial-up link: every call is recorded in Calls as "dial", "test" or "hangup",
// so a test compares the exact sequence of a run; Dial and Connected answer with DialResult and
// IsConnected, both true unless a test changes them.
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

// Builds a minimal message for the server; the Message-ID uses the subject's first four
// characters, so two subjects that begin alike get the same ID.
std::string Mail(const std::string& subject)
{
    return "From: Sender <sender@example.org>\nTo: user@example.org\nSubject: " + subject +
           "\nDate: Mon, 07 Dec 2026 10:00:00 +0000\nMessage-ID: <" + subject.substr(0, 4) +
           "@example.org>\n\nBody of " + subject + "\n";
}

// Every user the suite adds to the server shares this password, and accounts that should log in
// are given it.
const char Password[] = "pw-1";

class CheckRunTest : public AppFoldersFixture {
protected:
    // One server serves the whole suite; each test works on its own user names from this list.
    // Start's result is kept so that SetUp fails every test with the server's error.
    static void SetUpTestSuite()
    {
        server = std::make_unique<qbtest::TDovecotServer>();
        for (const char* user : {"good", "bad", "prompt", "quit", "stop", "append", "login", "kept", "mailer", "sort", "stopped", "friend", "ending", "counted"}) server->AddUser(user, Password);
        started = server->Start();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << server->Error();
        SetUpFolders();
        // An ASSERT inside SetUpFolders only returns from that helper, so the fatal failure is
        // checked here to end SetUp as well.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ForceDirs(DefaultDataDir));
        TQuellboxIni ini;
        ini.Reset();
        ini.StartHelp = false;
        // The settings file is written before any form is created, with StartHelp off.
        ASSERT_TRUE(ini.SaveToFile(DefaultDataDir + "quellbox.ini", true));
        oldDialog_ = XMessageDialog;
        // Every message box is recorded in boxes and answered with 1; tests count boxes to show
        // that a path asked nothing. TearDown puts the old hook back.
        XMessageDialog = [this](const std::string& text, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) {
            boxes.push_back(text);
            return 1;
        };

        pop.reset(TXForm::Create<TPopForm>(&player));
        // The program's own sounds, as files the player is handed.
        pop->SoundFolder = root_.Path() + "sounds/";
        ASSERT_TRUE(ForceDirs(pop->SoundFolder));
        // Each sound file holds only "RIFF"; RecordingPlayer never opens them, as the tests
        // compare file names only.
        for (const char* sound : {"mail.wav", "failed.wav"}) std::ofstream(pop->SoundFolder + sound) << "RIFF";
        accWork.reset(TXForm::Create<TAccWorkForm>());
        // The pop-up, progress and filter windows are handed to the main form as raw pointers, so
        // TearDown destroys the form before them.
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        form->PopForm = pop.get();
        form->AccWorkForm = accWork.get();
        filterForm.reset(TXForm::Create<TFilterForm>(FilterBase()));
        form->FilterForm = filterForm.get();
        form->CommandLine = {"quellbox"};
        form->ProgramPath = root_.Path() + "prog/quellbox";
        // Ending the program is only counted, so the test process goes on and tests check
        // terminated.
        form->OnTerminateApplication = [this] { ++terminated; };
        connection = std::make_shared<FakeConnection>();
        form->RunConnection = connection;
        // No online update in these runs unless a test asks for one.
        form->OnUpdateAds = [] {
            ADD_FAILURE() << "an online update was made";
            return false;
        };
        ASSERT_TRUE(form->Tray->Open());
        // Waits until the tray's start timer has stopped, so its tick cannot fall in the middle of
        // a test.
        ASSERT_TRUE(WaitFor([this] { return !form->Tray->StartTimer().isActive(); }));
        // Accounts is shared by all tests, so it is emptied here; updateCheckDue is cleared so
        // that no run checks for an update unless a test sets it.
        Accounts->Items()->Clear();
        form->updateCheckDue = false;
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

    // Points the account at the suite's server with filtering off and TimeOut 10; an empty
    // password leaves none stored, so the run asks for it through OnLoginPrompt.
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
        // One call of the wait timer's handler stands in for its first tick and returns only when
        // that tick is done.
        form->ConnectWaitTimerTimer();
    }
    std::string LogBytes() const
    {
        // Reads the whole log file as bytes; a file that cannot be opened gives an empty string.
        std::ifstream in(form->logFileName, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string Column(TXCustomListView* list, int row, int column)
    {
        return list->Item(row)->ColumnText(column);
    }

    // The server and its start result are static, shared by all tests of the suite; the members
    // below are new for each test.
    static inline std::unique_ptr<qbtest::TDovecotServer> server;
    static inline bool started = false;
    RecordingPlayer player;
    std::unique_ptr<TPopForm> pop;
    std::unique_ptr<TAccWorkForm> accWork;
    std::unique_ptr<TFilterForm> filterForm;
    std::unique_ptr<TMainForm> form;
    std::shared_ptr<FakeConnection> connection;
    std::vector<std::string> boxes;
    int terminated = 0;
    TXMessageDialogProc oldDialog_;
};


}  // namespace
