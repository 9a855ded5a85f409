// The main window's checking run off screen, the rules around the accounts: the tray
// animation, notice and sound at the end by PopupMailType, the lists sorted at the end by
// their settings, the hang-up rules, the blocked
// sender addresses, the due update check, the mail program started at once or after Delete
// Marked, Skip Account, Esc and the close box of the progress window, a quit while the login
// dialog is open, and a damaged message log kept aside.
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <iterator>

#include "app/qbFailReason.h"
#include "app/qbSettings.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XShellUtils.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "support/StubPrograms.h"
#include "support/WindowSystem.h"
#include "tests/app/CheckRunFixture.h"
#include "ui/XDialogForms.h"
#include "ui/XLoginDialog.h"
#include "ui/XStoredImages.h"

namespace {

// The mail program's path and parameters are globals that a test sets, so they are cleared before
// the base teardown.
class CheckRunTasksTest : public CheckRunTest {
protected:
    void TearDown() override
    {
        MailProgramPath.clear();
        MailProgramParams.clear();
        CheckRunTest::TearDown();
    }
    // An account whose last run has results to show, as the end of a run finds it.
    TqbAccountItem* AccountWithResults(const std::string& name)
    {
        // The account is given new results and crDone without any run, so a test can call
        // actAutoCleanEndExecute directly as the end of a run.
        TqbAccountItem* a = AddAccount(name, "good", Password);
        a->HasNewResults = 1;
        a->CheckStatus = crDone;
        return a;
    }
    // The three helpers return an image's raw data, so tray icons and animation frames are
    // compared by their bytes.
    std::string IconBytes(int index) { return form->Tray->Icons().GetItem(index)->Image().DataString(); }
    std::string TrayImageBytes(int index) { return form->TrayIconList->Images().GetItem(index)->Image().DataString(); }
    std::string FrameBytes(int index) { return form->Tray->AnimationIcons().GetItem(index)->Image().DataString(); }
    // The tick of the left-on-server row with this subject.
    bool Tick(const std::string& subject)
    {
        for (int i = 0; i < form->ManualLog->ItemCount(); ++i) {
            if (Column(form->ManualLog, i, 4) != subject) continue;
            form->ManualLog->Item(i)->SetChecked(true);
            return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(CheckRunTasksTest, EndInTheTrayAnimatesAndNotifiesByPopupMailType)
{
    enum TNotice { None, NewMail, Failure };
    struct Case {
        const char* Name;
        int32_t PopupMailType;
        bool FriendLeft, OtherLeft, Deleted, RunFailed;
        TNotice Notice;
        int Frame;  // the tray image of the second animation frame; 0: no animation
    };
    // As the table expects: type 0 notifies only when a friendly message is left, types 1 and 7
    // when any message is left, type 2 also for deletions alone; a failed run with PopupFailed
    // shows the failure notice and no animation; frame 4 marks a friendly message left, 5 only
    // other ones.
    const Case cases[] = {
        {"type 0, friendly left", 0, true, false, false, false, NewMail, 4},
        {"type 0, only other left", 0, false, true, false, false, None, 5},
        {"type 0, only deleted", 0, false, false, true, false, None, 0},
        {"type 1, other left", 1, false, true, false, false, NewMail, 5},
        {"type 1, friendly and other left", 1, true, true, false, false, NewMail, 4},
        {"type 1, only deleted", 1, false, false, true, false, None, 0},
        {"type 2, only deleted", 2, false, false, true, false, NewMail, 0},
        {"type 2, nothing", 2, false, false, false, false, None, 0},
        {"type 7, other left", 7, false, true, false, false, NewMail, 5},
        {"failed run, friendly left", 1, true, false, false, true, Failure, 0},
    };
    // The expected frames are images of TrayIconList, so its six images must be there.
    ASSERT_EQ(form->TrayIconList->Images().Count(), 6);
    form->Tray->SetEnabled(true);
    form->qbIni->PopupMail = true;
    form->qbIni->PopupFailed = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from no accounts, an empty list, a hidden notice, no sounds and no
        // animation, since the end of a run leaves these set.
        Accounts->Items()->Clear();
        form->ManualLog->ClearItems();
        pop->hide();
        player.Played.clear();
        form->Tray->SetAnimate(false);
        form->Tray->AnimationIcons().Clear();
        TqbAccountItem* a = AccountWithResults("Tray");
        if (c.FriendLeft) AddRunMessage(a, false, true, "Friendly");
        if (c.OtherLeft) AddRunMessage(a, false, false, "Other");
        if (c.Deleted) AddRunMessage(a, true, false, "Deleted");
        form->qbIni->PopupMailType = c.PopupMailType;
        // checkInProgress and runFailed are set by hand as the end of a run would find them; the
        // tray starts yellow so that the change to green or red shows.
        form->checkInProgress = true;
        form->runFailed = c.RunFailed;
        form->Tray->SetIconIndex(tsYellow);

        form->actAutoCleanEndExecute();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_EQ(form->Tray->IconIndex(), c.RunFailed ? tsRed : tsGreen);
        EXPECT_EQ(pop->isVisible(), c.Notice != None);
        // The sound's name is only used when a notice is shown.
        const char* sound = c.Notice == NewMail ? "mail.wav" : "failed.wav";
        if (c.Notice == None) {
            EXPECT_TRUE(player.Played.empty());
        } else {
            EXPECT_EQ(pop->Label1->text().toStdString(),
                      c.Notice == NewMail ? Lg.Msg("ymrprjoipwrj") : Lg.Cap("ycivoodfjyom"));
            EXPECT_EQ(player.Played, std::vector<std::string>{pop->SoundFolder + sound});
        }
        // Animation runs only when the case has a frame: two frames, the state icon first and then
        // the case's image, and the two must differ.
        EXPECT_EQ(form->Tray->Animate(), c.Frame != 0);
        if (c.Frame != 0) {
            ASSERT_EQ(form->Tray->AnimationIcons().Count(), 2);
            EXPECT_EQ(FrameBytes(0), IconBytes(tsGreen)) << "the state icon first";
            EXPECT_EQ(FrameBytes(1), TrayImageBytes(c.Frame));
            EXPECT_NE(FrameBytes(0), FrameBytes(1));
        }
        // A picture is saved only for the case with both kinds of message left.
        if (c.Notice == NewMail && c.FriendLeft && c.OtherLeft) qbtest::SaveScreen(*pop, "CheckRunTasksTest", "Notice");
    }
}

// A run from the tray whose accounts failed with a working connection: each row tells why in
// its tool tip, and the notice names the accounts and the reason instead of saying that
// there is no Internet connection.
TEST_F(CheckRunTasksTest, FailedAccountsShowTheirReasonAndTheNoticeSaysNoConnectionOnlyWithoutOne)
{
    form->Tray->SetEnabled(true);
    form->qbIni->PopupFailed = true;
    form->qbIni->AutoCleanMinutes = 1;
    // Four accounts, each failing its own way: port 70000 is outside the range of TCP ports,
    // Refused uses the port held by dead, Wrong has a wrong password and Unstored has no stored
    // password.
    TqbAccountItem* badPort = AddAccount("Port", "good", Password);
    badPort->POP3Port = 70000;
    TqbAccountItem* refused = AddAccount("Refused", "good", Password);
    const qbtest::THeldPort dead;
    refused->POP3Port = dead.Port();
    TqbAccountItem* wrong = AddAccount("Wrong", "bad", "not-the-password");
    TqbAccountItem* noPassword = AddAccount("Unstored", "stop", "");
    const struct {
        TqbAccountItem* Account;
        TqbCheckResult Result;
        const char* Key;
    } expected[] = {{badPort, crFailed, "ytfrbadportx"},
                    {refused, crFailed, "ytfrrefusedx"},
                    {wrong, crFailed, "ytfrloginref"},
                    {noPassword, crAborted, "ytfrnopasswd"}};
    // A timed run, which dials; the one call of the wait handler runs it to its end.
    form->AutoCleanTimerTimer();
    ASSERT_TRUE(form->checkInProgress);
    form->ConnectWaitTimerTimer();
    ASSERT_FALSE(form->checkInProgress);
    // Checks each account's result and its reason as the tool tip of column 3 in AccountLog and,
    // while the progress window still holds its rows, of column 1 there; a reason must not be
    // empty.
    const auto expectReasons = [&](bool progressWindow) {
        ASSERT_EQ(form->AccountLog->ItemCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].Key);
            EXPECT_EQ(expected[i].Account->CheckStatus, expected[i].Result);
            const std::string reason = Lg.Txt(expected[i].Key);
            ASSERT_FALSE(reason.empty());
            EXPECT_EQ(form->AccountLog->Item(i)->toolTip(3).toStdString(), reason);
            if (progressWindow) { EXPECT_EQ(accWork->AccountList->topLevelItem(i)->toolTip(1).toStdString(), reason); }
        }
    };
    expectReasons(true);
    // The statistics rebuilt (the accounts window closed, say) still tell why.
    form->RefreshAccounts();
    expectReasons(false);
    ASSERT_TRUE(pop->isVisible());
    const std::string notice = pop->Label1->text().toStdString();
    // The connection works, so the notice is not the no-connection caption but names the failed
    // accounts in order.
    EXPECT_NE(notice, Lg.Cap("ycivoodfjyom"));
    EXPECT_NE(notice.find("Port, Refused, Wrong"), std::string::npos) << notice;
    EXPECT_TRUE(qbtest::SaveScreen(*pop, "CheckRunTasksTest", "FailedNotice"));

