// The SMTP client against aiosmtpd (with AUTH) and against a scripted server.
#include <gtest/gtest.h>

#include <memory>

#include "ScriptedServer.h"
#include "TestServers.h"
#include "net/MailMessage.h"
#include "net/SmtpClient.h"

namespace {

using Strings = std::vector<std::string>;
using qbtest::TScriptedServer;

// One outgoing message to a single recipient with an empty display name. Its body has a line
// starting with a dot and a line that is only a dot, so a round trip checks dot-stuffing and that
// the lone dot does not end DATA early.
TOutgoingMail Reply(const std::string& to)
{
    TOutgoingMail mail;
    mail.From = {"Quellbox User", "me@example.org"};
    mail.To = {{"", to}};
    mail.Subject = "RE: Hello";
    mail.Body = {"Your message was deleted.", ".a line that starts with a dot", ".", "Bye"};
    mail.MailAgent = "Quellbox 5.0";
    return mail;
}

// One sink serves every test in the suite and is started once. Tests must count Received before
// and after sending rather than expect an empty sink.
class SmtpSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sink = std::make_unique<qbtest::TSmtpSink>();
        sink->AddUser("bob", "pa55");
        // The sink refuses these recipients; the tests below see this as a 550 reply.
        sink->RefusedRecipients = {"refuse@example.net"};
        // A failing ASSERT returns from SetUpTestSuite before started is set, and SetUp then fails
        // each test instead of running it against a missing server.
        ASSERT_TRUE(sink->Start()) << sink->Error();
        started = true;
    }
    static void TearDownTestSuite() { sink.reset(); }
    void SetUp() override
    {
        if (!started) GTEST_FAIL() << "aiosmtpd did not start";
        client.Host = "127.0.0.1";
        client.Port = sink->Port();
        client.Username = "bob";
        client.Password = "pa55";
        client.AuthType = TSmtpAuthType::satAuto;
    }

    TSmtpClient client;
    static std::unique_ptr<qbtest::TSmtpSink> sink;
    static bool started;
};

std::unique_ptr<qbtest::TSmtpSink> SmtpSinkTest::sink;
bool SmtpSinkTest::started = false;

TEST_F(SmtpSinkTest, MessageArrivesWithEnvelopeAndDots)
{
    // The same round trip runs with automatic mechanism choice and with LOGIN forced; the sink
    // offers PLAIN in both runs.
    for (TSmtpAuthType auth : {TSmtpAuthType::satAuto, TSmtpAuthType::satLogin}) {
        // The sink is shared, so earlier messages are counted to find the one this pass adds.
        const size_t before = sink->Received().size();
        client.AuthType = auth;
        ASSERT_TRUE(client.Connect()) << client.LastError().Text;
        EXPECT_TRUE(client.Extensions().HasAuth("PLAIN"));
        ASSERT_TRUE(client.Send(Reply("sender@spam.example"))) << client.LastError().Text;
        ASSERT_TRUE(client.Quit());
        const std::vector<qbtest::TReceivedMail> received = sink->Received();
        ASSERT_EQ(received.size(), before + 1);
        const qbtest::TReceivedMail& mail = received.back();
        EXPECT_EQ(mail.MailFrom, "me@example.org");
        EXPECT_EQ(mail.RcptTos, (Strings{"sender@spam.example"}));
        EXPECT_EQ(mail.AuthLogin, "bob");
        TMailMessage m;
        // Parsing the delivered DATA back must give the body exactly as sent, including ".a line…"
        // and the lone ".", so stuffing added on send was removed on receipt.
        m.ParseText(mail.Data);
        EXPECT_EQ(m.Subject, "RE: Hello");
        EXPECT_EQ(m.From.Text(), "Quellbox User <me@example.org>");
        EXPECT_EQ(m.Headers().Value("X-Mailer"), "Quellbox 5.0");
        EXPECT_EQ(m.Body(), (Strings{"Your message was deleted.", ".a line that starts with a dot", ".", "Bye"}));
    }
}

