// The auto-replies of a checking run: which deletions are queued, the sending of the queue to
// aiosmtpd (with AUTH) with its status, work steps and AutoReply flags, and whole runs
// against dovecot that end with the replies (or without them when SMTP fails).
#include <gtest/gtest.h>

#include <memory>

#include "TestServers.h"
#include "foundation/XErrors.h"
#include "net/MailMessage.h"
#include "net/SmtpClient.h"
#include "qbCheckTestUtil.h"

namespace {

using qbtest::TCheckRig;
using Strings = std::vector<std::string>;

// Every switch of the account on, the queue checked directly.
class QueueAutoReplyTest : public ::testing::Test {
protected:
    // Turns on every reply switch and makes this account current, so each test turns off only the
    // switch it is checking.
    void SetUp() override
    {
        account = accounts.Items()->Add();
        account->Name = "Home";
        account->AutoReply = true;
        account->AutoReplyAggressive = account->AutoReplyNormal = true;
        account->AutoReplyShangrila = account->AutoReplyManual = true;
        accounts.Current = account;
    }
    // Adds a log item to the account's deleted list and returns it. QueueAutoReply keeps this
    // pointer beside the queued address, and sending later sets the item's AutoReply flag through
    // it.
    TqbMailLogItem* Deleted(TqbDeleteReason reason, const std::string& from, const std::string& replyTo,
                            const std::string& subject)
    {
        TqbMailLogItem* m = account->DeletedMessages()->Add();
        m->DeleteReason = reason;
        m->SetEmail(from);
        m->SetMReplyTo(replyTo);
        m->SetMSubject(subject);
        return m;
    }
    TqbAccounts accounts;
    TqbAccountItem* account = nullptr;
};

// Each delete reason is paired with the account switch that allows a reply for it. The test queues
// once with the switch on and once with it off, and expects one entry or none.
TEST_F(QueueAutoReplyTest, ReasonsToReply)
{
    struct TRow {
        TqbDeleteReason Reason;
        // Pointer to a bool member, so one loop can flip whichever switch the row names through
        // account->*row.Switch.
        bool TqbAccountItem::*Switch;
    };
    const TRow rows[] = {{drAlwaysDelete, &TqbAccountItem::AutoReplyAggressive},
                         {drFilter, &TqbAccountItem::AutoReplyNormal},
                         {drUnidentified, &TqbAccountItem::AutoReplyShangrila},
                         {drManual, &TqbAccountItem::AutoReplyManual}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(int(row.Reason));
        for (bool on : {true, false}) {
            // The queue is emptied on every pass because the count check below assumes that only
            // this pass's item can be in it.
            accounts.ReplyAddresses()->Clear();
            accounts.ReplySubjects()->Clear();
            account->*row.Switch = on;
            TqbMailLogItem* m = Deleted(row.Reason, "a@spam.example", "", "Hello");
            accounts.QueueAutoReply(m);
            ASSERT_EQ(accounts.ReplyAddresses()->Count(), on ? 1 : 0);
            if (on) {
                EXPECT_EQ(accounts.ReplyAddresses()->Get(0), "a@spam.example");
                // The object stored with the address is the deleted log item itself. This is the
                // link the sender uses to mark the item once its reply has gone out.
                EXPECT_EQ(accounts.ReplyAddresses()->GetObject(0), m);
                // The queued subject is the message's subject with "RE: " put in front, so "Hello"
                // becomes "RE: Hello".
                EXPECT_EQ(accounts.ReplySubjects()->Get(0), "RE: Hello");
            }
            // Turns the switch back on, so the next row starts with every switch on again.
            account->*row.Switch = true;
        }
    }
    // drNone is never answered; nothing is answered with AutoReply off.
    accounts.ReplyAddresses()->Clear();
    // drNone is queued while AutoReply is still on, so only the reason stops it. The next call is
    // stopped only by the account-wide AutoReply switch.
    accounts.QueueAutoReply(Deleted(drNone, "a@spam.example", "", "x"));
    account->AutoReply = false;
    accounts.QueueAutoReply(Deleted(drFilter, "a@spam.example", "", "x"));
    EXPECT_EQ(accounts.ReplyAddresses()->Count(), 0);
}

TEST_F(QueueAutoReplyTest, AddressAndSubject)
{
    // The four calls cover these cases. A Reply-To beats From and is queued in full, display name
    // included. An empty subject gives "RE: ". A message with neither From nor Reply-To is not
    // queued. A CR LF inside the subject is removed and the following space kept, so "two\r\n
    // lines" becomes "two lines".
    accounts.QueueAutoReply(Deleted(drFilter, "from@spam.example", "Reply <reply@spam.example>", "Hi"));
    accounts.QueueAutoReply(Deleted(drFilter, "from@spam.example", "", ""));
    accounts.QueueAutoReply(Deleted(drFilter, "", "", "nobody to answer"));
    accounts.QueueAutoReply(Deleted(drFilter, "from@spam.example", "", "two\r\n lines"));
    EXPECT_EQ(accounts.ReplyAddresses()->ToVector(),
              (Strings{"Reply <reply@spam.example>", "from@spam.example", "from@spam.example"}));
    EXPECT_EQ(accounts.ReplySubjects()->ToVector(), (Strings{"RE: Hi", "RE: ", "RE: two lines"}));
}

// ---------------------------------------------------------------------------------------

// An aiosmtpd that requires a login; the queue is filled and sent directly.
class SendAutoRepliesTest : public QueueAutoReplyTest {
protected:
    static void SetUpTestSuite()
    {
        sink = std::make_unique<qbtest::TSmtpSink>();
        sink->AddUser("ann", "pop-secret");
        sink->AddUser("smtp-ann", "smtp-secret");
        sink->RefusedRecipients = {"refused@spam.example"};
        // ASSERT_TRUE in a static setup does not stop the tests, so SetUp checks the sink's port
        // again and fails each test on its own.
        ASSERT_TRUE(sink->Start()) << sink->Error();
    }
    static void TearDownTestSuite() { sink.reset(); }
    void SetUp() override
    {
        // A zero port means the server never started. Each test fails here instead of trying to
        // connect.
        if (!sink || sink->Port() == 0) GTEST_FAIL() << "aiosmtpd did not start";
        QueueAutoReplyTest::SetUp();
        account->RealName = "Ann Example";
        account->EMail = "ann@home.example";
        account->SMTPServer = "127.0.0.1";
        account->SMTPPort = sink->Port();
        account->UserName = "ann";
        account->SessionPassword = "pop-secret";
        // TimeOut 10 bounds each SMTP wait, so a stuck exchange cannot hang the suite.
        account->TimeOut = 10;
        account->SMTPAuthentication = true;
        // With SMTPSameSettings on, the SMTP login reuses UserName and SessionPassword.
        // OwnSmtpLogin turns it off to use the separate SMTP fields.
        account->SMTPSameSettings = true;
        account->CustomMessage = "Write again from a known address.";
        AutoReplyHeader = "Your message <!--subject--> to <!--Email--> was deleted.";
        AutoReplyFooter = "-- Quellbox";
        // Each event is logged as a short token: S and the new status number, W and the step count
        // at work start, a dot per step, E at work end. Events() joins them with spaces.
        accounts.OnStatusChanged = [this](TObject*) { events.push_back("S" + std::to_string(int(accounts.Status()))); };
        accounts.OnWorkingStart = [this](TObject*, int32_t n) { events.push_back("W" + std::to_string(n)); };
        accounts.OnWorkingStepIt = [this](TObject*) { events.push_back("."); };
        accounts.OnWorkingEnd = [this](TObject*) { events.push_back("E"); };
    }
    // Clears the globals set in SetUp, so other suites do not inherit a reply template.
    void TearDown() override
    {
        AutoReplyHeader.clear();
        AutoReplyFooter.clear();
    }
    // Sends and returns what the server received meanwhile.
    std::vector<qbtest::TReceivedMail> Send()
    {
        // The sink keeps every mail of the suite. With 3 mails from earlier tests and 2 new ones,
        // the first 3 are erased and only the 2 from this call are returned.
        const size_t before = sink->Received().size();
        events.clear();
        accounts.SendAutoReplies();
        std::vector<qbtest::TReceivedMail> received = sink->Received();
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(before));
        return received;
    }
    std::string Events() const
    {
        std::string text;
        // Joins the tokens with a single space between them, so the lists read like "S7 W2 . . E".
        for (const std::string& e : events) text += (text.empty() ? "" : " ") + e;
        return text;
    }

