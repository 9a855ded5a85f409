// Pipelining in the POP3 client (RFC 2449) against a scripted server: CAPA, commands sent
// ahead of their replies, the replies handed out in order, a refusal inside the window, a
// reply that names another message, a dropped connection, and a command that waits for its
// own reply reading those sent ahead of it first.
#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "net/Pop3Client.h"
#include "net/Pop3Reply.h"

namespace {

using qbtest::TScriptedServer;
using Strings = std::vector<std::string>;

// Fixture pairing a scripted server with one POP3 client. A test queues the whole server script
// first and only then calls Connect, because Connect starts the server and the client at once
// reads the greeting and logs in.
class Pop3PipelineTest : public ::testing::Test {
protected:
    // Starts the scripted server before reading its port, so the port is known only here. The 10
    // second read timeout bounds every wait when a script stalls or runs short.
    bool Connect()
    {
        server.Start();
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.Username = "ann";
        client.Password = "secret";
        client.ReadTimeoutMs = 10'000;
        return client.Connect();
    }
    // Greeting and login, then the script goes on.
    TScriptedServer& Login() { return server.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK\r\n"); }

    TScriptedServer server;
    TPop3Client client;
    Strings log;  // what the handlers saw, in order
    // Returns a reply handler that appends the label plus "ok" or "refused" to log, so one vector
    // records both the order and the outcome of the replies. It captures this, so it must not
    // outlive the fixture.
    TPop3Client::TAheadDone Note(const std::string& what)
    {
        return [this, what](bool ok) { log.push_back(what + (ok ? " ok" : " refused")); };
    }
};

// Only the first word of each capability line counts, in any case: "SASL PLAIN" yields SASL but
// not PLAIN, and "PIPELINING-NOT" is not a match for PIPELINING.
TEST(Pop3Capabilities, FirstWordOfALineIgnoringCase)
{
    const Strings capa = {"TOP", "USER", "SASL PLAIN", "pipelining", "RESP-CODES"};
    EXPECT_TRUE(Pop3HasCapability(capa, "PIPELINING"));
    EXPECT_TRUE(Pop3HasCapability(capa, "SASL"));
    EXPECT_FALSE(Pop3HasCapability(capa, "PLAIN"));
    EXPECT_FALSE(Pop3HasCapability({"PIPELINING-NOT"}, "PIPELINING"));
    EXPECT_FALSE(Pop3HasCapability({}, "PIPELINING"));
}

TEST_F(Pop3PipelineTest, CapaListedAndRefused)
{
    // After login, the first CAPA gets a multi-line list ended by ".", the second CAPA gets -ERR,
    // and STAT gets "+OK 0 0".
    Login().Expect().Send("+OK\r\nTOP\r\nPIPELINING\r\n.\r\n").Expect().Send("-ERR unknown\r\n").Expect().Send("+OK 0 0\r\n");
    ASSERT_TRUE(Connect());
    Strings capa;
    ASSERT_TRUE(client.Capa(capa));
    EXPECT_EQ(capa, (Strings{"TOP", "PIPELINING"}));
    // The second CAPA is refused. It must fail with a server-reply error and still leave a working
    // session, which the STAT that follows proves.
    EXPECT_FALSE(client.Capa(capa));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_TRUE(client.Connected()) << "a refused CAPA leaves the session usable";
    int32_t count = -1;
    int64_t octets = -1;
    EXPECT_TRUE(client.Stat(count, octets));
}

TEST_F(Pop3PipelineTest, RepliesComeInOrderAfterAllWereSent)
{
    // The server answers only once it holds all five commands.
    Login()
        .Expect(5)
        .Send("+OK\r\nSubject: one\r\n..dot\r\n.\r\n+OK 1 120\r\n-ERR locked\r\n+OK\r\n+OK 2 80\r\n")
        .Expect().Send("+OK bye\r\n");
    ASSERT_TRUE(Connect());
    Strings lines;
    TPop3Receiver receiver;
    receiver.OnLine = [&lines](const std::string& line, int64_t) { lines.push_back(line); };
    int64_t size1 = 0;
    int64_t size2 = 0;
    // TOP with 0 body lines. receiver.OnLine gets each line with its stuffing removed, so "..dot"
    // on the wire arrives as ".dot".
    ASSERT_TRUE(client.SendTopAhead(1, 0, receiver, Note("TOP 1")));
    ASSERT_TRUE(client.SendListAhead(1, [&](bool ok, int64_t octets) { size1 = ok ? octets : -1; }));
    ASSERT_TRUE(client.SendDeleteAhead(1, Note("DELE 1")));
    ASSERT_TRUE(client.SendDeleteAhead(2, Note("DELE 2")));
    ASSERT_TRUE(client.SendListAhead(2, [&](bool ok, int64_t octets) { size2 = ok ? octets : -1; }));
    EXPECT_EQ(client.Unanswered(), 5u);
    // ReadAhead consumes only the oldest reply, the TOP body. That takes Unanswered from 5 to 4.
    ASSERT_TRUE(client.ReadAhead());
    EXPECT_EQ(lines, (Strings{"Subject: one", ".dot"}));
    EXPECT_EQ(client.Unanswered(), 4u);
    // The remaining four replies are handed out in send order: LIST 1 sets size1 to 120, DELE 1
    // sees "-ERR locked", DELE 2 succeeds, and LIST 2 sets size2 to 80. The LIST handlers do not
    // use Note, so log holds only TOP and the DELEs.
    ASSERT_TRUE(client.ReadAllAhead());
    EXPECT_EQ(size1, 120);
    EXPECT_EQ(size2, 80);
    EXPECT_EQ(log, (Strings{"TOP 1 ok", "DELE 1 refused", "DELE 2 ok"}));
    EXPECT_TRUE(client.Quit());
    ASSERT_TRUE(server.WaitForEnd(10'000));
    EXPECT_EQ(server.Received(), (Strings{"USER ann", "PASS secret", "TOP 1 0", "LIST 1", "DELE 1", "DELE 2", "LIST 2", "QUIT"}));
    EXPECT_TRUE(server.SentAhead());
}

TEST_F(Pop3PipelineTest, CommandThatWaitsReadsTheRepliesSentAheadFirst)
{
    // The server waits for all three commands and then sends two DELE replies followed by the
    // retrieval, so Retrieve must first hand the two pipelined replies to their handlers before it
    // can read its own.
    Login().Expect(3).Send("+OK\r\n+OK\r\n+OK 12 octets\r\nline\r\n.\r\n");
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(client.SendDeleteAhead(1, Note("DELE 1")));
    ASSERT_TRUE(client.SendDeleteAhead(2, Note("DELE 2")));
    Strings text;
    ASSERT_TRUE(client.Retrieve(3, text)) << client.LastError().Text;
    EXPECT_EQ(text, Strings{"line"});
    EXPECT_EQ(log, (Strings{"DELE 1 ok", "DELE 2 ok"}));
    EXPECT_EQ(client.Unanswered(), 0u);
}

TEST_F(Pop3PipelineTest, ListingOfAnotherMessageBreaksTheSession)
{
    // LIST 1 is answered with "+OK 2 100", which names message 2. That is a protocol error: the
    // session is dropped, the LIST handler is not called, and the following "+OK" is never given
    // to DELE 1.
    Login().Expect(2).Send("+OK 2 100\r\n+OK\r\n");
    ASSERT_TRUE(Connect());
    bool called = false;
    ASSERT_TRUE(client.SendListAhead(1, [&](bool, int64_t) { called = true; }));
    ASSERT_TRUE(client.SendDeleteAhead(1, Note("DELE 1")));
    EXPECT_FALSE(client.ReadAhead());
    EXPECT_FALSE(called);
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Unanswered(), 0u) << "nothing is answered on a broken session";
    EXPECT_TRUE(log.empty()) << "no DELE counts as confirmed";
}

TEST_F(Pop3PipelineTest, DroppedConnectionInTheMiddleOfTheWindow)
{
    // Only DELE 1 is confirmed before the server closes, so two replies are missing.
    Login().Expect(3).Send("+OK\r\n").Close();
    ASSERT_TRUE(Connect());
    for (int32_t n = 1; n <= 3; ++n) ASSERT_TRUE(client.SendDeleteAhead(n, Note("DELE " + std::to_string(n))));
    // The close makes ReadAllAhead fail. DELE 2 and DELE 3 get no handler call at all, not even
    // "refused", and the queue of unanswered commands is emptied.
    EXPECT_FALSE(client.ReadAllAhead());
    EXPECT_EQ(log, Strings{"DELE 1 ok"}) << "only the confirmed one";
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Unanswered(), 0u);
    EXPECT_FALSE(client.ReadAhead()) << "nothing is waiting any more";
}

TEST_F(Pop3PipelineTest, AbortFromAHandlerEndsTheRest)
{
    // Both replies are sent at once and then the server stalls without closing.
    Login().Expect(2).Send("+OK\r\n+OK\r\n").Stall();
    ASSERT_TRUE(Connect());
    // This handler disconnects the client from inside the reply callback.
    ASSERT_TRUE(client.SendDeleteAhead(1, [this](bool) { client.Disconnect(); }));
    ASSERT_TRUE(client.SendDeleteAhead(2, Note("DELE 2")));
    // Returns true because the first reply was delivered, even though its handler then closed the
    // session.
    EXPECT_TRUE(client.ReadAhead());
    // The second reply has already been sent by the server, yet it is not handed to DELE 2 because
    // the session is closed.
    EXPECT_FALSE(client.ReadAhead());
    EXPECT_TRUE(log.empty()) << "the second reply is never handed out once the session is closed";
    EXPECT_FALSE(client.SendDeleteAhead(3, Note("DELE 3")));
}

}  // namespace
