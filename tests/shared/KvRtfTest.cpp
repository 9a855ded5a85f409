#include "shared/KvRtf.h"

#include <gtest/gtest.h>

namespace {

TRtfFormat Fmt(bool b = false, bool i = false, bool u = false, int size = 0)
{
    TRtfFormat f;
    f.Bold = b;
    f.Italic = i;
    f.Underline = u;
    f.HalfPoints = size;
    return f;
}

TRtfFormat Colored(uint32_t color)
{
    TRtfFormat f;
    f.HasColor = true;
    f.Color = color;
    return f;
}

TRtfFormat Linked(const std::string& link, TRtfFormat f = TRtfFormat())
{
    f.Link = link;
    return f;
}

using Runs = std::vector<TRtfRun>;

TRtfDocument Doc(std::vector<Runs> paragraphs)
{
    TRtfDocument d;
    for (auto& p : paragraphs) d.Paragraphs.push_back({std::move(p)});
    return d;
}

std::string Describe(const TRtfDocument& d)
{
    std::string s;
    for (const auto& p : d.Paragraphs) {
        s += "[";
        if (p.LeftIndent || p.FirstIndent) s += "li" + std::to_string(p.LeftIndent) + " fi" + std::to_string(p.FirstIndent) + " ";
        for (const auto& r : p.Runs) {
            s += "(" + r.Text + (r.Format.Bold ? " b" : "") + (r.Format.Italic ? " i" : "") +
                 (r.Format.Underline ? " u" : "") + (r.Format.HalfPoints ? " fs" + std::to_string(r.Format.HalfPoints) : "") +
                 (r.Format.HasColor ? " c" + std::to_string(r.Format.Color) : "") +
                 (r.Format.Link.empty() ? "" : " ->" + r.Format.Link) + ")";
        }
        s += "]";
    }
    return s;
}

const char* kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier;}}"
                    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

// The document with paragraph i indented by indents[i] (left, first line).
TRtfDocument Indented(TRtfDocument d, const std::vector<std::pair<int, int>>& indents)
{
    for (size_t i = 0; i < indents.size() && i < d.Paragraphs.size(); ++i) {
        d.Paragraphs[i].LeftIndent = indents[i].first;
        d.Paragraphs[i].FirstIndent = indents[i].second;
    }
    return d;
}

