// The main window's checking run off screen against dovecot, at its edges: Stop before the
// first command (also while connected) deletes nothing; a filter base that cannot be saved at
// the run's end asks Retry or Cancel and is saved at exit; an end asked for from outside (a
// stop signal, the session's end) stops a run first, saves, and asks nothing.
#include "app/qbIni.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "tests/app/CheckRunFixture.h"

namespace {

// Puts FiltersFileName back at the end of a test.
struct FiltersFileNameScope {
    std::string saved = FiltersFileName;
    ~FiltersFileNameScope() { FiltersFileName = saved; }
};

class CheckRunEndTest : public CheckRunTest {};

}  // namespace

TEST_F(CheckRunEndTest, StopBeforeTheFirstCommandDeletesNothing)
{
    server->AddMessage("stopped", Mail("Ticked for deletion"));
    TqbAccountItem* a = AddAccount("Stopped", "stopped", Password);
    RunManually();
    ASSERT_EQ(form->ManualLog->ItemCount(), 1);
    form->ManualLog->Item(0)->SetChecked(true);
    form->qbIni->AutoCleanMinutes = 1;

    // The connection is up all the time: a run that dials waits one tick before its first
    // command, and Stop in that second ends it. A manual run that does not dial never waits
    // (it shows "Checking Mail" at once): its Stop leaves the status bar empty, as every other
    // end of a run does, and only a cancelled wait says so.
    enum class Trigger { DeleteMarked, CheckMailNow, Timer };
    const std::string cancelled = Lg.Txt("ytjpvunubhcj");
    const struct {
        const char* name;
        Trigger trigger;
        bool manualAutoConnect;
        std::vector<std::string> calls;
        std::string status;
    } cases[] = {
        {"Delete Marked, dialling", Trigger::DeleteMarked, true, {"dial", "hangup"}, cancelled},
        {"Delete Marked, no dialling", Trigger::DeleteMarked, false, {"hangup"}, ""},
        {"Check Mail Now, dialling", Trigger::CheckMailNow, true, {"dial", "hangup"}, cancelled},
        {"Check Mail Now, no dialling", Trigger::CheckMailNow, false, {"hangup"}, ""},
        {"timed run", Trigger::Timer, false, {"dial", "hangup"}, cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->qbIni->ManualAutoConnect = c.manualAutoConnect;
        connection->Calls.clear();
        switch (c.trigger) {
        case Trigger::DeleteMarked: form->DeleteMarkedBtnClick(); break;
        case Trigger::CheckMailNow: form->CheckMailBtnClick(); break;
        case Trigger::Timer: form->AutoCleanTimerTimer(); break;
        }
        ASSERT_TRUE(form->checkInProgress);
        const std::string started = form->StatusBar->Panel(0).Text;
        EXPECT_EQ(started, Lg.Cap(c.status.empty() ? "ycfmcpggmthk" : "ycumrkqviybq"));
        accWork->StopBtnClick();
        form->ConnectWaitTimerTimer();
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_FALSE(form->ConnectWaitTimer->isActive());
        EXPECT_EQ(connection->Calls, c.calls);
        EXPECT_EQ(a->CheckStatus, crDone) << "the account was not run again";
        EXPECT_EQ(server->Messages("stopped").size(), 1u);
        EXPECT_EQ(form->StatusBar->Panel(0).Text, c.status);
        EXPECT_EQ(form->Tray->IconIndex(), tsGreen);
        EXPECT_FALSE(accWork->isVisible());
        EXPECT_EQ(form->ManualLog->ItemCount(), 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CheckRunEndTest, FilterBaseThatCannotBeSavedAtTheRunsEndAsksAndIsSavedAtExit)
{
    FiltersFileNameScope scope;
    const std::string fileName = FiltersFileName;
    // A friend's password in the subject: the run accepts the sender into the filter base.
    Filters->FilterIni()->FrPassword()->Add("sesame");
    server->AddMessage("friend", Mail("Open sesame, it is me"));
    AddAccount("Friend", "friend", Password);
    FiltersFileName = root_.Path() + "no-such-folder/Filters.ini";

    RunManually();
    EXPECT_FALSE(form->checkInProgress);
    // The box (answered other than Retry: given up) names the file; the save is owed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("no-such-folder/Filters.ini"), std::string::npos);
    EXPECT_TRUE(form->filtersSaveOwed);

    // At exit it is tried again: still failing, it asks again, and the program ends anyway.
    FiltersFileName = fileName;
    ASSERT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(boxes.size(), 1u) << "saved at exit without a question";
    EXPECT_FALSE(form->filtersSaveOwed);
    EXPECT_TRUE(FriendAddressListed(fileName, "sender@example.org"));
    EXPECT_EQ(terminated, 1);
}

TEST_F(CheckRunEndTest, OwedFilterSaveAtExitAsksUnlessTheEndCameFromOutside)
{
    FiltersFileNameScope scope;
    Filters->FilterIni()->FrPassword()->Add("sesame");
    server->AddMessage("friend", Mail("Sesame again"));
    AddAccount("Friend", "friend", Password);
    FiltersFileName = root_.Path() + "no-such-folder/Filters.ini";
    RunManually();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(form->filtersSaveOwed);

    // A stop signal: one more attempt, no question, the program ends.
    form->EndRequested(false);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(form->filtersSaveOwed);
    EXPECT_EQ(terminated, 1);
}

TEST_F(CheckRunEndTest, EndFromOutsideStopsTheRunSavesAtOnceAndClosesAfterIt)
{
    server->AddMessage("ending", Mail("Stays on the server"));
    // No stored password: the prompt is a point inside the run, after the connection.
    AddAccount("Ending", "ending", "");
    TqbAccountItem* second = AddAccount("Second", "good", Password);
    form->resize(777, 555);
    TQuellboxIni during;
    form->OnLoginPrompt = [&](std::string&, std::string& password) {
        form->SessionEnding();
        EXPECT_EQ(terminated, 0) << "the run ends first";
        // The session may end the process before the run has unwound: saved already.
        EXPECT_TRUE(during.LoadFromFile(settingsFileName));
        password = Password;
        return true;
    };
    RunManually();
    EXPECT_EQ(during.Form_Width, 777);
    EXPECT_EQ(during.Form_Height, 555);
    EXPECT_FALSE(form->checkInProgress);
    EXPECT_EQ(second->CheckStatus, crAborted);
    EXPECT_EQ(server->Messages("ending").size(), 1u);
    EXPECT_TRUE(WaitFor([this] { return terminated == 1; }));
    EXPECT_TRUE(boxes.empty());

}

TEST_F(CheckRunEndTest, EndFromOutsideWhileIdleClosesAtOnce)
{
    form->resize(701, 501);
    form->EndRequested(false);
    EXPECT_EQ(terminated, 1);
    TQuellboxIni stored;
    ASSERT_TRUE(stored.LoadFromFile(settingsFileName));
    EXPECT_EQ(stored.Form_Width, 701);
    EXPECT_EQ(stored.Form_Height, 501);
}
