/*
 * Checks that header text comes out of DecodeHeaderText as Windows-1252, with "?" for any
 * character that code page lacks. The input can be encoded words in Q or B form, raw UTF-8 or raw
 * 8-bit bytes. Most tests are tables of name, input and expected output, each run through one call
 * with the name streamed into the failure message. Malformed encoded words are left as they stand
 * rather than half decoded. Further checks cover CharsetToWin1252, the charset a parsed
 * TMailMessage takes from its Content-Type header, MailCharsetByName, ToWin1252, and a round trip
 * through UTF-8 of every byte.
 */
#include <gtest/gtest.h>

#include "net/Charset.h"
#include "net/EncodedWords.h"
#include "net/MailMessage.h"

namespace {

// The table pins down the rules of whole-header decoding, not just single words.
TEST(EncodedWords, DecodeTable)
{
    struct Case {
        const char* Name;
        std::string In;
        std::string Out;
    };
    // Encoded words separated only by blanks or folding join with nothing between them. Their
    // bytes are joined before conversion, so a UTF-8 character split across two words still comes
    // out as one character. An unknown encoding letter, base64 that does not decode cleanly, or a
    // missing "?=" leaves the whole word untouched. A bad hex pair inside a Q word stays literal
    // while the rest decodes. Decoded CR, LF and NUL each become a blank, so "=0D=0A" gives two
    // blanks.
    const Case cases[] = {
        {"plain", "Hello world", "Hello world"},
        {"Q latin1", "=?ISO-8859-1?Q?Gr=FC=DFe?=", "Gr\xFC\xDF" "e"},
        {"Q utf-8", "=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=", "Gr\xFC\xDF" "e aus K\xF6ln"},
        {"B utf-8", "=?UTF-8?B?R3LDvMOfZQ==?=", "Gr\xFC\xDF" "e"},
        {"B latin1", "=?iso-8859-1?b?R3L83w==?=", "Gr\xFC\xDF"},
        {"B without padding", "=?utf-8?B?R3LDvMOfZQ?=", "Gr\xFC\xDF" "e"},
        {"euro sign via utf-8", "=?utf-8?Q?=E2=82=AC_10?=", "\x80 10"},
        {"not in windows-1252", "=?utf-8?Q?=E4=B8=AD?=", "?"},
        {"latin-9 euro", "=?iso-8859-15?Q?=A4?=", "\x80"},
        {"windows-1252 quotes", "=?windows-1252?Q?=93hi=94?=", "\x93hi\x94"},
        {"blanks between words vanish", "=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"folding between words vanishes", "=?utf-8?Q?a?=\r\n =?utf-8?Q?b?=", "ab"},
        {"character split over two words", "=?utf-8?B?w6E=?= =?utf-8?Q?=C3?= =?utf-8?Q?=A9?=", "\xE1\xE9"},
        {"text between words stays", "=?utf-8?Q?a?= and =?utf-8?Q?b?=", "a and b"},
        {"word inside text", "Re:=?utf-8?Q?x?=!", "Re:x!"},
        {"language suffix", "=?utf-8*de?Q?=C3=A4?=", "\xE4"},
        {"unknown charset keeps ascii", "=?koi8-r?Q?ab=C1?=", "ab?"},
        {"unknown encoding stays", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"bad base64 stays", "=?utf-8?B?!!!?=", "=?utf-8?B?!!!?="},
        {"base64 with a dangling character stays", "=?utf-8?B?YWJjZ?=", "=?utf-8?B?YWJjZ?="},
        {"base64 of padding only stays", "=?utf-8?B?====?=", "=?utf-8?B?====?="},
        {"base64 with one padding character", "=?utf-8?B?YQ=?=", "a"},
        {"unterminated stays", "=?utf-8?Q?abc", "=?utf-8?Q?abc"},
        {"bad hex stays literal", "=?utf-8?Q?a=ZZb?=", "a=ZZb"},
        {"line break inside becomes blank", "=?utf-8?Q?a=0D=0Ab?=", "a  b"},
        {"nul becomes blank", "=?utf-8?Q?a=00b?=", "a b"},
        {"raw utf-8 converted", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
        {"raw windows-1252 kept", "Gr\xFC\xDF" "e", "Gr\xFC\xDF" "e"},
        {"empty", "", ""},
    };
    // The case name goes into the failure message, because a single loop runs every row.
    for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.In), c.Out) << c.Name;
}

// Encoded words in charsets beyond the common five go through iconv; what Windows-1252
// lacks becomes "?".
TEST(Charset, AnyCharsetThatIconvKnows)
{
    struct Case {
        const char* Name;
        std::string In;
        std::string Out;
    };
    // A charset name that is unknown, looks like a path or carries a "//" suffix is handled like
    // an unknown charset. ASCII bytes survive and every other byte becomes "?". Both invalid and
    // cut-off multibyte sequences give one "?".
    const Case cases[] = {
        {"iso-8859-2", "=?iso-8859-2?Q?Dan_Hor=E1k?=", "Dan Hor\xE1k"},
        {"windows-1250", "=?windows-1250?Q?=8Akoda?=", "\x8Akoda"},
        {"windows-1250, name in capitals", "=?WINDOWS-1250?q?=8Akoda?=", "\x8Akoda"},
        {"koi8-r: degree sign and Cyrillic", "=?koi8-r?Q?=9C_=C1?=", "\xB0 ?"},
        {"koi8-r word of Cyrillic only", "=?KOI8-R?B?8NLJ18XU?=", "??????"},
        {"shift_jis: multiplication sign and a kanji", "=?shift_jis?B?gX6T+g==?=", "\xD7?"},
        {"gb2312: degree sign and a hanzi", "=?gb2312?Q?=A1=E3=C8=D5?=", "\xB0?"},
        {"utf-16 is no superset of ASCII", "=?utf-16be?B?AGEA6Q==?=", "a\xE9"},
        {"iso-8859-15 euro sign", "=?iso-8859-15?Q?=A4?=", "\x80"},
        {"shift_jis character split across two words", "=?shift_jis?Q?=81?= =?shift_jis?Q?=7E?=", "\xD7"},
        {"language suffix", "=?iso-8859-2*cs?Q?Hor=E1k?=", "Hor\xE1k"},
        {"invalid bytes of a charset", "=?shift_jis?Q?a=81=20b?=", "a? b"},
        {"cut-off sequence at the end", "=?shift_jis?Q?a=81?=", "a?"},
        {"unknown name", "=?x-no-such-charset?Q?a=E9b?=", "a?b"},
        {"implausible name", "=?../../etc/x?Q?a=E9b?=", "a?b"},
        {"iconv suffix is no name", "=?ascii//TRANSLIT?Q?a=E9b?=", "a?b"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.In), c.Out) << c.Name;
    // Converting twice reuses the converter and its state starts afresh.
    EXPECT_EQ(CharsetToWin1252("iso-2022-jp", "\x1B$B%\x22\x1B(Ba"), "?a");
    // The stateful charset is asked again with plain ASCII, which must come back unchanged after
    // the escape sequences of the call before.
    EXPECT_EQ(CharsetToWin1252("iso-2022-jp", "a"), "a");
}

// Raw 8-bit header text that is no UTF-8 is read in the charset the message names.
TEST(Charset, RawTextInTheMessagesCharset)
{
    struct Case {
        const char* Name;
        std::string Raw;
        std::string Charset;
        std::string Out;
    };
    // The second argument is used only for raw bytes that are not valid UTF-8. An empty, latin-1
    // or us-ascii label keeps the bytes as Windows-1252, so 0x80 and 0xE9 pass through. An unknown
    // label turns every non-ASCII byte into "?".
    const Case cases[] = {
        {"iso-8859-2", "Hor\xE1k", "iso-8859-2", "Hor\xE1k"},
        {"windows-1250", "\x8Akoda \x9D", "windows-1250", "\x8Akoda ?"},
        {"koi8-r", "\x9C\xC1", "koi8-r", "\xB0?"},
        {"valid utf-8 wins", "Gr\xC3\xBC\xC3\x9F" "e", "koi8-r", "Gr\xFC\xDF" "e"},
        {"no charset: windows-1252", "Gr\xFC\xDF" "e", "", "Gr\xFC\xDF" "e"},
        {"latin-1 label keeps windows-1252", "\x80 5", "iso-8859-1", "\x80 5"},
        {"us-ascii label keeps windows-1252", "caf\xE9", "us-ascii", "caf\xE9"},
        {"unknown charset", "caf\xE9", "x-unknown", "caf?"},
    };
    // The same single decoding call serves every row, with the charset passed as the second
    // argument.
    for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.Raw, c.Charset), c.Out) << c.Name;

    // The charset is found in Content-Type even behind another parameter and inside quotes. It is
    // then applied to the raw From name and Subject, while the address is kept byte for byte.
    TMailMessage m;
    m.ParseText("From: \xF0\xC5\xD4\xD1 <p@x.ru>\r\nSubject: \x9C\r\n"
                "Content-Type: text/plain; format=flowed; charset=\"KOI8-R\"\r\n\r\nbody\r\n");
    // The label keeps the case it was written in.
    EXPECT_EQ(m.Charset, "KOI8-R");
    EXPECT_EQ(m.From.Name, "????");
    EXPECT_EQ(m.From.Address, "p@x.ru");
    EXPECT_EQ(m.Subject, "\xB0");
}