TEST(KvRtfReaderTest, ControlWordTable)
{
    const std::string h = kHead;
    const struct {
        const char* name;
        std::string in;
        TRtfDocument out;
    } rows[] = {
        {"plain text", h + "Hello}", Doc({{{"Hello", Fmt()}}})},
        {"par splits paragraphs", h + "One\\par Two\\par\r\nThree}", Doc({{{"One", Fmt()}}, {{"Two", Fmt()}}, {{"Three", Fmt()}}})},
        {"trailing par", h + "One\\par }", Doc({{{"One", Fmt()}}})},
        {"line and tab", h + "a\\line b\\tab c}", Doc({{{"a\nb\tc", Fmt()}}})},
        {"bold on and off", h + "x\\b y\\b0 z}", Doc({{{"x", Fmt()}, {"y", Fmt(true)}, {"z", Fmt()}}})},
        {"italic in a group", h + "{\\i it}no}", Doc({{{"it", Fmt(false, true)}, {"no", Fmt()}}})},
        {"underline and ulnone", h + "\\ul u\\ulnone n\\ul u\\ul0 n}", Doc({{{"u", Fmt(0, 0, 1)}, {"n", Fmt()}, {"u", Fmt(0, 0, 1)}, {"n", Fmt()}}})},
        {"font size", h + "\\fs32 big\\fs0 def}", Doc({{{"big", Fmt(0, 0, 0, 32)}, {"def", Fmt()}}})},
        {"colour", h + "\\cf1 red\\cf2 blue\\cf0 auto\\cf9 none}", Doc({{{"red", Colored(0x0000FF)}, {"blue", Colored(0xFF0000)}, {"autonone", Fmt()}}})},
        {"plain resets", h + "\\b\\i\\ul\\fs40\\cf1 x\\plain y}", Doc({{{"x", [] { auto f = Colored(0xFF); f.Bold = f.Italic = f.Underline = true; f.HalfPoints = 40; return f; }()}, {"y", Fmt()}}})},
        {"pard keeps characters", h + "\\b x\\pard y}", Doc({{{"xy", Fmt(true)}}})},
        {"indents kept until pard", h + "\\pard\\li360\\fi-360 a\\par b\\par\\pard c\\par\\li720 d}",
         Indented(Doc({{{"a", Fmt()}}, {{"b", Fmt()}}, {{"c", Fmt()}}, {{"d", Fmt()}}}), {{360, -360}, {360, -360}, {0, 0}, {720, 0}})},
        {"indents of the paragraph's end", h + "\\li100 a\\li200\\par b}", Indented(Doc({{{"a", Fmt()}}, {{"b", Fmt()}}}), {{200, 0}, {200, 0}})},
        {"indents bounded", h + "\\li99999999\\fi-99999999 x}", Indented(Doc({{{"x", Fmt()}}}), {{31680, -31680}})},
        {"hex byte", h + "caf\\'e9 \\'E9}", Doc({{{"caf\xe9 \xe9", Fmt()}}})},
        {"unicode mapped skips fallback", h + "\\u8364?x\\uc2\\u233 ab-}", Doc({{{"\x80x\xe9-", Fmt()}}})},
        {"unicode unmapped keeps fallback", h + "\\u20013?\\u-3913 Z}", Doc({{{"?Z", Fmt()}}})},
        {"unicode fallback as hex", h + "\\u233\\'e9!}", Doc({{{"\xe9!", Fmt()}}})},
        {"escapes", h + "\\{a\\}\\\\b}", Doc({{{"{a}\\b", Fmt()}}})},
        {"named characters", h + "\\emdash\\bullet\\ldblquote q\\rdblquote\\~}", Doc({{{"\x97\x95\x93q\x94\xa0", Fmt()}}})},
        {"ignorable and skipped destinations", h + "{\\*\\generator X;}{\\info{\\title T}}{\\*\\unknown{x}y}{\\pict 0102}ok}", Doc({{{"ok", Fmt()}}})},
        {"unknown words skipped", h + "\\viewkind4\\uc1\\lang1033\\f1 w\\sa200 x}", Doc({{{"wx", Fmt()}}})},
        {"hyperlink", h + "see {\\field{\\*\\fldinst{HYPERLINK \"http://x.org/a b\"}}{\\fldrslt{\\ul\\cf2 site}}} now}",
         Doc({{{"see ", Fmt()}, {"site", Linked("http://x.org/a b", [] { auto f = Colored(0xFF0000); f.Underline = true; return f; }())}, {" now", Fmt()}}})},
        {"hyperlink unquoted with switch", h + "{\\field{\\fldinst HYPERLINK mailto:a@b.c \\\\o tip}{\\fldrslt mail}}}",
         Doc({{{"mail", Linked("mailto:a@b.c")}}})},
        {"field without hyperlink", h + "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", Doc({{{"3", Fmt()}}})},
        {"bin data skipped", h + "a\\bin3 {}}b}", Doc({{{"ab", Fmt()}}})},
        {"missing closing braces", h + "{\\b open", Doc({{{"open", Fmt(true)}}})},
        {"text after the end ignored", h + "in}out", Doc({{{"in", Fmt()}}})},
        {"nesting restores", h + "{\\b a{\\i b{\\ul c}d}e}f}", Doc({{{"a", Fmt(1)}, {"b", Fmt(1, 1)}, {"c", Fmt(1, 1, 1)}, {"d", Fmt(1, 1)}, {"e", Fmt(1)}, {"f", Fmt()}}})},
        {"empty", "{\\rtf1}", Doc({})},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        EXPECT_EQ(Describe(doc), Describe(row.out)) << row.name;
        EXPECT_EQ(doc, row.out) << row.name;
    }
}

