/*
 * Checks TMailHeaders, which splits a header section into named fields, and TMailMessage, which
 * fills From, the recipients, the subject, the date and the message ID from those fields and keeps
 * the body lines. The field tests feed line vectors from SplitMailLines and compare names with
 * unfolded values. The limit tests show how TMailHeaderLimits caps the field count and the value
 * length and sets Truncated. The message tests parse whole texts and check the derived values,
 * including the decoding of encoded words and the address rules used to count recipients.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/MailHeaders.h"
#include "net/MailMessage.h"

namespace {

TEST(MailHeaders, FieldsTable)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<std::pair<std::string, std::string>> Fields;
    };
    // Unfolding removes only the line break, and the leading blanks or tab of a continuation stay
    // in the value, so "one\r\n two" gives "one two". Values are trimmed at both ends and names
    // keep their case. Lines that cannot belong to a field are skipped together with their
    // continuations.
    const Case cases[] = {
        {"simple", "From: a@b\r\nSubject: hi\r\n", {{"From", "a@b"}, {"Subject", "hi"}}},
        {"folded with blank", "Subject: one\r\n two\r\n", {{"Subject", "one two"}}},
        {"folded with tab", "Subject: one\r\n\ttwo\r\n", {{"Subject", "one\ttwo"}}},
        {"folded twice keeps blanks", "To: a@b,\r\n   c@d,\r\n\te@f\r\n", {{"To", "a@b,   c@d,\te@f"}}},
        {"value trimmed", "Subject:   padded   \r\n", {{"Subject", "padded"}}},
        {"no blank after colon", "Subject:tight\r\n", {{"Subject", "tight"}}},
        {"empty value", "Subject:\r\n", {{"Subject", ""}}},
        {"obsolete blank before colon", "Subject : old\r\n", {{"Subject", "old"}}},
        {"colon in value", "Subject: Re: a: b\r\n", {{"Subject", "Re: a: b"}}},
        {"continuation first is skipped", " stray\r\nSubject: x\r\n", {{"Subject", "x"}}},
        {"line without colon skipped", "garbage\r\nSubject: x\r\n", {{"Subject", "x"}}},
        {"mbox From_ line skipped", "From a@b Mon Jan 1 10:00:00 2019\r\nSubject: x\r\n", {{"Subject", "x"}}},
        {"invalid name drops its continuation", "Bad Name: v\r\n cont\r\nSubject: x\r\n", {{"Subject", "x"}}},
        {"ends at empty line", "Subject: x\r\n\r\nNot: a header\r\n", {{"Subject", "x"}}},
        {"lf only", "A: 1\nB: 2\n\nbody\n", {{"A", "1"}, {"B", "2"}}},
        {"duplicates kept in order", "Received: 1\r\nReceived: 2\r\n", {{"Received", "1"}, {"Received", "2"}}},
    };
    for (const Case& c : cases) {
        TMailHeaders h;
        h.Parse(SplitMailLines(c.Text));
        std::vector<std::pair<std::string, std::string>> got;
        for (const TMailHeaderField& f : h.Fields()) got.emplace_back(f.Name, f.Value);
        EXPECT_EQ(got, c.Fields) << c.Name;
        // None of these inputs reaches a limit.
        EXPECT_FALSE(h.Truncated()) << c.Name;
    }
}

TEST(MailHeaders, LookupLinesAndBody)
{
    TMailHeaders h;
    const std::vector<std::string> lines = {"Received: 1", "SUBJECT: first", " folded", "Subject: second", "", "body"};
    // Parse returns the index of the first body line: four header lines plus the empty line make
    // 5.
    EXPECT_EQ(h.Parse(lines), 5u);
    // Lookup ignores case. Value gives the first match with its fold joined, and Values gives
    // every match in order.
    EXPECT_EQ(h.Value("subject"), "first folded");
    EXPECT_EQ(h.Values("Subject"), (std::vector<std::string>{"first folded", "second"}));
    EXPECT_TRUE(h.Has("received"));
    EXPECT_FALSE(h.Has("Date"));
    EXPECT_EQ(h.Value("Date"), "");
    // Lines keeps the raw header lines, folds included, without the empty separator. Text joins
    // them with CR LF and adds no trailing break.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"Received: 1", "SUBJECT: first", " folded", "Subject: second"}));
    EXPECT_EQ(h.Text(), "Received: 1\r\nSUBJECT: first\r\n folded\r\nSubject: second");
}

TEST(MailHeaders, Bounds)
{
    TMailHeaderLimits limits;
    limits.MaxFields = 3;
    limits.MaxValueLength = 10;
    TMailHeaders h;
    // The fourth field is dropped by MaxFields and the third value is cut to its first 10
    // characters; either of these sets Truncated.
    h.Parse({"A: 1", "B: 2", "C: 0123456789abc", "D: 4"}, 0, limits);
    ASSERT_EQ(h.Fields().size(), 3u);
    EXPECT_EQ(h.Value("C"), "0123456789");
    EXPECT_FALSE(h.Has("D"));
    EXPECT_TRUE(h.Truncated());

    TMailHeaders folded;
    std::vector<std::string> lines = {"X: start"};
    for (int i = 0; i < 100; ++i) lines.push_back(" more text");
    // The cap also holds for a value that grows through folding.
    folded.Parse(lines, 0, limits);
    EXPECT_EQ(folded.Value("X").size(), 10u);
    EXPECT_TRUE(folded.Truncated());
}

class MailMessageTest : public ::testing::Test {
protected:
    // TZ is fixed to UTC so that the Date field converts to 43466.5.
    void SetUp() override
    {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
};

TEST_F(MailMessageTest, DerivedFields)
{
    TMailMessage m;
    m.ParseText(
        "Return-Path: <bounce@spam.example>\r\n"
        "From: \"Smith, Ann\" <ann@example.org>, second@example.org\r\n"
        "To: =?utf-8?Q?J=C3=BCrgen?= <j@x.de>,\r\n"
        "  bob@y.org\r\n"
        "Cc: carl@z.org\r\n"
        "Reply-To: Replies <r@example.org>\r\n"
        "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n"
        "  und mehr\r\n"
        "Message-ID:  <abc.123@example.org> \r\n"
        "Date: Tue, 1 Jan 2019 12:00:00 +0000\r\n"
        "\r\n"
        "Body line\r\n"
        "..stuffed stays raw\r\n");
    // Of the two From mailboxes only the first is kept. The quotes around a name with a comma are
    // removed on reading and put back by Text().
    EXPECT_EQ(m.From.Name, "Smith, Ann");
    EXPECT_EQ(m.From.Address, "ann@example.org");
    EXPECT_EQ(m.From.Text(), "\"Smith, Ann\" <ann@example.org>");
    ASSERT_EQ(m.Recipients.size(), 2u);
    // Encoded words in names are decoded, and a UTF-8 word comes back as single-byte text.
    EXPECT_EQ(m.Recipients[0].Text(), "J\xFCrgen <j@x.de>");
    EXPECT_EQ(m.Recipients[1].Address, "bob@y.org");
    ASSERT_EQ(m.CCList.size(), 1u);
    ASSERT_EQ(m.ReplyTo.size(), 1u);
    EXPECT_EQ(m.ReplyTo[0].Text(), "Replies <r@example.org>");
    // The decoded subject keeps the fold's two blanks, while the raw field still holds the encoded
    // word.
    EXPECT_EQ(m.Subject, "Gr\xFC\xDF" "e  und mehr");
    EXPECT_EQ(m.Headers().Value("Subject"), "=?iso-8859-1?Q?Gr=FC=DFe?=  und mehr");
    // The message ID is trimmed of its surrounding blanks.
    EXPECT_EQ(m.MsgId, "<abc.123@example.org>");
    EXPECT_DOUBLE_EQ(m.Date, 43466.5);
    EXPECT_EQ(m.Headers().Value("Return-Path"), "<bounce@spam.example>");
    // Body lines are kept as written, and a doubled leading dot is not reduced.
    EXPECT_EQ(m.Body(), (std::vector<std::string>{"Body line", "..stuffed stays raw"}));
}

// The sender the filters judge and the number of recipients, from whole header sections.
TEST_F(MailMessageTest, SenderAndRecipientCount)
{
    struct Case {
        const char* Name;
        std::string Header;
        std::string Sender;   // From.Address
        std::string Name_;    // From.Name
        size_t Recipients;    // To
    };
    // An unclosed '<' ends the address at the next comma, so the following entry is not swallowed
    // into it. Group names and empty groups add no recipient. A comma inside quotes or inside an
    // encoded word does not split entries.
    const Case cases[] = {
        {"unclosed bracket swallows nothing", "From: Joe <joe@x.com, Evil <evil@y.com>\r\nTo: a@b.c\r\n", "joe@x.com",
         "Joe", 1},
        {"unclosed bracket before a bare address", "From: Joe <joe@x.com, ann@y.com\r\n", "joe@x.com", "Joe", 0},
        {"two recipients despite an unclosed bracket", "From: a@b.c\r\nTo: Ann <ann@x.com, Bob <bob@y.com>\r\n",
         "a@b.c", "", 2},
        {"quoted comma", "From: \"Smith, Joe\" <joe@x.com>\r\nTo: \"Doe, Ann\" <ann@x.com>, bob@y.com\r\n", "joe@x.com",
         "Smith, Joe", 2},
        {"group", "From: joe@x.com\r\nTo: team: ann@x.com, Bob <bob@y.com>;, carl@z.com\r\n", "joe@x.com", "", 3},
        {"empty group", "From: joe@x.com\r\nTo: undisclosed-recipients:;\r\n", "joe@x.com", "", 0},
        {"encoded name with a comma", "From: =?iso-8859-1?Q?M=FCller,_Joe?= <joe@x.com>\r\nTo: a@b.c, d@e.f\r\n",
         "joe@x.com", "M\xFCller, Joe", 2},
    };
    for (const Case& c : cases) {
        TMailMessage m;
        m.ParseText(c.Header);
        EXPECT_EQ(m.From.Address, c.Sender) << c.Name;
        EXPECT_EQ(m.From.Name, c.Name_) << c.Name;
        // Recipients counts the To field only, so a header without To gives zero.
        EXPECT_EQ(m.Recipients.size(), c.Recipients) << c.Name;
    }
}

TEST_F(MailMessageTest, MissingFields)
{
    TMailMessage m;
    // A date that does not parse leaves Date at 0.0, and absent fields stay empty.
    m.ParseText("X-Spam: yes\r\nDate: someday\r\n");
    EXPECT_EQ(m.MsgId, "");
    EXPECT_EQ(m.From.Address, "");
    EXPECT_EQ(m.From.Text(), "");
    EXPECT_TRUE(m.Recipients.empty());
    EXPECT_EQ(m.Subject, "");
    EXPECT_DOUBLE_EQ(m.Date, 0.0);
    EXPECT_TRUE(m.Body().empty());
    EXPECT_EQ(m.Headers().Text(), "X-Spam: yes\r\nDate: someday");

    // Parsing again starts afresh.
    m.ParseText("Subject: new\r\n");
    EXPECT_EQ(m.Subject, "new");
    // Only the new field is left, so earlier fields are cleared rather than merged.
    EXPECT_EQ(m.Headers().Fields().size(), 1u);
}

}  // namespace
