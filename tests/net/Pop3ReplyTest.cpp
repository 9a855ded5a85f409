/*
 * Table-driven checks of the POP3 reply helpers: the status-line parser, the multi-line reader,
 * STAT and octet-count parsing, and APOP timestamp extraction with an MD5 digest. The multi-line
 * reader takes one line at a time without its CRLF. It rewrites each line in place to remove
 * dot-stuffing and reports a step: data, end, or a broken byte or line budget. One test feeds a
 * whole reply through platform::TLineBuffer in pieces of several sizes, so the reader's output
 * must not depend on how the bytes arrive.
 */
#include <gtest/gtest.h>

#include "net/Md5.h"
#include "net/Pop3Reply.h"
#include "platform/LineBuffer.h"

namespace {

// The status word must open the line exactly, in any case ("+ok"). "+OKAY", a leading space, an
// empty line, or another protocol's reply is invalid. Spaces after the word are dropped, so "+ok
// spaced" gives "spaced".
TEST(Pop3Reply, StatusLines)
{
    struct Case {
        const char* Line;
        bool Valid;
        bool Ok;
        const char* Text;
    };
    const Case cases[] = {
        {"+OK", true, true, ""},
        {"+OK 2 320", true, true, "2 320"},
        {"+ok  spaced", true, true, "spaced"},
        {"-ERR", true, false, ""},
        {"-ERR [AUTH] Authentication failed.", true, false, "[AUTH] Authentication failed."},
        {"+OKAY", false, false, ""},
        {" +OK", false, false, ""},
        {"", false, false, ""},
        {"* OK imap", false, false, ""},
        {"250 smtp", false, false, ""},
    };
    for (const Case& c : cases) {
        const TPop3Status s = Pop3ParseStatus(c.Line);
        EXPECT_EQ(s.Valid, c.Valid) << c.Line;
        EXPECT_EQ(s.Ok, c.Ok) << c.Line;
        EXPECT_EQ(s.Text, c.Text) << c.Line;
    }
}

TEST(Pop3Reply, MultiLineUnstuffsAndEnds)
{
    // First argument is the byte budget and second the line budget, as MultiLineBounds shows.
    TPop3MultiLineReader reader(1000, 100);
    struct Step {
        std::string In;
        TPop3MultiLineReader::TStep Step;
        std::string Out;
    };
    // Only one leading dot is removed: ".." gives ".", "...leading dots" gives "..leading dots",
    // and ". not the end" loses its dot but is still data. Only a lone "." ends the reply, and
    // that line is left unchanged.
    const Step steps[] = {
        {"Subject: x", TPop3MultiLineReader::TStep::Data, "Subject: x"},
        {"", TPop3MultiLineReader::TStep::Data, ""},
        {"..", TPop3MultiLineReader::TStep::Data, "."},
        {"...leading dots", TPop3MultiLineReader::TStep::Data, "..leading dots"},
        {". not the end", TPop3MultiLineReader::TStep::Data, " not the end"},
        {".", TPop3MultiLineReader::TStep::End, "."},
    };
    for (const Step& s : steps) {
        std::string line = s.In;
        EXPECT_EQ(reader.Push(line), s.Step) << s.In;
        EXPECT_EQ(line, s.Out) << s.In;
    }
    // Lines counts the five data lines but not the terminator.
    EXPECT_TRUE(reader.Finished());
    EXPECT_EQ(reader.Lines(), 5);
}

TEST(Pop3Reply, MultiLineBounds)
{
    {
        TPop3MultiLineReader reader(10, 100);
        // Each line is charged with its CRLF: 8 + 2 = 10 fits a budget of 10. The empty line b
        // adds 2 more (12 > 10), so it fails.
        std::string a = "12345678";  // 10 bytes with CRLF: fits exactly
        EXPECT_EQ(reader.Push(a), TPop3MultiLineReader::TStep::Data);
        std::string b;
        EXPECT_EQ(reader.Push(b), TPop3MultiLineReader::TStep::TooManyBytes);
        std::string end = ".";
        // Once a budget is broken, every later push, even the terminator, reports the same
        // failure.
        EXPECT_EQ(reader.Push(end), TPop3MultiLineReader::TStep::TooManyBytes) << "stays failed";
    }
    {
        // Line budget of 2: the third data line breaks it.
        TPop3MultiLineReader reader(1000, 2);
        std::string l = "x";
        EXPECT_EQ(reader.Push(l), TPop3MultiLineReader::TStep::Data);
        EXPECT_EQ(reader.Push(l), TPop3MultiLineReader::TStep::Data);
        EXPECT_EQ(reader.Push(l), TPop3MultiLineReader::TStep::TooManyLines);
    }
}

TEST(Pop3Reply, TrickledReplyReadsTheSame)
{
    const std::string wire = "+OK 27 octets\r\nSubject: a\r\n\r\n..dot\r\nlast\r\n.\r\n";
    // The wire is 45 bytes long, so a 64-byte piece delivers the whole reply in one Append, while
    // 1-byte pieces split every CRLF.
    for (size_t piece : {1, 2, 5, 64}) {
        platform::TLineBuffer buffer;
        TPop3MultiLineReader reader(1000, 100);
        std::vector<std::string> data;
        std::string status;
        std::string line;
        for (size_t pos = 0; pos < wire.size(); pos += piece) {
            buffer.Append(std::string_view(wire).substr(pos, piece));
            while (buffer.Take(line, 100) == platform::TLineBuffer::TTake::Line) {
                // The first complete line is the status line. Every later line goes to the reader,
                // and only Data steps are kept, so the terminating "." is not collected.
                if (status.empty()) {
                    status = line;
                } else if (reader.Push(line) == TPop3MultiLineReader::TStep::Data) {
                    data.push_back(line);
                }
            }
        }
        // "27 octets" in the status text yields 27, whatever the piece size.
        EXPECT_EQ(Pop3ReplyOctets(Pop3ParseStatus(status).Text), 27) << piece;
        EXPECT_EQ(data, (std::vector<std::string>{"Subject: a", "", ".dot", "last"})) << piece;
        EXPECT_TRUE(reader.Finished()) << piece;
    }
}

TEST(Pop3Reply, Numbers)
{
    struct Case {
        const char* Text;
        bool Ok;
        int32_t Count;
        int64_t Octets;
    };
    // Count must fit int32 (2147483647 passes, 2147483648 fails) and octets must fit int64
    // (9223372036854775808 is one past the maximum). Negative, non-digit or hex values fail, and
    // so does a missing second number. Words after the two numbers are ignored.
    const Case cases[] = {
        {"2 320", true, 2, 320},
        {"0 0", true, 0, 0},
        {"3 4000000000 extra words", true, 3, 4000000000},
        {"2147483647 1", true, 2147483647, 1},
        {"2147483648 1", false, 0, 0},
        {"1 9223372036854775808", false, 0, 0},
        {"-1 5", false, 0, 0},
        {"two 5", false, 0, 0},
        {"5", false, 0, 0},
        {"", false, 0, 0},
        {"1 0x10", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t count = -7;
        int64_t octets = -7;
        EXPECT_EQ(Pop3ParseStat(c.Text, count, octets), c.Ok) << c.Text;
        // Outputs start at -7 and are checked only on success, so what a failed parse leaves in
        // them is not pinned down.
        if (c.Ok) {
            EXPECT_EQ(count, c.Count) << c.Text;
            EXPECT_EQ(octets, c.Octets) << c.Text;
        }
    }
    // Pop3ReplyOctets yields 0 when the text does not start with a number, is empty, or holds a
    // number too large to represent.
    EXPECT_EQ(Pop3ReplyOctets("1234 octets"), 1234);
    EXPECT_EQ(Pop3ReplyOctets(""), 0);
    EXPECT_EQ(Pop3ReplyOctets("message follows"), 0);
    EXPECT_EQ(Pop3ReplyOctets("99999999999999999999 octets"), 0);
}

// A timestamp must be a closed <...> part that holds an @ and no space; otherwise the result is
// empty. Characters such as '=' inside are kept.
TEST(Pop3Reply, ApopTimestampAndDigest)
{
    EXPECT_EQ(Pop3ApopTimestamp("POP3 server ready <1896.697170952@dbc.mtview.ca.us>"),
              "<1896.697170952@dbc.mtview.ca.us>");
    EXPECT_EQ(Pop3ApopTimestamp("Dovecot ready. <2b76.1.6b1f86b4.RODLSXFT6Jo3IywkLT1exg==@vm>"),
              "<2b76.1.6b1f86b4.RODLSXFT6Jo3IywkLT1exg==@vm>");
    EXPECT_EQ(Pop3ApopTimestamp("ready"), "");
    EXPECT_EQ(Pop3ApopTimestamp("ready <no-at-sign>"), "");
    EXPECT_EQ(Pop3ApopTimestamp("ready <a b@c>"), "");
    EXPECT_EQ(Pop3ApopTimestamp("ready <unclosed@x"), "");
    // The example of RFC 1939.
    EXPECT_EQ(Md5Hex("<1896.697170952@dbc.mtview.ca.us>tanstaaf"), "c4c9334bac560ecc979e58001b3e22fb");
}

}  // namespace