TEST(KvRtfReaderTest, RefusesWhatIsNoRtfOrGoesOverALimit)
{
    TRtfLimits small;
    small.MaxInput = 100;
    small.MaxDepth = 5;
    const struct {
        const char* name;
        std::string in;
        const char* error;
    } rows[] = {
        {"no header", "Hello {\\b x}", "does not start"},
        {"too large", "{\\rtf1 " + std::string(200, 'x') + "}", "exceed the limit"},
        {"too deep", "{\\rtf1 {{{{{{x}}}}}}}", "nested deeper"},
        {"long word", "{\\rtf1 \\" + std::string(40, 'a') + " x}", "control word"},
        {"long number", "{\\rtf1 \\fs12345678901 x}", "digits"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc = Doc({{{"stale", Fmt()}}});
        std::string error;
        EXPECT_FALSE(ReadRtf(row.in, doc, error, small)) << row.name;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
        EXPECT_TRUE(doc.Paragraphs.empty()) << row.name;
    }
}

TEST(KvRtfReaderTest, TrickledInputNeverFails)
{
    const std::string full = std::string(kHead) + "a{\\b b{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt l}}}\\u233?\\'e9\\par c}";
    for (size_t n = 5; n <= full.size(); ++n) {
        TRtfDocument doc;
        std::string error;
        EXPECT_TRUE(ReadRtf(std::string_view(full).substr(0, n), doc, error)) << n << ": " << error;
    }
}

TEST(KvRtfWriterTest, WriteThenReadGivesTheSameDocument)
{
    auto mixed = Colored(0x123456);
    mixed.Bold = mixed.Italic = mixed.Underline = true;
    mixed.HalfPoints = 28;
    const TRtfDocument docs[] = {
        Doc({}),
        Doc({{{"Readme", Fmt(true, false, false, 32)}}, {}, {{"Visit ", Fmt()}, {"our site", Linked("http://example.org/?a=1&b={2}", Fmt(0, 0, 1))}, {".", Fmt()}}}),
        Doc({{{"esc {} \\ \t tab\nline \x80\xe9\xff", mixed}}, {{"blue", Colored(0xFF0000)}, {"red", Colored(0x0000FF)}, {"again", Colored(0xFF0000)}}}),
        Doc({{{"last empty", Fmt()}}, {}}),
        Doc({{}}),
        Indented(Doc({{{"Tips", Fmt(true)}}, {{"\x95\tone", Fmt()}}, {{"\x95\ttwo", Fmt()}}, {}, {{"deep", Fmt()}}}),
                 {{0, 0}, {360, -360}, {360, -360}, {0, 0}, {720, 240}}),
        Indented(Doc({{{"last indented", Fmt()}}}), {{360, 0}}),
    };
    for (const auto& doc : docs) {
        const std::string rtf = WriteRtf(doc);
        TRtfDocument back;
        std::string error;
        ASSERT_TRUE(ReadRtf(rtf, back, error)) << error;
        EXPECT_EQ(Describe(back), Describe(doc)) << rtf;
        EXPECT_EQ(back, doc) << rtf;
    }
}

TEST(KvRtfWriterTest, PlainTextAndQuotesInLinks)
{
    const TRtfDocument doc = Doc({{{"a", Fmt()}, {"b\nc", Fmt(true)}}, {{"d", Linked("http://x/\"y\"")}}});
    EXPECT_EQ(RtfPlainText(doc), "ab\r\nc\r\nd");
    TRtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error));
    EXPECT_EQ(back.Paragraphs.at(1).Runs.at(0).Format.Link, "http://x/%22y%22");
}

}  // namespace