    std::vector<std::string> events;
    // Static so one server outlives every test of the suite. TearDownTestSuite resets it.
    static std::unique_ptr<qbtest::TSmtpSink> sink;
};

std::unique_ptr<qbtest::TSmtpSink> SendAutoRepliesTest::sink;

TEST_F(SendAutoRepliesTest, RepliesArriveAndAreMarked)
{
    TqbMailLogItem* first = Deleted(drFilter, "from@spam.example", "Ann Other <reply@spam.example>", "Hello");
    TqbMailLogItem* second = Deleted(drManual, "bob@spam.example", "", "");
    accounts.QueueAutoReply(first);
    accounts.QueueAutoReply(second);
    account->Reply = "on";
    const auto received = Send();
    // One status change to 7, two steps announced for the two queued replies, one step each, then
    // the end of work.
    EXPECT_EQ(Events(), "S7 W2 . . E");
    EXPECT_TRUE(first->AutoReply);
    EXPECT_TRUE(second->AutoReply);
    ASSERT_NE(accounts.SMTP(), nullptr);
    // After sending, the SMTP client object is kept but disconnected. The failure tests below show
    // that it is null when connecting or logging in fails.
    EXPECT_FALSE(accounts.SMTP()->Connected());
    ASSERT_EQ(received.size(), 2u);

    EXPECT_EQ(received[0].MailFrom, "ann@home.example");
    EXPECT_EQ(received[0].RcptTos, (Strings{"reply@spam.example"}));  // Reply-To over From
    EXPECT_EQ(received[0].AuthLogin, "ann");
    TMailMessage m;
    m.ParseText(received[0].Data);
    EXPECT_EQ(m.Subject, "RE: Hello");
    EXPECT_EQ(m.From.Text(), "Ann Example <ann@home.example>");
    ASSERT_EQ(m.ReplyTo.size(), 1u);
    // Reply-To points back at the account's own name and address, so an answer to the auto-reply
    // reaches the user.
    EXPECT_EQ(m.ReplyTo[0].Text(), "Ann Example <ann@home.example>");
    ASSERT_EQ(m.Recipients.size(), 1u);
    EXPECT_EQ(m.Recipients[0].Text(), "Ann Other <reply@spam.example>");
    EXPECT_EQ(m.Headers().Value("X-Mailer"), "Quellbox 5.0");
    EXPECT_EQ(m.Body(), (Strings{"Your message RE: Hello to ann@home.example was deleted.",
                                 "Write again from a known address.", "-- Quellbox"}));

    m.ParseText(received[1].Data);
    EXPECT_EQ(received[1].RcptTos, (Strings{"bob@spam.example"}));
    // The queued subject is "RE: " with a trailing blank, which is why the body has two spaces
    // before "to". The parsed header value comes back without that blank.
    EXPECT_EQ(m.Headers().Value("Subject"), "RE:");
    EXPECT_EQ(m.Body()[0], "Your message RE:  to ann@home.example was deleted.");
}

