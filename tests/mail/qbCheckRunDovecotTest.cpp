// Checking runs against a real dovecot on 127.0.0.1: the filtering modes, the messages
// deleted on the server (checked by a second session), deleting what the user marked, when
// message text is fetched, the statistics, the order of the events, and the runs that fail
// or are aborted.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "TestServers.h"
#include "foundation/XErrors.h"
#include "mail/KvPOP3.h"
#include "net/MailMessage.h"
#include "net/Pop3Client.h"
#include "qbCheckTestUtil.h"

namespace {

using qbtest::TCheckRig;
using Strings = std::vector<std::string>;
// One password shared by every dovecot user of the suite. Subjects() logs in with it as well.
const char Password[] = "s3cret";

// Every test runs twice: pipelined (dovecot offers PIPELINING) and one command at a time.
class qbCheckRunDovecot : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<qbtest::TDovecotServer>();
        // m0 to m4 are named by a filtering mode's number in the modes test. Each other user
        // serves a single test, so no two tests share a mailbox.
        for (const char* user : {"m0", "m1", "m2", "m3", "m4", "marked", "fetch", "fetchall", "stats", "events",
                                 "empty", "password", "abort", "auth", "pipelined"})
            server->AddUser(user, Password);
        qbtest::LoadEngineTexts();
        // The result is kept, so SetUp can fail each test on its own when dovecot did not start.
        started = server->Start();
        ASSERT_TRUE(started) << server->Error();
    }
    static void TearDownTestSuite()
    {
        server.reset();
        Lg.Clear();
    }
    void SetUp() override
    {
        if (!started) GTEST_FAIL() << "dovecot did not start";
        // Both runs of a test use the same users: each starts from empty mailboxes.
        server->EmptyMailboxes();
        XError.Clear();
        // Both instances share one server and the same user names, so only this global tells them
        // apart.
        qbtest::RigPipelining = GetParam();
    }
    // Restores pipelining, so tests outside this suite get the default rig.
    void TearDown() override { qbtest::RigPipelining = true; }

    static void AddMessages(const std::string& user, const Strings& texts)
    {
        for (const std::string& text : texts) server->AddMessage(user, text);
    }

    // The subjects in the mailbox now, read by a session of its own.
    static Strings Subjects(const std::string& user)
    {
        TPop3Client client;
        client.Host = "127.0.0.1";
        client.Port = server->Port();
        client.Username = user;
        client.Password = Password;
        int32_t count = 0;
        int64_t octets = 0;
        if (!client.Connect() || !client.Stat(count, octets)) return {"session failed: " + client.LastError().Text};
        Strings subjects;
        for (int32_t n = 1; n <= count; ++n) {
            TMailMessage m;
            if (!client.RetrieveHeader(n, m)) return {"TOP failed"};
            subjects.push_back(m.Subject);
        }
        client.Quit();
        return subjects;
    }

    static std::unique_ptr<qbtest::TDovecotServer> server;
    static bool started;
};

std::unique_ptr<qbtest::TDovecotServer> qbCheckRunDovecot::server;
bool qbCheckRunDovecot::started = false;

