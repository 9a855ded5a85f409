#include "platform/LocaleText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/PlatformFiles.h"
#include "support/UserLocale.h"

namespace {

using platform::LocaleTextToUtf8;

// The C library's texts reach UTF-8 from the encoding of the user's locale: a reason in
// Russian or German under UTF-8, and the same German one under ISO-8859-1 (one byte for "ß"),
// read as that locale's character set; bytes of no character become U+FFFD.
TEST(LocaleText, TheSystemsReasonInTheUsersLetters)
{
    struct Case {
        const char* locale;
        const char* charset;
        int err;
        std::string reason;  // UTF-8
        std::string bytes;   // in the locale's encoding
        std::string text;    // UTF-8
    };
    const std::vector<Case> cases = {
        {"ru_RU.UTF-8", "UTF-8", EISDIR, "\xd0\xad\xd1\x82\xd0\xbe \xd0\xba\xd0\xb0\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbe\xd0\xb3",
         "\xd0\x9f\xff!", "\xd0\x9f\xef\xbf\xbd!"},
        {"de_DE.UTF-8", "UTF-8", EFBIG, "Die Datei ist zu gro\xc3\x9f", "\xc3\xbc\xc3", "\xc3\xbc\xef\xbf\xbd"},
        {"de_DE.ISO-8859-1", "ISO-8859-1", EFBIG, "Die Datei ist zu gro\xc3\x9f", "M\xfcll \xa4", "M\xc3\xbcll \xc2\xa4"},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ran += qbtest::InUserLocale(c.locale, c.charset, [&] {
            EXPECT_EQ(LocaleTextToUtf8(platform::SystemErrorMessage(c.err)), c.reason);
            EXPECT_EQ(LocaleTextToUtf8(c.bytes), c.text);
            EXPECT_EQ(LocaleTextToUtf8("Plain ASCII"), "Plain ASCII");
            EXPECT_EQ(LocaleTextToUtf8(""), "");
        });
    }
    // In the C locale the texts are plain English; a stray byte is no letter of ASCII.
    EXPECT_EQ(LocaleTextToUtf8(platform::SystemErrorMessage(EISDIR)), "Is a directory");
    EXPECT_EQ(LocaleTextToUtf8("a\xe9"), "a\xef\xbf\xbd");
    if (ran == 0) GTEST_SKIP() << "no user's locale can be made here";
}

}  // namespace
