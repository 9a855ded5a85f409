// The POP3 client against a scripted server: the exact commands it sends, and how it meets
// replies that a real server does not give (dropped, endless, stalled, garbage).
#include <gtest/gtest.h>

#include <cerrno>

#include "ScriptedServer.h"
#include "TestServers.h"
#include "net/Md5.h"
#include "net/MailMessage.h"
#include "net/Pop3Client.h"
#include "platform/IdleHook.h"

namespace {

using qbtest::TScriptedServer;
using Strings = std::vector<std::string>;

// The bracketed part is the timestamp that APOP needs; a greeting without it cannot be used for
// APOP.
const char Greeting[] = "+OK ready <1896.697170952@dbc.mtview.ca.us>\r\n";

// Greeting and a USER/PASS login.
TScriptedServer& LoginScript(TScriptedServer& server)
{
    // The client sends USER and then PASS, and each is answered with +OK. Each Expect takes one
    // command from the client, and Received() lists these commands later.
    return server.Send(Greeting).Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
}

class Pop3FaultTest : public ::testing::Test {
protected:
    // The script must be complete before this call, since Start runs here.
    void Prepare()
    {
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.Username = "ann";
        client.Password = "secret";
        client.ReadTimeoutMs = 10'000;
        server.Start();
    }
    bool ConnectAndLogin()
    {
        Prepare();
        return client.Connect();
    }