// Names the two instances after the parameter, giving Session/qbCheckRunDovecot.X/Pipelined and
// .../OneAtATime.
INSTANTIATE_TEST_SUITE_P(Session, qbCheckRunDovecot, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pipelined" : "OneAtATime"; });

const std::string FriendSubject = "Lunch on Friday?";
const std::string SpamSubject = "Cheap meds without prescription!!!";
const std::string AdSubject = "You have WON $1,000,000";
const std::string UnknownSubject = "Your weekly newsletter";

TEST_P(qbCheckRunDovecot, ModesDecideWhatIsDeletedAndWhatIsMarked)
{
    // Kept means untouched, MarkedOnly means flagged but left on the server, Gone means deleted on
    // the server.
    enum TFate { Kept, MarkedOnly, Gone };
    struct TExpect {
        TFate Fate;
        TqbDeleteReason Reason;
    };
    struct TRow {
        TqbFilteringMode Mode;
        TExpect Friend, Spam, AlwaysDelete, Unknown;
    };
    // One row per mode gives each of the four mails a fate and a reason. In qbfmManual, for
    // example, spam is only marked with drFilter while the always-delete mail is removed.
    const TRow rows[] = {
        {qbfmNone, {Kept, drNone}, {Kept, drNone}, {Kept, drNone}, {Kept, drNone}},
        {qbfmManual, {Kept, drNone}, {MarkedOnly, drFilter}, {Gone, drAlwaysDelete}, {Kept, drNone}},
        {qbfmAuto, {Kept, drNone}, {Gone, drFilter}, {Gone, drAlwaysDelete}, {Kept, drNone}},
        {qbfmShangrilaManual, {Kept, drNone}, {MarkedOnly, drFilter}, {Gone, drAlwaysDelete}, {MarkedOnly, drUnidentified}},
        {qbfmShangrilaAuto, {Kept, drNone}, {Gone, drUnidentified}, {Gone, drUnidentified}, {Gone, drUnidentified}},
    };
    for (const TRow& row : rows) {
        const std::string user = "m" + std::to_string(int(row.Mode));
        SCOPED_TRACE(user);
        AddMessages(user, {qbtest::FriendMail, qbtest::SpamMail, qbtest::AlwaysDeleteMail, qbtest::UnknownMail});
        TCheckRig rig(server->Port(), user, Password, row.Mode);
        qbtest::UsualFilters(rig.filters);
        rig.accounts.CheckAccount(false);
        ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
        EXPECT_EQ(rig.accounts.Status(), rsFinished);

        Strings left;
        const std::pair<std::string, TExpect> cases[] = {{FriendSubject, row.Friend},
                                                         {SpamSubject, row.Spam},
                                                         {AdSubject, row.AlwaysDelete},
                                                         {UnknownSubject, row.Unknown}};
        for (const auto& [subject, expect] : cases) {
            SCOPED_TRACE(subject);
            TqbMailLogItem* deleted = rig.Find(rig.account->DeletedMessages(), subject);
            TqbMailLogItem* kept = rig.Find(rig.account->RemainingMessages(), subject);
            // A message must be in exactly one of the deleted or remaining lists, never both and
            // never neither.
            ASSERT_TRUE((deleted != nullptr) != (kept != nullptr)) << "in exactly one list";
            const TqbMailLogItem& m = deleted ? *deleted : *kept;
            EXPECT_EQ(expect.Fate == Gone, m.Deleted);
            EXPECT_EQ(expect.Fate == MarkedOnly, m.Marked);
            EXPECT_EQ(m.DeleteReason, expect.Reason);
            if (expect.Reason == drUnidentified) {
                EXPECT_EQ(m.Filter, qbtest::UnidentifiedText);
            }
            // Collects the subjects that should still be on the server. Since they are added in
            // mailbox order, the list can be compared directly with Subjects(user).
            if (expect.Fate != Gone) left.push_back(subject);
        }
        // In every mode the friend mail is kept and flagged as a friend.
        EXPECT_TRUE(rig.Find(rig.account->RemainingMessages(), FriendSubject)->Friend);
        EXPECT_EQ(Subjects(user), left);
    }
}

TEST_P(qbCheckRunDovecot, MarkedMessagesAreDeletedInTheNextRunByMessageId)
{
    // A mail built without a Message-ID, used to check what the run uses as its id.
    const std::string noId = qbtest::Mail("Meds <meds@pharma-offers.example>", "cheap meds again", "Buy.\n");
    AddMessages("marked", {qbtest::SpamMail, noId, qbtest::UnknownMail, qbtest::FriendMail});
    TCheckRig rig(server->Port(), "marked", Password, qbfmManual);
    qbtest::UsualFilters(rig.filters);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    TqbMailLogCollection* remaining = rig.account->RemainingMessages();
    ASSERT_EQ(remaining->Count(), 4);
    EXPECT_TRUE(rig.Find(remaining, SpamSubject)->Marked);
    TqbMailLogItem* noIdItem = rig.Find(remaining, "cheap meds again");
    EXPECT_TRUE(noIdItem->Marked);
    // With no Message-ID, the whole header text is the id that the next run matches on.
    EXPECT_EQ(noIdItem->MsgID, noIdItem->MHeader()->Text()) << "no Message-ID: the whole header";
    // The user marks the newsletter as spam as well.
    rig.Find(remaining, UnknownSubject)->Marked = true;

    // With filtering off in the second run, any deletion can only come from the marks left by the
    // first run or by the user.
    rig.account->FilteringMode = qbfmNone;
    rig.accounts.CheckAccount(true);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    TqbMailLogCollection* deleted = rig.account->DeletedMessages();
    ASSERT_EQ(deleted->Count(), 3);
    EXPECT_EQ(rig.Find(deleted, SpamSubject)->DeleteReason, drFilter);
    EXPECT_EQ(rig.Find(deleted, "cheap meds again")->DeleteReason, drFilter);
    const TqbMailLogItem& manual = *rig.Find(deleted, UnknownSubject);
    // A message the user marked gets drManual with the manual filter text and no term. Messages
    // marked by a filter keep drFilter.
    EXPECT_EQ(manual.DeleteReason, drManual);
    EXPECT_EQ(manual.Filter, qbtest::ManualText);
    EXPECT_TRUE(manual.FilterTerm.empty());
    EXPECT_EQ(Subjects("marked"), (Strings{FriendSubject}));
}

using qbtest::BodyFilter;

// Builds count numbered lines starting at first. Line termAt holds the filter term and the rest
// are filler. Lines(1, 10, 2) puts "click unsubscribe-now 2" on the second of ten lines, and a
// termAt outside the range, such as 0, gives no hit.
std::string Lines(int first, int count, int termAt)
{
    std::string body;
    for (int i = first; i < first + count; ++i) body += (i == termAt ? "click unsubscribe-now " : "filler line ") + std::to_string(i) + "\n";
    return body;
}

TEST_P(qbCheckRunDovecot, BodyTextIsFetchedOnlyAsFarAsTheFilterNeeds)
{
    AddMessages("fetch", {qbtest::Mail("a@x.example", "long hit", Lines(1, 10, 2)),
                          qbtest::Mail("b@x.example", "long miss", Lines(1, 10, 8)),
                          qbtest::Mail("c@x.example", "short hit", Lines(1, 2, 1))});
    TCheckRig rig(server->Port(), "fetch", Password, qbfmAuto);
    BodyFilter(rig.filters, "unsubscribe-now", 3);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    TqbMailLogCollection* server = rig.account->ServerMessages();
    const TqbMailLogItem& longHit = *rig.Find(server, "long hit");
    const TqbMailLogItem& longMiss = *rig.Find(server, "long miss");
    const TqbMailLogItem& shortHit = *rig.Find(server, "short hit");
    // TOP n 3 of a long message: the first three body lines only.
    EXPECT_EQ(longHit.LinesFetched, 3);
    EXPECT_TRUE(longHit.MessageText().empty());
    EXPECT_NE(longHit.PartialText().find("filler line 3"), std::string::npos);
    EXPECT_EQ(longHit.PartialText().find("filler line 4"), std::string::npos);
    EXPECT_TRUE(longHit.Deleted);
    EXPECT_EQ(longMiss.LinesFetched, 3);
    EXPECT_FALSE(longMiss.Deleted);
    // The TOP of a short message returned all of it: it is the message text.
    EXPECT_EQ(shortHit.LinesFetched, 0);
    EXPECT_TRUE(shortHit.PartialText().empty());
    EXPECT_NE(shortHit.MessageText().find("filler line 2"), std::string::npos);
    EXPECT_TRUE(shortHit.Deleted);
    // Only the long miss survives. Auto mode deleted both hits.
    EXPECT_EQ(Subjects("fetch"), (Strings{"long miss"}));
}

TEST_P(qbCheckRunDovecot, WholeMessageFilterRetrievesTheMessage)
{
    AddMessages("fetchall", {qbtest::Mail("a@x.example", "ends with it", Lines(1, 30, 30)),
                             qbtest::Mail("b@x.example", "clean", Lines(1, 30, 0))});
    TCheckRig rig(server->Port(), "fetchall", Password, qbfmManual);
    BodyFilter(rig.filters, "unsubscribe-now", 0);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    const TqbMailLogItem& hit = *rig.Find(rig.account->ServerMessages(), "ends with it");
    EXPECT_NE(hit.MessageText().find("unsubscribe-now 30"), std::string::npos);
    EXPECT_EQ(hit.LinesFetched, 0);
    // In manual mode a hit is only marked, which is why both messages are still on the server
    // below.
    EXPECT_TRUE(hit.Marked);
    EXPECT_EQ(hit.DeleteReason, drFilter);
    EXPECT_NE(rig.Find(rig.account->ServerMessages(), "clean")->MessageText().find("filler line 30"), std::string::npos);
    EXPECT_EQ(Subjects("fetchall").size(), 2u);
}

TEST_P(qbCheckRunDovecot, FinishCheckStatistics)
{
    AddMessages("stats", {qbtest::SpamMail, qbtest::FriendMail, qbtest::AlwaysDeleteMail});
    // The raw message files in the order they were added. Their sizes give the expected byte
    // counts per message.
    const Strings files = server->Messages("stats");
    TCheckRig rig(server->Port(), "stats", Password, qbfmAuto);
    qbtest::UsualFilters(rig.filters);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    const TqbAccountItem& a = *rig.account;
    // Deleted bytes are the spam (first) plus the always-delete mail (third). The friend in the
    // middle is the kept byte count.
    const double deletedBytes = double(files[0].size() + files[2].size());
    EXPECT_EQ(a.DeletedCount, 2);
    EXPECT_EQ(a.KeptCount, 1);
    EXPECT_DOUBLE_EQ(a.DeletedBytes, deletedBytes);
    EXPECT_DOUBLE_EQ(a.KeptBytes, double(files[1].size()));
    EXPECT_DOUBLE_EQ(a.TotalDeleted, 2);
    // The total in megabytes is the byte sum divided by 1048576.
    EXPECT_DOUBLE_EQ(a.TotalDeletedMB, deletedBytes / 1048576.0);
    EXPECT_EQ(a.HasNewResults, 1);
    EXPECT_GT(a.LastCheck, 40000.0);
    ASSERT_EQ(a.RemainingMessages()->Count(), 1);
    EXPECT_EQ(a.RemainingMessages()->GetItem(0)->Position, 1);
    EXPECT_EQ(a.RemainingMessages()->GetItem(0)->Account(), "Test stats");
    EXPECT_EQ(a.ServerMessages()->GetItem(0)->MBytes, int32_t(files[0].size()));

    // A second run finds only the friend. The per-run counts drop to 0, while TotalDeleted and
    // TotalDeletedMB keep the first run's values.
    rig.accounts.CheckAccount(false);  // nothing more to delete; the totals stay
    ASSERT_EQ(a.CheckStatus, crDone);
    EXPECT_EQ(a.DeletedCount, 0);
    EXPECT_EQ(a.DeletedMessages()->Count(), 0);
    EXPECT_DOUBLE_EQ(a.TotalDeleted, 2);
    EXPECT_DOUBLE_EQ(a.TotalDeletedMB, deletedBytes / 1048576.0);
}

TEST_P(qbCheckRunDovecot, EventsComeInOrderWithTheAccountAsSender)
{
    AddMessages("events", {qbtest::FriendMail, qbtest::SpamMail});
    TCheckRig rig(server->Port(), "events", Password, qbfmAuto);
    qbtest::UsualFilters(rig.filters);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    // Status 1 and 2, then three work phases of two steps each for the two messages, with status 3
    // inside the first phase, 4 before the second and 5 and 6 before the third, then status 8 at
    // the end. wrongSender records whether any event came from an object other than the account.
    EXPECT_EQ(rig.EventText(), "S1 S2 W2 S3 . . E S4 W2 . . E S5 S6 W2 . . E S8");
    EXPECT_FALSE(rig.wrongSender);
}

TEST_P(qbCheckRunDovecot, EmptyMailbox)
{
    TCheckRig rig(server->Port(), "empty", Password, qbfmAuto);
    qbtest::UsualFilters(rig.filters);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    // With no messages, every phase starts with W0 and ends without a step. The run still counts
    // as finished with new results.
    EXPECT_EQ(rig.EventText(), "S1 S2 W0 S3 E S4 W0 E S5 S6 W0 E S8");
    EXPECT_EQ(rig.account->DeletedCount + rig.account->KeptCount, 0);
    EXPECT_EQ(rig.account->HasNewResults, 1);
}

TEST_P(qbCheckRunDovecot, AutoAcceptPasswords)
{
    AddMessages("password", {qbtest::Mail("New Friend <new@friend.example>", "Re: open sesame please", "Hi\n"),
                             qbtest::Mail("Blocked <blocked@spam.example>", "sesame zzz cheap meds", "x\n"),
                             qbtest::Mail("Undisclosed Sender", "sesame without address", "x\n")});
    TCheckRig rig(server->Port(), "password", Password, qbfmNone);
    qbtest::UsualFilters(rig.filters);
    // Password terms match regardless of case. "open sesame" matches "SESAME", and FilterTerm
    // records the term as it is spelled in the list.
    rig.filters.FilterIni()->FrPassword()->Add("zzz");
    rig.filters.FilterIni()->FrPassword()->Add("SESAME");
    rig.accounts.BlockedAddresses()->Add("BLOCKED@spam.example");
    // A global. Resetting it here means the later check sees only what this run changed.
    FiltersModified = false;
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    TqbMailLogCollection* list = rig.account->RemainingMessages();
    const TqbMailLogItem& befriended = *rig.Find(list, "Re: open sesame please");
    EXPECT_TRUE(befriended.Friend);
    EXPECT_EQ(befriended.Filter, qbtest::PasswordText);
    EXPECT_EQ(befriended.FilterTerm, "SESAME");
    const TqbMailLogItem& blocked = *rig.Find(list, "sesame zzz cheap meds");
    EXPECT_FALSE(blocked.Friend) << "blocked sender; no later password is tried";
    // A sender with no address can still be made a friend by a password, but it adds no address to
    // the friend terms.
    EXPECT_TRUE(rig.Find(list, "sesame without address")->Friend);
    const TStringList& friends = qbtest::Terms(rig.filters.BuiltinFriendFilters(qbtest::FriendMailIs));
    EXPECT_GE(friends.IndexOf("new@friend.example"), 0);
    EXPECT_EQ(friends.IndexOf(""), -1) << "an empty address is never a friend term";
    EXPECT_EQ(friends.Count(), 2);
    EXPECT_TRUE(FiltersModified);
    FiltersModified = false;
}

TEST_P(qbCheckRunDovecot, AbortDuringHeadersKeepsEveryMessage)
{
    AddMessages("abort", {qbtest::SpamMail, qbtest::AlwaysDeleteMail, qbtest::UnknownMail});
    TCheckRig rig(server->Port(), "abort", Password, qbfmAuto);
    qbtest::UsualFilters(rig.filters);
    int steps = 0;
    bool aborted = false;
    // Aborts at the first work step, which falls while headers are being read. AbortCheck reports
    // true only while a run is in progress.
    rig.accounts.OnWorkingStepIt = [&](TObject*) {
        if (++steps == 1) aborted = rig.accounts.AbortCheck();
    };
    rig.accounts.CheckAccount(false);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rig.account->CheckStatus, crAborted);
    EXPECT_EQ(rig.accounts.Status(), rsAborted);
    // An abort during headers deletes nothing, drops the POP3 client, and leaves all three mails
    // on the server.
    EXPECT_EQ(rig.account->ServerMessages()->Count(), 0);
    EXPECT_EQ(rig.account->DeletedCount, 0);
    EXPECT_EQ(rig.accounts.POP3(), nullptr);
    EXPECT_EQ(Subjects("abort").size(), 3u);
    EXPECT_FALSE(rig.accounts.AbortCheck()) << "no run in progress";
}

