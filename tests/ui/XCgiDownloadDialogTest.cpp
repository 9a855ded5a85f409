// Server queries against named query servers (python's http.server, reached through the
// clients' routes to 127.0.0.1, or through tinyproxy), without a window.
#include "ui/XCgiDownloadDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XServerList.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTagDates.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "ui/XProxySettings.h"

namespace {

const std::string kQueryPath = "/cgi/query";

// Wraps data in a status envelope with code 1 and format 0. The error answers used in these tests
// carry code 2 instead.
std::string Answer(const std::string& data) { return "<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data>" + data + "</cgi_data>"; }

std::string DateAnswer(const std::string& date, const std::string& time)
{
    return Answer("<date>" + date + "</date><time>" + time + "</time>");
}

// Builds a list of servers named s0, s1 and so on, one domain each, with CRLF line ends.
std::string ServerList(const std::vector<std::string>& domains)
{
    std::string text = "<servers>\r\n";
    for (size_t i = 0; i < domains.size(); ++i)
        text += "<server name=\"s" + std::to_string(i) + "\">\r\n<domain>" + domains[i] + "</domain>\r\n</server>\r\n";
    return text + "</servers>\r\n";
}

// The stamp a date answer should yield: the parsed date plus the parsed time. A parse error fails
// the test.
TDateTime DateOf(const std::string& date, const std::string& time)
{
    TDateTime d = 0, t = 0;
    EXPECT_TRUE(TagStrToDate(date, d));
    EXPECT_TRUE(TagStrToTime(time, t));
    return d + t;
}

class CgiDownloadDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto* s : {&alpha_, &beta_, &defaults_}) {
            // GTEST_SKIP in SetUp skips the whole test when a local server cannot start.
            if (!s->Start()) GTEST_SKIP() << s->Error();
        }
        CardModeActive = false;
        // Resets proxy use to the stored settings, so a proxy left on by another test does not
        // reach these queries.
        ReloadProxySettings();
        XError.Clear();
        dialog_.ShowDialog = false;
        dialog_.SilentError = true;
        dialog_.ConnectTo = {Route("alpha.test", alpha_.Port()), Route("beta.test", beta_.Port()),
                             Route("defaults.test", defaults_.Port()), Route("dead.test", dead_.Port()),
                             Route("dead2.test", dead_.Port())};
        dialog_.QueryPath = kQueryPath;
        // The q fields mark each request as a ping, data or list query. DataQueries counts
        // requests by the q=data field.
        dialog_.PingFields.Add("q=ping");
        dialog_.QueryFields.Add("q=data");
        dialog_.QueryFields.Add("id=a b");
        dialog_.ServerListFields.Add("q=list");
        filer_.Attach(&received_);
        dialog_.ReplyFiler = &filer_;
        // The global default servers are saved here and restored in TearDown, because SetDefaults
        // rewrites them.
        savedDefaults_.Assign(&DefaultServers());
        SetDefaults({"defaults.test"});
    }
    void TearDown() override { DefaultServers().Assign(&savedDefaults_); }

    static std::string Route(const std::string& domain, uint16_t port)
    {
        return "www." + domain + ":80:127.0.0.1:" + std::to_string(port);
    }
    static void SetDefaults(const std::vector<std::string>& domains)
    {
        DefaultServers().Clear();
        for (const std::string& d : domains) DefaultServers().Add()->Domain = d;
    }
    void SetServers(const std::vector<std::string>& domains)
    {
        dialog_.Servers.Clear();
        for (const std::string& d : domains) dialog_.Servers.Add()->Domain = d;
    }
    // The data queries a server received.
    static int DataQueries(const qbtest::THttpTestServer& server)
    {
        int n = 0;
        for (const auto& r : server.Requests()) {
            for (const auto& f : r.Fields) n += f == "q=data" ? 1 : 0;
        }
        return n;
    }
    void Run() { dialog_.Download("", kQueryPath, ""); }

    qbtest::TempRoot root_;
    qbtest::THttpTestServer alpha_, beta_, defaults_;
    const qbtest::THeldPort dead_;  // where nobody answers
    TXCgiDownloadDialog dialog_;
    TXServerCollection received_;
    TXServerTagFiler filer_;
    TXServerCollection savedDefaults_;
};

