// Checking runs against a scripted server: the exact commands of a run, and the faults a real
// server does not produce on demand -- a refused DELE, a connection dropped during DELE, a
// QUIT that is not confirmed, a failed text fetch, and an abort while a reply is awaited.
// Every test runs against a server that offers pipelining, one that answers CAPA without it,
// one that refuses CAPA, and with pipelining switched off (no CAPA at all).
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

// Builds a multi-line POP3 reply: a +OK status line, each line that SplitMailLines yields with an
// extra dot put in front when it starts with a dot, and a closing lone dot. For example, a line
// ".hidden" goes out as "..hidden", so it cannot be read as the end of the reply.
std::string Reply(const std::string& text)
{
    std::string r = "+OK\r\n";
    for (const std::string& line : SplitMailLines(text)) r += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
    return r + ".\r\n";
}

// The header section of a test message.
std::string Header(const std::string& text) { return text.substr(0, text.find("\n\n") + 1); }

// How the server answers CAPA, or that the run asks none.
enum class TCapa { Pipelining, WithoutPipelining, Refused, SwitchedOff };

// Gives gtest a readable suffix for each parameter, so an instance shows up as, for example,
// Capa/qbCheckRunFault.ExactCommandsOfARun/CapaRefused. The closing return is reached only for a
// value outside the enum.
std::string CapaName(const ::testing::TestParamInfo<TCapa>& info)
{
    switch (info.param) {
    case TCapa::Pipelining:
        return "Pipelining";
    case TCapa::WithoutPipelining:
        return "WithoutPipelining";
    case TCapa::Refused:
        return "CapaRefused";
    case TCapa::SwitchedOff:
        return "SwitchedOff";
    }
    return "";
}

// The CAPA exchange after the login.
TScriptedServer& CapaScript(TScriptedServer& s, TCapa capa)
{
    // Each answering case reads one command, the client's CAPA, and replies to it. SwitchedOff
    // scripts nothing, because that client asks no CAPA.
    switch (capa) {
    case TCapa::Pipelining:
        // PIPELINING is among the advertised capabilities here, and this is the only case where
        // the fixture counts the run as pipelined.
        return s.Expect().Send("+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n");
    case TCapa::WithoutPipelining:
        return s.Expect().Send("+OK Capability list follows\r\nTOP\r\nUIDL\r\n.\r\n");
    case TCapa::Refused:
        return s.Expect().Send("-ERR unknown command\r\n");
    case TCapa::SwitchedOff:
        break;
    }
    return s;
}

// Greeting, USER/PASS, CAPA, STAT of count messages and the TOP n 0 and LIST n of each.
TScriptedServer& ListingScript(TScriptedServer& s, const Strings& messages, TCapa capa)
{
    // The greeting, followed by the answers to USER and PASS. Each Expect takes exactly one client
    // command before the following Send.
    s.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
    CapaScript(s, capa);
    // The STAT reply carries the message count and a fixed octet total of 1000, which is not
    // matched against the real sizes.
    s.Expect().Send("+OK " + std::to_string(messages.size()) + " 1000\r\n");
    for (size_t i = 0; i < messages.size(); ++i) {
        // TOP n 0 is answered with only the header section, and LIST n with the message's real
        // size. For message 2 of 400 bytes, the LIST answer is "+OK 2 400". The TOP-then-LIST
        // order must match Listing.
        s.Expect().Send(Reply(Header(messages[i])));
        s.Expect().Send("+OK " + std::to_string(i + 1) + " " + std::to_string(messages[i].size()) + "\r\n");
    }
    return s;
}

// The commands the client sent, with the password blotted out.
Strings Commands(const TScriptedServer& s)
{
    // Received lists the commands in arrival order, so the comparisons below also check ordering.
    Strings lines = s.Received();
    // rfind with position 0 is a prefix test. A PASS with the rig's password reads "PASS
    // <password>" and any other reads "PASS <other>", so a wrong password fails the comparison
    // without being printed.
    for (std::string& line : lines)
        if (line.rfind("PASS ", 0) == 0) line = line == std::string("PASS ") + Secret ? "PASS <password>" : "PASS <other>";
    return lines;
}

