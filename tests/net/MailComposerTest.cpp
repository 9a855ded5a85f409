/*
 * Builds outgoing mails with ComposeMail and reads each result back through TMailMessage, so every
 * check goes through the parser rather than through raw text. The fixture fills one ASCII mail in
 * SetUp, and each test changes single fields before calling Compose. The cases cover the plain
 * layout, values that carry line breaks or bad addresses, 8-bit text that must become
 * quoted-printable and encoded words, subjects passed as already encoded header text, and line
 * length around encoded names. A last table checks the address test on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/EncodedWords.h"
#include "net/MailComposer.h"
#include "net/MailMessage.h"

namespace {

class MailComposerTest : public ::testing::Test {
protected:
    // TZ is forced to UTC so that Date 43466.5, day 43466 plus half a day, is written as 12:00:00
    // with offset +0000.
    void SetUp() override
    {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        mail.From = {"Quellbox User", "me@example.org"};
        mail.To = {{"", "sender@spam.example"}};
        mail.Subject = "RE: Hello";
        mail.Date = 43466.5;
        mail.Body = {"Your message was deleted.", "", "Bye"};
        mail.MailAgent = "Quellbox 5.0";
    }

    // A failing ComposeMail is reported with its error text, but the test goes on with whatever
    // message came back.
    std::string Compose()
    {
        std::string message;
        std::string error;
        EXPECT_TRUE(ComposeMail(mail, message, error)) << error;
        return message;
    }

    TOutgoingMail mail;
};

TEST_F(MailComposerTest, PlainMessage)
{
    const std::string m = Compose();
    TMailMessage back;
    back.ParseText(m);
    EXPECT_EQ(back.Headers().Value("Date"), "Tue, 01 Jan 2019 12:00:00 +0000");
    EXPECT_EQ(back.From.Text(), "Quellbox User <me@example.org>");
    EXPECT_EQ(back.Headers().Value("To"), "sender@spam.example");
    EXPECT_EQ(back.Subject, "RE: Hello");
    EXPECT_EQ(back.Headers().Value("X-Mailer"), "Quellbox 5.0");
    EXPECT_EQ(back.Headers().Value("Content-Transfer-Encoding"), "7bit");
    EXPECT_EQ(back.Headers().Value("Content-Type"), "text/plain; charset=windows-1252");
    // The generated Message-ID takes its domain from the From address.
    EXPECT_NE(back.MsgId.find("@example.org>"), std::string::npos);
    EXPECT_FALSE(back.Headers().Has("Reply-To"));
    EXPECT_EQ(back.Body(), (std::vector<std::string>{"Your message was deleted.", "", "Bye"}));
    // The first LF must directly follow a CR, which shows that line ends are written as CR LF and
    // not as a bare LF.
    EXPECT_EQ(m.find('\n'), m.find("\r\n") + 1) << "CR LF line ends";
}

TEST_F(MailComposerTest, NothingInjectedThroughValues)
{
    // Each CR and each LF in a value becomes one blank, so a value cannot start a new header or
    // the body. Here "\r\n" gives two blanks and "\r\n\r\n" gives four, as the expected subject
    // below shows.
    mail.Subject = "RE: hi\r\nBcc: victim@x.org\r\n\r\nbody";
    mail.From.Name = "Evil\r\nX-Injected: yes";
    // The comma in this display name has to be quoted on output, or it would read back as two
    // entries.
    mail.ReplyTo = {{"Replies, Inc.", "r@example.org"}};
    const std::string m = Compose();
    TMailMessage back;
    back.ParseText(m);
    EXPECT_FALSE(back.Headers().Has("Bcc"));
    EXPECT_FALSE(back.Headers().Has("X-Injected"));
    EXPECT_EQ(back.Subject, "RE: hi  Bcc: victim@x.org    body");
    EXPECT_EQ(back.From.Name, "Evil  X-Injected: yes");
    ASSERT_EQ(back.ReplyTo.size(), 1u);
    EXPECT_EQ(back.ReplyTo[0].Name, "Replies, Inc.");

    // Each of these addresses is refused outright with a non-empty error rather than cleaned: line
    // breaks, blanks, a missing or doubled at sign, angle brackets, a list and the empty string.
    for (const char* bad : {"a@b>\r\nRCPT TO:<c@d", "a b@c", "no-at-sign", "two@@x", "<a@b>", "a@b,c@d", ""}) {
        mail.To = {{"", bad}};
        std::string message;
        std::string error;
        EXPECT_FALSE(ComposeMail(mail, message, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(MailComposerTest, EightBitTextIsEncoded)
{
    // Bytes above 127 in the subject, the name and the body make the composer switch to encoded
    // words and quoted-printable, and the parsed values come back byte for byte.
    mail.Subject = "RE: Gr\xFC\xDF" "e \x80 10";
    mail.From.Name = "J\xFCrgen";
    // The 1200-character line forces soft line breaks, and the trailing blank and the leading dot
    // must both survive the encoding.
    mail.Body = {"Gr\xFC\xDF" "e", std::string(1200, 'x'), "trailing blank ", ".dot first"};
    const std::string m = Compose();
    for (const std::string& line : SplitMailLines(m)) {
        EXPECT_LE(line.size(), 78u) << line;
        // Every written line stays within 78 characters and holds only ASCII.
        for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 128u) << line;
    }
    TMailMessage back;
    back.ParseText(m);
    EXPECT_EQ(back.Subject, "RE: Gr\xFC\xDF" "e \x80 10");
    EXPECT_EQ(back.From.Name, "J\xFCrgen");
    EXPECT_EQ(back.Headers().Value("Content-Transfer-Encoding"), "quoted-printable");
    // Undo quoted-printable soft breaks and escapes to check the body.
    std::string body;
    for (const std::string& line : back.Body()) {
        // A line ending in '=' is a soft break, so its text joins the next line without a newline.
        if (!line.empty() && line.back() == '=') {
            body += line.substr(0, line.size() - 1);
        } else {
            body += line + "\n";
        }
    }
    std::string decoded;
    for (size_t i = 0; i < body.size(); ++i) {
        // Every '=' left is read as a two-digit hex escape: "=FC" gives the byte 0xFC, and both
        // digits are then skipped.
        if (body[i] == '=' && i + 2 < body.size()) {
            decoded += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += body[i];
        }
    }
    EXPECT_EQ(decoded, "Gr\xFC\xDF" "e\n" + std::string(1200, 'x') + "\ntrailing blank \n.dot first\n");
}

TEST_F(MailComposerTest, SubjectAsHeaderText)
{
    // A subject taken from a received header: its encoded words are the writer's own.
    mail.SubjectIsHeaderText = true;
    const struct {
        std::string subject;
        std::string field;    // the Subject field as written
        std::string decoded;  // what a reader shows
    } cases[] = {
        {"RE: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "RE: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "RE: Gr\xFC\xDF" "e"},
        {"RE: plain =? text", "RE: plain =? text", "RE: plain =? text"},
        {"RE: folded\r\n =?UTF-8?B?w7w=?=", "RE: folded   =?UTF-8?B?w7w=?=", "RE: folded   \xFC"},
        // Not ASCII: decoded first (raw UTF-8, encoded words), then written as text.
        {"RE: Gr\xC3\xBC\xC3\x9F" "e =?UTF-8?B?w7w=?=", "", "RE: Gr\xFC\xDF" "e \xFC"},
        {"RE: caf\xE9", "", "RE: caf\xE9"},
    };
    // Only ASCII header text passes through unchanged. In the folded case, CR and LF each turn
    // into a blank next to the existing one, which gives three blanks.
    for (const auto& c : cases) {
        mail.Subject = c.subject;
        TMailMessage back;
        back.ParseText(Compose());
        // An empty field skips the check of the written Subject, since a non-ASCII subject is
        // re-encoded and its exact form is not fixed.
        if (!c.field.empty()) {
            EXPECT_EQ(back.Headers().Value("Subject"), c.field) << c.subject;
        }
        EXPECT_EQ(back.Subject, c.decoded) << c.subject;
        // No subject may produce a Bcc header.
        EXPECT_FALSE(back.Headers().Has("Bcc"));
    }
}

TEST_F(MailComposerTest, EncodedNamesKeepLinesShort)
{
    // A line that holds encoded words may not pass 76 characters (RFC 2047 section 2), the
    // address after the last word included.
    mail.From = {std::string(40, '\xFC'), "someone.long@example.org"};
    // The From name, 40 bytes above 127, has to be split into several encoded words over several
    // lines; the To names test the same on a list of two entries.
    mail.To = {{"J\xFCrgen M\xFCller-L\xFC" "denscheid Gesellschaft", "juergen.mueller@example.de"},
               {"\xC9", "a@example.org"}};
    const std::string m = Compose();
    for (const std::string& line : SplitMailLines(m)) {
        if (line.find("=?") != std::string::npos) {
            EXPECT_LE(line.size(), 76u) << line;
        }
    }
    TMailMessage back;
    back.ParseText(m);
    EXPECT_EQ(back.From.Name, mail.From.Name);
    EXPECT_EQ(back.From.Address, mail.From.Address);
    // Names and addresses must come back unchanged and in order, which shows that splitting
    // neither broke an encoded word nor merged two entries.
    ASSERT_EQ(back.Recipients.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.Recipients[i].Name, mail.To[i].Name);
        EXPECT_EQ(back.Recipients[i].Address, mail.To[i].Address);
    }
}

TEST(MailboxAddress, Table)
{
    // These pass with a plain local part, one at sign and a host of plain characters.
    for (const char* good : {"a@b", "first.last+tag@sub.example.org", "x_y-z@host"})
        EXPECT_TRUE(IsMailboxAddress(good)) << good;
    // Control bytes, bytes above 127, quotes, brackets, blanks, a trailing separator and a second
    // at sign are all refused.
    for (const char* bad : {"", "@b", "a@", "a@b@c", "a b@c", "a@b\r", "a@b\n", "<a@b>", "a@b;", "\"a\"@b",
                            "a@b\x01", "\xE9@b", "a@[1.2.3.4]"})
        EXPECT_FALSE(IsMailboxAddress(bad)) << bad;
    // A 256-character address is refused for its length alone.
    EXPECT_FALSE(IsMailboxAddress(std::string(250, 'a') + "@b.org"));
}

}  // namespace
