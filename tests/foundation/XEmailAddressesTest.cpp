/*
 * Checks that ExtractEmailAddress takes the first address out of a single line, and that
 * ExtractEmailAddresses collects the addresses of a whole list into another list.
 */
#include "foundation/XEmailAddresses.h"

#include <gtest/gtest.h>

#include "foundation/XStringList.h"

namespace {

TEST(XEmailAddresses, OneAddressPerLine)
{
    // Each case pairs an input line with the address expected from it, where empty means none. An
    // address runs over letters, digits, dots, underscores and hyphens on each side of the @ and
    // stops at any other byte. Either side may be empty, but not both.
    const struct {
        const char* line;
        const char* address;
    } cases[] = {
        {"John Smith <john.smith@example.com>", "john.smith@example.com"},
        {"first@one.example, second@two.example", "first@one.example"},
        {"a lone @ here", ""},
        {"someone@ wrote", "someone@"},
        {"@example.com", "@example.com"},
        {"no address at all", ""},
        {"", ""},
        {"x_y-z.1@A-b_c.D9!rest", "x_y-z.1@A-b_c.D9"},
        {"m\xfcller@example.de", "ller@example.de"},  // letters of the upper half are no address characters
        {"user@ex\xe4mple.de", "user@ex"},
        {"(tab)\tuser@host\t", "user@host"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractEmailAddress(c.line), c.address) << c.line;
}

TEST(XEmailAddresses, ListKeepsOrderAndDuplicates)
{
    TStringList lines;
    lines.AddStrings(std::vector<std::string>{"b@y.example", "nothing", "Name <a@x.example>", "b@y.example", "@"});
    TStringList found;
    found.Add("old entry");
    // The old entry is gone and the lines without an address add nothing, so the destination
    // starts empty and keeps duplicates in source order.
    ExtractEmailAddresses(lines, found);
    EXPECT_EQ(found.Text(), "b@y.example\r\na@x.example\r\nb@y.example\r\n");

    // The source may be the destination.
    ExtractEmailAddresses(lines, lines);
    // With one list as both source and destination, the call still yields all three addresses of
    // the five lines.
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines[1], "a@x.example");
}

}  // namespace