// The commands a complete listing of count messages should produce. For count 2 with CAPA, they
// are: USER ann, PASS <password>, CAPA, STAT, TOP 1 0, LIST 1, TOP 2 0, LIST 2.
Strings Listing(size_t count, TCapa capa)
{
    Strings c = {"USER ann", "PASS <password>", "STAT"};
    // CAPA goes between PASS and STAT. The client asks for it even when the server refuses it, and
    // leaves it out only when pipelining is switched off.
    if (capa != TCapa::SwitchedOff) c.insert(c.begin() + 2, "CAPA");
    for (size_t n = 1; n <= count; ++n) {
        c.push_back("TOP " + std::to_string(n) + " 0");
        c.push_back("LIST " + std::to_string(n));
    }
    return c;
}

// a is taken by value, so the caller's list is left unchanged and the joined copy is returned.
Strings Plus(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Whether got begins with want.
bool StartsWith(const Strings& got, const Strings& want)
{
    // The size check comes first so that std::equal never reads past the end of got. An empty want
    // counts as a prefix of anything.
    return got.size() >= want.size() && std::equal(want.begin(), want.end(), got.begin());
}

// Each test is run once per TCapa value. The fixture's server is scripted before Rig starts it.
class qbCheckRunFault : public ::testing::TestWithParam<TCapa> {
protected:
    // XError is process-wide, so a code left by an earlier test would otherwise satisfy or spoil
    // these checks.
    void SetUp() override { XError.Clear(); }
    std::unique_ptr<TCheckRig> Rig(TqbFilteringMode mode) { return Rig(server, mode); }
    std::unique_ptr<TCheckRig> Rig(TScriptedServer& s, TqbFilteringMode mode)
    {
        // The server is started before the rig is built, because the rig needs its port.
        s.Start();
        auto rig = std::make_unique<TCheckRig>(s.Port(), "ann", Secret, mode);
        // Pipelining is allowed for every parameter except SwitchedOff. Whether commands actually
        // go out ahead still depends on the server advertising PIPELINING.
        rig->accounts.Pipelining = GetParam() != TCapa::SwitchedOff;
        qbtest::UsualFilters(rig->filters);
        return rig;
    }
    TCapa capa = GetParam();
    // This is true only when the server offers pipelining. Tests use it to demand strict
    // command-by-command sending, or to accept commands that were sent ahead.
    bool pipelined = GetParam() == TCapa::Pipelining;
    TScriptedServer server;
};

INSTANTIATE_TEST_SUITE_P(Capa, qbCheckRunFault,
                         ::testing::Values(TCapa::Pipelining, TCapa::WithoutPipelining, TCapa::Refused,
                                           TCapa::SwitchedOff),
                         CapaName);

// FriendMail is kept by its sender address, and SpamMail is caught by its "cheap meds" subject, so
// exactly one DELE, for message 2, is scripted and expected.
TEST_P(qbCheckRunFault, ExactCommandsOfARun)
{
    ListingScript(server, {qbtest::FriendMail, qbtest::SpamMail}, capa)
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2, capa), {"DELE 2", "QUIT"}));
    EXPECT_EQ(rig->account->DeletedCount, 1);
    // Without pipelining every command waits for the reply to the one before.
    if (!pipelined) {
        EXPECT_FALSE(server.SentAhead());
    }
}

TEST_P(qbCheckRunFault, RefusedDeleteLeavesTheMessageMarked)
{
    // SpamMail is caught by its subject and AlwaysDeleteMail by its sender. The DELE of message 1
    // is refused and the DELE of message 2 is confirmed.
    ListingScript(server, {qbtest::SpamMail, qbtest::AlwaysDeleteMail}, capa)
        .Expect().Send("-ERR message locked\r\n")
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2, capa), {"DELE 1", "DELE 2", "QUIT"}));
    // Only the confirmed DELE is counted.
    EXPECT_EQ(rig->account->DeletedCount, 1);
    ASSERT_EQ(rig->account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig->account->DeletedMessages()->GetItem(0)->DeleteReason, drAlwaysDelete);
    ASSERT_EQ(rig->account->RemainingMessages()->Count(), 1);
    const TqbMailLogItem& kept = *rig->account->RemainingMessages()->GetItem(0);
    // The refused message keeps its filter verdict and mark, but it is listed among the remaining
    // messages rather than the deleted ones.
    EXPECT_TRUE(kept.Marked);
    EXPECT_FALSE(kept.Deleted);
    EXPECT_EQ(kept.DeleteReason, drFilter);
}

