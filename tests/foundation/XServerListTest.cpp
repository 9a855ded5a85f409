// Server lists in tag text: the exact layout, reading "server" elements among others, the
// tolerant reader's edge cases, and the limits of a read.
#include <gtest/gtest.h>

#include "TagTextTestUtil.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagScan.h"

using namespace tagtest;

namespace {

std::string SaveServers(const TServerRows& rows)
{
    TXServerCollection servers;
    FillServers(servers, rows);
    TXServerTagFiler filer;
    filer.Attach(&servers);
    std::string text;
    EXPECT_TRUE(filer.SaveToString(text, nullptr, false)) << XError.GetMessage();
    return text;
}

bool MergeServers(const std::string& text, TXServerCollection& servers)
{
    TXServerTagFiler filer;
    filer.Attach(&servers);
    return filer.MergeFromString(text, nullptr, false);
}

// Each server is written as an opening tag carrying the name attribute, a domain line and a
// closing tag. One empty line comes before the group's closing tag, so one server gives six lines
// and the fifth is empty.
TEST(XServerListTest, OneServerIsSixLines)
{
    EXPECT_EQ(SaveServers({{"N", "D"}}),
              Lines({"<servers>", "<server name=\"N\">", "<domain>D</domain>", "</server>", "", "</servers>"}));
}

TEST(XServerListTest, TwoServersAreTwoElementsInsideTheGroup)
{
    EXPECT_EQ(SaveServers({{"a", "one.example"}, {"b", "two.example"}}),
              Lines({"<servers>", "<server name=\"a\">", "<domain>one.example</domain>", "</server>",
                     "<server name=\"b\">", "<domain>two.example</domain>", "</server>", "", "</servers>"}));
}

TEST(XServerListTest, DomainWithEntitiesRoundTrips)
{
    // The domain holds all five characters that need entities. The saved text must spell each one
    // as an entity, and reading it back must give the original string.
    const std::string text = SaveServers({{"x", "a&b<c>'\"d"}});
    EXPECT_NE(text.find("<domain>a&amp;b&lt;c&gt;&apos;&quot;d</domain>"), std::string::npos);
    TXServerCollection back;
    ASSERT_TRUE(MergeServers(text, back));
    EXPECT_EQ(ServerRows(back), (TServerRows{{"x", "a&b<c>'\"d"}}));
}

// The filer is attached to a plain TXCollection instead of a server collection. The save still
// reports success, but it empties the output string, which started as "x", and builds no groups.
TEST(XServerListTest, FilerOnAnotherObjectWritesNothing)
{
    TXCollection other;
    TXServerTagFiler filer;
    filer.Attach(&other);
    std::string text = "x";
    EXPECT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text, "");
    EXPECT_EQ(filer.Groups.Count(), 0);
}

TEST(XServerListTest, UrlAndEncodedServers)
{
    TXServerCollection servers;
    TXServerItem* s = servers.AddServer(BaseEncode("korvane.example", 8));
    EXPECT_EQ(s->Domain, "korvane.example");
    EXPECT_EQ(s->URL(), "http://www.korvane.example");
    TXServerCollection copy;
    copy.Assign(&servers);
    EXPECT_EQ(copy.GetItem(0)->Domain, "korvane.example");
}

// One tolerant-read scenario: Label is printed when a check fails, and Expected lists the name and
// domain pairs in the order they are read.
struct TReadCase {
    const char* Label;
    std::string Text;
    TServerRows Expected;
};

