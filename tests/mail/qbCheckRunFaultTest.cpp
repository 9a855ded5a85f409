// Checking runs against a scripted server: the exact commands of a run, and the faults a real
// server does not produce on demand -- a refused DELE, a connection dropped during DELE, a
// QUIT that is not confirmed, a failed text fetch, and an abort while a reply is awaited.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ScriptedServer.h"
#include "foundation/XErrors.h"
#include "mail/KvPOP3.h"
#include "net/MailHeaders.h"
#include "platform/IdleHook.h"
#include "qbCheckTestUtil.h"

namespace {

using qbtest::TCheckRig;
using qbtest::TScriptedServer;
using Strings = std::vector<std::string>;

const char Secret[] = "Fault-Pw-93";

std::string Reply(const std::string& text)
{
    std::string r = "+OK\r\n";
    for (const std::string& line : SplitMailLines(text)) r += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
    return r + ".\r\n";
}

// The header section of a test message.
std::string Header(const std::string& text) { return text.substr(0, text.find("\n\n") + 1); }

// Greeting, USER/PASS, STAT of count messages and the TOP n 0 and LIST n of each.
TScriptedServer& ListingScript(TScriptedServer& s, const Strings& messages)
{
    s.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
    s.Expect().Send("+OK " + std::to_string(messages.size()) + " 1000\r\n");
    for (size_t i = 0; i < messages.size(); ++i) {
        s.Expect().Send(Reply(Header(messages[i])));
        s.Expect().Send("+OK " + std::to_string(i + 1) + " " + std::to_string(messages[i].size()) + "\r\n");
    }
    return s;
}

// The commands the client sent, with the password blotted out.
Strings Commands(const TScriptedServer& s)
{
    Strings lines = s.Received();
    for (std::string& line : lines)
        if (line.rfind("PASS ", 0) == 0) line = line == std::string("PASS ") + Secret ? "PASS <password>" : "PASS <other>";
    return lines;
}

Strings Listing(size_t count)
{
    Strings c = {"USER ann", "PASS <password>", "STAT"};
    for (size_t n = 1; n <= count; ++n) {
        c.push_back("TOP " + std::to_string(n) + " 0");
        c.push_back("LIST " + std::to_string(n));
    }
    return c;
}

Strings Plus(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class qbCheckRunFault : public ::testing::Test {
protected:
    void SetUp() override { XError.Clear(); }
    std::unique_ptr<TCheckRig> Rig(TqbFilteringMode mode)
    {
        server.Start();
        auto rig = std::make_unique<TCheckRig>(server.Port(), "ann", Secret, mode);
        qbtest::UsualFilters(rig->filters);
        return rig;
    }
    TScriptedServer server;
};

TEST_F(qbCheckRunFault, ExactCommandsOfARun)
{
    ListingScript(server, {qbtest::FriendMail, qbtest::SpamMail})
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2), {"DELE 2", "QUIT"}));
    EXPECT_EQ(rig->account->DeletedCount, 1);
}

TEST_F(qbCheckRunFault, RefusedDeleteLeavesTheMessageMarked)
{
    ListingScript(server, {qbtest::SpamMail, qbtest::AlwaysDeleteMail})
        .Expect().Send("-ERR message locked\r\n")
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2), {"DELE 1", "DELE 2", "QUIT"}));
    EXPECT_EQ(rig->account->DeletedCount, 1);
    ASSERT_EQ(rig->account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig->account->DeletedMessages()->GetItem(0)->DeleteReason, drAlwaysDelete);
    ASSERT_EQ(rig->account->RemainingMessages()->Count(), 1);
    const TqbMailLogItem& kept = *rig->account->RemainingMessages()->GetItem(0);
    EXPECT_TRUE(kept.Marked);
    EXPECT_FALSE(kept.Deleted);
    EXPECT_EQ(kept.DeleteReason, drFilter);
}

TEST_F(qbCheckRunFault, DroppedConnectionDuringDeleteDeletesNothing)
{
    ListingScript(server, {qbtest::SpamMail, qbtest::AlwaysDeleteMail, qbtest::FriendMail}).Expect().Close();
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    EXPECT_EQ(rig->account->CheckStatus, crFailed);
    EXPECT_EQ(rig->accounts.Status(), rsFailed);
    EXPECT_EQ(XError.GetCode(), qbeConnectFailed);
    EXPECT_EQ(rig->account->DeletedMessages()->Count(), 0) << "nothing logged as deleted";
    EXPECT_EQ(rig->account->ServerMessages()->Count(), 0);
    EXPECT_EQ(rig->account->DeletedCount, 0);
    EXPECT_DOUBLE_EQ(rig->account->TotalDeleted, 0);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(3), {"DELE 1"})) << "no QUIT: the server keeps every message";
}