TEST_F(SmtpSinkTest, RefusedRecipientFailsOnlyItself)
{
    ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    std::vector<TSmtpRecipientResult> results;
    const std::string message = "Subject: several\r\n\r\nhello\r\n";
    // One refused recipient among three: results holds one entry per recipient in order, with the
    // refusal's reply code. The message still reaches the other two.
    ASSERT_TRUE(client.SendData("me@example.org", {"a@example.net", "refuse@example.net", "b@example.net"}, message,
                                &results));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].Accepted);
    EXPECT_FALSE(results[1].Accepted);
    EXPECT_EQ(results[1].Reply.Code, 550);
    EXPECT_TRUE(results[2].Accepted);
    EXPECT_EQ(sink->Received().back().RcptTos, (Strings{"a@example.net", "b@example.net"}));

    // Only refused recipients: that message fails, the session goes on.
    const size_t before = sink->Received().size();
    // When every recipient is refused, Send fails with 550 as the error number, results still
    // holds the one entry, and the next Send on the same session succeeds.
    EXPECT_FALSE(client.Send(Reply("refuse@example.net"), &results));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_EQ(client.LastError().Number, 550);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Accepted);
    EXPECT_TRUE(client.Send(Reply("next@example.net"))) << client.LastError().Text;
    EXPECT_TRUE(client.Quit());
    ASSERT_EQ(sink->Received().size(), before + 1);
    EXPECT_EQ(sink->Received().back().RcptTos, (Strings{"next@example.net"}));
}

TEST_F(SmtpSinkTest, LoginFailures)
{
    client.Password = "wrong";
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_EQ(client.LastError().Number, 535);
    // The error text must not contain the password.
    EXPECT_EQ(client.LastError().Text.find("wrong"), std::string::npos);
    EXPECT_FALSE(client.Connected());

    // This server requires a login: sending without one is refused.
    client.AuthType = TSmtpAuthType::satNone;
    ASSERT_TRUE(client.Connect());
    EXPECT_FALSE(client.Send(Reply("x@example.net")));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_EQ(client.LastError().Number, 530);
}

// ---------------------------------------------------------------------------------------

class SmtpScriptTest : public ::testing::Test {
protected:
    // Starts the server, so the script must be queued before this call. A fixed HeloName lets the
    // expected EHLO and HELO lines be compared exactly.
    void Prepare()
    {
        server.Start();
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.HeloName = "client.example";
    }
    TScriptedServer server;
    TSmtpClient client;
};

TEST_F(SmtpScriptTest, ExactCommandsWithHeloFallbackAndLogin)
{
    server.Send("220-first line\r\n220 ready\r\n")
        .Expect().Send("502 unknown command\r\n")
        .Expect().Send("250 hello\r\n")
        .Expect().Send("250 OK\r\n")
        .Expect().Send("250 OK\r\n")
        .Expect().Send("354 go on\r\n")
        .Expect(4).Send("250 queued\r\n")
        .Expect().Send("221 bye\r\n");
    Prepare();
    ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    // An empty sender becomes "MAIL FROM:<>". Bare LF and a trailing bare CR both end a line,
    // giving three lines, and each line starting with a dot gets one more dot.
    ASSERT_TRUE(client.SendData("", {"to@example.net"}, "Subject: x\n.hidden?\r\n..two\r")) << client.LastError().Text;
    ASSERT_TRUE(client.Quit());
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(server.Received(), (Strings{"EHLO client.example", "HELO client.example", "MAIL FROM:<>",
                                          "RCPT TO:<to@example.net>", "DATA", "Subject: x", "..hidden?", "...two",
                                          ".", "QUIT"}));
}