TEST(XServerListTest, ReadsOnlyItsOwnElements)
{
    // Tag names match in any case but must match in length. A server without its close tag stops
    // the scan and keeps the servers before it. A name lacking its closing quote reads as empty
    // while the domain is still read. Only the first group counts, and an unclosed or missing
    // group yields no rows. A quoted name may hold tag text, which is taken as it stands.
    const TReadCase cases[] = {
        {"server elements inside servers",
         "<servers><server name=\"a\"><domain>x</domain></server>"
         "<server name=\"b\"><domain>y</domain></server></servers>",
         {{"a", "x"}, {"b", "y"}}},
        {"tags in any case", "<SERVERS><Server Name=\"a\"><DOMAIN>x</DOMAIN></SERVER></Servers>", {{"a", "x"}}},
        {"a longer tag name does not count",
         "<servers><serverx name=\"no\"><domain>n</domain></serverx>"
         "<server name=\"a\"><domain>x</domain></server></servers>",
         {{"a", "x"}}},
        {"item without close tag ends the scan",
         "<servers><server name=\"a\"><domain>x</domain></server><server name=\"b\"><domain>y</domain></servers>",
         {{"a", "x"}}},
        {"no name attribute, missing domain", "<servers><server>\r\n</server></servers>", {{"", ""}}},
        {"name without closing quote", "<servers><server name=\"a><domain>x</domain></server></servers>", {{"", "x"}}},
        {"only the first servers element",
         "<servers><server name=\"a\"></server></servers><servers><server name=\"b\"></server></servers>",
         {{"a", ""}}},
        {"no servers element", "<server name=\"a\"><domain>x</domain></server>", {}},
        {"servers not closed", "<servers><server name=\"a\"><domain>x</domain></server>", {}},
        {"empty text", "", {}},
        {"a name holding tags",
         "<servers><server name=\"a>b</server><domain>z</domain>\"><domain>x</domain></server></servers>",
         {{"a>b</server><domain>z</domain>", "x"}}},
        {"other attributes", "<servers><server id=\"7\" name=\"a\" x=\"y\"><domain>x</domain></server></servers>",
         {{"a", "x"}}},
        {"blank after the tag name", "<servers><server\tname=\"t\"></server></servers>", {{"t", ""}}},
    };
    // Each case starts from an empty collection, and every text, however malformed, must read
    // without an error.
    for (const auto& c : cases) {
        TXServerCollection servers;
        EXPECT_TRUE(MergeServers(c.Text, servers)) << c.Label;
        EXPECT_EQ(ServerRows(servers), c.Expected) << c.Label;
    }
}

TEST(XServerListTest, MergeAddsAndReplaceReplaces)
{
    const std::string text = SaveServers({{"a", "x"}});
    TXServerCollection servers;
    FillServers(servers, {{"old", "o"}});
    TXServerTagFiler filer;
    filer.Attach(&servers);
    // In merge mode the read server is added after the existing "old" row. Replace mode empties
    // the collection first, so only "a" remains.
    filer.Mode = flmMerge;
    ASSERT_TRUE(filer.LoadFromString(text, nullptr, false));
    EXPECT_EQ(ServerRows(servers), (TServerRows{{"old", "o"}, {"a", "x"}}));
    filer.Mode = flmReplace;
    ASSERT_TRUE(filer.LoadFromString(text, nullptr, false));
    EXPECT_EQ(ServerRows(servers), (TServerRows{{"a", "x"}}));
}

// Every prefix of a list reads without failing and gives a prefix of the list.
TEST(XServerListTest, TextCutAnywhereReadsTheCompleteServersBeforeTheCut)
{
    // The domain "one&two" makes the saved text hold an entity, so some cuts fall inside "&amp;".
    const TServerRows rows{{"a", "one&two"}, {"b", "x"}, {"c", "y"}};
    const std::string text = SaveServers(rows);
    // n runs from 0 up to the full size inclusive, so both the empty text and the whole text are
    // read.
    for (size_t n = 0; n <= text.size(); ++n) {
        TXServerCollection servers;
        TXServerTagFiler filer;
        filer.Attach(&servers);
        // A truncated list is not an error: UpdateFromString must succeed on every prefix.
        ASSERT_TRUE(filer.UpdateFromString(text.substr(0, n), nullptr, false)) << n;
        const TServerRows got = ServerRows(servers);
        ASSERT_LE(got.size(), rows.size());
        // The result must equal the first got.size() rows, so no partial or altered server may
        // appear. Only the whole text must give all three.
        EXPECT_EQ(got, TServerRows(rows.begin(), rows.begin() + static_cast<long>(got.size()))) << n;
        if (n == text.size()) {
            EXPECT_EQ(got, rows);
        }
    }
}

