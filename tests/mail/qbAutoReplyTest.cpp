// Composing auto-replies, and sending a queue of them to aiosmtpd (with AUTH).
#include <gtest/gtest.h>

#include <memory>

#include "TestServers.h"
#include "net/MailMessage.h"
#include "net/SmtpClient.h"
#include "mail/qbAutoReply.h"

namespace {

using Strings = std::vector<std::string>;

// The CRLF in CustomMessage lets the sink tests see the message come back as two body lines.
// HeaderTemplate uses both placeholders, so the filled header shows the address and the subject.
TqbAutoReplySender Sender()
{
    TqbAutoReplySender s;
    s.EMail = "me@example.org";
    s.RealName = "Quellbox User";
    s.CustomMessage = "Please write again\r\nfrom a known address.";
    s.HeaderTemplate = "To <!--email--> about \"<!--Subject-->\":";
    s.Footer = "-- Quellbox";
    return s;
}

// AutoReplySubject puts "RE: " in front and keeps the subject on one line. CR and LF are dropped,
// which is why the folded case keeps only its leading space. Tab, 0x01 and 0x7f each become a
// space, and a byte above 0x7F passes through unchanged.
TEST(AutoReplyText, SubjectIsOneLine)
{
    const struct {
        const char* subject;
        const char* reply;
    } cases[] = {
        {"Hello", "RE: Hello"},
        {"", "RE: "},
        {"folded\r\n subject", "RE: folded subject"},
        {"Hi\r\nBcc: victim@example.net", "RE: HiBcc: victim@example.net"},
        {"a\nb\rc", "RE: abc"},
        {"tab\there\x01\x7f", "RE: tab here  "},
        {"caf\xe9", "RE: caf\xe9"},
    };
    for (const auto& c : cases) EXPECT_EQ(AutoReplySubject(c.subject), c.reply) << c.subject;
}

// AutoReplyRecipient accepts exactly one mailbox: either a bare address or a name followed by an
// angle address. It trims outer spaces and removes the quotes around a quoted name, and a tab
// counts as white space. It refuses empty text, a name with no address, lists, groups, CR/LF,
// other control bytes, a second @ and a quoted local part. On refusal both Name and Address stay
// empty.
TEST(AutoReplyText, RecipientMustBeOnePlainMailbox)
{
    const struct {
        const char* text;
        bool ok;
        const char* name;
        const char* address;
    } cases[] = {
        {"sender@spam.example", true, "", "sender@spam.example"},
        {"John Doe <john@spam.example>", true, "John Doe", "john@spam.example"},
        {"\"Doe, John\" <john@spam.example>", true, "Doe, John", "john@spam.example"},
        {"  padded@spam.example ", true, "", "padded@spam.example"},
        {"", false, "", ""},
        {"just a name", false, "", ""},
        {"a@spam.example, victim@example.net", false, "", ""},
        {"list: a@spam.example, victim@example.net;", false, "", ""},
        {"a@spam.example>\r\nRCPT TO:<victim@example.net", false, "", ""},
        {"<a@spam.example>\r\nBcc: victim@example.net", false, "", ""},
        {"tab\t<a@spam.example>", true, "tab", "a@spam.example"},  // folding white space
        {"\"Very long\tname\" <r@b.example>", true, "Very long\tname", "r@b.example"},
        {"tab\t<a@spam.example>\x01", false, "", ""},
        {"not@an@address", false, "", ""},
        {"\"quoted local\"@spam.example", false, "", ""},
    };
    for (const auto& c : cases) {
        // A fresh address is used for each case, so the empty expectations on refusal cannot pass
        // because of leftovers from an earlier case.
        TMailAddress r;
        EXPECT_EQ(AutoReplyRecipient(c.text, r), c.ok) << c.text;
        EXPECT_EQ(r.Name, c.name) << c.text;
        EXPECT_EQ(r.Address, c.address) << c.text;
    }
}

// Both placeholders are replaced at every place they occur, whatever their letter case.
TEST(AutoReplyText, HeaderPlaceholdersIgnoreCase)
{
    EXPECT_EQ(FillAutoReplyHeader("<!--EMAIL--> <!--email--> <!--SUBJECT--> <!--sUbJeCt-->", "me@example.org", "RE: x"),
              "me@example.org me@example.org RE: x RE: x");
    // The address goes in first: a subject that holds a placeholder stays as it is.
    EXPECT_EQ(FillAutoReplyHeader("[<!--SUBJECT-->]", "me@example.org", "RE: <!--EMAIL-->"), "[RE: <!--EMAIL-->]");
    // Text with no placeholders comes back unchanged.
    EXPECT_EQ(FillAutoReplyHeader("no tags", "a@b", "s"), "no tags");
}

// The From field comes from RealName and EMail, and To is the one parsed recipient. The subject is
// flattened, so "RE: Hi\r\nthere" becomes "RE: Hithere". The body has three entries: the filled
// header, CustomMessage kept as a single string, and Footer.
TEST(AutoReplyText, Composition)
{
    TqbAutoReplySender sender = Sender();
    TOutgoingMail mail;
    std::string error;
    ASSERT_TRUE(ComposeAutoReply(sender, "Ann <ann@spam.example>", "RE: Hi\r\nthere", 0, mail, error)) << error;
    EXPECT_EQ(mail.From.Name, "Quellbox User");
    EXPECT_EQ(mail.From.Address, "me@example.org");
    EXPECT_TRUE(mail.ReplyTo.empty());
    ASSERT_EQ(mail.To.size(), 1u);
    EXPECT_EQ(mail.To[0].Text(), "Ann <ann@spam.example>");
    EXPECT_EQ(mail.Subject, "RE: Hithere");
    EXPECT_EQ(mail.MailAgent, "Quellbox 5.0");
    EXPECT_EQ(mail.Body, (Strings{"To me@example.org about \"RE: Hithere\":", sender.CustomMessage, "-- Quellbox"}));

    // The same mail object is reused. After this call ReplyTo holds exactly the sender, because
    // the sender's ReplyTo flag is now set.
    sender.ReplyTo = true;
    ASSERT_TRUE(ComposeAutoReply(sender, "ann@spam.example", "RE: ", 0, mail, error));
    ASSERT_EQ(mail.ReplyTo.size(), 1u);
    EXPECT_EQ(mail.ReplyTo[0].Text(), "Quellbox User <me@example.org>");

    // A recipient list is refused, and the error text explains why.
    EXPECT_FALSE(ComposeAutoReply(sender, "a@x.example, b@y.example", "RE: ", 0, mail, error));
    EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------------------------------

class AutoReplySinkTest : public ::testing::Test {
protected:
    // One aiosmtpd sink serves the whole suite. It accepts user "me" and refuses one listed
    // recipient, and setup stops if it cannot start.
    static void SetUpTestSuite()
    {
        sink = std::make_unique<qbtest::TSmtpSink>();
        sink->AddUser("me", "s3cret");
        sink->RefusedRecipients = {"refused@spam.example"};
        ASSERT_TRUE(sink->Start()) << sink->Error();
    }
    static void TearDownTestSuite() { sink.reset(); }
    void SetUp() override
    {
        // If the sink failed to start, each test fails here instead of trying to connect to port
        // 0.
        if (!sink || sink->Port() == 0) GTEST_FAIL() << "aiosmtpd did not start";
        client.Host = "127.0.0.1";
        client.Port = sink->Port();
        client.Username = "me";
        client.Password = "s3cret";
        client.AuthType = TSmtpAuthType::satAuto;
    }
    // Sends the queue and returns the messages the server received meanwhile.
    std::vector<qbtest::TReceivedMail> SendQueue(const Strings& recipients, const Strings& subjects)
    {
        // The sink keeps every message across the suite. Counting before sending lets SendQueue
        // return only the messages from this call.
        const size_t before = sink->Received().size();
        sent.clear();
        failed.clear();
        steps = 0;
        TqbAutoReplyEvents events;
        // The callbacks record item indices in the order the queue reports them.
        events.Sent = [this](int i) { sent.push_back(i); };
        events.Failed = [this](int i, const std::string&) { failed.push_back(i); };
        events.StepIt = [this] { ++steps; };
        // This uses EXPECT rather than ASSERT, so the queue is still sent and the received list
        // still returned if Connect fails.
        EXPECT_TRUE(client.Connect()) << client.LastError().Text;
        SendAutoReplyQueue(client, Sender(), recipients, subjects, events);
        client.Quit();
        std::vector<qbtest::TReceivedMail> received = sink->Received();
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(before));
        return received;
    }

    TSmtpClient client;
    std::vector<int> sent;
    std::vector<int> failed;
    int steps = 0;
    // The sink is static and shared by all tests in the suite, while client and the recorders are
    // rebuilt for each test.
    static std::unique_ptr<qbtest::TSmtpSink> sink;
};

std::unique_ptr<qbtest::TSmtpSink> AutoReplySinkTest::sink;

// Both replies are sent and StepIt fires once per item. The envelope carries the bare address
// while the To header keeps the display name. The body arrives split at the CRLF. The empty
// subject "RE: " reads back from the header as "RE:".
TEST_F(AutoReplySinkTest, EachReplyArrivesAsComposed)
{
    const auto received = SendQueue({"Ann <ann@spam.example>", "bob@spam.example"}, {"RE: Hello", "RE: "});
    EXPECT_EQ(sent, (std::vector<int>{0, 1}));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].MailFrom, "me@example.org");
    EXPECT_EQ(received[0].RcptTos, (Strings{"ann@spam.example"}));
    EXPECT_EQ(received[0].AuthLogin, "me");
    TMailMessage m;
    m.ParseText(received[0].Data);
    EXPECT_EQ(m.Subject, "RE: Hello");
    EXPECT_EQ(m.From.Text(), "Quellbox User <me@example.org>");
    ASSERT_EQ(m.Recipients.size(), 1u);
    EXPECT_EQ(m.Recipients[0].Text(), "Ann <ann@spam.example>");
    EXPECT_EQ(m.Headers().Value("X-Mailer"), "Quellbox 5.0");
    EXPECT_FALSE(m.Headers().Has("Reply-To"));
    EXPECT_NE(m.Date, 0);
    EXPECT_EQ(m.Body(), (Strings{"To me@example.org about \"RE: Hello\":", "Please write again", "from a known address.",
                                 "-- Quellbox"}));
    m.ParseText(received[1].Data);
    EXPECT_EQ(m.Headers().Value("Subject"), "RE:");
    EXPECT_EQ(received[1].RcptTos, (Strings{"bob@spam.example"}));
}