TEST_F(SendAutoRepliesTest, SubjectReachesTheSenderAsTheyWroteIt)
{
    // The queue holds the subject as the header had it: encoded words undecoded, or raw 8 bits.
    const std::string encoded = "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?= aus =?iso-8859-1?q?M=FCnchen?=";
    TqbMailLogItem* first = Deleted(drFilter, "a@spam.example", "", encoded);
    // Raw 8-bit subject bytes next to an encoded word. It is queued byte for byte, just like the
    // first subject.
    TqbMailLogItem* second = Deleted(drFilter, "b@spam.example", "", "Gr\xC3\xBC\xC3\x9F" "e, =?UTF-8?B?TcO8bmNoZW4=?=");
    for (TqbMailLogItem* m : {first, second}) accounts.QueueAutoReply(m);
    const auto received = Send();
    ASSERT_EQ(received.size(), 2u);
    TMailMessage m;
    m.ParseText(received[0].Data);
    // The sender's own encoded words go back as written, so their mail program shows the text.
    EXPECT_EQ(m.Headers().Value("Subject"), "RE: " + encoded);
    // Subject is the parsed message's decoded text, while Headers().Value above returns the header
    // as it was sent.
    EXPECT_EQ(m.Subject, "RE: Gr\xFC\xDF" "e aus M\xFCnchen");
    EXPECT_EQ(m.Body()[0], "Your message RE: " + encoded + " to ann@home.example was deleted.");
    m.ParseText(received[1].Data);
    EXPECT_EQ(m.Subject, "RE: Gr\xFC\xDF" "e, M\xFCnchen");
}

