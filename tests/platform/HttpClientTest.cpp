// The HTTP client against python's http.server and tinyproxy on 127.0.0.1.
#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/IdleHook.h"
#include "support/ScriptedServer.h"
#include "support/TestServers.h"

using platform::THttpClient;
using platform::THttpResult;
using platform::THttpStatus;

namespace {

// The identity headers are set on every client in SetUp and then looked for, byte for byte, in the
// requests the server records.
const std::string kAgent = "Mozilla/3.0 (compatible; Indy Library; ROze)";
const std::string kReferer = "ROze Client 1.0";

// Builds deterministic lowercase filler so that a body compared after transfer shows any lost,
// doubled or reordered byte. The i / 251 term shifts the cycle: i = 0 gives 'a', i = 1 gives 'h',
// and i = 251 gives (1757 + 1) % 26 = 16, 'q'. The text therefore does not simply repeat every 26
// bytes.
std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Sets an environment variable for the lifetime of the object.
class TEnvScope {
public:
    // Saves any previous value before overwriting so the destructor can restore the environment
    // exactly; the third argument 1 makes setenv replace an existing value.
    TEnvScope(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if it did not exist before, so later tests
    // see the environment they started with.
    ~TEnvScope()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Keeps the caller's pointer, so the name must outlive the scope; that holds for the string
    // literals passed here.
    const char* name_;
    // Empty means the variable was absent, as opposed to present with an empty value.
    std::optional<std::string> old_;
};

class HttpClientTest : public ::testing::Test {
protected:
    // One server serves the whole suite: the 11-byte small.txt, the 600 KiB big.bin, and the body
    // the POST test expects back from /cgi/query. A failed start is stored rather than asserted,
    // so every test can skip with the reason.
    static void SetUpTestSuite()
    {
        server_ = new qbtest::THttpTestServer;
        server_->AddFile("small.txt", "hello world");
        server_->AddFile("big.bin", Pattern(600 * 1024));
        server_->SetAnswer("query", "<cgi_status><code>1</code></cgi_status>");
        if (!server_->Start()) startError_ = server_->Error();
    }
    // Runs after the last test of the suite; the pointer is reset so no test can reach a deleted
    // server.
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    // Skips each test if the shared server never started; otherwise sets the identity headers that
    // the assertions compare against.
    void SetUp() override
    {
        if (!startError_.empty()) GTEST_SKIP() << startError_;
        client_.UserAgent = kAgent;
        client_.Referer = kReferer;
    }
    // Base() already holds the scheme and host:port, so paths are passed with their leading slash.
    std::string Url(const std::string& path) const { return server_->Base() + path; }

    static qbtest::THttpTestServer* server_;
    static std::string startError_;
    // gtest builds a new fixture for each test, so settings such as MaxBytes, OnRedirect or Proxy
    // made in one test do not carry into the next.
    THttpClient client_;
};

qbtest::THttpTestServer* HttpClientTest::server_ = nullptr;
std::string HttpClientTest::startError_;

TEST_F(HttpClientTest, GetDeliversTheBodyWithWorkEventsAndIdentityHeaders)
{
    std::vector<int64_t> positions;
    // -2 matches neither a real length nor -1, so a begin event that never fires fails the check
    // against 614400.
    int64_t announced = -2;
    int ends = 0;
    client_.OnWorkBegin = [&](int64_t a) { announced = a; };
    client_.OnWork = [&](int64_t p) { positions.push_back(p); };
    client_.OnWorkEnd = [&] { ++ends; };
    std::string body;
    const THttpResult r = client_.GetString(Url("/big.bin"), body);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Code, 200);
    EXPECT_EQ(body, Pattern(600 * 1024));
    EXPECT_EQ(announced, 600 * 1024);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 600 * 1024);
    // Positions must strictly increase, and with the check on the last one they must end at the
    // full length.
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]);
    // Exactly one end event for one completed transfer.
    EXPECT_EQ(ends, 1);

    // The most recent recorded request is the GET just made.
    const auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    const auto& last = requests.back();
    EXPECT_EQ(last.Method, "GET");
    EXPECT_EQ(last.Headers.at("user-agent"), kAgent);
    EXPECT_EQ(last.Headers.at("referer"), kReferer);
}

