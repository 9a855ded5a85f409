/*
 * Checks the conversions between Windows-1252 byte strings and QString, and between file-system
 * names and QString. Code-page text maps byte for byte to one character each, and every character
 * with no byte becomes a single '?'. File names keep their UTF-8 bytes unchanged through the round
 * trip.
 */
#include "foundation/gui/XQtStrings.h"

#include <gtest/gtest.h>

namespace {

TEST(XQtStringsTest, EveryByteRoundTrips)
{
    std::string all;
    // Every byte value, NUL included, appears in order; the size check shows that none is dropped
    // or merged.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const QString q = Win1252ToQString(all);
    ASSERT_EQ(q.size(), 256);
    EXPECT_EQ(QStringToWin1252(q), all);
}

TEST(XQtStringsTest, CodePageCharactersMapToUnicode)
{
    struct Case {
        const char* Bytes;
        const char16_t* Text;
    } cases[] = {
        {"\x80 5", u"\u20ac 5"},       {"M\xfcll", u"M\u00fcll"},    {"\x93quoted\x94", u"\u201cquoted\u201d"},
        {"\x8a\x9a\x9f", u"\u0160\u0161\u0178"}, {"\x81\x8d\x8f\x90\x9d", u"\u0081\u008d\u008f\u0090\u009d"},
    };
    // The five bytes the code page leaves undefined map to the control characters of the same
    // number, so they survive the round trip too.
    for (const Case& c : cases) {
        EXPECT_EQ(Win1252ToQString(c.Bytes), QString::fromUtf16(c.Text)) << c.Bytes;
        EXPECT_EQ(QStringToWin1252(QString::fromUtf16(c.Text)), c.Bytes);
    }
}

TEST(XQtStringsTest, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(QStringToWin1252(QString::fromUtf16(u"a\u4e2db\u0080c")), "a?b?c");  // U+0080 is no byte of it
    EXPECT_EQ(QStringToWin1252(QString::fromUtf8("x\xf0\x9f\x98\x80y")), "x?y");   // one emoji, one "?"
    EXPECT_EQ(QStringToWin1252(QString(QChar(0xD800))), "?");                     // a lone surrogate
    EXPECT_EQ(QStringToWin1252(QString()), "");
}

TEST(XQtStringsTest, FileNamesKeepTheirFileSystemBytes)
{
    const std::string name = "/tmp/M\xc3\xbcll/\xe2\x82\xac.txt";  // UTF-8 on disk
    const QString q = FileNameToQString(name);
    EXPECT_EQ(q, QString::fromUtf8("/tmp/M\xc3\xbcll/\xe2\x82\xac.txt"));
    EXPECT_EQ(FileNameFromQString(q), name);
}

}  // namespace
