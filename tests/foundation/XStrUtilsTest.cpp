/*
 * Tests the foundation string helpers with table-driven cases. The helpers covered are forward and
 * backward substring search, tag extraction, field splitting, version and rectangle parsing,
 * replacement, padding, integer parsing, dequoting, duration text and byte-size formatting. Search
 * positions are one-based, and 0 means no match. One randomized test checks PosEx against a
 * brute-force scan and against searching text that was folded first, so the two folding paths must
 * agree. The byte-size fixture changes the global FormatSettings and restores the defaults
 * afterwards.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/Win1252.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"

namespace {

// e acute, E acute, s caron, S caron in Windows-1252.
#define E_LO "\xE9"
#define E_UP "\xC9"

// One search row: the needle, the text, a one-based start position, the case flag and the expected
// one-based hit, with 0 for none.
struct SearchCase {
    const char* sub;
    const char* s;
    int64_t start;
    bool caseSensitive;
    int64_t expected;
};

TEST(PosEx, Table)
{
    // The rows fix the start rules. A start below 1 searches from the beginning, so 0 and -7 both
    // find the "b" at 2. A start past the end, or too close to the end for the needle to fit,
    // gives 0. An empty needle or an empty text also gives 0. Case-insensitive rows fold the
    // accented Windows-1252 letters too, but leave non-letters such as the division sign
    // unchanged.
    const SearchCase cases[] = {
        {"b", "abcb", 3, true, 4},
        {"b", "abcb", 0, true, 2},
        {"b", "abcb", -7, true, 2},
        {"b", "abcb", 5, true, 0},
        {"cb", "abcb", 4, true, 0},
        {"", "abc", 1, true, 0},
        {"a", "", 1, true, 0},
        {"aab", "aaab", 1, true, 2},  // restart after a failed partial match
        {"ab", "aab", 1, true, 2},
        {"aab", "aaab", 1, false, 2},
        {"abcabd", "abcabcabd", 1, false, 4},
        {"WIN", "windows", 1, false, 1},
        {"WIN", "windows", 1, true, 0},
        {E_UP "T" E_UP, "l'" E_LO "t" E_LO, 1, false, 3},
        {E_UP "T" E_UP, "l'" E_LO "t" E_LO, 1, true, 0},
        {"\x8A", "x\x9A", 1, false, 2},  // s caron folds to S caron
        {"\xF7", "\xD7\xF7", 1, false, 2},  // the division sign is not a letter
        {"a", "a", 2, true, 0},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(PosEx(c.sub, c.s, c.start, c.caseSensitive), c.expected) << c.sub << " in " << c.s << " from " << c.start;
    const std::string longTerm(70, 'x');  // longer than the folding buffer on the stack
    // The needle is 70 lowercase x's and the text is "a" followed by 70 uppercase X's, so the only
    // case-insensitive match starts at 2.
    EXPECT_EQ(PosEx(longTerm, "a" + std::string(70, 'X'), 1, false), 2);
    // The text is 71 X's then "a". Searching back from the end, the latest 70-character match
    // covers positions 2 to 71, so the answer is 2.
    EXPECT_EQ(PosBack(longTerm, std::string(71, 'X') + "a", -1, false), 2);
}

TEST(PosBack, Table)
{
    // For PosBack, start is the last position a match may end on. Both -1 and a value past the end
    // mean the end of the text. In these rows 0 and -2 give 0. Overlapping matches report the
    // rightmost start, so "aa" in "aaa" gives 2. In the last row "ABC" ends at 6, beyond 5, so the
    // hit is at 1.
    const SearchCase cases[] = {
        {"b", "abcb", -1, true, 4},
        {"b", "abcb", 100, true, 4},
        {"b", "abcb", 3, true, 2},
        {"b", "abcb", 0, true, 0},
        {"b", "abcb", -2, true, 0},
        {"bc", "abcb", 3, true, 2},
        {"bc", "abcb", 2, true, 0},  // would end at 3
        {"aa", "aaa", -1, true, 2},
        {"abab", "ababab", -1, true, 3},
        {"", "abc", -1, true, 0},
        {E_UP, E_LO "x" E_LO, -1, false, 3},
        {E_UP, E_LO "x" E_LO, -1, true, 0},
        {"aBc", "abcABC", 5, false, 1},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(PosBack(c.sub, c.s, c.start, c.caseSensitive), c.expected) << c.sub << " in " << c.s << " to " << c.start;
}

// Every occurrence, found by brute force over a small alphabet that mixes cases.
TEST(PosEx, AgreesWithBruteForceAndWithFoldingFirst)
{
    // A fixed seed makes the 3000 rounds the same on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // The alphabet mixes cases and includes two accented letters, so case folding matters in most
    // rounds.
    const char letters[] = {'a', 'A', 'b', '\xE9', '\xC9'};
    auto word = [&](size_t maxLen) {
        // Lengths run from 0 to maxLen inclusive, so empty texts and empty needles are generated
        // too.
        std::string w(rng() % (maxLen + 1), ' ');
        for (char& c : w) c = letters[rng() % sizeof letters];
        return w;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string s = word(12), sub = word(3);
        // Starts range from -1 to 13, covering values below 1 and values past the end of a
        // 12-character text.
        const int64_t start = static_cast<int64_t>(rng() % 15) - 1;
        for (bool cs : {true, false}) {
            int64_t expected = 0;
            // The reference for the case-insensitive search upper-cases both strings with
            // AnsiUpperCase and then compares them exactly.
            const std::string fs = cs ? s : AnsiUpperCase(s), fsub = cs ? sub : AnsiUpperCase(sub);
            // The scan begins at max(start, 1) - 1 as a zero-based index. An empty needle never
            // matches, which is the same rule the table shows.
            for (size_t i = static_cast<size_t>(std::max<int64_t>(start, 1) - 1); !sub.empty() && i + sub.size() <= s.size(); ++i) {
                if (fs.compare(i, sub.size(), fsub) == 0) {
                    expected = static_cast<int64_t>(i) + 1;
                    break;
                }
            }
            ASSERT_EQ(PosEx(sub, s, start, cs), expected) << sub << " in " << s << " from " << start << " cs " << cs;
        }
        std::string folded;
        win1252::UpperInto(s, folded);
        // Folding the text with win1252::UpperInto and the needle with AnsiUpperCase, then
        // searching case-sensitively, must give the same answer as a case-insensitive search.
        ASSERT_EQ(PosEx(sub, s, start, false), PosEx(AnsiUpperCase(sub), folded, start, true));
        // If PosBack found the last match, a forward search starting one past it must find
        // nothing.
        const int64_t last = PosBack(sub, s, -1, false);
        if (!sub.empty() && last > 0) {
            ASSERT_EQ(PosEx(sub, s, last + 1, false), 0) << sub << " in " << s;
        }
    }
}

// Between returns the text between the first open tag at or after start and the next close tag.
// Start 2 skips the first "<a>", so the result is "two". The result is empty when no close tag
// follows or the open tag is empty. BetweenToLast runs to the last close tag. It gives "" when the
// only close tag comes before the open tag, or when the two tags are adjacent.
TEST(StrUtils, BetweenTags)
{
    const std::string s = "<a>one</a><a>two</a>";
    EXPECT_EQ(Between("<a>", "</a>", s, 1, true), "one");
    EXPECT_EQ(Between("<a>", "</a>", s, 11, true), "two");
    EXPECT_EQ(Between("<a>", "</a>", s, 2, true), "two");
    EXPECT_EQ(Between("<A>", "</A>", s, 1, false), "one");
    EXPECT_EQ(Between("<A>", "</A>", s, 1, true), "");
    EXPECT_EQ(Between("<a>", "</a>", "<a>one", 1, true), "");
    EXPECT_EQ(Between("", "</a>", s, 1, true), "");
    EXPECT_EQ(BetweenToLast("<a>", "</a>", s, 1, true), "one</a><a>two");
    EXPECT_EQ(BetweenToLast("<a>", "</a>", "</a><a>x", 1, true), "");
    EXPECT_EQ(BetweenToLast("<a>", "</a>", "<a></a>", 1, true), "");
}

// Field n is the text before the (n+1)th separator, so a trailing piece with no separator is never
// returned: "1.2.3" #2 is empty, but "1.2.3." #2 is "3". Empty fields still count, so "a..b." #2
// is "b". A negative index gives "". Multi-character separators such as "::" work the same way.
TEST(StrUtils, GetField)
{
    struct Case {
        const char* s;
        int index;
        const char* expected;
    } cases[] = {
        {"1.2.3", 0, "1"}, {"1.2.3", 1, "2"}, {"1.2.3", 2, ""}, {"1.2.3.", 2, "3"}, {"a.b", 1, ""},
        {"a.b", 2, ""},    {"a.b", 7, ""},    {"abc", 0, ""},   {"a..b.", 1, ""},   {"a..b.", 2, "b"},
        {"", 0, ""},       {"x.", -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetField(c.s, c.index, "."), c.expected) << c.s << " #" << c.index;
    EXPECT_EQ(GetField("a::b::", 1, "::"), "b");
}

// StrToVersion writes all four outputs, so the starting 9s never survive. In these rows a part
// without a dot after it reads as 0, except the fourth part, which is the text after the third
// dot. A part that does not parse gives 0. Values wrap to 16 bits: 70000 becomes 4464 (70000 -
// 65536) and -1 becomes 65535. A leading space and a plus sign are accepted. StrToRect follows the
// same pattern, so "1,2" fills only the first field.
TEST(StrUtils, Versions)
{
    struct Case {
        const char* s;
        uint16_t v[4];
    } cases[] = {
        {"1.2.3.4", {1, 2, 3, 4}}, {"1.2.3", {1, 2, 0, 0}},    {"1.2", {1, 0, 0, 0}},
        {"", {0, 0, 0, 0}},        {"x.2.3.4", {0, 2, 3, 4}},  {"70000.1.2.3", {4464, 1, 2, 3}},
        {" 5.+6.-1.7", {5, 6, 65535, 7}}, {"1.2.3.4x", {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        uint16_t a = 9, b = 9, r = 9, d = 9;
        StrToVersion(c.s, a, b, r, d);
        EXPECT_EQ(a, c.v[0]) << c.s;
        EXPECT_EQ(b, c.v[1]) << c.s;
        EXPECT_EQ(r, c.v[2]) << c.s;
        EXPECT_EQ(d, c.v[3]) << c.s;
    }
    EXPECT_EQ(VersionToStr(5, 0, 0, 358), "5.0.0.358");
    EXPECT_EQ(StrToRect("1,2,30,-4"), (TRect{1, 2, 30, -4}));
    EXPECT_EQ(StrToRect(""), TRect{});
    EXPECT_EQ(StrToRect("1,2"), (TRect{1, 0, 0, 0}));
}

// ReplaceText replaces non-overlapping matches from left to right, so "aa" in "aaaa" is replaced
// twice. An empty pattern leaves the text unchanged. PadLeftZeros never truncates and ignores a
// negative width. StrToIntDef returns the default for values outside the 32-bit range and for
// malformed signs.
TEST(StrUtils, ReplaceAndPad)
{
    EXPECT_EQ(ReplaceText("a", "b", "aaa", true), "bbb");
    EXPECT_EQ(ReplaceText("aa", "a", "aaaa", true), "aa");
    EXPECT_EQ(ReplaceText("a", "aa", "aa", true), "aaaa");  // inserted text is not rescanned
    EXPECT_EQ(ReplaceText("A", "x", "aAa", false), "xxx");
    EXPECT_EQ(ReplaceText("A", "x", "aAa", true), "axa");
    EXPECT_EQ(ReplaceText(E_UP, "e", "caf" E_LO, false), "cafe");
    EXPECT_EQ(ReplaceText("", "x", "abc", true), "abc");
    EXPECT_EQ(PadLeftZeros("7", 3), "007");
    EXPECT_EQ(PadLeftZeros("1234", 3), "1234");
    EXPECT_EQ(PadLeftZeros("7", -1), "7");
    EXPECT_EQ(CountChar("a.b.c", '.'), 2);
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(StrToIntDef("-2147483648", 0), INT32_MIN);
    EXPECT_EQ(StrToIntDef("", 3), 3);
    EXPECT_EQ(StrToIntDef("+-1", 3), 3);
}

// TryStrToInt accepts leading spaces, a sign, and hex written with "$" or "0x". Hex wraps into 32
// bits, so "$FFFFFFFF" is -1, but more than eight hex digits fail. Trailing spaces and any other
// extra characters make it fail.
TEST(StrUtils, TryStrToIntReadsDecimalAndHexadecimal)
{
    struct Case {
        const char* s;
        bool ok;
        int32_t value;
    } cases[] = {
        {"$0009", true, 9}, {"9", true, 9}, {" -12", true, -12}, {"0x1F", true, 31}, {"$FFFFFFFF", true, -1},
        {"-$10", true, -16}, {"$", false, 0}, {"$123456789", false, 0}, {"$12G", false, 0}, {"English", false, 0},
        {"", false, 0}, {"9 ", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.s;
        }
    }
    // Trim removes tabs, carriage returns and line feeds as well as spaces.
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
}

// Only text that starts with the quote character changes. A doubled quote inside becomes one
// quote. Reading stops at the first single closing quote, and everything after it is dropped,
// including text past an embedded NUL. Text whose opening quote is never closed is returned
// unchanged.
TEST(StrUtils, DequoteText)
{
    struct Case {
        std::string s;
        char quote;
        const char* expected;
    } cases[] = {
        {"\"abc\"", '"', "abc"},   {"\"a\"\"b\"", '"', "a\"b"}, {"abc", '"', "abc"},
        {"\"abc", '"', "\"abc"},   {"\"ab\"cd", '"', "ab"},     {"\"\"", '"', ""},
        {"", '"', ""},             {"'it''s'", '\'', "it's"},   {std::string("\"x\"\0zz", 6), '"', "x"},
        {"\"ab\"\"", '"', "ab\""},
    };
    for (const Case& c : cases) EXPECT_EQ(DequoteText(c.s, c.quote), c.expected) << c.s;
}

// FormatDuration takes seconds. Under an hour it shows minutes and seconds. From an hour up it
// shows hours and minutes and drops the seconds, so 3725 s, which is 1 h 2 m 5 s, gives "1 h 2 m".
// MakeFilterEntry builds "description (mask)|mask", and JoinFilterEntries joins entries with "|".
TEST(StrUtils, DurationsAndFilterEntries)
{
    EXPECT_EQ(FormatDuration(3725, "h", "m", "s"), "1 h 2 m");
    EXPECT_EQ(FormatDuration(125, "h", "m", "s"), "2 m 5 s");
    EXPECT_EQ(FormatDuration(90000, "h", "m", "s"), "0 h 0 m");
    EXPECT_EQ(FormatDuration(0, "h", "m", "s"), "0 m 0 s");
    EXPECT_EQ(FormatDuration(3600, "h", "m", "s"), "1 h 0 m");
    EXPECT_EQ(MakeFilterEntry("Text files", "*.txt"), "Text files (*.txt)|*.txt");
    EXPECT_EQ(JoinFilterEntries({"a (*.a)|*.a", "b (*.b)|*.b"}), "a (*.a)|*.a|b (*.b)|*.b");
}

// FormatSettings is global state shared with other tests, so the separator is pinned to '.' here
// and the defaults are restored afterwards.
class ByteSizes : public ::testing::Test {
protected:
    void SetUp() override { FormatSettings.DecimalSeparator = '.'; }
    void TearDown() override { FormatSettings = TFormatSettings{}; }
};

TEST_F(ByteSizes, UnitsAndSeparator)
{
    // In these rows the second argument picks the unit: 1 gives KB, 2 gives MB and 3 gives GB,
    // each with two decimals. 0 and 7 fall back to plain bytes. For example, 1536 / 1024 = 1.50.
    EXPECT_EQ(FormatByteSize(1536, 1), "1.50 KB");
    EXPECT_EQ(FormatByteSize(1536, 0), "1536 bytes");
    EXPECT_EQ(FormatByteSize(1536, 7), "1536 bytes");
    EXPECT_EQ(FormatByteSize(2.5 * 1048576, 2), "2.50 MB");
    EXPECT_EQ(FormatByteSize(1073741824, 3), "1.00 GB");
    // The size is shown in KB while it is below the limit, which is given in KB. 3 MB is 3072 KB,
    // which is under 4096, so KB is used. With a limit of 2 KB it switches to MB.
    EXPECT_EQ(FormatKBOrMB(3 * 1048576.0, 4096), "3072.00 KB");
    EXPECT_EQ(FormatKBOrMB(3 * 1048576.0, 2), "3.00 MB");
    // 4 GB as a limit in KB: a 32-bit product would wrap to 0 and give MB.
    EXPECT_EQ(FormatKBOrMB(3.0 * 1073741824, 4194304), "3145728.00 KB");
    // The separator is read on each call, so changing it mid-test takes effect right away.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(FormatByteSize(1536, 1), "1,50 KB");
}

}  // namespace