TEST_F(HttpClientTest, HeadReportsTheLengthAndPostSendsAnEncodedForm)
{
    const THttpResult head = client_.Head(Url("/small.txt"));
    ASSERT_TRUE(head.Ok()) << head.Error;
    // 11 is the length of "hello world"; Received stays 0 because a HEAD answer carries no body.
    EXPECT_EQ(head.ContentLength, 11);
    EXPECT_EQ(head.Received, 0);

    std::string body;
    // The fields contain space, &, = and %, and each must arrive decoded exactly as given. The
    // field with no "=" arrives as a name with an empty value, "bare=".
    const THttpResult post =
        client_.Post(Url("/cgi/query"), {"id=a b&c", "lg=0409", "empty=", "bare", "x=1=2 %41"}, body);
    ASSERT_TRUE(post.Ok()) << post.Error;
    EXPECT_EQ(body, "<cgi_status><code>1</code></cgi_status>");
    const auto requests = server_->Requests();
    const auto& last = requests.back();
    EXPECT_EQ(last.Method, "POST");
    EXPECT_EQ(last.Path, "/cgi/query");
    EXPECT_EQ(last.Fields, (std::vector<std::string>{"id=a b&c", "lg=0409", "empty=", "bare=", "x=1=2 %41"}));
    EXPECT_EQ(last.Headers.at("user-agent"), kAgent);
    EXPECT_EQ(last.Headers.at("referer"), kReferer);
    EXPECT_EQ(last.Headers.at("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, FailuresTable)
{
    struct TCase {
        const char* name;
        std::string path;
        int64_t maxBytes;
        THttpStatus status;
        long code;
    };
    // The cut case expects code 200 with hsNetwork, because the status line arrived but the body
    // ended early. The limit must trigger whether the size is announced in Content-Length or only
    // discovered while reading.
    const std::vector<TCase> cases = {
        {"missing file", "/nothing.txt", 0, THttpStatus::hsStatus, 404},
        {"server error", "/status/500", 0, THttpStatus::hsStatus, 500},
        {"body cut short", "/cut/big.bin", 0, THttpStatus::hsNetwork, 200},
        {"over the limit (announced)", "/big.bin", 1000, THttpStatus::hsTooLarge, 200},
        {"over the limit (unannounced)", "/nolength/big.bin", 1000, THttpStatus::hsTooLarge, 200},
        {"redirect not followed", "/redirect/small.txt", 0, THttpStatus::hsRedirect, 302},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With MaxBytes 0, the cut case's 600 KiB body fails as a network error rather than as too
        // large, so 0 sets no limit.
        client_.MaxBytes = c.maxBytes;
        int sinkCalls = 0;
        int ends = 0;
        // Reassigned on every pass so the handler counts into this case's ends.
        client_.OnWorkEnd = [&] { ++ends; };
        // The sink returns true to keep receiving and counts how often it gets data.
        const THttpResult r = client_.Get(Url(c.path), [&](const char*, size_t) {
            ++sinkCalls;
            return true;
        });
        EXPECT_EQ(r.Status, c.status) << r.Error;
        EXPECT_EQ(r.Code, c.code);
        EXPECT_FALSE(r.Error.empty());
        // Failures never raise the end event; it marks only a completed transfer.
        EXPECT_EQ(ends, 0);
        // Error pages and redirect bodies must not reach the sink; for the other failures, part of
        // the body may already have flowed.
        if (c.status == THttpStatus::hsStatus || c.status == THttpStatus::hsRedirect) {
            EXPECT_EQ(sinkCalls, 0);
        }
    }
}

TEST_F(HttpClientTest, ALengthThatIsNotOneNumberFailsTheAnswer)
{
    // thousand.bin holds 1000 bytes; the header values are sent as they stand ("|" between
    // two headers, url-encoded in the path).
    server_->AddFile("thousand.bin", Pattern(1000));
    struct TCase {
        const char* values;
        bool ok;
    };
    const std::vector<TCase> cases = {
        {"1000", true},
        {"1000%7C1000", true},        // the same length twice
        {"1000,%201000", true},       // a list of the same length
        {"12abc", false},             // the library would read 12
        {"0x3e8", false},             // the library would read 0
        {"1000%7C12", false},         // two different lengths
        {"12%7C1000", false},
        {"1000,12", false},
        {"%2B1000", false},           // "+1000"
        {"-1", false},
        {"1e3", false},
        {"", false},
        {"99999999999999999999999", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.values);
        std::string body;
        int ends = 0;
        client_.OnWorkEnd = [&] { ++ends; };
        // GET and HEAD go through the same length check, so both must agree on every value.
        const THttpResult get = client_.GetString(Url(std::string("/length/") + c.values + "/thousand.bin"), body);
        const THttpResult head = client_.Head(Url(std::string("/length/") + c.values + "/thousand.bin"));
        if (c.ok) {
            ASSERT_TRUE(get.Ok()) << get.Error;
            EXPECT_EQ(body, Pattern(1000));
            EXPECT_EQ(ends, 1);
            ASSERT_TRUE(head.Ok()) << head.Error;
            EXPECT_EQ(head.ContentLength, 1000);
        } else {
            // The library refuses some values itself ("-1", ""); the others are ours to refuse.
            EXPECT_EQ(get.Status, THttpStatus::hsNetwork) << get.Error;
            EXPECT_FALSE(get.Error.empty());
            EXPECT_EQ(ends, 0);
            EXPECT_EQ(head.Status, THttpStatus::hsNetwork);
            // On failure ContentLength reports -1, meaning no usable length.
            EXPECT_EQ(head.ContentLength, -1);
        }
    }
}

TEST_F(HttpClientTest, AnswerWithoutLengthRunsToTheEnd)
{
    std::string body;
    const THttpResult r = client_.GetString(Url("/nolength/big.bin"), body);
    ASSERT_TRUE(r.Ok()) << r.Error;
    // -1 marks an answer without a length header; the body is read until the server closes the
    // connection.
    EXPECT_EQ(r.ContentLength, -1);
    EXPECT_EQ(body, Pattern(600 * 1024));
}

TEST_F(HttpClientTest, RedirectsAreOfferedToTheHandler)
{
    // Neither OnRedirect nor HandleRedirects is set at this point, so the 302 is returned with its
    // Location already made absolute.
    const THttpResult refused = client_.Head(Url("/redirect/small.txt"));
    EXPECT_EQ(refused.Status, THttpStatus::hsRedirect);
    EXPECT_EQ(refused.Location, Url("/small.txt"));

    std::vector<std::string> offered;
    // Each offer is recorded as "location status"; the doubled /redirect path yields two hops,
    // both 302.
    client_.OnRedirect = [&](const std::string& location, long status) {
        offered.push_back(location + " " + std::to_string(status));
        return true;
    };
    std::string body;
    const THttpResult followed = client_.GetString(Url("/redirect/redirect/small.txt"), body);
    ASSERT_TRUE(followed.Ok()) << followed.Error;
    EXPECT_EQ(body, "hello world");
    // Url reports the final address after the redirects were followed.
    EXPECT_EQ(followed.Url, Url("/small.txt"));
    EXPECT_EQ(offered, (std::vector<std::string>{Url("/redirect/small.txt") + " 302", Url("/small.txt") + " 302"}));

    // With the handler cleared and HandleRedirects on, MaxRedirects 1 allows one hop, so the
    // two-hop path ends in hsRedirect.
    client_.OnRedirect = nullptr;
    client_.HandleRedirects = true;
    client_.MaxRedirects = 1;
    EXPECT_EQ(client_.GetString(Url("/redirect/redirect/small.txt"), body).Status, THttpStatus::hsRedirect);
}

TEST_F(HttpClientTest, ARedirectCarryingALoginIsRefused)
{
    // Each target is sent by the server as the Location of a 302; the client follows every
    // redirect it is offered.
    const std::string host = server_->Base().substr(7);  // "127.0.0.1:port"
    const struct {
        const char* name;
        std::string location;
        bool refused;
        std::string shown;  // the target reported for a refused one
    } cases[] = {
        {"user and password", "http://user:pw@" + host + "/small.txt", true, Url("/small.txt")},
        {"user only", "http://user@" + host + "/small.txt", true, Url("/small.txt")},
        {"password only", "http://:pw@" + host + "/small.txt", true, Url("/small.txt")},
        {"encoded at sign", "http://us%40er:p%3Aw@" + host + "/small.txt?a=1", true, Url("/small.txt?a=1")},
        {"without the scheme", "//user:pw@" + host + "/small.txt", true, Url("/small.txt")},
        {"https", "https://user:pw@" + host + "/small.txt", true, "https://" + host + "/small.txt"},
        {"at sign in the path", "http://" + host + "/small.txt?to=user:pw@x", false, ""},
        {"plain", "http://" + host + "/small.txt", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int offered = 0;
        client_.OnRedirect = [&](const std::string&, long) {
            ++offered;
            return true;
        };
        const size_t before = server_->Requests().size();
        std::string body;
        // Escape keeps the whole target in one path segment; the server then returns it as the
        // Location of a 302.
        const THttpResult r = client_.GetString(Url("/goto/" + THttpClient::Escape(c.location)), body);
        const auto requests = server_->Requests();
        if (!c.refused) {
            EXPECT_TRUE(r.Ok()) << r.Error;
            EXPECT_EQ(body, "hello world");
            EXPECT_EQ(offered, 1);
            continue;
        }
        // The login is refused before the handler is asked, so offered stays 0 and nothing is
        // fetched.
        EXPECT_EQ(r.Status, THttpStatus::hsBadUrl) << r.Error;
        EXPECT_EQ(offered, 0);
        EXPECT_TRUE(body.empty());
        EXPECT_EQ(r.Location, c.shown);
        // The error text may name the target only without its login, so none of these pieces may
        // appear in it.
        for (const char* secret : {"pw", "user:", "user@", "us%40er"})
            EXPECT_EQ(r.Error.find(secret), std::string::npos) << r.Error;
        // Only the redirecting request reached the server; nothing was sent with a login.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().Headers.count("authorization"), 0u);
    }
    // Without a handler, redirects followed on their own are refused the same way.
    client_.OnRedirect = nullptr;
    client_.HandleRedirects = true;
    std::string body;
    const THttpResult r =
        client_.GetString(Url("/goto/" + THttpClient::Escape("http://user:pw@" + host + "/small.txt")), body);
    // The same refusal must hold when the client follows redirects itself.
    EXPECT_EQ(r.Status, THttpStatus::hsBadUrl);
}

TEST_F(HttpClientTest, OnlyWebAddressesAreFetched)
{
    // Other schemes, an empty string and an address without a scheme are all refused before any
    // connection is made.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://x", "", "127.0.0.1/small.txt"}) {
        std::string body;
        EXPECT_EQ(client_.GetString(url, body).Status, THttpStatus::hsBadUrl) << url;
    }
    // Scheme matching ignores case.
    EXPECT_TRUE(THttpClient::IsHttpUrl("HTTPS://example.org/"));
}

TEST_F(HttpClientTest, AbortFromTheWorkEventOrTheIdleHook)
{
    // Calling Abort from inside the work event stops the transfer partway through.
    client_.OnWork = [&](int64_t) { client_.Abort(); };
    std::string body;
    THttpResult r = client_.GetString(Url("/big.bin"), body);
    EXPECT_EQ(r.Status, THttpStatus::hsAborted);
    EXPECT_LT(body.size(), 600u * 1024);

    // The next request starts afresh.
    client_.OnWork = nullptr;
    // Abort does not stick to the client; the next request runs normally.
    EXPECT_TRUE(client_.GetString(Url("/small.txt"), body).Ok());

    // A server that accepts and never answers: the idle hook aborts the wait.
    const qbtest::THeldPort silent(qbtest::THeldPort::hpSilent);
    int idleCalls = 0;
    // The idle hook runs while the client waits on the silent port. The third call aborts, and
    // idleCalls must then be exactly 3, so no further idle calls follow the abort.
    platform::TIdleHookScope hook([&] {
        if (++idleCalls == 3) client_.Abort();
    });
    r = client_.GetString("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", body);
    EXPECT_EQ(r.Status, THttpStatus::hsAborted);
    EXPECT_EQ(idleCalls, 3);
}

// The answer's allowance counts from the request's sending: a server that takes the request
// and never answers ends the request once it has passed; one that answers within it does not.
TEST_F(HttpClientTest, AnAnswerLateAfterTheRequestEndsIt)
{
    qbtest::TScriptedServer stalled;
    stalled.Expect(1).Stall();
    stalled.Start();
    // The allowance of 200 ms runs from sending the request, and the stalled server never answers
    // within it.
    client_.AnswerTimeoutMs = 200;
    std::string body;
    THttpResult r = client_.GetString("http://127.0.0.1:" + std::to_string(stalled.Port()) + "/count?dl=x", body);
    EXPECT_EQ(r.Status, THttpStatus::hsNetwork);
    EXPECT_EQ(r.Error, "no answer within 200 ms of the request");
    // Waits up to 60 s for the scripted server to finish before its received lines are read.
    ASSERT_TRUE(stalled.WaitForEnd(60000));
    const std::vector<std::string> received = stalled.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0], "GET /count?dl=x HTTP/1.1");

    // The allowance is raised back so the normal request that follows is not cut short.
    client_.AnswerTimeoutMs = 60000;
    r = client_.GetString(Url("/small.txt"), body);
    EXPECT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(body, "hello world");
}

TEST_F(HttpClientTest, ConnectToListPointsNamesAtTheLoopback)
{
    // The entry's form is name:port:address:port. The name is resolved to the loopback while the
    // Host header keeps the name, as checked below.
    client_.ConnectTo = {"www.alpha.test:80:127.0.0.1:" + std::to_string(server_->Port())};
    std::string body;
    const THttpResult r = client_.GetString("http://www.alpha.test/small.txt", body);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(body, "hello world");
    EXPECT_EQ(server_->Requests().back().Headers.at("host"), "www.alpha.test");
}

TEST_F(HttpClientTest, WithoutProxyTheEnvironmentsProxyNeverApplies)
{
    const qbtest::THeldPort deadPort;
    const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort.Port());
    // Every environment proxy points at a held port that never answers. The request still
    // succeeds, so the client ignores them when no Proxy.Host is set.
    TEnvScope a("http_proxy", dead), b("HTTP_PROXY", dead), c("all_proxy", dead), d("ALL_PROXY", dead);
    std::string body;
    const THttpResult r = client_.GetString(Url("/small.txt"), body);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(body, "hello world");
}