    // One account failed: its name and reason.
    pop->hide();
    // Only Port stays active, so the notice takes the one-account form: the name, fixed words and
    // the reason.
    for (TqbAccountItem* a : {refused, wrong, noPassword}) a->Active = false;
    form->AutoCleanTimerTimer();
    form->ConnectWaitTimerTimer();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->Label1->text().toStdString(), "Port could not be checked: " + Lg.Txt("ytfrbadportx"));
    EXPECT_TRUE(qbtest::SaveScreen(*pop, "CheckRunTasksTest", "FailedNoticeOne"));
}

// The notice's words: no connection only when the failures were of the network and the
// system has none; a run that fails the same way with a connection names the account.
TEST_F(CheckRunTasksTest, TheFailedRunNoticeBlamesTheConnectionOnlyWhenThereIsNone)
{
    TqbAccountItem* home = AddAccount("Home", "good", Password);
    TqbAccountItem* club = AddAccount("Club", "good", Password);
    // ClearRunResults sets each account's result and reason by hand, so FailedRunNoticeText is
    // tested without a run.
    home->ClearRunResults(crFailed, frUnreachable);
    club->ClearRunResults(crFailed, frTimedOut);
    // The second argument tells whether the system has a connection: without one and with only
    // network failures the notice blames the connection; with one it names the accounts, joined by
    // ", ".
    EXPECT_EQ(FailedRunNoticeText(*Accounts->Items(), false), Lg.Cap("ycivoodfjyom"));
    EXPECT_EQ(FailedRunNoticeText(*Accounts->Items(), true),
              SafeFormat(Lg.Msg("ymfrnoticemn"), std::string("Home, Club")));
    // A refused login is not a network failure, so even without a connection the notice does not
    // blame the connection.
    club->ClearRunResults(crFailed, frLoginRefused);
    EXPECT_NE(FailedRunNoticeText(*Accounts->Items(), false), Lg.Cap("ycivoodfjyom"));
    club->ClearRunResults(crDone);
    EXPECT_EQ(FailedRunNoticeText(*Accounts->Items(), true), "Home could not be checked: " + Lg.Txt("ytfrunreachx"));
    // The third argument is an error number, shown inside the reason text.
    home->ClearRunResults(crFailed, frNetwork, 71);
    EXPECT_EQ(AccountFailReasonText(*home), "A network error occurred (error 71).");
    // A stopped account and one that completed have no reason.
    home->ClearRunResults(crAborted);
    EXPECT_EQ(AccountFailReasonText(*home), "");
    EXPECT_EQ(AccountFailReasonText(*club), "");
}