TEST_P(qbCheckRunFault, DroppedConnectionDuringDeleteDeletesNothing)
{
    // The server reads the first DELE and then closes without answering. POP3 removes messages
    // only after a confirmed QUIT, so nothing on the server was deleted.
    ListingScript(server, {qbtest::SpamMail, qbtest::AlwaysDeleteMail, qbtest::FriendMail}, capa).Expect().Close();
    auto rig = Rig(qbfmAuto);
    rig->accounts.CheckAccount(false);
    EXPECT_EQ(rig->account->CheckStatus, crFailed);
    EXPECT_EQ(rig->accounts.Status(), rsFailed);
    EXPECT_EQ(XError.GetCode(), qbeConnectFailed);
    EXPECT_EQ(rig->account->DeletedMessages()->Count(), 0) << "nothing logged as deleted";
    // After the failure, the run's list of server messages is left empty.
    EXPECT_EQ(rig->account->ServerMessages()->Count(), 0);
    EXPECT_EQ(rig->account->DeletedCount, 0);
    EXPECT_DOUBLE_EQ(rig->account->TotalDeleted, 0);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(3, capa), {"DELE 1"})) << "no QUIT: the server keeps every message";
}

TEST_P(qbCheckRunFault, UnconfirmedQuitMeansNothingWasDeleted)
{
    // Both ways a QUIT can go unconfirmed: the connection closes, or the server answers -ERR. Each
    // pass builds its own server and rig so the two scripts do not mix.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "refused");
        TScriptedServer s;
        // The trailing Expect reads the QUIT. What the server does after that is decided by the
        // branch below.
        ListingScript(s, {qbtest::SpamMail}, capa).Expect().Send("+OK deleted\r\n").Expect();
        if (dropped)
            s.Close();
        else
            s.Send("-ERR some deleted messages not removed\r\n");
        auto rigOwner = Rig(s, qbfmAuto);
        TCheckRig& rig = *rigOwner;
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, crFailed);
        EXPECT_EQ(rig.accounts.Status(), rsFailed);
        EXPECT_NE(XError.GetCode(), 0);
        EXPECT_EQ(rig.account->DeletedMessages()->Count(), 0);
        EXPECT_EQ(rig.account->DeletedCount, 0);
        // A failed QUIT must not report any new results to the user.
        EXPECT_EQ(rig.account->HasNewResults, 0);
        ASSERT_TRUE(s.WaitForEnd(10'000));
        EXPECT_EQ(Commands(s), Plus(Listing(1, capa), {"DELE 1", "QUIT"}));
    }
}