TEST_F(SendAutoRepliesTest, OwnSmtpLogin)
{
    // Separate SMTP credentials. The sink accepts smtp-ann only with smtp-secret, so a successful
    // send proves these fields were used.
    account->SMTPSameSettings = false;
    account->SMTPUserName = "smtp-ann";
    account->SMTPCPassword = "smtp-secret";
    TqbMailLogItem* m = Deleted(drFilter, "from@spam.example", "", "Hi");
    accounts.QueueAutoReply(m);
    const auto received = Send();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].AuthLogin, "smtp-ann");
    EXPECT_TRUE(m->AutoReply);
}

TEST_F(SendAutoRepliesTest, OneRefusedOrMalformedRecipientFailsOnlyItsReply)
{
    TqbMailLogItem* refused = Deleted(drFilter, "refused@spam.example", "", "1");
    // A From that carries CR LF and a second envelope command. Its reply is dropped, nothing
    // reaches that second address, and the other replies are still sent.
    TqbMailLogItem* injected = Deleted(drFilter, "x@spam.example>\r\nRCPT TO:<victim@example.net", "", "2");
    // The CR LF in this subject is removed with nothing put in its place, so "3\r\nBcc: ..."
    // becomes one subject line and no Bcc header exists.
    TqbMailLogItem* good = Deleted(drFilter, "good@spam.example", "", "3\r\nBcc: victim@example.net");
    for (TqbMailLogItem* m : {refused, injected, good}) accounts.QueueAutoReply(m);
    const auto received = Send();
    // All three replies count as steps, including the two that fail. A failed recipient ends only
    // its own reply.
    EXPECT_EQ(Events(), "S7 W3 . . . E");
    EXPECT_FALSE(refused->AutoReply);
    EXPECT_FALSE(injected->AutoReply);
    EXPECT_TRUE(good->AutoReply);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].RcptTos, (Strings{"good@spam.example"}));
    TMailMessage m;
    m.ParseText(received[0].Data);
    // The removed CR LF had no following space, so "3" and "Bcc:" run together.
    EXPECT_EQ(m.Subject, "RE: 3Bcc: victim@example.net");
    EXPECT_FALSE(m.Headers().Has("Bcc"));
}

TEST_F(SendAutoRepliesTest, NothingIsSentWithoutTheAccountsReplySettings)
{
    using TField = std::string TqbAccountItem::*;
    // RealName, EMail and SMTPServer are blanked one at a time, with the other two still set. The
    // queue is filled, but SendAutoReplies returns before any status change or work event.
    for (TField field : {&TqbAccountItem::RealName, &TqbAccountItem::EMail, &TqbAccountItem::SMTPServer}) {
        const std::string kept = account->*field;
        account->*field = std::string();
        TqbMailLogItem* m = Deleted(drFilter, "from@spam.example", "", "Hi");
        // Emptied every round, so an item left from an earlier round cannot be what is or is not
        // sent.
        accounts.ReplyAddresses()->Clear();
        accounts.ReplySubjects()->Clear();
        accounts.QueueAutoReply(m);
        EXPECT_TRUE(Send().empty());
        EXPECT_EQ(Events(), "");  // no status change, no work steps
        EXPECT_FALSE(m->AutoReply);
        // Restores the blanked field, so the next round misses only its own field.
        account->*field = kept;
    }
    // An empty queue sends nothing either.
    accounts.ReplyAddresses()->Clear();
    accounts.ReplySubjects()->Clear();
    EXPECT_TRUE(Send().empty());
    EXPECT_EQ(Events(), "");
}