    TScriptedServer server;
    TPop3Client client;
};

TEST_F(Pop3FaultTest, SendsExactCommands)
{
    // One reply per command, in this order: STAT, LIST 2, TOP 2 0, RETR 2, DELE 2, QUIT.
    LoginScript(server)
        .Expect().Send("+OK 2 320\r\n")
        .Expect().Send("+OK 2 200\r\n")
        .Expect().Send("+OK\r\nSubject: two\r\n\r\n.\r\n")
        .Expect().Send("+OK 200 octets\r\nSubject: two\r\n\r\n..dot\r\n.\r\n")
        .Expect().Send("+OK\r\n")
        .Expect().Send("+OK bye\r\n");
    ASSERT_TRUE(ConnectAndLogin()) << client.LastError().Text;
    // Greeting() keeps the text after "+OK ".
    EXPECT_EQ(client.Greeting(), "ready <1896.697170952@dbc.mtview.ca.us>");
    int32_t count = 0;
    int64_t octets = 0;
    ASSERT_TRUE(client.Stat(count, octets));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(octets, 320);
    ASSERT_TRUE(client.List(2, octets));
    EXPECT_EQ(octets, 200);
    TMailMessage header;
    ASSERT_TRUE(client.RetrieveHeader(2, header));
    EXPECT_EQ(header.Subject, "two");
    Strings lines;
    ASSERT_TRUE(client.Retrieve(2, lines));
    // The status line's "200 octets" is not among the lines, and the stuffed "..dot" comes back as
    // ".dot".
    EXPECT_EQ(lines, (Strings{"Subject: two", "", ".dot"}));
    ASSERT_TRUE(client.Delete(2));
    ASSERT_TRUE(client.Quit());
    EXPECT_FALSE(client.Connected());
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(server.Received(),
              (Strings{"USER ann", "PASS secret", "STAT", "LIST 2", "TOP 2 0", "RETR 2", "DELE 2", "QUIT"}));
}

// APOP replaces USER and PASS with one command carrying the MD5 digest of the greeting's timestamp
// followed by the password, so the password itself is never sent.
TEST_F(Pop3FaultTest, ApopLoginSendsDigestNotPassword)
{
    server.Send(Greeting).Expect().Send("+OK\r\n");
    Prepare();
    client.UseAPOP = true;
    client.Password = "tanstaaf";
    ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    // Disconnect sends no QUIT, so APOP is the only command the server receives.
    client.Disconnect();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(server.Received(), (Strings{"APOP ann c4c9334bac560ecc979e58001b3e22fb"}));
}

TEST_F(Pop3FaultTest, LoginFailures)
{
    struct Case {
        const char* Name;
        std::string Greeting;
        bool Apop;
        std::string User;
        TMailErrorKind Kind;
        Strings Sent;
    };
    // All cases share one script. The first four fail before any command is sent: APOP without a
    // timestamp, a refused or unreadable greeting, and a user name holding a line break, which
    // would otherwise have sent a second command.
    const Case cases[] = {
        {"apop without timestamp", "+OK ready\r\n", true, "ann", TMailErrorKind::mekProtocol, {}},
        {"greeting refused", "-ERR go away\r\n", false, "ann", TMailErrorKind::mekServerReply, {}},
        {"greeting garbage", "HELLO there\r\n", false, "ann", TMailErrorKind::mekProtocol, {}},
        {"line break in user", Greeting, false, "ann\r\nDELE 1", TMailErrorKind::mekProtocol, {}},
        {"wrong password", Greeting, false, "ann", TMailErrorKind::mekServerReply, {"USER ann", "PASS secret"}},
    };
    for (const Case& c : cases) {
        TScriptedServer s;
        s.Send(c.Greeting).Expect().Send("+OK\r\n").Expect().Send("-ERR [AUTH] Authentication failed.\r\n");
        s.Start();
        TPop3Client p;
        p.Host = "127.0.0.1";
        p.Port = s.Port();
        p.Username = c.User;
        p.Password = "secret";
        p.UseAPOP = c.Apop;
        EXPECT_FALSE(p.Connect()) << c.Name;
        EXPECT_EQ(p.LastError().Kind, c.Kind) << c.Name << ": " << p.LastError().Text;
        EXPECT_FALSE(p.Connected()) << c.Name;
        // The password never appears in an error text.
        EXPECT_EQ(p.LastError().Text.find("secret"), std::string::npos) << c.Name;
        ASSERT_TRUE(s.WaitForEnd(10'000)) << c.Name;
        EXPECT_EQ(s.Received(), c.Sent) << c.Name;
    }
}

TEST_F(Pop3FaultTest, ErrorReplyKeepsTheSession)
{
    // An -ERR reply fails only that call. The error text is the command followed by the reply, and
    // the next command still works on the same connection.
    LoginScript(server).Expect().Send("-ERR There's no message 9.\r\n").Expect().Send("+OK 1 10\r\n");
    ASSERT_TRUE(ConnectAndLogin());
    int64_t octets = 0;
    EXPECT_FALSE(client.List(9, octets));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_EQ(client.LastError().Text, "LIST 9: -ERR There's no message 9.");
    EXPECT_TRUE(client.Connected());
    int32_t count = 0;
    EXPECT_TRUE(client.Stat(count, octets));
    EXPECT_EQ(count, 1);
}

TEST_F(Pop3FaultTest, MalformedRepliesBreakTheSession)
{
    struct Case {
        const char* Name;
        std::string Reply;
        int Command;  // 0 STAT, 1 LIST 2, 2 RETR 1
    };
    // A count that is not a number, a negative size, a count too large for 32 bits, a listing for
    // another message number or a status line without "+OK" or "-ERR" is a protocol error, and
    // each one drops the connection.
    const Case cases[] = {
        {"non-numeric count", "+OK two 5\r\n", 0},
        {"negative size", "+OK 2 -5\r\n", 0},
        {"overflowing count", "+OK 99999999999 5\r\n", 0},
        {"listing of another message", "+OK 3 100\r\n", 1},
        {"garbage status", "OK fine\r\n", 2},
    };
    for (const Case& c : cases) {
        TScriptedServer s;
        LoginScript(s).Expect().Send(c.Reply);
        s.Start();
        TPop3Client p;
        p.Host = "127.0.0.1";
        p.Port = s.Port();
        ASSERT_TRUE(p.Connect()) << c.Name;
        int32_t count = 0;
        int64_t octets = 0;
        Strings lines;
        // Command picks the call that meets the bad reply.
        const bool ok = c.Command == 0 ? p.Stat(count, octets) : c.Command == 1 ? p.List(2, octets) : p.Retrieve(1, lines);
        EXPECT_FALSE(ok) << c.Name;
        EXPECT_EQ(p.LastError().Kind, TMailErrorKind::mekProtocol) << c.Name;
        EXPECT_FALSE(p.Connected()) << c.Name;
    }
}

TEST_F(Pop3FaultTest, DroppedInMidReply)
{
    // The server closes after two lines and never sends the terminating dot.
    LoginScript(server).Expect().Send("+OK\r\nSubject: partial\r\nFrom: a@b\r\n").Close();
    ASSERT_TRUE(ConnectAndLogin());
    Strings lines;
    EXPECT_FALSE(client.Retrieve(1, lines));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekConnectionClosed);
    // Lines read before the close stay in the output.
    EXPECT_EQ(lines, (Strings{"Subject: partial", "From: a@b"}));
    EXPECT_FALSE(client.Connected());
}

TEST_F(Pop3FaultTest, EndlessLineIsBounded)
{
    // Flood keeps sending 4096 bytes of 'x' with no line end, and the read fails with a protocol
    // error under the MaxLineLength set below.
    LoginScript(server).Expect().Flood(std::string(4096, 'x'));
    Prepare();
    client.Limits.MaxLineLength = 100'000;
    ASSERT_TRUE(client.Connect());
    Strings lines;
    EXPECT_FALSE(client.Top(1, 0, lines));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol);
    EXPECT_FALSE(client.Connected());
}

TEST_F(Pop3FaultTest, EndlessReplyIsBounded)
{
    // After a valid status, lines keep coming with no final dot, and MaxReplyBytes stops the read.
    LoginScript(server).Expect().Send("+OK\r\n").Flood("spam spam spam\r\n");
    Prepare();
    client.Limits.MaxReplyBytes = 1'000'000;
    ASSERT_TRUE(client.Connect());
    int64_t received = 0;
    TPop3Receiver receiver;
    receiver.OnLine = [&received](const std::string&, int64_t bytes) { received = bytes; };
    EXPECT_FALSE(client.Retrieve(1, receiver));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol);
    // The byte count passed to OnLine never exceeds the limit and comes close to it.
    EXPECT_LE(received, 1'000'000);
    EXPECT_GT(received, 900'000);
    EXPECT_FALSE(client.Connected());
}

TEST_F(Pop3FaultTest, StalledReplyTimesOut)
{
    LoginScript(server).Expect().Send("+OK\r\nSubject: x\r\n").Stall();
    Prepare();
    ASSERT_TRUE(client.Connect());
    // The shorter timeout is set after login, so only later reads use it. A stalled read then ends
    // as a socket error with ETIMEDOUT and closes the session.
    client.ReadTimeoutMs = 300;
    Strings lines;
    EXPECT_FALSE(client.Top(1, 0, lines));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekSocket);
    EXPECT_EQ(client.LastError().Number, ETIMEDOUT);
    EXPECT_FALSE(client.Connected());
}