TEST_F(qbCheckRunFault, UnconfirmedQuitMeansNothingWasDeleted)
{
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "refused");
        TScriptedServer s;
        ListingScript(s, {qbtest::SpamMail}).Expect().Send("+OK deleted\r\n").Expect();
        if (dropped)
            s.Close();
        else
            s.Send("-ERR some deleted messages not removed\r\n");
        s.Start();
        TCheckRig rig(s.Port(), "ann", Secret, qbfmAuto);
        qbtest::UsualFilters(rig.filters);
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, crFailed);
        EXPECT_EQ(rig.accounts.Status(), rsFailed);
        EXPECT_NE(XError.GetCode(), 0);
        EXPECT_EQ(rig.account->DeletedMessages()->Count(), 0);
        EXPECT_EQ(rig.account->DeletedCount, 0);
        EXPECT_EQ(rig.account->HasNewResults, 0);
        ASSERT_TRUE(s.WaitForEnd(10'000));
        EXPECT_EQ(Commands(s), Plus(Listing(1), {"DELE 1", "QUIT"}));
    }
}

TEST_F(qbCheckRunFault, ErrorCodeTellsWhichStepFailed)
{
    // A refused login is 1001 (1021 with APOP) whatever the greeting's text; the secure
    // password code never stands for a failure after a successful login.
    const std::string apopGreeting = "+OK POP3 ready <1896.697170952@dbc.mtview.ca.us>\r\n";
    struct TRow {
        const char* Name;
        bool Apop;
        void (*Script)(TScriptedServer&, const std::string&);
        int32_t Code;
    };
    const TRow rows[] = {
        {"bare greeting, password refused", false,
         [](TScriptedServer& s, const std::string&) {
             s.Send("+OK\r\n").Expect().Send("+OK\r\n").Expect().Send("-ERR [AUTH] Authentication failed.\r\n");
         },
         qbeConnectFailed},
        {"greeting refused", false, [](TScriptedServer& s, const std::string&) { s.Send("-ERR busy\r\n"); },
         qbeServerReply},
        {"APOP refused", true,
         [](TScriptedServer& s, const std::string& greeting) {
             s.Send(greeting).Expect().Send("-ERR [AUTH] Authentication failed.\r\n");
         },
         qbeApopFailed},
        {"APOP, dropped during the headers", true,
         [](TScriptedServer& s, const std::string& greeting) {
             s.Send(greeting).Expect().Send("+OK Logged in.\r\n").Expect().Send("+OK 1 900\r\n").Expect().Close();
         },
         qbeConnectFailed},
        {"APOP, dropped during DELE", true,
         [](TScriptedServer& s, const std::string& greeting) {
             s.Send(greeting).Expect().Send("+OK Logged in.\r\n").Expect().Send("+OK 1 900\r\n");
             s.Expect().Send(Reply(Header(qbtest::SpamMail))).Expect().Send("+OK 1 900\r\n").Expect().Close();
         },
         qbeConnectFailed},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        XError.Clear();
        TScriptedServer s;
        row.Script(s, apopGreeting);
        s.Start();
        TCheckRig rig(s.Port(), "ann", Secret, qbfmAuto);
        qbtest::UsualFilters(rig.filters);
        rig.account->UseAPOP = row.Apop;
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, crFailed);
        EXPECT_EQ(XError.GetCode(), row.Code) << XError.GetMessage();
        EXPECT_TRUE(s.WaitForEnd(10'000));
    }
}

TEST_F(qbCheckRunFault, HandlerThatThrowsAnythingFailsTheRunWithoutRaising)
{
    ListingScript(server, {qbtest::SpamMail});
    auto rig = Rig(qbfmAuto);
    rig->accounts.OnWorkingStepIt = [](TObject*) { throw 42; };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    EXPECT_EQ(rig->account->CheckStatus, crFailed);
    EXPECT_EQ(rig->accounts.Status(), rsFailed);
    EXPECT_FALSE(rig->accounts.Running());
    EXPECT_EQ(rig->accounts.POP3(), nullptr);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Listing(1)) << "no QUIT";
}