TEST(XServerListTest, LimitsFailWithTheirOwnMessage)
{
    std::string many = "<servers>";
    // The loop runs from 0 to TagTextMaxItems inclusive, which makes one element more than the
    // item limit.
    for (size_t i = 0; i <= TagTextMaxItems; ++i) many += "<server></server>";
    many += "</servers>";
    // The name is one byte longer than TagTextMaxNameSize.
    const std::string longName =
        "<servers><server name=\"" + std::string(TagTextMaxNameSize + 1, 'n') + "\"></server></servers>";
    // A valid group is padded with TagTextMaxSize blanks, so the text passes the size limit by the
    // length of its tags.
    const std::string huge = "<servers></servers>" + std::string(TagTextMaxSize, ' ');
    const struct {
        const char* Label;
        const std::string* Text;
        const char* Message;
    } cases[] = {
        {"items", &many, "More than 100000 \"server\" elements"},
        {"name", &longName, "longer than 4096 bytes"},
        {"size", &huge, "exceeds the limit"},
    };
    for (const auto& c : cases) {
        TXServerCollection servers;
        // The collection holds "keep" before each failing load. The load must leave that row
        // untouched, set XError to xeRead, and name the limit that was broken in the message.
        FillServers(servers, {{"keep", "k"}});
        TXServerTagFiler filer;
        filer.Attach(&servers);
        EXPECT_FALSE(filer.LoadFromString(*c.Text, nullptr, false)) << c.Label;
        EXPECT_EQ(XError.GetCode(), xeRead) << c.Label;
        EXPECT_NE(XError.GetMessage().find(c.Message), std::string::npos) << c.Label << ": " << XError.GetMessage();
        EXPECT_EQ(ServerRows(servers), (TServerRows{{"keep", "k"}})) << c.Label;
    }
    // At the limits themselves the text reads.
    TXServerCollection servers;
    // A name of exactly TagTextMaxNameSize bytes reads and is stored whole.
    const std::string name(TagTextMaxNameSize, 'n');
    ASSERT_TRUE(MergeServers("<servers><server name=\"" + name + "\"></server></servers>", servers));
    EXPECT_EQ(servers.GetItem(0)->Name, name);
}

