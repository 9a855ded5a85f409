// TKvPOP3 against a scripted server: TOP into a string list, RETR with progress into a list,
// a stream or nowhere, the size the reply announces, LastLine and InRetrieve.
#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"

namespace {

using qbtest::TScriptedServer;
using Strings = std::vector<std::string>;

// Each test queues the whole server script first (Login, Expect, Send) and only then calls Start,
// so the replies are ready before the client connects.
class KvPOP3Test : public ::testing::Test {
protected:
    void Start()
    {
        server.Start();
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.Username = "ann";
        client.Password = "pw";
        client.ReadTimeoutMs = 10'000;
        ASSERT_TRUE(client.Connect()) << client.LastError().Text;
    }
    // Scripts the greeting and two expected commands, answered "+OK" and "+OK in"; it returns the
    // server so a test can chain more steps onto it.
    TScriptedServer& Login()
    {
        return server.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK in\r\n");
    }

    TScriptedServer server;
    TKvPOP3 client;
};

TEST_F(KvPOP3Test, RetrieveTopFillsTheList)
{
    // "..dotted" must come back as ".dotted", and the lone "." ends the list; the second exchange
    // is a refusal.
    Login().Expect().Send("+OK\r\nSubject: a\r\n\r\n..dotted\r\nline 2\r\n.\r\n").Expect().Send("-ERR no such message\r\n");
    Start();
    TStringList lines;
    // The leftover "old" line shows that RetrieveTop replaces the list's contents instead of
    // adding to them.
    lines.Add("old");
    ASSERT_TRUE(client.RetrieveTop(1, 2, lines)) << client.LastError().Text;
    EXPECT_EQ(lines.ToVector(), (Strings{"Subject: a", "", ".dotted", "line 2"}));
    EXPECT_FALSE(client.RetrieveTop(9, 2, lines));
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_TRUE(client.Connected()) << "a refusal keeps the session";
    // Entries 0 and 1 are the two login commands, so entry 2 is the first TOP.
    EXPECT_EQ(server.Received()[2], "TOP 1 2");
}

TEST_F(KvPOP3Test, RetrieveWithProgress)
{
    struct TRow {
        const char* Reply;
        int64_t Expected;
    };
    // The size comes from the number in the "+OK" line; a missing or non-numeric count gives 0.
    const TRow rows[] = {{"+OK 1234 octets", 1234}, {"+OK", 0}, {"+OK many octets", 0}};
    Login();
    for (const TRow& row : rows) server.Expect().Send(std::string(row.Reply) + "\r\nHeader: x\r\n\r\nlast line\r\n.\r\n");
    Start();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Reply);
        // Starting at -1 means the rows that expect 0 still prove OnWorkBegin ran.
        int64_t expected = -1;
        int64_t received = 0;
        int ends = 0;
        bool inRetrieveSeen = false;
        client.OnWorkBegin = [&](int64_t size) { expected = size; };
        client.OnWork = [&](int64_t bytes) {
            received = bytes;
            inRetrieveSeen = inRetrieveSeen || client.InRetrieve;
        };
        client.OnWorkEnd = [&] { ++ends; };
        TStringList lines;
        ASSERT_TRUE(client.RetrieveWithProgress(1, lines)) << client.LastError().Text;
        EXPECT_EQ(expected, row.Expected);
        // Counts the body with its CRLFs but not the status line or the final ".\r\n": 11 + 2 + 11
        // = 24 bytes.
        EXPECT_EQ(received, int64_t(std::string("Header: x\r\n\r\nlast line\r\n").size()));
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(inRetrieveSeen);
        EXPECT_FALSE(client.InRetrieve);
        EXPECT_EQ(client.LastLine, "last line");
        EXPECT_EQ(lines.ToVector(), (Strings{"Header: x", "", "last line"}));
    }
}

TEST_F(KvPOP3Test, RetrieveIntoAStreamOrNowhere)
{
    Login().Expect().Send("+OK\r\na\r\n..b\r\n.\r\n").Expect().Send("+OK\r\nonly\r\n.\r\n").Expect().Send("-ERR gone\r\n");
    Start();
    TMemoryStream stream;
    ASSERT_TRUE(client.RetrieveWithProgress(1, stream));
    // The stream gets the raw CRLF lines with the dot unstuffed and the terminating line left out.
    EXPECT_EQ(stream.DataString(), "a\r\n.b\r\n");
    ASSERT_TRUE(client.RetrieveWithProgress(2));
    EXPECT_EQ(client.LastLine, "only");
    EXPECT_FALSE(client.RetrieveWithProgress(3));
    EXPECT_FALSE(client.InRetrieve);
    // The refusal also clears the LastLine left by the earlier retrieve.
    EXPECT_TRUE(client.LastLine.empty());
}

// A stream that refuses to grow.
class TFullStream : public TMemoryStream {
public:
    // Reports zero bytes written for every call.
    int64_t Write(const void*, int64_t) override { return 0; }
};

TEST_F(KvPOP3Test, DestinationThatFailsEndsTheTransfer)
{
    Login().Expect().Send("+OK\r\nline 1\r\nline 2\r\n.\r\n");
    Start();
    TFullStream full;
    EXPECT_FALSE(client.RetrieveWithProgress(1, full));
    EXPECT_EQ(client.LastError().Kind, TMailErrorKind::mekProtocol);
    EXPECT_FALSE(client.Connected()) << "a reply left half read puts the session out of step";
    EXPECT_FALSE(client.InRetrieve);
}

}  // namespace