TEST_F(CheckRunTasksTest, ListsAreSortedByTheirSettingsAtTheEnd)
{
    // The three subjects are added out of order; the expected lists show the ManualLog sorted
    // ascending by subject and the deleted list descending.
    for (const char* subject : {"Bravo", "Alpha", "Charlie"}) server->AddMessage("sort", Mail(subject));
    AddAccount("Sort", "sort", Password);
    form->qbIni->ManualSortColumn = lscSubject;
    form->qbIni->ManualSortAscending = true;
    form->qbIni->DeletedSortColumn = lscSubject;
    form->qbIni->DeletedSortAscending = false;
    const auto subjects = [this](TXCustomListView* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->ItemCount(); ++i) texts.push_back(Column(list, i, 4));
        return texts;
    };

    RunManually();
    EXPECT_EQ(subjects(form->ManualLog), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    ASSERT_TRUE(Tick("Charlie"));
    ASSERT_TRUE(Tick("Alpha"));
    // Delete Marked with Charlie and Alpha ticked moves both to LogList, in descending order, and
    // leaves Bravo alone in ManualLog.
    RunManually(true);
    EXPECT_EQ(subjects(form->ManualLog), std::vector<std::string>{"Bravo"});
    EXPECT_EQ(subjects(form->LogList), (std::vector<std::string>{"Charlie", "Alpha"}));
}