TEST_F(Pop3FaultTest, AbortFromTheIdleHook)
{
    LoginScript(server).Expect().Stall();
    ASSERT_TRUE(ConnectAndLogin());
    std::vector<TMailStatus> statuses;
    client.OnStatus = [&statuses](TMailStatus s) { statuses.push_back(s); };
    int idles = 0;
    // The hook runs while the client waits for the reply, and its third call disconnects.
    platform::TIdleHookScope hook([&] {
        if (++idles == 3) client.Disconnect();
    });
    int32_t count = 0;
    int64_t octets = 0;
    EXPECT_FALSE(client.Stat(count, octets));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekAborted);
    EXPECT_EQ(idles, 3);
    // OnStatus was set after login, so only the disconnect statuses show.
    EXPECT_EQ(statuses, (std::vector<TMailStatus>{TMailStatus::msDisconnecting, TMailStatus::msDisconnected}));
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // An aborted session ends without sending QUIT.
    EXPECT_EQ(server.Received().back(), "STAT") << "no QUIT after an abort";
}

TEST_F(Pop3FaultTest, AbortFromTheLineCallback)
{
    LoginScript(server).Expect().Send("+OK 1234 octets\r\nline 1\r\nline 2\r\nline 3\r\n").Stall();
    ASSERT_TRUE(ConnectAndLogin());
    int64_t expected = -1;
    Strings lines;
    TPop3Receiver receiver;
    receiver.OnBegin = [&expected](int64_t size) { expected = size; };
    receiver.OnLine = [&](const std::string& line, int64_t) {
        lines.push_back(line);
        // Disconnecting inside the callback stops delivery at once: the third data line was
        // already sent but is never passed on.
        if (lines.size() == 2) client.Disconnect();
    };
    EXPECT_FALSE(client.Retrieve(1, receiver));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekAborted);
    // OnBegin got its size from "+OK 1234 octets".
    EXPECT_EQ(expected, 1234);
    EXPECT_EQ(lines, (Strings{"line 1", "line 2"}));
}

TEST_F(Pop3FaultTest, StatusesAndNoQuitOnDisconnect)
{
    LoginScript(server);
    Prepare();
    std::vector<TMailStatus> statuses;
    client.OnStatus = [&statuses](TMailStatus s) { statuses.push_back(s); };
    ASSERT_TRUE(client.Connect());
    // A second Connect fails and leaves the first session up.
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekAlreadyConnected);
    EXPECT_TRUE(client.Connected());
    int64_t octets = 0;
    // Message number 0 is refused by the client itself, so no LIST reaches the server.
    EXPECT_FALSE(client.List(0, octets));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol);
    client.Disconnect();
    // A second Disconnect adds no further status.
    client.Disconnect();
    EXPECT_EQ(statuses, (std::vector<TMailStatus>{TMailStatus::msResolving, TMailStatus::msConnecting,
                                                  TMailStatus::msConnected, TMailStatus::msDisconnecting,
                                                  TMailStatus::msDisconnected}));
    ASSERT_TRUE(server.WaitForEnd(10'000));
    // Disconnect sends no QUIT.
    EXPECT_EQ(server.Received(), (Strings{"USER ann", "PASS secret"}));
    int32_t count = 0;
    EXPECT_FALSE(client.Stat(count, octets));
    // Calls made after disconnecting fail with the text "not connected".
    EXPECT_EQ(client.LastError().Text, "not connected");
}

TEST_F(Pop3FaultTest, AbortWhileConnecting)
{
    server.Send(Greeting);
    Prepare();
    // Disconnecting from inside the msConnecting status aborts Connect itself.
    client.OnStatus = [this](TMailStatus s) {
        if (s == TMailStatus::msConnecting) client.Disconnect();
    };
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekAborted);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Connect, RefusedAndUnresolvable)
{
    TPop3Client client;
    client.Host = "127.0.0.1";
    // THeldPort holds a port with nothing listening on it, so the connection is refused with
    // ECONNREFUSED.
    const qbtest::THeldPort dead;
    client.Port = dead.Port();
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekSocket);
    EXPECT_EQ(client.LastError().Number, ECONNREFUSED);

    client.Host = "";  // fails in the resolver without asking any name server
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekSocket);
    EXPECT_EQ(client.LastError().Number, EHOSTUNREACH);
}

}  // namespace
