/*
 * Tests of SMTP reply parsing. TSmtpReplyReader takes reply lines one at a time and reports
 * whether it needs more, whether the reply is complete, or why it is rejected. SmtpParseExtensions
 * turns a finished EHLO reply into extension and AUTH mechanism lookups.
 */
#include <gtest/gtest.h>

#include "net/SmtpReply.h"

namespace {

using TStep = TSmtpReplyReader::TStep;

TEST(SmtpReply, ReaderTable)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        TStep Last;
        int Code;
        std::vector<std::string> Text;
    };
    // Codes 199 and 600 are refused, as are non-digits and lines shorter than three characters.
    // The separator must be a space or a hyphen. When the code changes, the reply keeps the first
    // code and its lines.
    const Case cases[] = {
        {"single", {"250 OK"}, TStep::Done, 250, {"OK"}},
        {"code only", {"250"}, TStep::Done, 250, {""}},
        {"multi-line", {"250-mail.example", "250-SIZE 100", "250 HELP"}, TStep::Done, 250, {"mail.example", "SIZE 100", "HELP"}},
        {"unfinished", {"250-a"}, TStep::More, 250, {"a"}},
        {"codes differ", {"250-a", "251 b"}, TStep::Malformed, 250, {"a"}},
        {"not a number", {"OK 250"}, TStep::Malformed, 0, {}},
        {"code too small", {"199 x"}, TStep::Malformed, 0, {}},
        {"code too big", {"600 x"}, TStep::Malformed, 0, {}},
        {"bad separator", {"250+x"}, TStep::Malformed, 0, {}},
        {"short", {"25"}, TStep::Malformed, 0, {}},
    };
    for (const Case& c : cases) {
        TSmtpReplyReader reader;
        TStep last = TStep::More;
        for (const std::string& line : c.Lines) last = reader.Push(line);
        EXPECT_EQ(last, c.Last) << c.Name;
        EXPECT_EQ(reader.Reply().Code, c.Code) << c.Name;
        EXPECT_EQ(reader.Reply().Lines, c.Text) << c.Name;
    }
}

TEST(SmtpReply, LineBoundAndNextReply)
{
    TSmtpReplyReader reader(3);
    EXPECT_EQ(reader.Push("250-a"), TStep::More);
    EXPECT_EQ(reader.Push("250-b"), TStep::More);
    EXPECT_EQ(reader.Push("250-c"), TStep::More);
    // With a limit of 3 lines, the fourth line is refused even though it would have completed the
    // reply.
    EXPECT_EQ(reader.Push("250 d"), TStep::TooManyLines);

    TSmtpReplyReader next;
    EXPECT_EQ(next.Push("220 hello"), TStep::Done);
    // Pushing into a reader that reported Done starts a new reply, so only the 354 line is kept.
    EXPECT_EQ(next.Push("354 go on"), TStep::Done) << "a finished reply starts the next";
    EXPECT_EQ(next.Reply().Code, 354);
    EXPECT_EQ(next.Reply().Lines.size(), 1u);
}

// The first EHLO line is the greeting and not an extension. Lookups ignore case, and AUTH
// mechanisms are taken from both the "AUTH LOGIN plain" form and the "AUTH=CRAM-MD5" form.
TEST(SmtpReply, Extensions)
{
    TSmtpReply ehlo;
    ehlo.Code = 250;
    ehlo.Lines = {"mail.example greets you", "SIZE 33554432", "8BITMIME", "AUTH LOGIN plain", "AUTH=CRAM-MD5"};
    const TSmtpExtensions ext = SmtpParseExtensions(ehlo);
    EXPECT_TRUE(ext.Has("size"));
    EXPECT_TRUE(ext.Has("8BITMIME"));
    EXPECT_TRUE(ext.Has("AUTH"));
    EXPECT_FALSE(ext.Has("MAIL.EXAMPLE"));
    EXPECT_TRUE(ext.HasAuth("PLAIN"));
    EXPECT_TRUE(ext.HasAuth("login"));
    EXPECT_TRUE(ext.HasAuth("CRAM-MD5"));
    EXPECT_FALSE(ext.HasAuth("XOAUTH2"));
}

}  // namespace