TEST(XServerListTest, OnlyHostNamesAreServerDomains)
{
    const struct {
        std::string Domain;
        bool Ok;
    } cases[] = {
        {"korvane.example", true},
        {"a", true},
        {"Mail-1.Example.ORG", true},
        {"xn--bcher-kva.example", true},
        {"0.example", true},
        {std::string(63, 'a') + ".example", true},
        {std::string(64, 'a') + ".example", false},
        // With "www." the name may have 253 characters.
        {std::string(62, 'a') + "." + std::string(62, 'b') + "." + std::string(61, 'c') + "." + std::string(61, 'd'), true},
        {std::string(62, 'a') + "." + std::string(62, 'b') + "." + std::string(61, 'c') + "." + std::string(62, 'd'), false},
        {"", false},
        {"x@127.0.0.1:8080", false},   // user information: the request would go to 127.0.0.1
        {"x@127.0.0.1", false},
        {"example.org:8080", false},   // a port
        {"example.org/evil", false},   // a path
        {"example.org?q=1", false},    // a query
        {"example.org#top", false},
        {"example.org\\evil", false},
        {"exam ple.org", false},
        {" example.org", false},
        {"example.org\r\n", false},
        {"b\xfc" "cher.example", false},  // an IDN-looking name in another code page
        {"b%C3%BCcher.example", false},
        {"example..org", false},
        {".example.org", false},
        {"example.org.", false},
        {"-example.org", false},
        {"example-.org", false},
        {"exa_mple.org", false},
        {"[::1]", false},
        {"::1", false},
        // The user's own machine: "www.localhost" and "www.x.localhost" resolve to the loopback
        // address without asking any name server.
        {"localhost", false},
        {"LocalHost", false},
        {"x.localhost", false},
        {"a.b.LOCALHOST", false},
        {"localhost.example", true},
        {"mylocalhost", true},
        {"localhost-1", true},
        // Names that read as IPv4 addresses.
        {"127.0.0.1", false},
        {"10.1", false},
        {"2130706433", false},
        {"example.123", false},
        {"123.example", true},
        {"example.1a", true},
        {std::string("exam\0ple.org", 12), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsServerDomain(c.Domain), c.Ok) << c.Domain;
}

TEST(XServerListTest, KeepUsableDropsBadNamesAndBoundsTheList)
{
    TXServerCollection servers;
    // Rows "a" and "c" carry a user part with a port and a path. KeepUsable removes them, returns
    // 2 and leaves "b" and "d" in their order.
    FillServers(servers, {{"a", "x@127.0.0.1:80"}, {"b", "one.example"}, {"c", "two.example/p"}, {"d", "two.example"}});
    EXPECT_EQ(servers.KeepUsable(), 2);
    EXPECT_EQ(ServerRows(servers), (TServerRows{{"b", "one.example"}, {"d", "two.example"}}));

    // A long list keeps its first usable servers up to the bound.
    TServerRows many;
    // The blank in the first domain makes that row unusable. The 5000 good rows follow it, and
    // only the first MaxServerCount of them are kept, so the last one kept is "s" followed by
    // MaxServerCount - 1.
    many.push_back({"bad", "bad name"});
    for (int i = 0; i < 5000; ++i) many.push_back({"s" + std::to_string(i), "s" + std::to_string(i) + ".example"});
    // FillServers starts the collection over; otherwise "one.example" would still be item 0.
    FillServers(servers, many);
    EXPECT_EQ(servers.KeepUsable(), TXServerCollection::MaxServerCount);
    ASSERT_EQ(servers.Count(), TXServerCollection::MaxServerCount);
    EXPECT_EQ(servers.GetItem(0)->Domain, "s0.example");
    EXPECT_EQ(servers.GetItem(TXServerCollection::MaxServerCount - 1)->Domain,
              "s" + std::to_string(TXServerCollection::MaxServerCount - 1) + ".example");

    // Both domains are unusable, one holding a path and one empty, so nothing is kept and the
    // count is 0.
    FillServers(servers, {{"a", "a/b"}, {"b", ""}});
    EXPECT_EQ(servers.KeepUsable(), 0);
    EXPECT_EQ(servers.Count(), 0);
}

TEST(XServerListTest, RootTagIsWrittenAndRequired)
{
    TXServerCollection servers;
    FillServers(servers, {{"a", "x"}});
    TXServerTagFiler filer;
    filer.Attach(&servers);
    // RootTag replaces the group tag, so the text starts with "<list>\r\n" (8 characters) and ends
    // with "\r\n</list>" (9 characters).
    filer.RootTag = "list";
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text.substr(0, 8), "<list>\r\n");
    EXPECT_EQ(text.substr(text.size() - 9), "\r\n</list>");
    TXServerCollection back;
    TXServerTagFiler reader;
    reader.Attach(&back);
    // The reader needs the same RootTag to find the group.
    reader.RootTag = "list";
    EXPECT_TRUE(reader.MergeFromString(text, nullptr, false));
    EXPECT_EQ(ServerRows(back), ServerRows(servers));
    // The root's name is searched with its case.
    EXPECT_FALSE(reader.MergeFromString(ReplaceText("list>", "LIST>", text, true), nullptr, false));
    // Where the default group is simply absent, the read still succeeds with no rows. Here the
    // upper-cased root makes the read fail with xeRead.
    EXPECT_EQ(XError.GetCode(), xeRead);
}

}  // namespace