TEST_F(CheckRunTasksTest, HangUpRules)
{
    struct Case {
        bool Automatic, ManualAutoConnect, HangUpWhenFinished, HangsUp;
    };
    const Case cases[] = {
        {true, false, true, true},    // an automatic run hangs up even without ManualAutoConnect
        {true, true, true, true},     //
        {true, true, false, false},   // never without HangUpWhenFinished
        {false, false, true, false},  // a manual run that did not dial
        {false, true, true, true},    // a manual run that dialled
        {false, true, false, false},  //
    };
    AddAccount("Good", "good", Password);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Automatic << c.ManualAutoConnect << c.HangUpWhenFinished);
        connection->Calls.clear();
        form->qbIni->ManualAutoConnect = c.ManualAutoConnect;
        form->qbIni->HangUpWhenFinished = c.HangUpWhenFinished;
        if (c.Automatic)
            form->actAutoCleanStartExecute();
        else
            form->CheckMailBtnClick();
        ASSERT_TRUE(form->checkInProgress);
        // actAutoCleanStartExecute starts an automatic run, marked by autoRunInProgress; a Check
        // Mail Now click does not.
        EXPECT_EQ(form->autoRunInProgress, c.Automatic);
        form->ConnectWaitTimerTimer();
        EXPECT_FALSE(form->checkInProgress);
        // A run dials when it is automatic or ManualAutoConnect is on, and a run that dialled also
        // tests the connection; the hang-up follows only where the table says so.
        const bool dialled = c.Automatic || c.ManualAutoConnect;
        std::vector<std::string> calls;
        if (dialled) calls = {"dial", "test"};
        if (c.HangsUp) calls.push_back("hangup");
        EXPECT_EQ(connection->Calls, calls);
    }
}

TEST_F(CheckRunTasksTest, BlockedAddressesAreTheSpamListsOfTheSenderAddress)
{
    AddBuiltinTerm(true, 6, "normal@spam.example");
    AddBuiltinTerm(true, 7, "always@spam.example");
    AddBuiltinTerm(true, 8, "contains.example");  // "contains" is no address
    AddBuiltinTerm(false, 2, "friend@example.org");
    Accounts->BlockedAddresses()->Add("stale@example.org");
    AddAccount("Good", "good", Password);

    form->CheckMailBtnClick();
    // BlockedAddresses is read right after the start of the run, before it ends; the stale address
    // is gone, so the list is rebuilt at each start instead of added to.
    EXPECT_EQ(Accounts->BlockedAddresses()->ToVector(),
              (std::vector<std::string>{"always@spam.example", "normal@spam.example"}));
    // The started run is taken to its end before the next one starts.
    form->ConnectWaitTimerTimer();

    // A term taken out of the list is no longer blocked at the next run.
    RemoveBuiltinTerm(true, 7, "always@spam.example");
    form->CheckMailBtnClick();
    EXPECT_EQ(Accounts->BlockedAddresses()->ToVector(), std::vector<std::string>{"normal@spam.example"});
    form->ConnectWaitTimerTimer();
}

