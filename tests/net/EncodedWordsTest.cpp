#include <gtest/gtest.h>

#include "net/Charset.h"
#include "net/EncodedWords.h"

namespace {

TEST(EncodedWords, DecodeTable)
{
    struct Case {
        const char* Name;
        std::string In;
        std::string Out;
    };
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
    for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.In), c.Out) << c.Name;
}

TEST(Charset, Conversions)
{
    EXPECT_EQ(MailCharsetByName("UTF-8"), TMailCharset::mcUtf8);
    EXPECT_EQ(MailCharsetByName("Latin1"), TMailCharset::mcLatin1);
    EXPECT_EQ(MailCharsetByName("cp1252"), TMailCharset::mcWin1252);
    EXPECT_EQ(MailCharsetByName("big5"), TMailCharset::mcUnknown);
    // C1 controls of ISO-8859-1 are printable nowhere.
    EXPECT_EQ(ToWin1252(TMailCharset::mcLatin1, "a\x85" "b"), "a?b");
    EXPECT_EQ(ToWin1252(TMailCharset::mcAscii, "a\xE9"), "a?");
    // Invalid UTF-8: overlong, surrogate, truncated, beyond U+10FFFF.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(Utf8ToWin1252("a\xC0\xAF" "b"), "a??b");
    EXPECT_EQ(Utf8ToWin1252("\xF0\x9F\x98\x80"), "?");
    // Every byte of Windows-1252 survives the trip through UTF-8, except the five undefined.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(one)), undefined ? "?" : one) << b;
    }
}

}  // namespace