TEST_F(SendAutoRepliesTest, FailedConnectionOrLoginSendsNothing)
{
    TqbMailLogItem* m = Deleted(drFilter, "from@spam.example", "", "Hi");
    accounts.QueueAutoReply(m);
    // Holds a port open without serving it, so connecting is refused for as long as this object
    // lives.
    const qbtest::THeldPort dead;
    account->SMTPPort = dead.Port();  // nobody listens
    EXPECT_TRUE(Send().empty());
    // Work starts for one reply but no step follows: the connect fails before any message is
    // tried, and the SMTP client is dropped.
    EXPECT_EQ(Events(), "S7 W1 E");
    EXPECT_EQ(accounts.SMTP(), nullptr);

    // Port 0 fails the same way as the held port: nothing is sent and no client is kept.
    account->SMTPPort = 0;  // no port at all
    EXPECT_TRUE(Send().empty());
    EXPECT_EQ(accounts.SMTP(), nullptr);

    account->SMTPPort = sink->Port();
    // The POP user with a wrong password. The sink refuses the login, and the result is the same
    // as a failed connect.
    account->SessionPassword = "wrong";
    EXPECT_TRUE(Send().empty());
    EXPECT_EQ(accounts.SMTP(), nullptr);

    // Without a login this server refuses the sender: the reply fails, the sending ends.
    account->SessionPassword = "pop-secret";
    account->SMTPAuthentication = false;
    EXPECT_TRUE(Send().empty());
    // Here the connection succeeds, so one step is made. The single reply is refused, and its item
    // stays unmarked.
    EXPECT_EQ(Events(), "S7 W1 . E");
    EXPECT_FALSE(m->AutoReply);
}

TEST_F(SendAutoRepliesTest, AMessageNoLongerDeletedIsNotTouched)
{
    accounts.QueueAutoReply(Deleted(drFilter, "from@spam.example", "", "Hi"));
    // Clearing the list leaves the item that was passed to QueueAutoReply no longer in the
    // account's deleted messages.
    account->DeletedMessages()->Clear();  // the queued message is gone
    const auto received = Send();
    // The queue keeps its own copy of the address and subject, so the reply can be built without
    // the item.
    EXPECT_EQ(received.size(), 1u);  // the reply still goes out; nothing dangling is written
}

// ---------------------------------------------------------------------------------------

// Whole runs: dovecot for the mailbox, aiosmtpd for the replies.
class CheckRunRepliesTest : public SendAutoRepliesTest {
protected:
    // Reuses the SMTP sink from the base suite and adds one dovecot with the two mailbox users
    // these runs log in as.
    static void SetUpTestSuite()
    {
        SendAutoRepliesTest::SetUpTestSuite();
        pop = std::make_unique<qbtest::TDovecotServer>();
        for (const char* user : {"replies", "nosmtp"}) pop->AddUser(user, "pw");
        qbtest::LoadEngineTexts();
        ASSERT_TRUE(pop->Start()) << pop->Error();
    }
    static void TearDownTestSuite()
    {
        pop.reset();
        Lg.Clear();
        SendAutoRepliesTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        SendAutoRepliesTest::SetUp();
        if (!pop || pop->Port() == 0) GTEST_FAIL() << "dovecot did not start";
        // XError is a global. Clearing it makes each test read only errors from its own run.
        XError.Clear();
    }
    // A run rig whose account answers spam-filter and always-delete deletions.
    std::unique_ptr<TCheckRig> Rig(const std::string& user, uint16_t smtpPort)
    {
        // The run logs in to dovecot with "pw". The SMTP side uses separate settings, but with the
        // sink's ann/pop-secret account, so AUTH succeeds.
        auto rig = std::make_unique<TCheckRig>(pop->Port(), user, "pw", qbfmAuto);
        qbtest::UsualFilters(rig->filters);
        TqbAccountItem& a = *rig->account;
        a.RealName = "Ann Example";
        a.EMail = "ann@home.example";
        a.SMTPServer = "127.0.0.1";
        a.SMTPPort = smtpPort;
        a.SMTPAuthentication = true;
        a.SMTPSameSettings = false;
        a.SMTPUserName = "ann";
        a.SMTPCPassword = "pop-secret";
        // Only the switches for spam-filter and always-delete deletions are set here, along with
        // AutoReply itself.
        a.AutoReply = a.AutoReplyNormal = a.AutoReplyAggressive = true;
        return rig;
    }
    static std::unique_ptr<qbtest::TDovecotServer> pop;
};