TEST_F(CheckRunTasksTest, UpdateCheckOnlyWhenDue)
{
    struct Case {
        const char* Name;
        bool Due, Hooked, Succeeds;
        int Calls;
        bool DueAfter, DateSet;
    };
    // The table expects the hook to be called once only when the check is due and the hook is set;
    // the due flag stays after a failure or a missing hook, and CheckedDate changes only on
    // success.
    const Case cases[] = {
        {"not due", false, true, true, 0, false, false},
        {"due, succeeds", true, true, true, 1, false, true},
        {"due, fails", true, true, false, 1, true, false},
        {"due, no update part", true, false, true, 0, true, false},
    };
    AddAccount("Good", "good", Password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int calls = 0;
        std::string captionDuring;
        // A null hook stands for a program without the update part.
        form->OnUpdateAds = nullptr;
        if (c.Hooked) {
            form->OnUpdateAds = [&] {
                ++calls;
                // The progress box's title is captured while the hook runs, to show that the run
                // changes it during the check and restores it afterwards.
                captionDuring = accWork->spSkinGroupBox2->title().toStdString();
                EXPECT_TRUE(form->checkInProgress);
                return c.Succeeds;
            };
        }
        form->updateCheckDue = c.Due;
        // The old date has a fractional part, so the whole-day check below tells it from a date
        // the run sets.
        const TDateTime old = 40000.5;
        form->qbIni->CheckedDate = old;
        RunManually();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_EQ(calls, c.Calls);
        if (c.Calls > 0) {
            EXPECT_EQ(captionDuring, Lg.Txt("ytxjapzqqemz"));
        }
        EXPECT_EQ(accWork->spSkinGroupBox2->title().toStdString(), Lg.Cap("ycwhtkftwwsg"));
        EXPECT_EQ(form->updateCheckDue, c.DueAfter);
        if (c.DateSet) {
            // A value equal to its trunc has no time part: the date is set to a whole day.
            EXPECT_EQ(form->qbIni->CheckedDate, std::trunc(form->qbIni->CheckedDate));
            EXPECT_GT(form->qbIni->CheckedDate, old);
            // Stored: the next start does not check again today.
            TQuellboxIni stored;
            ASSERT_TRUE(stored.LoadFromFile(settingsFileName));
            EXPECT_EQ(stored.CheckedDate, form->qbIni->CheckedDate);
        } else {
            EXPECT_EQ(form->qbIni->CheckedDate, old);
        }
    }
}