TEST_P(qbCheckRunDovecot, LoginFailuresAndPasswordHandling)
{
    AddMessages("auth", {qbtest::UnknownMail});
    struct TRow {
        const char* Name;
        bool Apop;
        const char* Password;
        TqbCheckResult Result;
        int32_t Code;
        TqbFailReason Reason;
    };
    // Each login type with the right and a wrong password. A wrong password fails with a code and
    // reason specific to USER/PASS or APOP.
    const TRow rows[] = {
        {"USER/PASS", false, Password, crDone, 0, frNone},
        {"APOP", true, Password, crDone, 0, frNone},
        {"wrong password", false, "wrong-Pw-71", crFailed, qbeConnectFailed, frLoginRefused},
        {"APOP wrong password", true, "wrong-Pw-71", crFailed, qbeApopFailed, frApopRefused},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TCheckRig rig(server->Port(), "auth", row.Password, qbfmAuto);
        rig.account->UseAPOP = row.Apop;
        rig.accounts.CheckAccount(false);
        EXPECT_EQ(rig.account->CheckStatus, row.Result);
        EXPECT_EQ(XError.GetCode(), row.Code) << XError.GetMessage();
        EXPECT_EQ(rig.account->FailReason, row.Reason);
        // Whatever error text a failed login leaves behind, it never contains the password that
        // was tried.
        EXPECT_EQ(XError.GetMessage().find("wrong-Pw-71"), std::string::npos);
        if (row.Result == crFailed) {
            EXPECT_EQ(rig.accounts.Status(), rsFailed);
            EXPECT_EQ(rig.account->ServerMessages()->Count(), 0);
            EXPECT_EQ(rig.accounts.POP3(), nullptr);
        }
    }
}