TEST_P(qbCheckRunFault, ErrorCodeTellsWhichStepFailed)
{
    // A refused login is 1001 (1021 with APOP) whatever the greeting's text; the secure
    // password code never stands for a failure after a successful login.
    const std::string apopGreeting = "+OK POP3 ready <1896.697170952@dbc.mtview.ca.us>\r\n";
    // One row per way a session can fail. Script writes the server side of that failure, and Code
    // and Reason are the XError code and fail reason the run must leave behind.
    struct TRow {
        const char* Name;
        bool Apop;
        // This is a plain function pointer, so the rows' lambdas cannot capture anything. The
        // greeting and the CAPA mode are therefore passed in as arguments.
        void (*Script)(TScriptedServer&, const std::string&, TCapa);
        int32_t Code;
        TqbFailReason Reason;  // what the user is told
    };
    const TRow rows[] = {
        {"bare greeting, password refused", false,
         [](TScriptedServer& s, const std::string&, TCapa) {
             // A greeting with no timestamp; USER is accepted and PASS is refused.
             s.Send("+OK\r\n").Expect().Send("+OK\r\n").Expect().Send("-ERR [AUTH] Authentication failed.\r\n");
         },
         qbeConnectFailed, frLoginRefused},
        {"greeting refused", false, [](TScriptedServer& s, const std::string&, TCapa) { s.Send("-ERR busy\r\n"); },
         qbeServerReply, frServerError},
        {"APOP refused", true,
         [](TScriptedServer& s, const std::string& greeting, TCapa) {
             // With APOP, the login is the single command after the greeting, so its refusal is
             // the second line the server sends.
             s.Send(greeting).Expect().Send("-ERR [AUTH] Authentication failed.\r\n");
         },
         qbeApopFailed, frApopRefused},
        {"APOP, dropped during the headers", true,
         [](TScriptedServer& s, const std::string& greeting, TCapa capa) {
             // APOP is accepted and CAPA is answered for the current mode. STAT then announces one
             // message, and the connection closes once the header request has been read.
             CapaScript(s.Send(greeting).Expect().Send("+OK Logged in.\r\n"), capa);
             s.Expect().Send("+OK 1 900\r\n").Expect().Close();
         },
         qbeConnectFailed, frConnectionLost},
        {"APOP, dropped during DELE", true,
         [](TScriptedServer& s, const std::string& greeting, TCapa capa) {
             CapaScript(s.Send(greeting).Expect().Send("+OK Logged in.\r\n"), capa);
             s.Expect().Send("+OK 1 900\r\n");
             // The headers and LIST of the spam message are answered. The connection closes after
             // the DELE its subject filter triggers has been read.
             s.Expect().Send(Reply(Header(qbtest::SpamMail))).Expect().Send("+OK 1 900\r\n").Expect().Close();
         },
         qbeConnectFailed, frConnectionLost},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // SetUp clears XError only once per test, so each row clears it again here.
        XError.Clear();
        TScriptedServer s;
        row.Script(s, apopGreeting, capa);
        auto rigOwner = Rig(s, qbfmAuto);
        TCheckRig& rig = *rigOwner;
        // UseAPOP is set after Rig, because the rig itself does not set it.
        rig.account->UseAPOP = row.Apop;
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, crFailed);
        EXPECT_EQ(XError.GetCode(), row.Code) << XError.GetMessage();
        EXPECT_EQ(rig.account->FailReason, row.Reason);
        EXPECT_TRUE(s.WaitForEnd(10'000));
    }
}

TEST_P(qbCheckRunFault, HandlerThatThrowsAnythingFailsTheRunWithoutRaising)
{
    ListingScript(server, {qbtest::SpamMail}, capa);
    auto rig = Rig(qbfmAuto);
    // The handler throws an int, which is not derived from std::exception, so the run has to catch
    // anything at all.
    rig->accounts.OnWorkingStepIt = [](TObject*) { throw 42; };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    EXPECT_EQ(rig->account->CheckStatus, crFailed);
    EXPECT_EQ(rig->account->FailReason, frOther);
    EXPECT_EQ(rig->accounts.Status(), rsFailed);
    EXPECT_FALSE(rig->accounts.Running());
    // After the failure, the run has released its POP3 session object.
    EXPECT_EQ(rig->accounts.POP3(), nullptr);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // The whole listing was sent before the throw ended the run, and no QUIT followed.
    EXPECT_EQ(Commands(server), Listing(1, capa)) << "no QUIT";
}

TEST_P(qbCheckRunFault, HandlerThatThrowsAfterTheConfirmedQuitCannotUnrecordDeletions)
{
    ListingScript(server, {qbtest::FriendMail, qbtest::SpamMail}, capa)
        .Expect().Send("+OK deleted\r\n")
        .Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    // Only the steps after QUIT (the split into deleted and kept messages) throw.
    rig->accounts.OnWorkingStepIt = [&](TObject*) {
        // The handler throws only once the session is disconnecting or already closed, which is
        // after QUIT has been confirmed.
        if (rig->accounts.Status() == rsDisconnecting || rig->accounts.POP3() == nullptr ||
            !rig->accounts.POP3()->Connected())
            throw 42;
    };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(Commands(server), Plus(Listing(2, capa), {"DELE 2", "QUIT"}));
    // The deletions confirmed by QUIT stay recorded, and the run still ends as done.
    EXPECT_EQ(rig->account->CheckStatus, crDone);
    EXPECT_EQ(rig->account->DeletedCount, 1);
    ASSERT_EQ(rig->account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig->account->RemainingMessages()->Count(), 1);
    EXPECT_FALSE(rig->accounts.Running());
}

TEST_P(qbCheckRunFault, AbortIgnoresWhatTheDisconnectNotificationThrows)
{
    ListingScript(server, {qbtest::SpamMail, qbtest::UnknownMail}, capa);
    auto rig = Rig(qbfmAuto);
    // The rig's recording handler is kept and called first, so the status history is still
    // collected.
    auto record = rig->accounts.OnStatusChanged;
    rig->accounts.OnStatusChanged = [&](TObject* sender) {
        record(sender);
        // This throws in the notification that the abort itself triggers.
        if (rig->accounts.Status() == rsDisconnecting) throw std::runtime_error("handler failed");
    };
    bool aborted = false;
    rig->accounts.OnWorkingStepIt = [&](TObject*) {
        // The abort comes at the first working step. Its return value must be true, even though
        // the disconnect notification throws inside it.
        EXPECT_NO_THROW(aborted = rig->accounts.AbortCheck());
        EXPECT_FALSE(rig->accounts.POP3()->Connected()) << "the abort closed the connection all the same";
    };
    EXPECT_NO_THROW(rig->accounts.CheckAccount(false));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rig->account->CheckStatus, crAborted);
    EXPECT_EQ(rig->accounts.Status(), rsAborted);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // What was sent ahead of the abort goes no further than the listing: no DELE, no QUIT.
    Strings upToTheAbort = Listing(1, capa);
    // Sending command by command, the client stops exactly after the first message's listing.
    if (!pipelined) {
        EXPECT_EQ(Commands(server), upToTheAbort);
    }
    EXPECT_TRUE(StartsWith(Commands(server), upToTheAbort));
    // With pipelining, some of the second message's commands may already have gone out. What was
    // sent must therefore lie between Listing(1, capa) and Listing(2, capa), as a prefix of the
    // latter.
    EXPECT_TRUE(StartsWith(Listing(2, capa), Commands(server)));
}