TEST_F(CheckRunTasksTest, MailProgramStartsAtOnceOrAfterDeletingTheTickedMessages)
{
    // The stubs record each call with its arguments; the expected calls below are empty, so
    // "--ignored" is not passed on.
    qbtest::StubPrograms stubs(root_.Path());
    MailProgramPath = stubs.Add("mailer", 0);
    MailProgramParams = "--ignored";
    server->AddMessage("mailer", Mail("Wanted mail"));
    server->AddMessage("mailer", Mail("Junk mail"));
    AddAccount("Mailer", "mailer", Password);

    // Nothing ticked: the mail program starts at once, no run, no argument.
    form->actLaunchMailer->trigger();
    EXPECT_FALSE(form->checkInProgress);
    // Waits until the stub has recorded one call, then compares the calls.
    EXPECT_EQ(stubs.WaitForCalls("mailer", 1), std::vector<qbtest::TCall>{{}});
    RunManually();
    ASSERT_EQ(form->ManualLog->ItemCount(), 2);
    EXPECT_EQ(stubs.Calls("mailer").size(), 1u) << "a plain run starts no mail program";

    // A tick: Delete Marked first, the mail program at its end, once.
    ASSERT_TRUE(Tick("Junk mail"));
    form->actLaunchMailer->trigger();
    // With a tick, the trigger starts a Delete Marked run and owes the mail program to its end
    // through launchMailerAfterRun.
    ASSERT_TRUE(form->checkInProgress);
    EXPECT_TRUE(form->launchMailerAfterRun);
    form->actLaunchMailer->trigger();  // inside the run: nothing
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    // At the run's end the flag is cleared, the ticked message is gone from the server and the
    // mail program has been started a second time.
    EXPECT_FALSE(form->launchMailerAfterRun);
    ASSERT_EQ(server->Messages("mailer").size(), 1u);
    EXPECT_NE(server->Messages("mailer")[0].find("Wanted mail"), std::string::npos);
    EXPECT_EQ(stubs.WaitForCalls("mailer", 2), (std::vector<qbtest::TCall>{{}, {}}));

    // A tick but the dial-up fails: no mail program, now or after the next run.
    form->qbIni->ManualAutoConnect = true;
    connection->DialResult = false;
    ASSERT_TRUE(Tick("Wanted mail"));
    form->actLaunchMailer->trigger();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_FALSE(form->launchMailerAfterRun);
    connection->DialResult = true;
    // The next plain run leaves the count at two: the dropped launch is not made later.
    RunManually();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(stubs.Calls("mailer").size(), 2u);
    EXPECT_EQ(server->Messages("mailer").size(), 1u);

    // A quit asked for during such a run ends it without the mail program.
    ASSERT_TRUE(Tick("Wanted mail"));
    form->updateCheckDue = true;
    // The due update check is the point inside the run where the quit is asked; FormCloseQuery
    // refuses during the run, the program ends after it without the mail program, and the ticked
    // message stays on the server.
    form->OnUpdateAds = [this] {
        EXPECT_FALSE(form->FormCloseQuery());
        return false;
    };
    form->actLaunchMailer->trigger();
    form->ConnectWaitTimerTimer();
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_TRUE(WaitFor([this] { return terminated == 1; }));
    EXPECT_EQ(stubs.Calls("mailer").size(), 2u);
    EXPECT_EQ(server->Messages("mailer").size(), 1u);
}

TEST_F(CheckRunTasksTest, SkipAccountEscAndTheCloseBoxOfTheProgressWindow)
{
    enum TPress { Skip, CloseBox, Esc };
    struct Case {
        const char* Name;
        TPress Press;
        TqbCheckResult Next;  // the account after the one being checked
    };
    // Esc last: its release also sends the program to the tray, where a run shows no
    // progress window.
    const Case cases[] = {
        {"Skip Account: this account only", Skip, crDone},
        {"close box: as Stop", CloseBox, crAborted},
        {"Esc: as Stop", Esc, crAborted},
    };
    server->AddMessage("stop", Mail("Stays after Stop"));
    // First has no stored password, so each press happens at its login prompt, in the middle of
    // the run; Second shows whether the run went on after it.
    TqbAccountItem* first = AddAccount("First", "stop", "");
    TqbAccountItem* second = AddAccount("Second", "good", Password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        form->OnLoginPrompt = [&](std::string&, std::string& password) {
            EXPECT_TRUE(accWork->isVisible());
            if (c.Press == Skip)
                accWork->SkipAccountBtn->click();
            else if (c.Press == Esc)
                qbtest::PressKey(*accWork, Qt::Key_Escape);
            else
                EXPECT_FALSE(qbtest::ClickCloseBox(*accWork));
            EXPECT_TRUE(accWork->isVisible()) << "the window stays while the run ends";
            // Skip Account does not set cancelRequested, Esc and the close box do; in all three
            // cases the run is still in progress.
            EXPECT_EQ(form->runFlags.cancelRequested, c.Press != Skip);
            EXPECT_TRUE(form->checkInProgress);
            // A password is still given; First ends crAborted in every case, so it is not used.
            password = Password;
            return true;
        };
        RunManually();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_FALSE(accWork->isVisible());
        EXPECT_EQ(first->CheckStatus, crAborted);
        EXPECT_EQ(second->CheckStatus, c.Next);
        EXPECT_EQ(server->Messages("stop").size(), 1u);
        // No press ends the program.
        EXPECT_EQ(terminated, 0);
    }
}

