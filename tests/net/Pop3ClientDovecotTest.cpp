// The POP3 client against a real dovecot on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "TestServers.h"
#include "net/MailHeaders.h"
#include "net/MailMessage.h"
#include "net/Pop3Client.h"

namespace {

using Strings = std::vector<std::string>;

// Five header lines and seven body lines, so TOP with five body lines returns the first eleven
// lines.
const char First[] =
    "From: Ann Smith <ann@example.org>\n"
    "To: alice@localhost\n"
    "Subject: first\n"
    "Message-ID: <m1@example.org>\n"
    "Date: Tue, 1 Jan 2019 10:00:00 +0000\n"
    "\n"
    "body 1\nbody 2\nbody 3\nbody 4\nbody 5\nbody 6\nbody 7\n";
// Lines that start with a dot, and the lone '.' above all, must travel dot-stuffed, because a bare
// lone dot would end a multi-line reply early. This checks that the client unstuffs them.
const char Dots[] =
    "From: dots@example.org\n"
    "Subject: dots\n"
    "\n"
    ".starts with a dot\n"
    "..two dots\n"
    ".\n"
    "end\n";
const char Third[] = "From: third@example.org\nSubject: third\n\nshort\n";

class Pop3DovecotTest : public ::testing::Test {
protected:
    // Users are added before Start and messages after it. Each test that deletes has its own user,
    // so "alice" stays untouched and the order in which tests run does not matter.
    static void SetUpTestSuite()
    {
        server = std::make_unique<qbtest::TDovecotServer>();
        for (const char* user : {"alice", "dele", "noquit"}) {
            server->AddUser(user, "s3cret");
        }
        // A failed ASSERT here returns early and leaves started false, and SetUp then fails every
        // test with one clear message.
        ASSERT_TRUE(server->Start()) << server->Error();
        started = true;
        for (const char* user : {"alice", "dele", "noquit"}) {
            server->AddMessage(user, First);
            server->AddMessage(user, Dots);
            server->AddMessage(user, Third);
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        if (!started) GTEST_FAIL() << "dovecot did not start";
    }

    // Returns a configured client that is not yet connected.
    static std::unique_ptr<TPop3Client> Client(const std::string& user, bool apop = false,
                                               const std::string& password = "s3cret")
    {
        auto client = std::make_unique<TPop3Client>();
        client->Host = "127.0.0.1";
        client->Port = server->Port();
        client->Username = user;
        client->Password = password;
        client->UseAPOP = apop;
        return client;
    }

    // The subjects of the messages now in the mailbox, read by a new session.
    static Strings Subjects(const std::string& user)
    {
        auto client = Client(user);
        Strings subjects;
        int32_t count = 0;
        int64_t octets = 0;
        // A failure comes back as a one-element list holding the error, so the comparison with the
        // expected subjects fails with a readable message.
        if (!client->Connect() || !client->Stat(count, octets)) return {"session failed: " + client->LastError().Text};
        for (int32_t n = 1; n <= count; ++n) {
            TMailMessage m;
            if (!client->RetrieveHeader(n, m)) return {"TOP failed"};
            subjects.push_back(m.Subject);
        }
        client->Quit();
        return subjects;
    }

    static std::unique_ptr<qbtest::TDovecotServer> server;
    static bool started;
};

std::unique_ptr<qbtest::TDovecotServer> Pop3DovecotTest::server;
bool Pop3DovecotTest::started = false;

TEST_F(Pop3DovecotTest, Logins)
{
    struct Case {
        const char* Name;
        bool Apop;
        const char* Password;
        bool Ok;
    };
    // Both login methods must succeed with the right password and fail with a wrong one.
    const Case cases[] = {
        {"USER/PASS", false, "s3cret", true},
        {"APOP", true, "s3cret", true},
        {"USER/PASS wrong password", false, "wrong", false},
        {"APOP wrong password", true, "wrong", false},
    };
    for (const Case& c : cases) {
        auto client = Client("alice", c.Apop, c.Password);
        EXPECT_EQ(client->Connect(), c.Ok) << c.Name << ": " << client->LastError().Text;
        if (c.Ok) {
            EXPECT_TRUE(client->Connected()) << c.Name;
            EXPECT_TRUE(client->Quit()) << c.Name;
        } else {
            // A refused login is a server reply error that carries the server's text, and it
            // leaves the client disconnected.
            EXPECT_EQ(client->LastError().Kind, TMailErrorKind::mekServerReply) << c.Name;
            EXPECT_NE(client->LastError().Text.find("Authentication failed"), std::string::npos) << c.Name;
            EXPECT_FALSE(client->Connected()) << c.Name;
        }
    }
}

TEST_F(Pop3DovecotTest, StatListTopRetr)
{
    auto client = Client("alice");
    ASSERT_TRUE(client->Connect()) << client->LastError().Text;
    const Strings files = server->Messages("alice");
    ASSERT_EQ(files.size(), 3u);

    int32_t count = 0;
    int64_t total = 0;
    ASSERT_TRUE(client->Stat(count, total));
    EXPECT_EQ(count, 3);
    // STAT's total is the sum of the stored file sizes, and each LIST size is the size of that one
    // file.
    EXPECT_EQ(total, static_cast<int64_t>(files[0].size() + files[1].size() + files[2].size()));
    for (int32_t n = 1; n <= 3; ++n) {
        int64_t size = 0;
        ASSERT_TRUE(client->List(n, size));
        EXPECT_EQ(size, static_cast<int64_t>(files[n - 1].size())) << n;
    }

    TMailMessage header;
    ASSERT_TRUE(client->RetrieveHeader(1, header));
    EXPECT_EQ(header.Subject, "first");
    EXPECT_EQ(header.MsgId, "<m1@example.org>");
    EXPECT_EQ(header.From.Text(), "Ann Smith <ann@example.org>");
    // The header has five lines and no body, since the header is fetched with zero body lines.
    EXPECT_EQ(header.Headers().Lines().size(), 5u);
    EXPECT_TRUE(header.Body().empty());

    Strings top;
    ASSERT_TRUE(client->Top(1, 5, top));
    const Strings all = SplitMailLines(files[0]);
    EXPECT_EQ(top, Strings(all.begin(), all.begin() + 11)) << "5 header lines, the empty line, 5 body lines";

    Strings dots;
    // Retrieve undoes the dot-stuffing, so the result matches the stored file line for line.
    ASSERT_TRUE(client->Retrieve(2, dots));
    EXPECT_EQ(dots, SplitMailLines(files[1]));
    EXPECT_EQ(dots, (Strings{"From: dots@example.org", "Subject: dots", "", ".starts with a dot", "..two dots", ".", "end"}));

    int64_t announced = -1;
    Strings third;
    TPop3Receiver receiver;
    // OnBegin receives the announced size before any line arrives, and OnLine receives each line
    // in turn.
    receiver.OnBegin = [&announced](int64_t size) { announced = size; };
    receiver.OnLine = [&third](const std::string& line, int64_t) { third.push_back(line); };
    ASSERT_TRUE(client->Retrieve(3, receiver));
    EXPECT_EQ(announced, static_cast<int64_t>(files[2].size()));
    EXPECT_EQ(third, SplitMailLines(files[2]));

    int64_t size = 0;
    // Message 4 does not exist. The server's refusal is a server reply error, and the session
    // stays usable for Quit.
    EXPECT_FALSE(client->List(4, size));
    EXPECT_EQ(client->LastError().Kind, TMailErrorKind::mekServerReply);
    EXPECT_TRUE(client->Quit());
}

TEST_F(Pop3DovecotTest, DeleteThenQuitRemovesExactlyThatMessage)
{
    auto client = Client("dele");
    ASSERT_TRUE(client->Connect()) << client->LastError().Text;
    ASSERT_TRUE(client->Delete(2));
    // A message that is already marked deleted cannot be deleted again in the same session.
    EXPECT_FALSE(client->Delete(2)) << "already deleted";
    EXPECT_EQ(client->LastError().Kind, TMailErrorKind::mekServerReply);
    ASSERT_TRUE(client->Quit());
    // A new session after QUIT sees only the first and third messages, and the server's files
    // agree.
    EXPECT_EQ(Subjects("dele"), (Strings{"first", "third"}));
    EXPECT_EQ(server->Messages("dele").size(), 2u);
}

TEST_F(Pop3DovecotTest, SessionEndedWithoutQuitDeletesNothing)
{
    auto client = Client("noquit");
    ASSERT_TRUE(client->Connect()) << client->LastError().Text;
    ASSERT_TRUE(client->Delete(1));
    ASSERT_TRUE(client->Delete(3));
    // Ending the session without QUIT must leave every message in place.
    client->Disconnect();
    EXPECT_EQ(Subjects("noquit"), (Strings{"first", "dots", "third"}));
    EXPECT_EQ(server->Messages("noquit").size(), 3u);
}

}  // namespace