TEST_P(qbCheckRunFault, FailedTextFetchIsNotRetriedAndClaimsNothing)
{
    const std::string text = qbtest::Mail("someone@else.example", "hello", "plain words\n");
    // The RETR is refused, and only QUIT is answered after that.
    ListingScript(server, {text}, capa).Expect().Send("-ERR cannot read message\r\n").Expect().Send("+OK bye\r\n");
    auto rig = Rig(qbfmAuto);
    // Two filters on the same term, one "contains" and one "does not contain". Given any body
    // text, one of the two would delete the message, so a deletion here would mean a verdict was
    // made on text that never arrived.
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
    // A single RETR serves both filters and is not repeated after the refusal. No DELE follows,
    // because neither filter got text to judge.
    EXPECT_EQ(Commands(server), Plus(Listing(1, capa), {"RETR 1", "QUIT"})) << "one RETR, no DELE";
    ASSERT_EQ(rig->account->RemainingMessages()->Count(), 1);
    const TqbMailLogItem& kept = *rig->account->RemainingMessages()->GetItem(0);
    EXPECT_FALSE(kept.Marked);
    EXPECT_EQ(kept.DeleteReason, drNone);
}

TEST_P(qbCheckRunFault, AbortWhileAReplyIsAwaited)
{
    // Two messages are announced; the headers of the second never come.
    server.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
    CapaScript(server, capa);
    // Two messages are announced. Only the first one's TOP and LIST are answered, and the next
    // command is read and left unanswered.
    server.Expect().Send("+OK 2 2000\r\n");
    server.Expect().Send(Reply(Header(qbtest::SpamMail))).Expect().Send("+OK 1 900\r\n");
    server.Expect().Stall();
    auto rig = Rig(qbfmAuto);
    bool aborted = false;
    // The hook runs while the client waits. It aborts once, during header retrieval, when exactly
    // one message has been listed.
    platform::TIdleHookScope hook([&] {
        if (!aborted && rig->accounts.Status() == rsRetrievingHeaders && rig->account->ServerMessages()->Count() == 1)
            aborted = rig->accounts.AbortCheck();
    });
    rig->accounts.CheckAccount(false);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rig->account->CheckStatus, crAborted);
    ASSERT_GE(rig->statuses.size(), 2u);
    // The run passes through rsFailed before settling on rsAborted as its last status.
    EXPECT_EQ(rig->statuses[rig->statuses.size() - 2], rsFailed);
    EXPECT_EQ(rig->statuses.back(), rsAborted);
    // The partial list of one message is not kept after the abort.
    EXPECT_EQ(rig->account->ServerMessages()->Count(), 0);
    EXPECT_EQ(rig->accounts.POP3(), nullptr);
    ASSERT_TRUE(server.WaitForEnd(10'000));
    const Strings sent = Commands(server);
    // No QUIT was sent, so the server removes nothing.
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), "QUIT") == sent.end());
    // Pipelined, the second message's commands were out when the abort came.
    if (pipelined) {
        EXPECT_EQ(sent, Listing(2, capa));
    }
}