TEST_F(CheckRunTasksTest, QuitWhileTheLoginDialogIsOpenCancelsItAndClosesAfterTheRun)
{
    server->AddMessage("login", Mail("Kept while quitting"));
    TqbAccountItem* asked = AddAccount("Login", "login", "");
    TqbAccountItem* next = AddAccount("Next", "good", Password);
    bool closeRefused = false;
    std::string userShown;
    std::string titleShown;
    std::string labelsShown;
    // A 10 ms timer polls, while RunManually runs, for runLoginDialog's form to be visible, and
    // acts on it once, stopping itself first.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TXLoginDialog* dialog = form->runLoginDialog;
        if (!dialog || !dialog->LoginForm() || !dialog->LoginForm()->isVisible()) return;
        watch.stop();
        userShown = dialog->UserEdit()->text().toStdString();
        titleShown = dialog->LoginForm()->windowTitle().toStdString();
        labelsShown = QStringToWin1252(dialog->UserLabelControl()->text()) + "|" +
                      QStringToWin1252(dialog->PasswordLabelControl()->text());
        // A password is typed and then a quit is asked; FormCloseQuery refuses during the run, and
        // the results below show that the typed password was not used and the next account was
        // stopped.
        dialog->PasswordEdit()->setText(QString::fromLatin1(Password));
        qbtest::SaveScreen(*dialog->LoginForm(), "CheckRunTasksTest", "LoginInRun");
        closeRefused = !form->FormCloseQuery();
    });
    watch.start();
    RunManually();
    EXPECT_EQ(userShown, "login");
    // Which account asks: the user name alone may be the same for several.
    // The title ends with the program's name, so the desktop adds it no second time.
    EXPECT_EQ(titleShown, "Login - " + QGuiApplication::applicationDisplayName().toStdString());
    // The main window's labels, in its language.
    EXPECT_EQ(labelsShown, Lg.Cap("yckmedynavds") + ":|" + Lg.Cap("ychvorbmpspt") + ":");
    EXPECT_TRUE(closeRefused);
    // The pointer to the dialog is cleared once the run is over.
    EXPECT_EQ(form->runLoginDialog, nullptr);
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_NE(asked->CheckStatus, crDone) << "the typed password was not used";
    EXPECT_EQ(next->CheckStatus, crAborted);
    EXPECT_EQ(server->Messages("login").size(), 1u);
    // The program ends only after RunManually has returned, so terminated is still 0 here and
    // WaitFor sees it reach 1.
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(WaitFor([this] { return terminated == 1; }));
}

TEST_F(CheckRunTasksTest, DamagedMessageLogIsKeptAsideAndTheBoxNamesTheCopy)
{
    server->AddMessage("kept", Mail("Delete into a new log"));
    TqbAccountItem* a = AddAccount("Kept", "kept", Password);
    RunManually();
    ASSERT_EQ(form->ManualLog->ItemCount(), 1);
    // WriteBrokenLog replaces the file at logFileName with a damaged log, whose bytes are kept for
    // the comparison below.
    ASSERT_TRUE(WriteBrokenLog(form->logFileName));
    const std::string damaged = LogBytes();
    form->ManualLog->Item(0)->SetChecked(true);
    // Delete Marked still deletes the message and counts it, even though the log it appends to is
    // damaged.
    RunManually(true);
    EXPECT_EQ(a->DeletedCount, 1);
    EXPECT_TRUE(server->Messages("kept").empty());
    const std::string& log = form->logFileName;
    ASSERT_EQ(log.substr(log.size() - 12), "quellbox.log");
    // The copy lies beside the log, named quellbox.damaged.log, and the one box names both files.
    const std::string aside = log.substr(0, log.size() - 12) + "quellbox.damaged.log";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], SafeFormat(Lg.Msg("ymqlbxkeptas"), form->logFileName, aside));
    std::ifstream in(aside, std::ios::binary);
    // The copy holds exactly the damaged bytes, and the new log holds something else and is not
    // empty.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);
    EXPECT_NE(LogBytes(), damaged) << "a new log holds the deletion";
    EXPECT_FALSE(LogBytes().empty());
}