// Five recipients are paired with four subjects. Item 1 is refused by the sink, item 2 is a list,
// and item 4 has no subject. StepIt still fires for all five items, and the queue continues past
// each failure, so only items 0 and 3 arrive.
TEST_F(AutoReplySinkTest, RefusedOrMalformedRecipientFailsOnlyItsReply)
{
    const auto received = SendQueue({"a@spam.example", "refused@spam.example", "x@spam.example, victim@example.net",
                                     "c@spam.example", "d@spam.example"},
                                    {"RE: 1", "RE: 2", "RE: 3", "RE: 4"});
    EXPECT_EQ(sent, (std::vector<int>{0, 3}));
    EXPECT_EQ(failed, (std::vector<int>{1, 2, 4}));  // 4 has no subject line
    EXPECT_EQ(steps, 5);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].RcptTos, (Strings{"a@spam.example"}));
    EXPECT_EQ(received[1].RcptTos, (Strings{"c@spam.example"}));
}

// Items 1 and 2 fail because their recipient text contains CR/LF. Items 0 and 3 are sent. Each
// received message must have one envelope recipient without "victim" and no Bcc header, and its To
// address must match the envelope.
TEST_F(AutoReplySinkTest, InjectionAttemptsAreNeutralised)
{
    const auto received = SendQueue({"evil@spam.example", "\"Evil\r\nBcc: victim@example.net\" <evil@spam.example>",
                                     "evil@spam.example>\r\nRCPT TO:<victim@example.net",
                                     "=?us-ascii?Q?X=0D=0ABcc=3A_victim=40example.net?= <n@spam.example>"},
                                    {"RE: Hi\r\nBcc: victim@example.net\r\n\r\nInjected body", "RE: x", "RE: y", "RE: z"});
    EXPECT_EQ(sent, (std::vector<int>{0, 3}));
    EXPECT_EQ(failed, (std::vector<int>{1, 2}));
    ASSERT_EQ(received.size(), 2u);
    for (const qbtest::TReceivedMail& r : received) {
        ASSERT_EQ(r.RcptTos.size(), 1u);
        EXPECT_EQ(r.RcptTos[0].find("victim"), std::string::npos);
        TMailMessage m;
        m.ParseText(r.Data);
        EXPECT_FALSE(m.Headers().Has("Bcc"));
        ASSERT_EQ(m.Recipients.size(), 1u);
        EXPECT_EQ(m.Recipients[0].Address, r.RcptTos[0]);
    }
    TMailMessage m;
    m.ParseText(received[0].Data);
    EXPECT_EQ(m.Subject, "RE: HiBcc: victim@example.netInjected body");
    EXPECT_EQ(received[0].RcptTos, (Strings{"evil@spam.example"}));
    // The subject keeps to one line in the body as well.
    ASSERT_FALSE(m.Body().empty());
    EXPECT_EQ(m.Body()[0], "To me@example.org about \"RE: HiBcc: victim@example.netInjected body\":");
    // A decoded display name with a line break stays inside the To field.
    m.ParseText(received[1].Data);
    EXPECT_EQ(received[1].RcptTos, (Strings{"n@spam.example"}));
    EXPECT_EQ(m.Recipients[0].Name, "X  Bcc: victim@example.net");
}

// The Sent callback drops the connection after the first reply, so items 1 and 2 are each reported
// to Failed. SendAutoReplyQueue returns 1, which matches the single reply sent.
TEST_F(AutoReplySinkTest, LostConnectionFailsTheRest)
{
    TqbAutoReplyEvents events;
    events.Sent = [this](int i) {
        sent.push_back(i);
        client.Disconnect();
    };
    events.Failed = [this](int i, const std::string&) { failed.push_back(i); };
    // StepIt is left unset here, so the queue runs without that callback.
    ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    EXPECT_EQ(SendAutoReplyQueue(client, Sender(), {"a@spam.example", "b@spam.example", "c@spam.example"},
                                 {"RE: 1", "RE: 2", "RE: 3"}, events),
              1);
    EXPECT_EQ(sent, (std::vector<int>{0}));
    EXPECT_EQ(failed, (std::vector<int>{1, 2}));
}

}  // namespace
