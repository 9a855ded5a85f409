/*
 * Checks ParseAddressList, which splits an address header into pairs of display name and address,
 * and TMailAddress::Text, which renders one address back as header text. The table test compares
 * the whole list of pairs for each input. It covers quoted phrases, comments standing in for
 * names, encoded names, groups, source routes, and malformed input such as unclosed brackets and
 * quotes. A second test checks the default limit on the number of addresses and an explicit one.
 * The last renders addresses and parses the text back to the same name and address.
 */
#include <gtest/gtest.h>

#include "net/MailAddress.h"

namespace {

TEST(MailAddress, ParseTable)
{
    struct Case {
        const char* Name;
        std::string In;
        std::vector<std::pair<std::string, std::string>> Out;  // name, address
    };
    // Quotes and escapes are removed from names, and a comment after a bare address serves as its
    // name. A comment inside the angle brackets is dropped, as are the source route and the group
    // name. An empty group or empty list elements yield no entry. A lone word is taken as an
    // address, while several words are taken as a name with no address.
    const Case cases[] = {
        {"bare", "ann@example.org", {{"", "ann@example.org"}}},
        {"angle only", "<ann@example.org>", {{"", "ann@example.org"}}},
        {"phrase", "Ann Smith <ann@example.org>", {{"Ann Smith", "ann@example.org"}}},
        {"quoted with comma", "\"Smith, Ann\" <ann@example.org>, bob@example.org",
         {{"Smith, Ann", "ann@example.org"}, {"", "bob@example.org"}}},
        {"quoted with escaped quote", "\"Ann \\\"The Boss\\\" Smith\" <ann@x.org>", {{"Ann \"The Boss\" Smith", "ann@x.org"}}},
        {"comment as name", "ann@example.org (Ann Smith)", {{"Ann Smith", "ann@example.org"}}},
        {"nested comment", "ann@x.org (Ann (the) Smith)", {{"Ann (the) Smith", "ann@x.org"}}},
        {"comment inside angle", "Ann <ann(home)@x.org>", {{"Ann", "ann@x.org"}}},
        {"encoded name", "=?utf-8?Q?J=C3=BCrgen?= <j@x.de>", {{"J\xFCrgen", "j@x.de"}}},
        {"encoded name in quotes", "\"=?iso-8859-1?Q?J=FCrgen_M=FCller?=\" <j@x.de>", {{"J\xFCrgen M\xFCller", "j@x.de"}}},
        {"two encoded words", "=?utf-8?Q?A?= =?utf-8?Q?B?= <ab@x.de>", {{"AB", "ab@x.de"}}},
        {"source route", "<@relay.org,@other.org:ann@x.org>", {{"", "ann@x.org"}}},
        {"group", "friends: ann@x.org, Bob <bob@y.org>;, carl@z.org",
         {{"", "ann@x.org"}, {"Bob", "bob@y.org"}, {"", "carl@z.org"}}},
        {"empty group", "undisclosed-recipients:;", {}},
        {"empty elements", ", ,ann@x.org,,", {{"", "ann@x.org"}}},
        {"name and address without brackets", "Ann Smith ann@x.org", {{"Ann Smith", "ann@x.org"}}},
        {"obsolete blanks around at", "ann @ x.org", {{"", "ann@x.org"}}},
        {"missing closing bracket", "Ann <ann@x.org", {{"Ann", "ann@x.org"}}},
        // A "<" never closed ends at the next "," instead of swallowing the next address.
        {"unclosed bracket before another address", "Joe <joe@x.com, Evil <evil@y.com>",
         {{"Joe", "joe@x.com"}, {"Evil", "evil@y.com"}}},
        {"unclosed bracket before a bare address", "Joe <joe@x.com, ann@y.com", {{"Joe", "joe@x.com"}, {"", "ann@y.com"}}},
        {"unclosed bracket last", "ann@y.com, Joe <joe@x.com", {{"", "ann@y.com"}, {"Joe", "joe@x.com"}}},
        {"closed source route keeps its commas", "Ann <@a.org,@b.org:ann@x.org>, bob@y.org",
         {{"Ann", "ann@x.org"}, {"", "bob@y.org"}}},
        {"unclosed bracket in a group", "team: Ann <ann@x.org, bob@y.org;", {{"Ann", "ann@x.org"}, {"", "bob@y.org"}}},
        {"quoted local part", "\"ann smith\"@x.org", {{"", "\"ann smith\"@x.org"}}},
        {"domain literal", "ann@[10.0.0.1]", {{"", "ann@[10.0.0.1]"}}},
        {"phrase only", "Ann Smith", {{"Ann Smith", ""}}},
        {"single word", "postmaster", {{"", "postmaster"}}},
        {"dotted phrase", "J. R. Smith <jr@x.org>", {{"J. R. Smith", "jr@x.org"}}},
        {"unterminated quote", "\"Ann <ann@x.org>", {{"", "\"Ann <ann@x.org>\""}}},
        // A comment between words of a phrase separates them like a blank (RFC 5322 3.2.2).
        {"comment between words", "John(the man)Smith <j@x.org>", {{"John Smith", "j@x.org"}}},
        // An encoded word is one word of a phrase even when its text holds specials, as
        // spam writes them: the "," or ":" must not split the list or start a group.
        {"encoded word holding a comma", "=?utf-8?Q?Hello,_World?= <a@x.org>, b@y.org",
         {{"Hello, World", "a@x.org"}, {"", "b@y.org"}}},
        {"encoded word holding a colon", "=?utf-8?Q?Bank:_Support?= <a@x.org>", {{"Bank: Support", "a@x.org"}}},
        {"encoded word holding angle brackets", "=?utf-8?Q?<info@bank.org>?= <spam@x.org>",
         {{"<info@bank.org>", "spam@x.org"}}},
        {"malformed encoded word is plain text", "=?utf-8?Q?a,b <a@x.org>", {{"", "=?utf-8?Q?a"}, {"b", "a@x.org"}}},
        {"empty", "", {}},
    };
    // The pairs are compared in order, so a missing, extra or reordered entry fails the case.
    for (const Case& c : cases) {
        const std::vector<TMailAddress> list = ParseAddressList(c.In);
        std::vector<std::pair<std::string, std::string>> got;
        for (const TMailAddress& a : list) got.emplace_back(a.Name, a.Address);
        EXPECT_EQ(got, c.Out) << c.Name;
    }
}

TEST(MailAddress, CountIsBounded)
{
    std::string many;
    // The trailing comma leaves an empty last element, which the parser skips.
    for (int i = 0; i < 5000; ++i) many += "a" + std::to_string(i) + "@x.org,";
    // With no limit given, 5000 addresses are cut to 1000. The second argument sets a lower cap.
    EXPECT_EQ(ParseAddressList(many).size(), 1000u);
    EXPECT_EQ(ParseAddressList(many, 3).size(), 3u);
}

TEST(MailAddress, TextRendering)
{
    struct Case {
        TMailAddress In;
        const char* Text;
    };
    // A name holding a comma or a dot is quoted, and inner quotes are escaped. A name with only
    // high bytes, such as the one with 0xFC, stays unquoted. An entry without an address renders
    // as the name alone.
    const Case cases[] = {
        {{"", "ann@x.org"}, "ann@x.org"},
        {{"Ann Smith", "ann@x.org"}, "Ann Smith <ann@x.org>"},
        {{"Smith, Ann", "ann@x.org"}, "\"Smith, Ann\" <ann@x.org>"},
        {{"J. Smith", "j@x.org"}, "\"J. Smith\" <j@x.org>"},
        {{"Say \"hi\"", "h@x.org"}, "\"Say \\\"hi\\\"\" <h@x.org>"},
        {{"J\xFCrgen", "j@x.de"}, "J\xFCrgen <j@x.de>"},
        {{"Ann", ""}, "Ann"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.In.Text(), c.Text) << c.Text;
    // Rendered text reads back to the same address.
    for (const Case& c : cases) {
        // A single word with no brackets parses as an address, so the name-only "Ann" could not
        // read back as a name and is left out.
        if (c.In.Address.empty()) continue;
        // Quoting must keep a comma in the name from splitting the text into two addresses.
        const std::vector<TMailAddress> back = ParseAddressList(c.In.Text());
        ASSERT_EQ(back.size(), 1u) << c.Text;
        EXPECT_EQ(back[0].Name, c.In.Name) << c.Text;
        EXPECT_EQ(back[0].Address, c.In.Address) << c.Text;
    }
}

}  // namespace