std::unique_ptr<qbtest::TDovecotServer> CheckRunRepliesTest::pop;

TEST_F(CheckRunRepliesTest, RunEndsWithTheReplies)
{
    // The friend mail is kept. The spam and always-delete mails are deleted in auto mode, and each
    // queues one reply.
    for (const std::string& text : {qbtest::FriendMail, qbtest::SpamMail, qbtest::AlwaysDeleteMail})
        pop->AddMessage("replies", text);
    auto rig = Rig("replies", sink->Port());
    const size_t before = sink->Received().size();
    rig->accounts.CheckAccount(false);
    ASSERT_EQ(rig->account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    EXPECT_EQ(rig->accounts.Status(), rsFinished);
    ASSERT_GE(rig->statuses.size(), 2u);
    // The last two statuses are the reply-sending status and then rsFinished, so the replies go
    // out after the mailbox work.
    EXPECT_EQ(rig->statuses[rig->statuses.size() - 2], rsSendingReplies);
    const std::string events = rig->EventText();
    // The last mailbox phase ends (E), then status 7 sends two replies, then status 8 closes the
    // run. Those tokens must appear together and in that order.
    EXPECT_NE(events.find("E S7 W2 . . E S8"), std::string::npos) << events;
    EXPECT_EQ(events.substr(events.size() - 3), " S8") << events;
    TqbMailLogCollection* deleted = rig->account->DeletedMessages();
    ASSERT_EQ(deleted->Count(), 2);
    EXPECT_TRUE(deleted->GetItem(0)->AutoReply);
    EXPECT_TRUE(deleted->GetItem(1)->AutoReply);
    const auto received = sink->Received();
    ASSERT_EQ(received.size(), before + 2);
    // Replies arrive in the order the messages were deleted, each to the address in that message's
    // header.
    EXPECT_EQ(received[before].RcptTos, (Strings{"deals@pharma-offers.example"}));
    EXPECT_EQ(received[before + 1].RcptTos, (Strings{"winner@lotto-scam.example"}));
}

TEST_F(CheckRunRepliesTest, FailedSmtpConnectStillFinishesTheRun)
{
    pop->AddMessage("nosmtp", qbtest::SpamMail);
    const qbtest::THeldPort dead;
    auto rig = Rig("nosmtp", dead.Port());
    const size_t before = sink->Received().size();
    rig->accounts.CheckAccount(false);
    EXPECT_EQ(rig->account->CheckStatus, crDone);
    EXPECT_EQ(rig->accounts.Status(), rsFinished);
    // An SMTP connect failure does not set XError and does not change the mailbox result. Only the
    // AutoReply flag stays false.
    EXPECT_EQ(XError.GetCode(), 0);
    ASSERT_EQ(rig->account->DeletedMessages()->Count(), 1);
    EXPECT_FALSE(rig->account->DeletedMessages()->GetItem(0)->AutoReply);
    EXPECT_EQ(rig->accounts.SMTP(), nullptr);
    EXPECT_EQ(sink->Received().size(), before);
}

}  // namespace