// Only the names the code maps are recognised, including aliases such as Latin1 and cp1252. big5
// is not among them.
TEST(Charset, Conversions)
{
    EXPECT_EQ(MailCharsetByName("UTF-8"), TMailCharset::mcUtf8);
    EXPECT_EQ(MailCharsetByName("Latin1"), TMailCharset::mcLatin1);
    EXPECT_EQ(MailCharsetByName("cp1252"), TMailCharset::mcWin1252);
    EXPECT_EQ(MailCharsetByName("big5"), TMailCharset::mcUnknown);
    // C1 controls of ISO-8859-1 are printable nowhere.
    EXPECT_EQ(ToWin1252(TMailCharset::mcLatin1, "a\x85" "b"), "a?b");
    // For the ASCII charset, any byte above 0x7F becomes "?".
    EXPECT_EQ(ToWin1252(TMailCharset::mcAscii, "a\xE9"), "a?");
    // Invalid UTF-8: overlong, surrogate, truncated, beyond U+10FFFF.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(Utf8ToWin1252("a\xC0\xAF" "b"), "a??b");
    // A valid code point that Windows-1252 lacks gives a single "?", not one per byte.
    EXPECT_EQ(Utf8ToWin1252("\xF0\x9F\x98\x80"), "?");
    // Every byte of Windows-1252 survives the trip through UTF-8, except the five undefined.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // These five bytes have no character in Windows-1252, so they come back as "?" instead of
        // themselves.
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(one)), undefined ? "?" : one) << b;
    }
}

}  // namespace
