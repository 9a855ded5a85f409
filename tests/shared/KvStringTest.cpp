/*
 * Table tests for the string helpers: tag extraction, splitting at a separator, boolean parsing,
 * version parsing and comparison, trailing separators, quoting, name cleaning and list padding. A
 * last test checks that foundation functions are reachable through this header.
 */
#include "shared/KvString.h"

#include <gtest/gtest.h>

#include "foundation/XStringList.h"

// Tag names match regardless of case in both the open and the close tag, the first pair wins, and
// an unclosed tag gives an empty value.
TEST(KvString, TagValueIgnoresCaseOfTags)
{
    EXPECT_EQ(GetTagValue("inst folder", "x<INST FOLDER>C:\\Prog</inst folder>y"), "C:\\Prog");
    EXPECT_EQ(GetTagValue("update", "<update>1</Update><update>2</update>"), "1");
    EXPECT_EQ(GetTagValue("upgrade", "<upgrade>5.0;5.9"), "");
    EXPECT_EQ(GetTagValue("app name", ""), "");
}

TEST(KvString, AfterAndBefore)
{
    struct Case {
        const char* s;
        const char* after;
        const char* before;
    } cases[] = {
        {"5.10", "10", "5"}, {"5", "", ""}, {".2", "2", ""}, {"1.2.3", "2.3", "1"}, {"", "", ""}, {"7.", "", "7"},
    };
    // After returns what follows the first separator and Before what precedes it; with no
    // separator, as in "5", both are empty.
    for (const Case& c : cases) {
        EXPECT_EQ(After(c.s, "."), c.after) << c.s;
        EXPECT_EQ(Before(c.s, "."), c.before) << c.s;
    }
}

TEST(KvString, StrToBool)
{
    struct Case {
        const char* s;
        bool value;
    } cases[] = {
        {"", false}, {"True", true}, {"t", true}, {"false", false}, {"F", false}, {"2", true},
        {"0", false}, {"-1", true}, {"yes", false}, {"1x", false},
    };
    // True and T are true, and so is any nonzero integer, including -1; "yes" and "1x" are false.
    for (const Case& c : cases) EXPECT_EQ(StrToBool(c.s), c.value) << '"' << c.s << '"';
}

TEST(KvString, IntToFraction)
{
    EXPECT_DOUBLE_EQ(IntToFraction(5), 0.5);
    EXPECT_DOUBLE_EQ(IntToFraction(358), 0.358);
    EXPECT_DOUBLE_EQ(IntToFraction(0), 0.0);
    EXPECT_DOUBLE_EQ(IntToFraction(10), 0.1);
    // The digits go after the decimal point, so both 10 and 1 give 0.1; versions are therefore
    // compared by their integer parts.
    EXPECT_DOUBLE_EQ(IntToFraction(1), 0.1);
}

TEST(KvString, VersionsCompareByIntegerParts)
{
    auto cmp = [](const char* a, const char* b) { return CompareVersions(StrToKvVersion(a), StrToKvVersion(b)); };
    EXPECT_EQ(cmp("5.10.0.0", "5.2.0.0"), 1);   // the fraction would make these 5.1 < 5.2
    EXPECT_EQ(cmp("5.1.0.0", "5.10.0.0"), -1);  // and these equal
    EXPECT_EQ(cmp("5.2.0.7", "5.2.0.7"), 0);
    EXPECT_EQ(cmp("5.2.9.7", "5.2.0.7"), 0);    // the release is not compared
    EXPECT_EQ(cmp("5.2.0.8", "5.2.0.7"), 1);
    EXPECT_EQ(cmp("4.99.0.0", "5.0.0.0"), -1);
    // An empty text parses as all zeros.
    EXPECT_EQ(cmp("", "0.0.0.0"), 0);
}

TEST(KvString, VersionTextsKeep32BitParts)
{
    EXPECT_EQ(VersionToStr(5, 0, 70000, 358), "5.0.70000.358");
    uint32_t a, b, c, d;
    StrToVersion("1.2.100000.4", a, b, c, d);
    EXPECT_EQ(c, 100000u);
    EXPECT_EQ(d, 4u);
    // An unreadable first part becomes 0 while the later parts are still read.
    StrToVersion("x.2.3", a, b, c, d);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 0u);  // not followed by "."
    EXPECT_EQ(d, 0u);
    const TKvVersion v = StrToKvVersion("6.1.2.70000");
    EXPECT_EQ(v.Build, 70000u);
}

TEST(KvString, Backslashes)
{
    struct Case {
        const char* s;
        const char* included;
        const char* removed;
    } cases[] = {
        {"", "", ""},
        {"/", "/", "/"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:", "C:/", "C:"},
        {"/opt/app", "/opt/app/", "/opt/app"},
        {"/opt/app/", "/opt/app/", "/opt/app"},
        {"C:\\Prog\\", "C:\\Prog\\", "C:\\Prog"},
        {"a//", "a//", "a/"},
        {"\\", "\\", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncludeBackslash(c.s), c.included) << c.s;
        EXPECT_EQ(RemoveBackslash(c.s), c.removed) << c.s;
    }
}

TEST(KvString, Quoting)
{
    // QuoteIfSpaces trims first and quotes only if a space remains; text already wrapped in quotes
    // is kept, but a lone leading quote is wrapped again.
    EXPECT_EQ(QuoteIfSpaces("  /opt/my app "), "\"/opt/my app\"");
    EXPECT_EQ(QuoteIfSpaces("\"/opt/my app\""), "\"/opt/my app\"");
    EXPECT_EQ(QuoteIfSpaces(" /opt/app "), "/opt/app");
    EXPECT_EQ(QuoteIfSpaces("\"a b"), "\"\"a b\"");
    EXPECT_EQ(QuoteIfSpaces("\" \""), "\" \"");
    // Unquote removes quotes at both ends only, so "a\"b" is unchanged and three quotes give an
    // empty string.
    EXPECT_EQ(Unquote("\"\"a b\""), "a b");
    EXPECT_EQ(Unquote("a\"b"), "a\"b");
    EXPECT_EQ(Unquote("\"\"\""), "");
}

TEST(KvString, MakeValidName)
{
    EXPECT_EQ(MakeValidName(" Quellbox 5.0: a/b\\c?*<>|\"'  "), "Quellbox 5.0: a_b_c_*_____");
    EXPECT_EQ(MakeValidName("Gr\xfc\xdf" "e!#"), "Gr__e!#");
    // Tab, CR and LF are replaced, not trimmed.
    EXPECT_EQ(MakeValidName("\t\r\n"), "___");
}

TEST(KvString, PadList)
{
    TStringList list;
    list.Add("a");
    // Lines are appended until the count reaches the target, so one line padded to 3 gives three;
    // a list already at or above the target is unchanged.
    PadList(list, "", 3);
    EXPECT_EQ(list.Text(), "a\r\n\r\n\r\n");
    PadList(list, "x", 2);
    EXPECT_EQ(list.Count(), 3);

    TStringList sorted(true, TDuplicates::dupIgnore);
    sorted.Add("x");
    PadList(sorted, "x", 4);  // the list refuses the line: no endless loop
    EXPECT_EQ(sorted.Count(), 1);
}

TEST(KvString, FoundationTwinsAreReachable)
{
    // PosEx starts at the 1-based position 3 and finds the b at 4; GetField counts fields from 0.
    EXPECT_EQ(PosEx("b", "abcb", 3, true), 4);
    EXPECT_EQ(GetField("1.2.3", 1, "."), "2");
    EXPECT_EQ(MakeOpenTag("a") + MakeCloseTag("a"), "<a></a>");
}