// With pipelining the commands of the header step go out before any of their replies, and so
// do the DELE commands; the server answers only once it holds them all. A client that waited
// for each reply would time out here. Only what the server confirmed counts as deleted.
TEST(qbCheckRunPipelined, CommandsGoOutBeforeTheirReplies)
{
    struct TRow {
        const char* Name;
        // For the "dropped" row, the server sends the +OK to DELE 1 and then closes.
        const char* DeleteReplies;  // to DELE 1 and DELE 2; "" closes the connection
        bool ThenQuit;
        TqbCheckResult Result;
        int32_t Deleted;
    };
    const TRow rows[] = {
        {"both confirmed", "+OK\r\n+OK\r\n", true, crDone, 2},
        {"refused DELE inside the window", "-ERR locked\r\n+OK\r\n", true, crDone, 1},
        {"dropped in the middle of the window", "+OK\r\n", false, crFailed, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        XError.Clear();
        TScriptedServer s;
        s.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
        CapaScript(s, TCapa::Pipelining).Expect().Send("+OK 2 2000\r\n");
        // The four header-step commands (TOP 1 0, LIST 1, TOP 2 0, LIST 2) are all read before any
        // of them is answered.
        s.Expect(4).Send(Reply(Header(qbtest::SpamMail)) + "+OK 1 900\r\n" + Reply(Header(qbtest::AlwaysDeleteMail)) +
                         "+OK 2 900\r\n");
        // Both DELEs are read before any reply. In the "dropped" row, DELE 1 is confirmed, but
        // without a QUIT nothing counts as deleted.
        s.Expect(2).Send(row.DeleteReplies);
        if (row.ThenQuit)
            s.Expect().Send("+OK bye\r\n");
        else
            s.Close();
        s.Start();
        // The rig takes its pipelining setting from RigPipelining, which is true unless a test
        // changes it. The server advertises PIPELINING.
        TCheckRig rig(s.Port(), "ann", Secret, qbfmAuto);
        qbtest::UsualFilters(rig.filters);
        int steps = 0;
        rig.accounts.OnWorkingStepIt = [&](TObject*) { ++steps; };
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, row.Result) << XError.GetMessage();
        EXPECT_EQ(rig.account->DeletedCount, row.Deleted);
        EXPECT_EQ(rig.account->DeletedMessages()->Count(), row.Deleted);
        ASSERT_TRUE(s.WaitForEnd(10'000));
        const Strings quit = row.ThenQuit ? Strings{"QUIT"} : Strings{};
        EXPECT_EQ(Commands(s), Plus(Plus(Listing(2, TCapa::Pipelining), {"DELE 1", "DELE 2"}), quit));
        EXPECT_TRUE(s.SentAhead());
        // Step counts and marks are checked only for runs that finished.
        if (row.Result != crDone) continue;
        // Headers, filtering and finishing: two steps each, whatever came back when.
        EXPECT_EQ(steps, 6);
        if (row.Deleted == 1) {
            ASSERT_EQ(rig.account->RemainingMessages()->Count(), 1);
            // The message whose DELE was refused stays marked among the remaining messages.
            EXPECT_TRUE(rig.account->RemainingMessages()->GetItem(0)->Marked);
        }
    }
}

// The filter windows stay live while the run waits for the server: from the idle hook during
// a body fetch the active set is refilled and the complex filter being fetched for is
// deleted. The account goes on with the set it started with, less the deleted filter.
TEST(qbCheckRunFilterChange, FilterDeletedDuringItsFetchJudgesNothing)
{
    const std::string first = qbtest::Mail("a@x.example", "first", "click unsubscribe-now\n");
    const std::string second = qbtest::Mail("b@x.example", "second", "buy other-term today\n");
    TScriptedServer s;
    ListingScript(s, {first, second}, TCapa::SwitchedOff);
    // LIST 1 is answered. The reply to TOP 1 3 is held back by the gate until the hook opens it.
    s.Expect().Send("+OK 1 " + std::to_string(first.size()) + "\r\n").Expect().Gate().Send(Reply(first));
    s.Expect().Send("+OK 2 " + std::to_string(second.size()) + "\r\n").Expect().Send(Reply(second));
    s.Expect().Send("+OK bye\r\n");
    s.Start();
    TCheckRig rig(s.Port(), "ann", Secret, qbfmManual);
    // Pipelining is switched off so that each command waits for its reply, as the SwitchedOff
    // script requires.
    rig.accounts.Pipelining = false;
    // Both body filters test the first 3 body lines, which is why the expected fetches are TOP n
    // 3.
    TKvXSkinTFilterBase* fetchedFor = qbtest::BodyFilter(rig.filters, "unsubscribe-now", 3);
    TKvXSkinTFilterBase* later = qbtest::BodyFilter(rig.filters, "other-term", 3);
    // A filter of the refilled set that would catch the first message.
    TKvXSkinTFilterBase* refilled = rig.filters.BuiltinSpamFilters(qbtest::SpamSubjectContains);
    // "first" is the first message's subject. This refilled filter would catch the message if the
    // run had adopted the new set.
    qbtest::Terms(refilled).Add("first");

    bool changed = false;
    // The hook acts once, during filtering, while the first body reply is still held at the gate.
    platform::TIdleHookScope hook([&] {
        if (changed || rig.accounts.Status() != rsFiltering) return;
        changed = true;
        rig.filters.ActiveSpamFilters()->Clear();
        rig.filters.CustomFilters()->Remove(fetchedFor);  // frees it
        rig.filters.ActiveSpamFilters()->Add(refilled);
        rig.filters.ActiveSpamFilters()->Add(later);
        // The gate is opened only after the set has changed, so the held reply arrives with the
        // new filters already in place.
        s.OpenGate();
    });
    rig.accounts.CheckAccount(false);
    EXPECT_TRUE(changed);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(s.WaitForEnd(10'000));
    // TOP 2 3 is still fetched, because the later body filter belonged to the set the run started
    // with.
    EXPECT_EQ(Commands(s), Plus(Listing(2, TCapa::SwitchedOff), {"LIST 1", "TOP 1 3", "LIST 2", "TOP 2 3", "QUIT"}));
    const TqbMailLogItem& kept = *rig.Find(rig.account->RemainingMessages(), "first");
    EXPECT_FALSE(kept.Marked) << "neither the deleted filter nor one of the new set judged it";
    const TqbMailLogItem& marked = *rig.Find(rig.account->RemainingMessages(), "second");
    EXPECT_TRUE(marked.Marked);
    // The recorded filter is the one BodyFilter named "body " plus its term.
    EXPECT_EQ(marked.Filter, "body other-term");
}

}  // namespace
