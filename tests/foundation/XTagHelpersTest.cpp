/*
 * Checks the text helpers the filers build on. It covers making open, close, named and content
 * tags, escaping and unescaping five characters, and reading an element's content by tag name.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/XTagHelpers.h"

namespace {

TEST(TagHelpers, MakingTags)
{
    EXPECT_EQ(MakeOpenTag("a"), "<a>");
    EXPECT_EQ(MakeOpenTagNamed("a", "n"), "<a name=\"n\">");
    EXPECT_EQ(MakeOpenTagNamed("a", ""), "<a>");
    EXPECT_EQ(MakeCloseTag("a"), "</a>");
    // With true, the content sits on its own line between CR LF pairs.
    EXPECT_EQ(MakeTagText("t", "a<b", true), "<t>\r\na&lt;b\r\n</t>");
    EXPECT_EQ(MakeTagText("t", "a<b", false), "<t>a&lt;b</t>");
    EXPECT_EQ(MakeTagRaw("t", "a<b", false), "<t>a<b</t>");
    EXPECT_EQ(MakeNamedTagText("t", "x", "a&b", true), "<t name=\"x\">\r\na&b\r\n</t>");
}

TEST(TagHelpers, EscapeRoundTrips)
{
    EXPECT_EQ(EscapeTagText("'\"&<>"), "&apos;&quot;&amp;&lt;&gt;");
    const char* texts[] = {"", "plain", "a < b && c > d", "'q' \"dq\"", "caf\xE9 & \xC9t\xE9", "&", "&&;;", "<<>>",
                           "amp; lt; gt;"};
    // Round trips include bytes above 127 and texts that already look like entities.
    for (const char* t : texts) EXPECT_EQ(UnescapeTagText(EscapeTagText(t)), t) << t;
    // The replacements run one after another over the whole text.
    EXPECT_EQ(UnescapeTagText("&amp;apos;"), "'");
    EXPECT_EQ(UnescapeTagText("&amp;lt;"), "&lt;");  // "&lt;" was replaced before "&amp;"
    EXPECT_EQ(UnescapeTagText("&LT;"), "&LT;");
}

TEST(TagHelpers, ReadingTags)
{
    const std::string text = "<Ad><url>a&amp;b</url><url>two</url></Ad>";
    // Tag names match without regard to case. ReadTagText unescapes where ReadTagRaw does not.
    EXPECT_EQ(ReadTagText("URL", text, 1), "a&b");
    EXPECT_EQ(ReadTagRaw("url", text, 1), "a&amp;b");
    // A start of 10 lies past the first <url> opening tag, so the second element is read.
    EXPECT_EQ(ReadTagRaw("url", text, 10), "two");
    EXPECT_EQ(ReadTagRaw("ad", text, 1), "<url>a&amp;b</url><url>two</url>");
    // The content runs to the last matching close tag, taking in the inner close and open tags.
    EXPECT_EQ(ReadTagRawToLast("url", text, 1), "a&amp;b</url><url>two");
    EXPECT_EQ(ReadTagRaw("missing", text, 1), "");
    EXPECT_EQ(ReadTagText("t", MakeTagText("t", "x<y>'z'", false), 1), "x<y>'z'");
}

}  // namespace