TEST_F(CgiDownloadDialogTest, AnAnswerIsLoadedIntoTheCallersObjects)
{
    alpha_.SetAnswer("query.data", Answer(ServerList({"got.test", "more.test"})));
    SetServers({"alpha.test"});
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    ASSERT_EQ(received_.Count(), 2);
    EXPECT_EQ(received_.GetItem(0)->Domain, "got.test");
    EXPECT_EQ(dialog_.CurrentServer, "http://www.alpha.test");
    EXPECT_FALSE(dialog_.ServersChanged);
    const auto requests = alpha_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, kQueryPath);
    EXPECT_EQ(requests[0].Fields, (std::vector<std::string>{"q=data", "id=a b"}));
    EXPECT_EQ(requests[0].Headers.at("host"), "www.alpha.test");
    EXPECT_EQ(requests[0].Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; ROze)");
    EXPECT_EQ(requests[0].Headers.at("referer"), "ROze Client 1.0");
}

// With no servers, the list is first fetched from the default server at /cgi-bin/servers.cgi with
// only the list field, and then used. In the second run the fetched names are dead, so the run
// gives 1000, yet the fetched list of two still replaces Servers.
TEST_F(CgiDownloadDialogTest, EmptyServersRefreshTheListWhichIsHandedBackEvenWhenTheRunFails)
{
    defaults_.SetAnswer("servers.cgi.list", Answer(ServerList({"alpha.test"})));
    alpha_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_TRUE(dialog_.ServersChanged);
    ASSERT_EQ(dialog_.Servers.Count(), 1);
    EXPECT_EQ(dialog_.Servers.GetItem(0)->Domain, "alpha.test");
    ASSERT_EQ(defaults_.Requests().size(), 1u);
    EXPECT_EQ(defaults_.Requests()[0].Path, "/cgi-bin/servers.cgi");
    EXPECT_EQ(defaults_.Requests()[0].Fields, std::vector<std::string>{"q=list"});

    // The refreshed list names a server that does not answer: the run fails, the list is
    // still handed back.
    defaults_.SetAnswer("servers.cgi.list", Answer(ServerList({"dead.test", "dead2.test"})));
    SetServers({"dead.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_TRUE(dialog_.ServersChanged);
    EXPECT_EQ(dialog_.Servers.Count(), 2);
}

// With PingFirst, a zero stamp asks for the data and takes the server's date as the stamp. The
// same date again gives -1 with no data query. A date one minute later is asked for again.
TEST_F(CgiDownloadDialogTest, TheDateQueryDecidesWhetherTheDataIsAskedFor)
{
    alpha_.SetAnswer("query.ping", DateAnswer("14.12.2026", "10:30"));
    alpha_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    SetServers({"alpha.test"});
    dialog_.PingFirst = true;

    // Stamp 0: the data is asked for and the server's date stored.
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_DOUBLE_EQ(filer_.TimeStamp, DateOf("14.12.2026", "10:30"));
    EXPECT_EQ(DataQueries(alpha_), 1);

    // The same date again: nothing newer, no data query.
    Run();
    EXPECT_EQ(dialog_.DownloadResult, -1);
    EXPECT_EQ(XError.GetCode(), -1);
    EXPECT_EQ(DataQueries(alpha_), 1);
    EXPECT_DOUBLE_EQ(filer_.TimeStamp, DateOf("14.12.2026", "10:30"));

    // A later date: asked again.
    alpha_.SetAnswer("query.ping", DateAnswer("14.12.2026", "10:31"));
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(DataQueries(alpha_), 2);
    EXPECT_DOUBLE_EQ(filer_.TimeStamp, DateOf("14.12.2026", "10:31"));
}

// An error status (code 2) ends the whole run with -1: beta is never asked and nothing is loaded.
TEST_F(CgiDownloadDialogTest, AServersErrorAnswerEndsTheRunWithMinusOne)
{
    alpha_.SetAnswer("query.data", "<cgi_status><code>2</code></cgi_status>");
    beta_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    SetServers({"alpha.test", "beta.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, -1);
    EXPECT_EQ(XError.GetCode(), -1);
    EXPECT_EQ(DataQueries(beta_), 0);
    EXPECT_EQ(received_.Count(), 0);
}

// Alpha's ping is newer than the stamp but its data query fails, so the old stamp is put back
// before beta is tried. Beta's date is still newer than the old stamp, so beta is asked and its
// date is kept.
TEST_F(CgiDownloadDialogTest, AFailedDataQueryPutsTheStampBackAndTheNextServerDelivers)
{
    const TDateTime old = DateOf("01.12.2026", "08:00");
    filer_.TimeStamp = old;
    dialog_.PingFirst = true;
    alpha_.SetAnswer("query.ping", DateAnswer("14.12.2026", "12:00"));  // newer, but no data answer
    beta_.SetAnswer("query.ping", DateAnswer("13.12.2026", "09:00"));
    beta_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    SetServers({"alpha.test", "beta.test"});
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(DataQueries(alpha_), 1);
    EXPECT_EQ(DataQueries(beta_), 1);
    EXPECT_EQ(received_.Count(), 1);
    EXPECT_DOUBLE_EQ(filer_.TimeStamp, DateOf("13.12.2026", "09:00"));

    // Alone, the failing server leaves the stamp as it was.
    filer_.TimeStamp = old;
    SetServers({"alpha.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_DOUBLE_EQ(filer_.TimeStamp, old);
}

// When no server answers, DownloadResult and the error code are 1000, and the list is left as it
// was.
TEST_F(CgiDownloadDialogTest, NoServerAnsweringGives1000)
{
    SetDefaults({"dead.test", "dead2.test"});
    SetServers({"dead.test", "dead2.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_EQ(XError.GetCode(), 1000);
    EXPECT_FALSE(dialog_.ServersChanged);
    EXPECT_EQ(dialog_.Servers.Count(), 2);

    // A garbled answer is no answer either.
    alpha_.SetAnswer("query.data", "<html>busy</html>");
    defaults_.SetAnswer("servers.cgi.list", "<cgi_status><code>2</code></cgi_status>");
    SetDefaults({"defaults.test"});
    SetServers({"alpha.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_FALSE(dialog_.ServersChanged);
}

TEST_F(CgiDownloadDialogTest, OnlyHostNamesOfAServerListAreAsked)
{
    qbtest::THttpTestServer victim;
    if (!victim.Start()) GTEST_SKIP() << victim.Error();
    const std::string port = std::to_string(victim.Port());
    // Routes that would carry a port trick or a look-alike name to the victim as well.
    dialog_.ConnectTo.push_back("www.alpha.test:" + port + ":127.0.0.1:" + port);
    dialog_.ConnectTo.push_back(Route("xn--bcher-kva.test", victim.Port()));
    dialog_.ConnectTo.push_back(Route("b\xfc" "cher.test", victim.Port()));
    const std::vector<std::string> hostile = {
        "x@127.0.0.1:" + port,  // user information: "http://www.x@127.0.0.1:port"
        "alpha.test:" + port,   // another port
        "alpha.test/evil?",     // another path
        "alpha.test?x=",        // a query
        "alpha.test#x",
        "alpha.test x",
        " alpha.test",
        "b\xfc" "cher.test",    // a name in another code page
        "",
        "alpha..test",
    };
    std::vector<std::string> withGood = hostile;
    withGood.push_back("beta.test");
    beta_.SetAnswer("query.data", Answer(ServerList({"got.test"})));

    // Beside one good name: only that one is kept and asked.
    defaults_.SetAnswer("servers.cgi.list", Answer(ServerList(withGood)));
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_TRUE(dialog_.ServersChanged);
    ASSERT_EQ(dialog_.Servers.Count(), 1);
    EXPECT_EQ(dialog_.Servers.GetItem(0)->Domain, "beta.test");
    EXPECT_EQ(DataQueries(beta_), 1);

    // No good name at all: the answer is refused and the list stays as it was.
    defaults_.SetAnswer("servers.cgi.list", Answer(ServerList(hostile)));
    SetServers({"dead.test"});
    Run();
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_FALSE(dialog_.ServersChanged);
    ASSERT_EQ(dialog_.Servers.Count(), 1);
    EXPECT_EQ(dialog_.Servers.GetItem(0)->Domain, "dead.test");

    // Such names kept in the settings are passed over.
    SetServers(withGood);
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_FALSE(dialog_.ServersChanged);
    EXPECT_EQ(DataQueries(beta_), 2);

    EXPECT_TRUE(victim.Requests().empty());
    EXPECT_TRUE(alpha_.Requests().empty());
}

// A fetched list of 2000 names is cut to MaxServerCount in order. "beta.test" stays first and the
// last kept name is s<MaxServerCount-1>.test.
TEST_F(CgiDownloadDialogTest, ARefreshedListKeepsItsFirstServers)
{
    std::vector<std::string> many = {"beta.test"};
    for (int i = 1; i < 2000; ++i) many.push_back("s" + std::to_string(i) + ".test");
    defaults_.SetAnswer("servers.cgi.list", Answer(ServerList(many)));
    beta_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    Run();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    ASSERT_EQ(dialog_.Servers.Count(), TXServerCollection::MaxServerCount);
    EXPECT_EQ(dialog_.Servers.GetItem(0)->Domain, "beta.test");
    EXPECT_EQ(dialog_.Servers.GetItem(TXServerCollection::MaxServerCount - 1)->Domain,
              "s" + std::to_string(TXServerCollection::MaxServerCount - 1) + ".test");
}

TEST_F(CgiDownloadDialogTest, AQueryGoesThroughTheProxy)
{
    // The proxy hands every request to alpha's server, so the name is never looked up.
    qbtest::TTinyProxy proxy;
    proxy.Upstream = "127.0.0.1:" + std::to_string(alpha_.Port());
    if (!proxy.Start()) GTEST_SKIP() << proxy.Error();
    ProxySettings().ProxyEnabled = true;
    ProxySettings().ProxyServer = "127.0.0.1";
    ProxySettings().ProxyPort = proxy.Port();
    alpha_.SetAnswer("query.data", Answer(ServerList({"got.test"})));
    // The routes are cleared, so the query can only reach alpha through the proxy.
    dialog_.ConnectTo.clear();
    SetServers({"alpha.test"});
    Run();
    // Restored before any ASSERT, since a failing ASSERT returns at once and would leave the proxy
    // on for later tests.
    ReloadProxySettings();
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    ASSERT_EQ(received_.Count(), 1);
    EXPECT_EQ(received_.GetItem(0)->Domain, "got.test");
    const auto requests = alpha_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    // Through a proxy, the request line carries the absolute URL with port 80. The Via header that
    // the proxy adds proves the request passed through it.
    EXPECT_EQ(requests[0].Path, "http://www.alpha.test:80" + kQueryPath);
    EXPECT_EQ(requests[0].Fields, (std::vector<std::string>{"q=data", "id=a b"}));
    EXPECT_EQ(requests[0].Headers.at("host"), "www.alpha.test");
    ASSERT_TRUE(requests[0].Headers.count("via")) << "the query did not pass the proxy";
    EXPECT_NE(requests[0].Headers.at("via").find("tinyproxy"), std::string::npos);
    EXPECT_EQ(requests[0].Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; ROze)");
}

}  // namespace