// The prompts after AUTH LOGIN are arbitrary text. The client must answer with the user name and
// then the password in that order, whatever the prompts say.
TEST_F(SmtpScriptTest, AuthLoginDoesNotDependOnPrompts)
{
    server.Send("220 ready\r\n")
        .Expect().Send("250-hi\r\n250 AUTH LOGIN\r\n")
        .Expect().Send("334 VXNlciBOYW1lAA==\r\n")
        .Expect().Send("334 UGFzc3dvcmQA\r\n")
        .Expect().Send("235 ok\r\n");
    Prepare();
    client.Username = "bob";
    client.Password = "pa55";
    client.AuthType = TSmtpAuthType::satAuto;
    ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    client.Disconnect();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // The two lines after AUTH LOGIN are the credentials in the encoding AUTH LOGIN uses. No QUIT
    // appears because the session ends with Disconnect.
    EXPECT_EQ(server.Received(), (Strings{"EHLO client.example", "AUTH LOGIN", "Ym9i", "cGE1NQ=="}));
}

TEST_F(SmtpScriptTest, NoLineBreakReachesACommand)
{
    server.Send("220 ready\r\n").Expect().Send("250 hi\r\n");
    Prepare();
    ASSERT_TRUE(client.Connect());
    // Addresses holding CR or LF, a space, or angle brackets must be refused before any command
    // goes out, whether used as sender or as any recipient.
    const Strings bad = {"a@b>\r\nRCPT TO:<victim@x.org", "a@b\n", "a b@c", "<a@b>"};
    for (const std::string& address : bad) {
        EXPECT_FALSE(client.SendData(address, {"ok@example.net"}, "x")) << address;
        EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol) << address;
        EXPECT_FALSE(client.SendData("me@example.org", {"ok@example.net", address}, "x")) << address;
        EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol) << address;
    }
    client.Disconnect();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // Only EHLO reached the server, so none of the bad addresses produced a command.
    EXPECT_EQ(server.Received(), (Strings{"EHLO client.example"}));

    TScriptedServer second;
    second.Send("220 ready\r\n");
    second.Start();
    TSmtpClient other;
    // A HELO name holding CRLF makes Connect fail before EHLO is sent, so the server receives
    // nothing.
    other.HeloName = "two words\r\nMAIL FROM:<x@y>";
    other.Host = "127.0.0.1";
    other.Port = second.Port();
    EXPECT_FALSE(other.Connect());
    EXPECT_EQ(other.LastError().Kind, TMailErrorKind::mekProtocol);
    ASSERT_TRUE(second.WaitForEnd(10'000));
    EXPECT_TRUE(second.Received().empty());
}

TEST_F(SmtpScriptTest, BrokenServers)
{
    struct Case {
        const char* Name;
        std::string Greeting;
        TMailErrorKind Kind;
        int Number;
    };
    // A 5xx greeting is a server-reply error carrying its code. Text without a reply code, or a
    // code that changes inside a multi-line reply, is a protocol error with number 0. A close
    // after a continuation line counts as a closed connection.
    const Case cases[] = {
        {"refusing greeting", "554 no service\r\n", TMailErrorKind::mekServerReply, 554},
        {"garbage greeting", "hello there\r\n", TMailErrorKind::mekProtocol, 0},
        {"mixed codes", "220-a\r\n250 b\r\n", TMailErrorKind::mekProtocol, 0},
        {"dropped in mid reply", "220-a\r\n", TMailErrorKind::mekConnectionClosed, 0},
    };
    for (const Case& c : cases) {
        TScriptedServer s;
        // Each server sends only its greeting and then closes.
        s.Send(c.Greeting).Close();
        s.Start();
        TSmtpClient smtp;
        smtp.Host = "127.0.0.1";
        smtp.Port = s.Port();
        EXPECT_FALSE(smtp.Connect()) << c.Name;
        EXPECT_EQ(smtp.LastError().Kind, c.Kind) << c.Name << ": " << smtp.LastError().Text;
        EXPECT_EQ(smtp.LastError().Number, c.Number) << c.Name;
        EXPECT_FALSE(smtp.Connected()) << c.Name;
    }
}

}  // namespace
