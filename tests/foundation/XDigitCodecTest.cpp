/*
 * Tests that bytes encode to fixed-width digit groups in bases 2 to 36 and decode back, that
 * numbers convert to and from digit strings, that decoding of cut, padded or foreign input reads
 * no further than its input, that blank-skipping decoding copies line breaks, and that a text
 * permutation is undone by its inverse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/XDigitCodec.h"

namespace {

// Index i holds byte value i, so one string covers all 256 byte values once.
std::string AllBytes()
{
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[static_cast<size_t>(i)] = static_cast<char>(i);
    return s;
}

TEST(DigitCodec, GroupWidths)
{
    // Widths are not simply the fewest digits that hold 255: base 10 is expected at 4 although
    // three digits already reach 999.
    const std::pair<int, int> cases[] = {{36, 2}, {32, 2}, {31, 2}, {25, 2}, {16, 2}, {10, 4}, {8, 4}, {3, 11}, {2, 16}};
    for (auto [base, width] : cases) EXPECT_EQ(GroupWidth(base), width) << base;
}

TEST(DigitCodec, EveryByteRoundTripsInEveryBase)
{
    const std::string bytes = AllBytes();
    for (int base = 2; base <= 36; ++base) {
        const std::string enc = BaseEncode(bytes, base);
        // The length is exactly bytes times width, so the encoding adds no separators or padding.
        ASSERT_EQ(enc.size(), bytes.size() * static_cast<size_t>(GroupWidth(base))) << base;
        EXPECT_TRUE(std::all_of(enc.begin(), enc.end(), [&](char c) {
            // Only the first base symbols of DigitAlphabet may appear, e.g. 0 to 7 for base 8.
            return DigitAlphabet.substr(0, static_cast<size_t>(base)).find(c) != std::string_view::npos;
        })) << base;
        EXPECT_EQ(BaseDecode(enc, base), bytes) << base;
        EXPECT_EQ(BaseDecodeSkipBlanks(enc, base), bytes) << base;
    }
    // OctDecode reads base-8 output the same way BaseDecode does.
    EXPECT_EQ(OctDecode(BaseEncode("www.example.org", 8)), "www.example.org");
}

TEST(DigitCodec, Numbers)
{
    EXPECT_EQ(IntToBase(0, 36, 2), "00");
    EXPECT_EQ(IntToBase(0, 36, 0), "0");
    EXPECT_EQ(IntToBase(1234, 10, 0), "1234");
    EXPECT_EQ(IntToBase(1234, 10, 6), "001234");
    EXPECT_EQ(IntToBase(1234, 10, 2), "1234");
    for (uint32_t v : {0u, 1u, 35u, 36u, 255u, 65535u, 4294967295u}) {
        for (int base : {2, 7, 16, 25, 36}) EXPECT_EQ(BaseToInt(IntToBase(v, base, 0), base), int64_t(v)) << v << " " << base;
    }
    // A symbol outside the alphabet counts as -1.
    EXPECT_EQ(BaseToInt("#", 10), -1);
    // "1#" reads as 1 * 10 + (-1) = 9.
    EXPECT_EQ(BaseToInt("1#", 10), 9);
    EXPECT_EQ(BaseToInt("", 10), 0);
    // Bases outside 2 to 36 give an empty result rather than failing.
    EXPECT_EQ(IntToBase(5, 1, 0), "");
    EXPECT_EQ(IntToBase(5, 37, 0), "");
    EXPECT_EQ(BaseDecode("0000", 99), "");
}

TEST(DigitCodec, DecodingStaysInsideItsInput)
{
    // Truncated and padded encodings of every length: a group that starts on the last
    // character is not decoded, a shorter last group decodes what it has.
    for (int base = 2; base <= 36; ++base) {
        const size_t w = static_cast<size_t>(GroupWidth(base));
        const std::string enc = BaseEncode("AB", base);
        for (size_t len = 0; len <= enc.size(); ++len) {
            const std::string part = enc.substr(0, len);  // a copy, so ASan sees its end
            const std::string dec = BaseDecode(part, base);
            // For example with w = 2: len 1 gives 0 groups, len 3 gives (3 - 2) / 2 + 1 = 1 group.
            const size_t groups = len < 2 ? 0 : (len - 2) / w + 1;
            ASSERT_EQ(dec.size(), groups) << base << " " << len;
            if (len >= w) {
                ASSERT_EQ(dec[0], 'A');
            }
        }
    }
    EXPECT_EQ(BaseDecode("0", 36), "");
    EXPECT_EQ(BaseDecode("01", 36), "\x01");
    EXPECT_EQ(BaseDecode("#0", 36), "\xDC");  // -36 truncated to a character
    // Base 2 has width 16, so "101" is a short last group: 1 * 4 + 0 * 2 + 1 = 5.
    EXPECT_EQ(BaseDecode("101", 2), "\x05");
}

TEST(DigitCodec, SkipBlanksCopiesLineBreaksBetweenGroups)
{
    const std::string enc = BaseEncode("ab", 25);
    const std::string spaced = "\r\n" + enc.substr(0, 2) + " \b" + enc.substr(2) + "\r\n";
    EXPECT_EQ(BaseDecodeSkipBlanks(spaced, 25), "\r\na \bb\r");  // the last break starts no group
    const std::string tabbed = enc.substr(0, 2) + "\t0" + enc.substr(2);
    EXPECT_EQ(BaseDecodeSkipBlanks(tabbed, 25).size(), 3u);  // a tab is a (foreign) symbol
}

TEST(DigitCodec, PermutationAndItsInverse)
{
    EXPECT_EQ(PermuteText("abcdef"), "fdbace");
    std::string s;
    // Lengths 0 to 39 are checked: sorted copies must match, so the permutation only reorders
    // characters.
    for (int n = 0; n < 40; ++n) {
        const std::string p = PermuteText(s);
        EXPECT_EQ(UnpermuteText(p), s);
        std::string a = p, b = s;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
        s += static_cast<char>('A' + n);
    }
}

}  // namespace