TEST_P(qbCheckRunDovecot, PasswordFromTheAuthenticationHandler)
{
    TCheckRig rig(server->Port(), "auth", "", qbfmNone);
    int asked = 0;
    // The account has no password, so the run calls this handler once. It must set the password on
    // the POP3 client before the login.
    rig.accounts.OnAuthenticationNeeded = [&](TObject* sender) {
        ++asked;
        EXPECT_EQ(sender, rig.account);
        rig.accounts.POP3()->Password = Password;
    };
    rig.accounts.CheckAccount(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
}

TEST_P(qbCheckRunDovecot, NoPasswordAbortsWithoutConnecting)
{
    TCheckRig rig(server->Port(), "auth", "", qbfmNone);
    // A leftover remaining item shows that the list is emptied even though the run ends before
    // connecting.
    rig.account->RemainingMessages()->Add();
    rig.accounts.CheckAccount(false);
    EXPECT_EQ(rig.account->CheckStatus, crAborted);
    EXPECT_EQ(rig.account->FailReason, frNoPassword);
    EXPECT_EQ(rig.accounts.Status(), rsAborted);
    // Status 1, then the abort status 10, with no work phase in between because no connection was
    // made.
    EXPECT_EQ(rig.EventText(), "S1 S10") << "never connected";
    EXPECT_EQ(rig.account->RemainingMessages()->Count(), 0);
    EXPECT_EQ(XError.GetCode(), 0);
}

TEST_P(qbCheckRunDovecot, RefusedConnection)
{
    const qbtest::THeldPort dead;
    TCheckRig rig(dead.Port(), "auth", Password, qbfmAuto);
    rig.accounts.CheckAccount(false);
    EXPECT_EQ(rig.account->CheckStatus, crFailed);
    EXPECT_EQ(rig.accounts.Status(), rsFailed);
    EXPECT_EQ(XError.GetCode(), qbeSocket);
    // The socket error keeps the errno of the refused connect as its parameter.
    EXPECT_EQ(XError.GetParam(), ECONNREFUSED);
    EXPECT_EQ(rig.account->FailReason, frConnectionRefused);
    // A failed run sets no new-results flag, while a finished run (even an empty one) sets it to
    // 1.
    EXPECT_EQ(rig.account->HasNewResults, 0);
    // The next run that completes forgets the reason.
    rig.account->POP3Port = server->Port();
    rig.accounts.CheckAccount(false);
    EXPECT_EQ(rig.account->CheckStatus, crDone);
    EXPECT_EQ(rig.account->FailReason, frNone);
}

TEST_P(qbCheckRunDovecot, DovecotSessionIsPipelinedUnlessSwitchedOff)
{
    AddMessages("pipelined", {qbtest::FriendMail, qbtest::SpamMail});
    TCheckRig rig(server->Port(), "pipelined", Password, qbfmAuto);
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetMessage();
    // Dovecot offers PIPELINING, so the session is pipelined exactly when the rig was allowed to
    // use it.
    EXPECT_EQ(rig.accounts.PipelinedSession(), GetParam());
}

}  // namespace