TEST_F(HttpClientTest, ThroughTinyproxyWithBasicAuth)
{
    qbtest::TTinyProxy proxy;
    proxy.User = "proxyuser";
    proxy.Password = "pr0xy-s3cret";
    if (!proxy.Start()) GTEST_SKIP() << proxy.Error();
    client_.Proxy.Host = "127.0.0.1";
    client_.Proxy.Port = proxy.Port();

    std::string body;
    // Without credentials the proxy's 407 is reported as an HTTP status, not as a network failure.
    THttpResult r = client_.GetString(Url("/small.txt"), body);
    EXPECT_EQ(r.Status, THttpStatus::hsStatus);
    EXPECT_EQ(r.Code, 407);

    client_.Proxy.User = "proxyuser";
    client_.Proxy.Password = "wrong-pr0xy-s3cret";
    r = client_.GetString(Url("/small.txt"), body);
    EXPECT_FALSE(r.Ok());
    // "pr0xy-s3cret" is part of the wrong password too, so this check proves that neither password
    // shows in the error.
    EXPECT_EQ(r.Error.find("pr0xy-s3cret"), std::string::npos);

    client_.Proxy.Password = "pr0xy-s3cret";
    r = client_.GetString(Url("/small.txt"), body);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(body, "hello world");
    const auto last = server_->Requests().back();
    // Only a request that passed the proxy carries a Via header naming it; the User-Agent must
    // still be the client's own.
    ASSERT_TRUE(last.Headers.count("via")) << "the request did not pass the proxy";
    EXPECT_NE(last.Headers.at("via").find("tinyproxy"), std::string::npos);
    EXPECT_EQ(last.Headers.at("user-agent"), kAgent);

    // A proxy that is not there fails without naming the password.
    const qbtest::THeldPort dead;
    client_.Proxy.Port = dead.Port();
    r = client_.GetString(Url("/small.txt"), body);
    EXPECT_EQ(r.Status, THttpStatus::hsNetwork);
    EXPECT_EQ(r.Error.find("pr0xy-s3cret"), std::string::npos);
}

}  // namespace
