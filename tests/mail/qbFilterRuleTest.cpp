// EvaluateRule: every kind of test, the term it records, and the texts a body test reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XGraphics.h"
#include "foundation/XObjectText.h"
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"

namespace {

// A node with the given test and terms whose yes branch deletes and no branch leaves.
struct RuleFixture {
    TKvXSkinTFilterBase filter;
    TqbMailLogCollection messages;
    TKvXBTFilterItem* node = nullptr;
    TqbMailLogItem* msg = nullptr;

    RuleFixture()
    {
        node = filter.Data()->Add();
        node->YesAction = raDelete;
        node->NoAction = raLeave;
        node->YesNext = 7;
        node->NoNext = 8;
        msg = messages.Add();
    }
    void Terms(const std::vector<std::string>& terms)
    {
        node->TextList()->Clear();
        for (const auto& t : terms) node->TextList()->Add(t);
    }
    // Runs the node; returns whether the test held (the yes branch was taken).
    bool Holds(TqbFilterAction test, std::string* term = nullptr)
    {
        node->SetTFAction(test);
        TqbFilterAction action = faNone;
        std::string t = "stale";
        const TqbResultAction r = node->EvaluateRule(*msg, action, t);
        EXPECT_EQ(action, test);
        EXPECT_EQ(node->NextRule, r == raDelete ? 7 : 8);
        if (term) *term = t;
        return r == raDelete;
    }
};

void fillFields(TqbMailLogItem& m)
{
    m.SetMSender("John Smith <john@example.com>");
    m.SetMFrom("John Smith");
    m.SetEmail("john@example.com");
    m.SetMSubject("Cheap Watches here");
    m.SetMTo("me@home.net");
    m.SetMReplyTo("");
    m.SetMReturnPath("<bounce@lists.example.com>");
}

TEST(EvaluateRuleTest, FieldTestsHitAndRecordTheirTerm)
{
    struct Row {
        TqbFilterAction test;
        std::vector<std::string> terms;
        bool holds;
        const char* term;
    } rows[] = {
        {faFromEmpty, {}, false, ""},
        {faReplyToEmpty, {}, true, ""},
        {faFromIs, {"JOHN SMITH"}, true, "JOHN SMITH"},          // Is ignores case
        {faFromIs, {"John"}, false, ""},                         // Is is the whole field
        {faFromContain, {"ohn"}, true, "ohn"},
        {faFromContain, {"zzz", "SMITH", "john"}, true, "john"},  // first in sorted order
        {faFromNotContain, {"zzz"}, true, ""},
        {faFromNotContain, {"smith"}, false, "smith"},            // term stays as the search left it
        {faFromContain, {}, false, ""},                           // no terms: no match
        {faFromNotContain, {}, true, ""},
        {faSenderContain, {"<john@"}, true, "<john@"},
        {faMailIs, {"John@Example.com"}, true, "John@Example.com"},
        {faMailContain, {"example.org"}, false, ""},
        {faSubjectContain, {"watch"}, true, "watch"},             // no word boundaries
        {faSubjectIs, {"cheap watches here"}, true, "cheap watches here"},
        {faToNotContain, {"home"}, false, "home"},
        {faReplyToIs, {"x"}, false, ""},
        {faReturnPathContain, {"BOUNCE"}, true, "BOUNCE"},
        {faNone, {"john"}, false, ""},
    };
    for (const Row& r : rows) {
        RuleFixture f;
        fillFields(*f.msg);
        f.Terms(r.terms);
        std::string term;
        EXPECT_EQ(f.Holds(r.test, &term), r.holds) << FilterActionInfo.Names[r.test];
        EXPECT_EQ(term, r.term) << FilterActionInfo.Names[r.test];
    }
}

TEST(EvaluateRuleTest, AndTermsNeedsEveryTerm)
{
    RuleFixture f;
    fillFields(*f.msg);
    f.node->AndTerms = true;
    f.Terms({"watches", "cheap"});
    std::string term;
    EXPECT_TRUE(f.Holds(faSubjectContain, &term));
    EXPECT_EQ(term, "cheap && watches && ");  // sorted, each followed by the separator
    EXPECT_FALSE(f.Holds(faSubjectNotContain, &term));
    EXPECT_EQ(term, "cheap && watches && ");

    f.Terms({"cheap", "rolex"});
    EXPECT_FALSE(f.Holds(faSubjectContain, &term));
    EXPECT_EQ(term, "");
    EXPECT_TRUE(f.Holds(faSubjectNotContain, &term));
    EXPECT_EQ(term, "");

    f.Terms({"cheap", "John"});  // an Is test ignores AndTerms
    EXPECT_FALSE(f.Holds(faFromIs, &term));
    f.Terms({"nobody", "John Smith"});
    EXPECT_TRUE(f.Holds(faFromIs, &term));
    EXPECT_EQ(term, "John Smith");
}

TEST(EvaluateRuleTest, SizeTests)
{
    struct Row {
        TqbFilterAction test;
        int32_t limit;
        int32_t size;
        bool holds;
    } rows[] = {
        {faSizeGreater, 1023, 5000, false},  // a limit under 1024 never matches
        {faSizeGreater, 1024, 1025, true},
        {faSizeGreater, 1024, 1024, false},
        {faSizeLess, 10, 9, true},
        {faSizeLess, 10, 10, false},
        {faSizeLess, 0, -1, true},           // no threshold
        {faSizeIs, 1023, 1023, true},
        {faSizeIs, 1023, 1024, false},
    };
    for (const Row& r : rows) {
        RuleFixture f;
        f.node->Bytes = r.limit;
        f.msg->MBytes = r.size;
        EXPECT_EQ(f.Holds(r.test), r.holds) << FilterActionInfo.Names[r.test] << " " << r.limit << " " << r.size;
    }
}

TEST(EvaluateRuleTest, HeaderTestReadsTheHeaderLines)
{
    RuleFixture f;
    f.msg->MHeader()->Add("From: a@b.c");
    f.msg->MHeader()->Add("X-Spam-Flag: YES");
    f.Terms({"x-spam-flag: yes"});
    std::string term;
    EXPECT_TRUE(f.Holds(faHeaderContain, &term));
    EXPECT_EQ(term, "x-spam-flag: yes");
    f.Terms({"b.c\r\nX-SPAM"});  // the lines are joined with CR LF
    EXPECT_TRUE(f.Holds(faHeaderContain));
    f.Terms({"no such"});
    EXPECT_TRUE(f.Holds(faHeaderNotContain));
}

// A message whose header is two lines and whose body is "BODY1".."BODY9", one per line.
struct BodyFixture : RuleFixture {
    std::string head = "From: a@b.c\r\nSubject: in the head\r\n";
    BodyFixture()
    {
        msg->MHeader()->Add("From: a@b.c");
        msg->MHeader()->Add("Subject: in the head");
        std::string body;
        for (int i = 1; i <= 9; ++i) body += "body" + std::to_string(i) + "\r\n";
        msg->SetMessageText(head + "\r\n" + body);
        msg->SetPartialText(head + "\r\nbody1\r\nbody2\r\nbody3\r\nbody4\r\nbody5\r\n");
    }
};

TEST(EvaluateRuleTest, BodyTestSkipsTheHeaderPart)
{
    BodyFixture f;
    f.Terms({"in the head"});
    EXPECT_FALSE(f.Holds(faBodyContain));
    EXPECT_TRUE(f.Holds(faBodyNotContain));
    f.Terms({"BODY9"});
    EXPECT_TRUE(f.Holds(faBodyContain));
}

TEST(EvaluateRuleTest, BodyTestReadsPartialTextOnlyWhenEnoughLinesWereFetched)
{
    struct Row {
        int32_t bodyLines;
        int32_t linesFetched;
        bool seesLine9;  // true: the whole message was searched
    } rows[] = {
        {5, 5, false}, {3, 5, false}, {5, 4, true}, {0, 5, true}, {6, 5, true},
    };
    for (const Row& r : rows) {
        BodyFixture f;
        f.node->SetBodyLines(r.bodyLines);
        f.msg->LinesFetched = r.linesFetched;
        f.Terms({"body9"});
        EXPECT_EQ(f.Holds(faBodyContain), r.seesLine9) << r.bodyLines << " of " << r.linesFetched;
    }
    BodyFixture f;  // an empty PartialText is never used
    f.msg->SetPartialText("");
    f.msg->LinesFetched = 5;
    f.node->SetBodyLines(5);
    f.Terms({"body9"});
    EXPECT_TRUE(f.Holds(faBodyContain));
}

TEST(EvaluateRuleTest, BodyTestWithoutText)
{
    // Never fetched: an empty text, so Contain fails and NotContain holds.
    RuleFixture f;
    f.Terms({"x"});
    EXPECT_FALSE(f.Holds(faBodyContain));
    EXPECT_TRUE(f.Holds(faBodyNotContain));

    // Needed but the fetch failed: neither branch is taken; the message is left alone.
    f.msg->TextFetchFailed = true;
    for (TqbFilterAction test : {faBodyContain, faBodyNotContain}) {
        f.node->SetTFAction(test);
        TqbFilterAction action = faNone;
        std::string term = "stale";
        EXPECT_EQ(f.node->EvaluateRule(*f.msg, action, term), raLeave);
        EXPECT_EQ(f.node->NextRule, -1);
        EXPECT_EQ(action, test);
        EXPECT_EQ(term, "");
    }
    // A failed later fetch does not hide the text that did arrive.
    f.msg->SetMessageText("Subject: s\r\n\r\nx marks\r\n");
    EXPECT_TRUE(f.Holds(faBodyContain));
}

TEST(EvaluateRuleTest, TermsFollowChangesOfTheListAndTheMessage)
{
    RuleFixture f;
    fillFields(*f.msg);
    f.Terms({"rolex"});
    EXPECT_FALSE(f.Holds(faSubjectContain));
    f.node->TextList()->Add("WATCH");
    EXPECT_TRUE(f.Holds(faSubjectContain));
    f.msg->SetMSubject("nothing");
    EXPECT_FALSE(f.Holds(faSubjectContain));
    f.msg->MHeader()->Add("X-Rolex: 1");
    EXPECT_TRUE(f.Holds(faHeaderContain));
    f.msg->MHeader()->Clear();
    EXPECT_FALSE(f.Holds(faHeaderContain));
}

}  // namespace

// The font's smoothing and the filter tests both name a value faNone; one file holds both, and
// each keeps its meaning and its stored name.
TEST(EvaluateRuleTest, NoTestBesideTheFontsNoSmoothing)
{
    RuleFixture f;
    f.Terms({""});
    fillFields(*f.msg);
    EXPECT_FALSE(f.Holds(faNone));
    EXPECT_EQ(std::string(FilterActionInfo.Names[faNone]), "faNone");

    TXFont font(96);
    font.SetAliasing(TXAliasing::faNone);
    std::string text;
    WritePropertiesText(font, text, 0);
    EXPECT_NE(text.find("Aliasing = faNone"), std::string::npos) << text;
    TOTObject parsed;
    std::string error;
    ASSERT_TRUE(ParseObjectText("object F: TXFont\n" + text + "\nend\n", parsed, error)) << error;
    TXFont copy(96);
    ApplyObjectTextProperties(copy, parsed.props);
    EXPECT_EQ(copy.Aliasing(), TXAliasing::faNone);
}