TEST_F(qbCheckRunFault, HandlerThatThrowsAfterTheConfirmedQuitCannotUnrecordDeletions)
{
    ListingScript(server, {qbtest::FriendMail, qbtest::SpamMail})
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    // Only the steps after QUIT (the split into deleted and kept messages) throw.
    rig->accounts.OnWorkingStepIt = [&](TObject*) {
        if (rig->accounts.Status() == rsDisconnecting || rig->accounts.POP3() == nullptr ||
            !rig->accounts.POP3()->Connected())
            throw 42;
    };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2), {"DELE 2", "QUIT"}));
    EXPECT_EQ(rig->account->CheckStatus, crDone);
    EXPECT_EQ(rig->account->DeletedCount, 1);
    ASSERT_EQ(rig->account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig->account->RemainingMessages()->Count(), 1);
    EXPECT_FALSE(rig->accounts.Running());
}

TEST_F(qbCheckRunFault, AbortIgnoresWhatTheDisconnectNotificationThrows)
{
    ListingScript(server, {qbtest::SpamMail, qbtest::UnknownMail});
    auto rig = Rig(qbfmAuto);
    auto record = rig->accounts.OnStatusChanged;
    rig->accounts.OnStatusChanged = [&](TObject* sender) {
        record(sender);
        if (rig->accounts.Status() == rsDisconnecting) throw std::runtime_error("handler failed");
    };
    bool aborted = false;
    rig->accounts.OnWorkingStepIt = [&](TObject*) {
        EXPECT_NO_THROW(aborted = rig->accounts.AbortCheck());
        EXPECT_FALSE(rig->accounts.POP3()->Connected()) << "the abort closed the connection all the same";
    };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rig->account->CheckStatus, crAborted);
    EXPECT_EQ(rig->accounts.Status(), rsAborted);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), (Strings{"USER ann", "PASS <password>", "STAT", "TOP 1 0", "LIST 1"}));
}

TEST_F(qbCheckRunFault, FailedTextFetchIsNotRetriedAndClaimsNothing)
{
    const std::string text = qbtest::Mail("someone@else.example", "hello", "plain words\n");
    ListingScript(server, {text}).Expect().Send("-ERR cannot read message\r\n").Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    for (const TqbFilterAction test : {faBodyContain, faBodyNotContain}) {
        auto* f = new TKvXSkinTCustomFilterBase(&rig->filters);
        f->FilterName = "body";
        TKvXBTFilterItem& node = *f->Data()->Add();
        node.ActionID = 0;
        node.SetTFAction(test);
        node.YesAction = raDelete;
        node.NoAction = raLeave;
        node.TextList()->Add("unlikely-term");
        f->UpdateBodyNeed();
        rig->filters.CustomFilters()->Add(f);
        rig->filters.ActiveSpamFilters()->Add(f);
    }
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(1), {"RETR 1", "QUIT"})) << "one RETR, no DELE";
    ASSERT_EQ(rig->account->RemainingMessages()->Count(), 1);
    const TqbMailLogItem& kept = *rig->account->RemainingMessages()->GetItem(0);
    EXPECT_FALSE(kept.Marked);
    EXPECT_EQ(kept.DeleteReason, drNone);
}

TEST_F(qbCheckRunFault, AbortWhileAReplyIsAwaited)
{
    // Two messages are announced; the headers of the second never come.
    server.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
    server.Expect().Send("+OK 2 2000\r\n");
    server.Expect().Send(Reply(Header(qbtest::SpamMail))).Expect().Send("+OK 1 900\r\n");
    server.Expect().Stall();
    auto rig = Rig(qbfmAuto);
    bool aborted = false;
    platform::TIdleHookScope hook([&] {
        if (!aborted && rig->accounts.Status() == rsRetrievingHeaders && rig->account->ServerMessages()->Count() == 1)
            aborted = rig->accounts.AbortCheck();
    });
    rig->accounts.CheckAccount(false);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rig->account->CheckStatus, crAborted);
    ASSERT_GE(rig->statuses.size(), 2u);
    EXPECT_EQ(rig->statuses[rig->statuses.size() - 2], rsFailed);
    EXPECT_EQ(rig->statuses.back(), rsAborted);
    EXPECT_EQ(rig->account->ServerMessages()->Count(), 0);
    EXPECT_EQ(rig->accounts.POP3(), nullptr);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    const Strings sent = Commands(server);
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), "QUIT") == sent.end());
}

}  // namespace
