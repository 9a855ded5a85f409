/*
 * Checks SafeFormat: how each directive renders its value, and that any mismatch returns the
 * format string unchanged rather than partly filled. Also checks that separators fall back to the
 * locale when FormatSettings is unset. The fixture fixes the separators to '.' and ',', and
 * TearDown restores default FormatSettings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/XSafeFormat.h"

namespace {

class SafeFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatSettings.DecimalSeparator = '.';
        FormatSettings.ThousandSeparator = ',';
    }
    void TearDown() override { FormatSettings = TFormatSettings{}; }
};

TEST_F(SafeFormatTest, Directives)
{
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {SafeFormat("%s and %d", "x", 5), "x and 5"},
        {SafeFormat("%S|%D", std::string("up"), int64_t(-12)), "up|-12"},
        {SafeFormat("%5d|%-5d|", 42, 42), "   42|42   |"},
        {SafeFormat("%.3d|%.3d", 7, -7), "007|-007"},
        {SafeFormat("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {SafeFormat("%u", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {SafeFormat("%x|%x|%.4x", 255, -1, 10u), "FF|FFFFFFFF|000A"},
        {SafeFormat("%u", -1), "4294967295"},
        {SafeFormat("%0.2f|%0.2f|%0.0f|%0.0f", 1.005, 2.5, 2.5, 1536.0), "1.01|2.50|3|1536"},
        {SafeFormat("%f|%.1f|%.3f", 1.0, -0.04, -1.5), "1.00|0.0|-1.500"},
        {SafeFormat("%0.2f", 0.000001), "0.00"},
        {SafeFormat("%.0f", 1e21), "1000000000000000000000"},
        {SafeFormat("%n|%.0n|%n", 1234567.891, 999.5, -12.0), "1,234,567.89|1,000|-12.00"},
        {SafeFormat("%e|%.3e|%.2e", 1000.0, 1234.5, 0.0), "1.00000000000000E+003|1.23E+003|0.0E+000"},
        {SafeFormat("%.2e", 9.99e-7), "1.0E-006"},
        {SafeFormat("%g|%g|%g|%g|%g", 0.5, 1e20, 123.0, 0.00001, 0.0001), "0.5|1E20|123|1E-5|0.0001"},
        {SafeFormat("%.3g|%g", 1234.5, 0.1 + 0.2), "1.23E3|0.3"},
        {SafeFormat("%s|%.2s|%5s|%-3s|", 'c', "abcdef", "ab", "x"), "c|ab|   ab|x  |"},
        {SafeFormat("%1:s %0:s %s", "a", "b"), "b a b"},
        {SafeFormat("%*d|%-*d|%.*f", 4, 7, 3, 1, 2, 0.125), "   7|1  |0.13"},
        {SafeFormat("100%% sure"), "100% sure"},
        {SafeFormat("%d", 1, 2), "1"},
        {SafeFormat("%f", std::numeric_limits<double>::infinity()), "INF"},
        {SafeFormat("no directives"), "no directives"},
        {SafeFormat("%s", static_cast<const char*>(nullptr)), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Every row must return its format as given. This covers unknown or unfinished directives, a wrong
// argument type (an int for %f included), a missing argument, a negative width or one of 5000, a
// width of 99999, a precision of 2000, and an index past the arguments.
TEST_F(SafeFormatTest, MismatchesGiveTheFormatUnchanged)
{
    const char* formats[] = {"%s", "%n", "%d", "a %s b %s", "%", "abc%", "%-", "%5", "%.", "%1:", "%q", "%p", "%m",
                             "%99999d", "%.2000f", "%3:s", "%*d", "%:s"};
    for (const char* f : formats) EXPECT_EQ(SafeFormat(f), f) << f;
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {SafeFormat("%d", "x"), "%d"},
        {SafeFormat("%s", 5), "%s"},
        {SafeFormat("%f", 5), "%f"},  // an integer for a float
        {SafeFormat("%d", 1.5), "%d"},
        {SafeFormat("%x", 'c'), "%x"},
        {SafeFormat("%s %d", "a"), "%s %d"},
        {SafeFormat("%*d", "x", 1), "%*d"},
        {SafeFormat("%*d", -3, 1), "%*d"},
        {SafeFormat("%*d", 5000, 1), "%*d"},
        {SafeFormat("%3:s", "a"), "%3:s"},
        {SafeFormat("ok %n", 1), "ok %n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// With FormatSettings reset, the separators come from the C locale. Setting them swapped then
// renders 1234.5 as "1.234,50".
TEST_F(SafeFormatTest, LocaleSeparatorsWhenUnset)
{
    FormatSettings = TFormatSettings{};
    // The test program runs in the "C" locale.
    EXPECT_EQ(DecimalSeparator(), '.');
    EXPECT_EQ(ThousandSeparator(), ',');
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ(SafeFormat("%n", 1234.5), "1.234,50");
}

}  // namespace
