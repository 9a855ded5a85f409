// Server answers (CgiAnswer): parsing, loading into a filer with the caller's mode, error
// answers, cut-off answers, and the query parameters.
#include <gtest/gtest.h>

#include "TagTextTestUtil.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XTagCgi.h"

using namespace tagtest;

namespace {

// A list holding one server "a" whose domain is x.example. Any load of it that succeeds gives the
// single row {"a", "x.example"} that the load table expects.
const std::string ServerText = "<servers><server name=\"a\"><domain>x.example</domain></server></servers>";

// Each row builds an answer with Answer(code, format, payload) and checks the three fields Parse
// fills. By the rows, Data is filled only for code 1 with format 0 (taken as is) or format 1
// (decoded). Other codes and formats leave Data empty. A missing or non-numeric status gives Code
// 0 even when cgi_data is present. Data runs up to the last close tag and is not unescaped.
TEST(XTagCgiTest, ParseTable)
{
    const struct {
        const char* Label;
        std::string Answer;
        int32_t Code;
        int32_t Format;
        std::string Data;
    } cases[] = {
        {"format 0", Answer("1", "0", "<a>b</a>"), 1, 0, "<a>b</a>"},
        {"format 1", Answer("1", "1", BaseEncode("<a>b</a>", 25)), 1, 1, "<a>b</a>"},
        {"format 1 with line breaks between groups", Answer("1", "1", "\r\n" + BaseEncode("ab", 25) + "\r\n"), 1, 1,
         "\r\nab\r"},  // the last character begins no group
        {"other format", Answer("1", "7", "x"), 1, 7, ""},
        {"error answer", Answer("2", "0", "x"), 2, 0, ""},
        {"code 3", Answer("3", "0", "x"), 3, 0, ""},
        {"no status", "<cgi_data>x</cgi_data>", 0, 0, ""},
        {"code not a number", Answer("one", "0", "x"), 0, 0, ""},
        {"tags in any case", "<CGI_Status><Code>1</CODE></cgi_status><CGI_DATA>d</cgi_data>", 1, 0, "d"},
        {"payload holding the close tag", Answer("1", "0", "a</cgi_data>b"), 1, 0, "a</cgi_data>b"},
        {"payload not unescaped", Answer("1", "0", "&amp;"), 1, 0, "&amp;"},
    };
    // A fresh TXTagCgi per row keeps fields from an earlier row from passing a later check.
    for (const auto& c : cases) {
        TXTagCgi cgi;
        cgi.Parse(c.Answer);
        EXPECT_EQ(cgi.Code, c.Code) << c.Label;
        EXPECT_EQ(cgi.Format, c.Format) << c.Label;
        EXPECT_EQ(cgi.Data, c.Data) << c.Label;
    }
}

// Result is what LoadCgiAnswer returns, Code is the XError code afterwards, and Servers is the
// rows left in the collection.
struct TLoadCase {
    const char* Label;
    std::string Answer;
    bool Result;
    int32_t Code;
    TServerRows Servers;
};

// Every row starts from the one row "old", with the filer in flmMerge, and asks for flmReplace.
// Code 1 replaces the rows, so an empty data element empties the collection. Code 2 returns true
// but sets xeServerError and loads nothing. Every other row returns false with xeRead and keeps
// "old".
TEST(XTagCgiTest, LoadCgiAnswerTable)
{
    const TServerRows before{{"old", "o"}};
    const TServerRows loaded{{"a", "x.example"}};
    const TLoadCase cases[] = {
        {"code 1, format 0", Answer("1", "0", ServerText), true, 0, loaded},
        {"code 1, format 1", Answer("1", "1", BaseEncode(ServerText, 25)), true, 0, loaded},
        {"code 2", Answer("2", "0", ServerText), true, xeServerError, before},
        {"code 3", Answer("3", "0", ServerText), false, xeRead, before},
        {"no cgi_status", "<cgi_data>" + ServerText + "</cgi_data>", false, xeRead, before},
        {"cut off inside the data", Answer("1", "0", ServerText).substr(0, 80), false, xeRead, before},
        {"no data element", "<cgi_status><code>1</code></cgi_status>", false, xeRead, before},
        {"unknown format", Answer("1", "2", ServerText), false, xeRead, before},
        {"empty data element", Answer("1", "0", ""), true, 0, {}},
    };
    for (const auto& c : cases) {
        TXServerCollection servers;
        FillServers(servers, before);
        TXServerTagFiler filer;
        filer.Attach(&servers);
        filer.Mode = flmMerge;
        // Cleared so a code left by an earlier row cannot satisfy the code check.
        XError.Clear();
        EXPECT_EQ(LoadCgiAnswer(filer, c.Answer, flmReplace), c.Result) << c.Label;
        EXPECT_EQ(XError.GetCode(), c.Code) << c.Label << ": " << XError.GetMessage();
        EXPECT_EQ(ServerRows(servers), c.Servers) << c.Label;
        // The mode passed to LoadCgiAnswer holds only for that load; the filer's own flmMerge is
        // back afterwards on success and on failure alike.
        EXPECT_EQ(filer.Mode, flmMerge) << c.Label;
    }
}

// RootTag is set so the payload's own root is refused after LoadCgiAnswer has switched to
// flmReplace. The test shows the failure still puts flmUpdate back and leaves the single "old"
// row.
TEST(XTagCgiTest, ModeIsPutBackWhenTheLoadFails)
{
    TXServerCollection servers;
    FillServers(servers, {{"old", "o"}});
    TXServerTagFiler filer;
    filer.Attach(&servers);
    filer.RootTag = "needed";  // the payload lacks it: the load fails
    filer.Mode = flmUpdate;
    EXPECT_FALSE(LoadCgiAnswer(filer, Answer("1", "0", ServerText), flmReplace));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(filer.Mode, flmUpdate);
    EXPECT_EQ(ServerRows(servers), (TServerRows{{"old", "o"}}));
}

// BuildCgiQuery drops what the list held ("stale") and appends id, app, cgi and lg in that order.
// The language goes out as lowercase hex padded to four digits: 1031 is 0x407, giving "0407".
// 0x12345 needs five digits and is not cut.
TEST(XTagCgiTest, QueryParameters)
{
    TStringList params;
    params.Add("stale");
    BuildCgiQuery("c1", "qb5", "ads", 9, params);
    EXPECT_EQ(params.ToVector(), (std::vector<std::string>{"id=c1", "app=qb5", "cgi=ads", "lg=0009"}));
    const struct {
        uint32_t Id;
        const char* Text;
    } langs[] = {{9, "lg=0009"}, {1031, "lg=0407"}, {0, "lg=0000"}, {0xABCD, "lg=abcd"}, {0x12345, "lg=12345"}};
    for (const auto& l : langs) {
        TStringList one;
        AddLangParam(l.Id, one);
        EXPECT_EQ(one.ToVector(), std::vector<std::string>{l.Text}) << l.Id;
    }
    TStringList kv;
    AddQueryParam("k", "v", kv);
    EXPECT_EQ(kv.ToVector(), std::vector<std::string>{"k=v"});
}

}  // namespace
