#include "shared/KvRtf.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <unordered_set>

#include "foundation/Win1252.h"
#include "shared/KvRtfCodePage.h"
#include "shared/KvRtfTabLists.h"
#include "support/ChildAnswer.h"
#include "support/RtfTabCollisions.h"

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

using Runs = TRtfRuns;

TRtfDocument Doc(std::vector<Runs> paragraphs)
{
    TRtfDocument d;
    for (auto& runs : paragraphs) {
        TRtfParagraph p;
        p.Runs = std::move(runs);
        d.Paragraphs.push_back(std::move(p));
    }
    return d;
}

std::string Describe(const TRtfDocument& d)
{
    std::string s;
    for (const auto& p : d.Paragraphs) {
        s += "[";
        if (p.LeftIndent || p.FirstIndent) s += "li" + std::to_string(p.LeftIndent) + " fi" + std::to_string(p.FirstIndent) + " ";
        if (p.Align != TRtfAlign::Left) s += "q" + std::to_string(static_cast<int>(p.Align)) + " ";
        for (const TRtfTab& t : p.Tabs.Get()) s += "tx" + std::to_string(t.Position) + "/" + std::to_string(t.Kind) + " ";
        for (const auto& r : p.Runs) {
            s += "(" + r.Text + (r.Format.Bold ? " b" : "") + (r.Format.Italic ? " i" : "") +
                 (r.Format.Underline ? " u" : "") + (r.Format.Strike ? " s" : "") + (r.Format.HalfPoints ? " fs" + std::to_string(r.Format.HalfPoints) : "") +
                 (r.Format.HasColor ? " c" + std::to_string(r.Format.Color) : "") +
                 (r.Format.Link.Get().empty() ? "" : " ->" + r.Format.Link.Get()) + ")";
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

TRtfDocument Aligned(TRtfDocument d, size_t paragraph, TRtfAlign align)
{
    d.Paragraphs.at(paragraph).Align = align;
    return d;
}

TRtfDocument Tabbed(TRtfDocument d, size_t paragraph, std::vector<TRtfTab> tabs)
{
    d.Paragraphs.at(paragraph).Tabs = std::move(tabs);
    return d;
}

TRtfFormat Struck()
{
    TRtfFormat f;
    f.Strike = true;
    return f;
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
        {"unicode beyond Windows-1252 shown, private use keeps fallback", h + "\\u20013?\\u-3913 Z}",
         [] { TRtfDocument d = Doc({{{"\xe4\xb8\xadZ", Fmt()}}}); d.Utf8 = true; return d; }()},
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
        {"strike", h + "a\\strike b\\strike0 c{\\striked1 d}}", Doc({{{"a", Fmt()}, {"b", Struck()}, {"c", Fmt()}, {"d", Struck()}}})},
        // Tables, sections and pages.
        {"cells rows sections pages", "{\\rtf1 A\\cell B\\row C\\sect D\\page E}",
         Doc({{{"A\tB", Fmt()}}, {{"C", Fmt()}}, {{"D", Fmt()}}, {}, {{"E", Fmt()}}})},
        {"a table of two rows", h + "\\trowd\\cellx1000\\cellx2000\\pard\\intbl Key\\cell Value\\cell\\row"
                                  "\\trowd\\cellx1000\\cellx2000\\pard\\intbl F1\\cell Help\\cell\\row\\pard After}",
         Doc({{{"Key\tValue\t", Fmt()}}, {{"F1\tHelp\t", Fmt()}}, {{"After", Fmt()}}})},
        {"nested table cells", h + "a\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}{\\nonesttables a b}c}",
         Doc({{{"a\tb\t", Fmt()}}, {{"c", Fmt()}}})},
        {"section mark after par adds no line", h + "a\\par\\sect b}", Doc({{{"a", Fmt()}}, {{"b", Fmt()}}})},
        {"pages make one blank line", h + "a\\par\\page\\page b}", Doc({{{"a", Fmt()}}, {}, {{"b", Fmt()}}})},
        // Links.
        {"hyperlink to a place", h + "{\\field{\\*\\fldinst{HYPERLINK \\\\l \"anchor\"}}{\\fldrslt here}}}", Doc({{{"here", Linked("#anchor")}}})},
        {"hyperlink to a place in a file", h + "{\\field{\\*\\fldinst{HYPERLINK \"help.rtf\" \\\\l \"keys\" \\\\o \"tip\"}}{\\fldrslt keys}}}",
         Doc({{{"keys", Linked("help.rtf#keys")}}})},
        {"hyperlink with a quote", h + "{\\field{\\*\\fldinst HYPERLINK a\"b}{\\fldrslt q}}}", Doc({{{"q", Linked("a%22b")}}})},
        {"field inside a link's result", h + "{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt a{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}b}}c}",
         Doc({{{"a3b", Linked("u")}, {"c", Fmt()}}})},
        {"link inside a link's result", h + "{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt a{\\field{\\*\\fldinst HYPERLINK v}{\\fldrslt b}}c}}}",
         Doc({{{"a", Linked("u")}, {"b", Linked("v")}, {"c", Linked("u")}}})},
        {"link over paragraphs", h + "{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt a\\par b}}c}",
         Doc({{{"a", Linked("u")}}, {{"b", Linked("u")}, {"c", Fmt()}}})},
        // Fallback characters of \\uN.
        {"unicode fallback ended by a brace", "{\\rtf1\\uc1 {Cut:\\u8364}x then}", Doc({{{"Cut:\x80x then", Fmt()}}})},
        {"unicode fallback ended by a control word", h + "\\uc2\\u8364\\b x}", Doc({{{"\x80", Fmt()}, {"x", Fmt(true)}}})},
        {"unicode fallback of hex and symbols", h + "\\uc3\\u8364\\'80\\~x y}", Doc({{{"\x80 y", Fmt()}}})},
        // Paragraph properties.
        {"alignment", h + "\\qc c\\par\\qr r\\par\\qj j\\par\\ql l\\par\\qc\\pard p}",
         Aligned(Aligned(Aligned(Doc({{{"c", Fmt()}}, {{"r", Fmt()}}, {{"j", Fmt()}}, {{"l", Fmt()}}, {{"p", Fmt()}}}), 0, TRtfAlign::Center), 1, TRtfAlign::Right), 2, TRtfAlign::Justify)},
        {"tab stops", h + "\\tx720\\tqr\\tx2880\\tqc\\tx-5 a\\par\\pard b}",
         Tabbed(Doc({{{"a", Fmt()}}, {{"b", Fmt()}}}), 0, {{720, TRtfTab::Left}, {2880, TRtfTab::Right}, {0, TRtfTab::Center}})},
        {"group end restores paragraph properties", h + "{\\li720\\qc\\tx100 in\\par}out\\par{\\li360 x}}",
         Tabbed(Aligned(Indented(Doc({{{"in", Fmt()}}, {{"out", Fmt()}}, {{"x", Fmt()}}}), {{720, 0}}), 0, TRtfAlign::Center), 0, {{100, TRtfTab::Left}})},
        // Tokens over a limit are skipped, not the document.
        {"number over the limit", "{\\rtf1 A\\fs12345678901 B}", Doc({{{"A B", Fmt()}}})},
        {"word over the limit", "{\\rtf1 A\\" + std::string(40, 'b') + "1 B}", Doc({{{"A B", Fmt()}}})},
        {"ignorable word over the limit", "{\\rtf1 A{\\*\\" + std::string(40, 'b') + " x}B}", Doc({{{"AB", Fmt()}}})},
        {"groups nested too deep", "{\\rtf1 A" + std::string(250, '{') + "\\b\\} deep" + std::string(250, '}') + "B}", Doc({{{"AB", Fmt()}}})},
        {"bin inside groups nested too deep", "{\\rtf1 A" + std::string(201, '{') + "\\bin2 }}" + std::string(201, '}') + "B}", Doc({{{"AB", Fmt()}}})},
        {"blanks and byte order mark before the header", "\xEF\xBB\xBF \r\n\t{\\rtf1 A}", Doc({{{"A", Fmt()}}})},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        EXPECT_EQ(Describe(doc), Describe(row.out)) << row.name;
        EXPECT_EQ(doc, row.out) << row.name;
    }
}

TEST(KvRtfReaderTest, RefusesWhatIsNoRtfOrTooLarge)
{
    TRtfLimits small;
    small.MaxInput = 100;
    const struct {
        const char* name;
        std::string in;
        const char* error;
    } rows[] = {
        {"no header", "Hello {\\b x}", "does not start"},
        {"header not first", "x{\\rtf1 a}", "does not start"},
        {"byte order mark of UTF-16", "\xFF\xFE{\\rtf1 a}", "does not start"},
        {"too large", "{\\rtf1 " + std::string(200, 'x') + "}", "exceed the limit"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc = Doc({{{"stale", Fmt()}}});
        std::string error;
        EXPECT_FALSE(ReadRtf(row.in, doc, error, small)) << row.name;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
        EXPECT_TRUE(doc.Paragraphs.empty()) << row.name;
        EXPECT_FALSE(LooksLikeRtf(row.in) && row.in.size() <= small.MaxInput) << row.name;
    }
}

// Text of another code page is decoded; the document's texts turn UTF-8 only when it holds a
// character that Windows-1252 has not.
TEST(KvRtfReaderTest, TextOfOtherCodePagesIsDecoded)
{
    const struct {
        const char* name;
        std::string in;
        bool utf8;
        std::string text;
    } rows[] = {
        {"document of code page 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 caf\\'e9}", true, "Привет cafй"},
        {"font of a character set", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}\\f0 caf\\'e9 {\\f1 \\'b3\\'f3d\\'9f} x\\plain \\'e9}", true, "café łódź xé"},
        {"font of a code page", "{\\rtf1{\\fonttbl{\\f3\\cpg1253 Greek;}}\\f3 \\'e1}", true, "α"},
        {"double-byte code page", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2 A}", true, "あい A"},
        {"double-byte character with an ASCII trail byte", "{\\rtf1\\ansicpg932 \\'83A\\'83\\'41 x}", true, "アア x"},
        {"user-defined characters of a page read as U+FFFD", "{\\rtf1\\ansicpg932 \\'f0\\'c5 x}", true, "\xef\xbf\xbd x"},
        {"unicode beyond the code page", "{\\rtf1 caf\\'e9 \\u1055?}", true, "café П"},
        {"private characters of symbol fonts keep their fallback", "{\\rtf1 \\u-3913\\'b7}", false, "\xb7"},
        {"code page 1252 stays", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\u8364?}", false, "caf\xe9 \x80"},
        {"ascii in another code page stays", "{\\rtf1\\ansi\\ansicpg1251 plain}", false, "plain"},
        {"unknown code page reads as 1252", "{\\rtf1\\ansi\\ansicpg99999 caf\\'e9}", false, "caf\xe9"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name;
        EXPECT_EQ(doc.Utf8, row.utf8) << row.name;
        EXPECT_EQ(RtfPlainText(doc), row.text) << row.name;
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error)) << row.name;
        EXPECT_TRUE(back == doc) << row.name << ": " << WriteRtf(doc);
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
        Doc({{{"gone", Struck()}, {"kept", Fmt()}, {"ctl \x01\r\x1f", Fmt(true)}}}),
        Tabbed(Aligned(Aligned(Doc({{{"Key\tValue", Fmt()}}, {{"F1\tHelp", Fmt()}}, {{"end", Fmt()}}}), 0, TRtfAlign::Center), 2, TRtfAlign::Justify),
               1, {{1440, TRtfTab::Left}, {4000, TRtfTab::Right}, {5000, TRtfTab::Center}, {6000, TRtfTab::Decimal}}),
        // One link over paragraphs whose properties change inside it, and after it.
        [] {
            const TRtfShared<std::string> link(std::string("http://example.org/"));
            TRtfFormat bold = Fmt(true), plain;
            bold.Link = plain.Link = link;
            TRtfDocument d = Doc({{{"a", Fmt()}, {"b", bold}}, {{"c", plain}}, {{"d", plain}, {"e", Fmt(0, 1)}}, {{"f", plain}}});
            d = Aligned(Indented(d, {{0, 0}, {720, -360}, {360, 0}}), 3, TRtfAlign::Right);
            return Tabbed(d, 2, {{100, TRtfTab::Left}});
        }(),
        // Two links of one target side by side stay two.
        Doc({{{"one", Linked("u")}, {"two", Linked("u")}}}),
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

TEST(KvRtfWriterTest, WritesOneFieldForTheRunsOfALink)
{
    const TRtfShared<std::string> link(std::string(4000, 'L'));
    TRtfDocument doc;
    for (int i = 0; i < 200; ++i) {
        TRtfParagraph p;
        for (int j = 0; j < 10; ++j) {
            TRtfFormat f = Fmt(j % 2 == 0);
            f.Link = link;
            p.Runs.push_back({"x", f});
        }
        doc.Paragraphs.push_back(std::move(p));
    }
    const std::string rtf = WriteRtf(doc);
    EXPECT_LT(rtf.size(), 4000u + 200 * 10 * 5 + 200 * 8 + 200);
    TRtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, back, error)) << error;
    EXPECT_TRUE(back == doc);
    for (const auto& p : back.Paragraphs) {
        for (const auto& r : p.Runs) EXPECT_TRUE(r.Format.Link.SameAs(back.Paragraphs[0].Runs[0].Format.Link));
    }
}

// The bytes a document takes: its vectors and texts, and each shared value once.
size_t Footprint(const TRtfDocument& d)
{
    std::unordered_set<const void*> shared;
    size_t n = d.Paragraphs.capacity() * sizeof(TRtfParagraph);
    const auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    for (const auto& p : d.Paragraphs) {
        n += p.Runs.capacity() * sizeof(TRtfRun);
        if (!p.Tabs.Get().empty() && shared.insert(&p.Tabs.Get()).second)
            n += 48 + p.Tabs.Get().capacity() * sizeof(TRtfTab);
        for (const auto& r : p.Runs) {
            n += heap(r.Text);
            if (!r.Format.Link.Get().empty() && shared.insert(&r.Format.Link.Get()).second)
                n += 48 + heap(r.Format.Link.Get());
        }
    }
    return n;
}

std::string Repeat(std::string_view unit, size_t size)
{
    std::string s;
    s.reserve(size + unit.size());
    while (s.size() < size) s += unit;
    return s;
}

// Inputs that make as much as they can of each byte: the document read from them takes a
// small multiple of their size, and so does the RTF written from it.
TEST(KvRtfReaderTest, DocumentAndOutputGrowWithTheInput)
{
    const std::string head = "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}";
    const std::string link = "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(4000, 'L') + "\"}{\\fldrslt ";
    const std::string tabs = Repeat("\\tx1", 32 * 5);
    constexpr size_t kSize = 256 << 10;
    const struct {
        const char* name;
        std::string in;
        double maxWritten = 4;
    } rows[] = {
        {"one link over runs (as in the report: 4 KB over 60,000 runs)", head + link + Repeat("\\b x\\b0 y", 214000 - 4100) + "}}}"},
        {"one link over many runs", head + link + Repeat("\\b1x\\b0x", kSize) + "}}}"},
        {"one link over paragraphs", head + link + Repeat("x\\par ", kSize) + "}}}"},
        {"runs", head + Repeat("\\b1x\\b0x", kSize) + "}"},
        {"paragraphs", head + Repeat("\\par", kSize) + "}"},
        {"pages", head + Repeat("x\\page ", kSize) + "}"},
        {"cells and rows", head + Repeat("\\cell\\row", kSize) + "}"},
        {"groups that set and restore", head + Repeat("{\\b\\i\\ul\\strike\\fs40\\cf1 x}y", kSize) + "}"},
        {"tab stops restored", head + tabs + Repeat("{\\pard x\\par}x\\par", kSize) + "}"},
        {"short links", head + Repeat("{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt x}}", kSize) + "}"},
        {"deep groups", head + Repeat(std::string(300, '{') + "x" + std::string(300, '}'), kSize) + "}"},
        {"fallback characters", head + Repeat("\\uc1\\u8364?\\u1?", kSize) + "}"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        const double memory = double(Footprint(doc)) / row.in.size();
        const std::string rtf = WriteRtf(doc);
        const double written = double(rtf.size()) / row.in.size();
        EXPECT_LE(memory, 40) << row.name;  // a paragraph or run of 56-64 bytes for every 4-8 bytes, and vector slack
        EXPECT_LE(written, row.maxWritten) << row.name;
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(rtf, back, error)) << row.name << ": " << error;
        EXPECT_TRUE(back == doc) << row.name;
    }
}

// Documents of more paragraphs than fit in a few megabytes, however each paragraph ends, and
// with words that end none (escaped, or in a skipped group): every paragraph arrives, in order,
// with its properties and runs.
TEST(KvRtfReaderTest, LargeDocumentsKeepEveryParagraphInOrder)
{
    constexpr int kUnits = 100000;
    const struct {
        const char* name;
        std::string (*unit)(int);
        std::string (*text)(int);  // the plain text that one unit makes
    } rows[] = {
        {"\\par", [](int i) { return "p" + std::to_string(i) + "\\par "; }, [](int i) { return "p" + std::to_string(i) + "\r\n"; }},
        {"\\page", [](int i) { return "p" + std::to_string(i) + "\\page "; }, [](int i) { return "p" + std::to_string(i) + "\r\n\r\n"; }},
        {"\\row", [](int i) { return "p" + std::to_string(i) + "\\cell\\row "; }, [](int i) { return "p" + std::to_string(i) + "\t\r\n"; }},
        {"\\sect", [](int i) { return "p" + std::to_string(i) + "\\sect "; }, [](int i) { return "p" + std::to_string(i) + "\r\n"; }},
        {"backslash and line break", [](int i) { return "p" + std::to_string(i) + "\\\n"; }, [](int i) { return "p" + std::to_string(i) + "\r\n"; }},
        {"words that end no paragraph",
         [](int i) { return "{\\*\\skipped \\par\\page\\row}\\\\par\\pard p" + std::to_string(i) + "{\\info\\par}\\par "; },
         [](int i) { return "\\parp" + std::to_string(i) + "\r\n"; }},
        {"properties and runs",
         [](int i) { return "\\pard\\li" + std::to_string(i % 500) + (i % 2 ? "\\tx100 " : " ") + "p{\\b " + std::to_string(i) + "}\\par "; },
         [](int i) { return "p" + std::to_string(i) + "\r\n"; }},
    };
    for (const auto& row : rows) {
        std::string in = "{\\rtf1 ";
        std::string text;
        for (int i = 0; i < kUnits; ++i) {
            in += row.unit(i);
            text += row.text(i);
        }
        in += "end}";
        text += "end";
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(in, doc, error)) << row.name << ": " << error;
        EXPECT_EQ(RtfPlainText(doc), text) << row.name;
        if (std::string_view(row.name) == "properties and runs") {
            ASSERT_EQ(doc.Paragraphs.size(), size_t(kUnits) + 1);
            for (int i = 0; i < kUnits; ++i) {
                const TRtfParagraph& p = doc.Paragraphs[size_t(i)];
                ASSERT_EQ(p.LeftIndent, i % 500) << i;
                ASSERT_EQ(p.Tabs.Get().size(), size_t(i % 2)) << i;
                ASSERT_EQ(p.Runs.size(), 2u) << i;
                ASSERT_TRUE(p.Runs[1].Format.Bold) << i;
            }
        }
    }
}

TEST(KvRtfWriterTest, PlainTextAndQuotesInLinks)
{
    const TRtfDocument doc = Doc({{{"a", Fmt()}, {"b\nc", Fmt(true)}}, {{"d", Linked("http://x/\"y\"")}}});
    EXPECT_EQ(RtfPlainText(doc), "ab\r\nc\r\nd");
    TRtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error));
    EXPECT_EQ(back.Paragraphs.at(1).Runs.at(0).Format.Link.Get(), "http://x/%22y%22");
}

// The readings of characters the reader once got wrong: a Western font in a document of
// another code page, characters beyond U+FFFF as pairs of surrogates, trail bytes written
// as escaped symbols, and text in the default font before any other is chosen.
TEST(KvRtfReaderTest, CharactersOfFontsSurrogatesAndTrailBytes)
{
    const struct {
        const char* name;
        std::string in;
        const char* text;  // UTF-8 when utf8, else Windows-1252
        bool utf8;
    } rows[] = {
        {"a font of character set 0 is Windows-1252 in a document of 1251",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Arial;}}\\f0 \\'cf\\'f0\\'e8 {\\f1 caf\\'e9}}",
         "При café", true},
        {"character set 0 as the default font", "{\\rtf1\\ansi\\ansicpg1251\\deff1{\\fonttbl{\\f1\\fcharset0 A;}{\\f2\\fcharset204 B;}}"
                                                "\\f2 \\'cf\\plain  \\'e9}", "П é", true},
        {"character set 0 alone stays Windows-1252", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9}",
         "caf\xe9", false},
        {"a pair of surrogates, negative", "{\\rtf1 a\\u-10179?\\u-8704?b}", "a\xF0\x9F\x98\x80" "b", true},
        {"a pair of surrogates, positive", "{\\rtf1 a\\u55357?\\u56832?b}", "a\xF0\x9F\x98\x80" "b", true},
        {"a pair without fallbacks", "{\\rtf1\\uc0 \\u-10179\\u-8704 b}", "\xF0\x9F\x98\x80" "b", true},
        {"a pair with fallbacks of two characters and line breaks", "{\\rtf1\\uc2 \\u-10179\\'3f\r\n?\r\n\\u-8704??b}",
         "\xF0\x9F\x98\x80" "b", true},
        {"a pair of the private planes keeps a fallback", "{\\rtf1 \\u-9344?\\u-9216?}", "?", false},
        {"a high surrogate alone keeps its fallback", "{\\rtf1 \\u-10179?x\\u-8704?}", "?x?", false},
        {"a high surrogate before another character", "{\\rtf1 \\u-10179?\\u233?}", "?\xe9", false},
        {"a high surrogate before a group", "{\\rtf1 \\u-10179?{\\u-8704?}}", "??", false},
        {"a low surrogate first", "{\\rtf1 \\u-8704?\\u-10179?}", "??", false},
        {"trail byte as an escaped backslash", "{\\rtf1\\ansicpg932 \\'83\\\\b}", "ソb", true},
        {"trail bytes as escaped braces", "{\\rtf1\\ansicpg932 \\'95\\{\\'95\\}\\'83\\{ \\{}", "府扶ボ {", true},
        {"escaped symbols with no lead byte", "{\\rtf1\\ansicpg932 \\{\\}\\\\}", "{}\\", false},
        // Text before the first \f reads in the code page of the default font (\deff), as does
        // text after \plain.
        {"a Western default font in a document of 1251 (as reported)",
         "{\\rtf1\\ansi\\ansicpg1251\\deff1{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset0 B;}}caf\\'e9}", "caf\xe9", false},
        {"a Cyrillic default font in a document of 1252",
         "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\'cf\\'f0\\'e8}", "При", true},
        {"a Greek default font by its code page", "{\\rtf1\\deff3{\\fonttbl{\\f3\\cpg1253 G;}}\\'e1}", "α", true},
        {"in groups, and after \\f and \\plain",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}{\\'e9}\\f1 \\'e9{\\plain \\'e9}}", "éйé", true},
        {"a default font that the table does not name: the document's page",
         "{\\rtf1\\ansi\\ansicpg1251\\deff5{\\fonttbl{\\f0\\fcharset0 A;}}\\'cf}", "П", true},
        {"a default font of the document's page", "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset1 A;}}\\'cf}", "П", true},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name;
        EXPECT_EQ(RtfPlainText(doc), row.text) << row.name;
        EXPECT_EQ(doc.Utf8, row.utf8) << row.name;
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error)) << row.name;
        EXPECT_TRUE(back == doc) << row.name << ": " << WriteRtf(doc);
    }
}

// A field's instruction gives its link to its own result only: a result that follows the
// instruction again is no link.
TEST(KvRtfReaderTest, AnInstructionLinksOneResult)
{
    const TRtfDocument doc = Doc({{{"a", Linked("u")}, {"bc", Fmt()}}});
    const char* rows[] = {
        "{\\rtf1{\\*\\fldinst HYPERLINK u}{\\fldrslt a}b{\\fldrslt c}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt a}b{\\fldrslt c}}}",
        "{\\rtf1{\\*\\fldinst HYPERLINK u}{\\fldrslt a}{b}{{\\fldrslt c}}}",
    };
    for (const char* in : rows) {
        TRtfDocument read;
        std::string error;
        ASSERT_TRUE(ReadRtf(in, read, error));
        EXPECT_EQ(Describe(read), Describe(doc)) << in;
    }
}

std::string LinkResultRepeatsALongLink(size_t repeats)
{
    const std::string link = "http://example.com/" + std::string(3960, 'a');
    return "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + link + "\"}{\\fldrslt {\\*\\fldinst HYPERLINK M}" +
           Repeat("{\\fldrslt b}a", repeats * 13) + "}}}";
}

// Sets of 31 tab stops at five-digit places that groups restore, and one stop more or none.
std::string AlternatingTabStops(size_t size)
{
    std::string s = "{\\rtf1\\pard";
    for (int i = 0; i < 31; ++i) s += "\\tx" + std::to_string(10000 + i * 311);
    return s + ' ' + Repeat("{\\pard\\par}\\par{\\tx99999\\par}\\par", size) + "}";
}

// Inputs that once made the writer write many times their size, some beyond what the reader
// takes: the written form stays within a small multiple of the input and reads back the same.
TEST(KvRtfWriterTest, WrittenFormStaysNearTheSizeOfTheInput)
{
    const std::string longLink = std::string(4000, 'M');
    const struct {
        const char* name;
        std::string in;
    } rows[] = {
        {"a link's result repeating a link (as reported, 59,993 bytes)", LinkResultRepeatsALongLink(4303)},
        {"the same at 1 MB", LinkResultRepeatsALongLink(1 << 20 >> 4)},
        {"long links in a long link's result", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + longLink + "\"}{\\fldrslt " +
                                                  Repeat("{\\field{\\*\\fldinst HYPERLINK \"" + std::string(100, 'N') + "\"}{\\fldrslt b}}a", 1 << 20) + "}}}"},
        {"links nested deeper than the writer nests them",
         [&] {
             std::string s = "{\\rtf1 ";
             for (int i = 0; i < 40; ++i) s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::to_string(i) + longLink + "\"}{\\fldrslt x";
             for (int i = 0; i < 40; ++i) s += "y}}z";
             return s + "}";
         }()},
        {"one instruction before many results", "{\\rtf1{\\*\\fldinst HYPERLINK \"" + longLink + "\"}" + Repeat("{\\fldrslt b}a", 1 << 20) + "}"},
        {"alternating tab stops (1 MB)", AlternatingTabStops(1 << 20)},
        {"tab stops added and restored", "{\\rtf1\\pard\\tx10000 " + Repeat("{\\tx20000\\tx30000\\par}\\par{\\pard\\tx40000\\par}\\par", 1 << 20) + "}"},
        {"indents and tab stops inside a link", "{\\rtf1\\li12345\\fi-12345\\qc" + AlternatingTabStops(0).substr(6, 300) +
                                                "{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt " +
                                                Repeat("{\\pard\\par}\\par{\\tx99999 x\\par}y\\par", 1 << 20) + "}}}"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        const std::string rtf = WriteRtf(doc);
        EXPECT_LE(rtf.size(), 3 * row.in.size() + 1024) << row.name << ": " << row.in.size() << " bytes";
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(rtf, back, error)) << row.name << ": " << error;
        EXPECT_TRUE(back == doc) << row.name;
    }
}

// Tab stops and indents change by the words that change them; a group that held others
// brings back those in force when it closes.
TEST(KvRtfWriterTest, ParagraphPropertiesWriteWhatChanges)
{
    const std::vector<TRtfTab> a = {{10000, TRtfTab::Left}, {20000, TRtfTab::Right}};
    std::vector<TRtfTab> more = a;
    more.push_back({30000, TRtfTab::Center});
    TRtfDocument doc = Doc({{{"a", Fmt()}}, {{"more", Fmt()}}, {{"a", Fmt()}}, {{"none", Fmt()}}, {{"a", Fmt()}}, {{"indented", Fmt()}}});
    doc = Tabbed(Tabbed(Tabbed(Tabbed(doc, 0, a), 1, more), 2, a), 4, a);
    doc = Tabbed(Indented(doc, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {720, -360}}), 5, a);
    const std::string rtf = WriteRtf(doc);
    const auto count = [&](std::string_view word) {
        size_t n = 0;
        for (size_t p = rtf.find(word); p != std::string::npos; p = rtf.find(word, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\\tx10000"), 1u) << rtf;  // once, beneath the groups that change them
    EXPECT_EQ(count("\\tqc\\tx30000"), 1u) << rtf;
    EXPECT_EQ(count("\\pard"), 1u) << rtf;
    EXPECT_EQ(count("\\li720\\fi-360"), 1u) << rtf;
    TRtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, back, error));
    EXPECT_EQ(Describe(back), Describe(doc)) << rtf;
}

// Characters beyond U+FFFF are written as pairs of surrogates and read back.
TEST(KvRtfWriterTest, WritesCharactersBeyondTheBasicPlaneAsPairs)
{
    TRtfDocument doc = Doc({{{"\xF0\x9F\x98\x80 \xF0\x90\x8D\x88 \xE4\xB8\xAD", Fmt()}}});
    doc.Utf8 = true;
    const std::string rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("\\u-10179?\\u-8704? \\u-10240?\\u-8376? \\u20013?"), std::string::npos) << rtf;
    TRtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, back, error));
    EXPECT_EQ(back, doc);
}


// Reads in, writes the document and reads that back: the written form stays within `growth`
// times the input and 1 KB, and reads back to the same document and text.
void ExpectWrittenNearInput(const std::string& name, std::string_view in, double growth = 4)
{
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(in, doc, error)) << name << ": " << error;
    const std::string rtf = WriteRtf(doc);
    EXPECT_LE(rtf.size(), growth * in.size() + 1024) << name << ": " << in.size() << " bytes";
    TRtfDocument back;
    ASSERT_TRUE(ReadRtf(rtf, back, error)) << name << ": " << error;
    EXPECT_TRUE(back == doc) << name;
    EXPECT_EQ(RtfPlainText(back), RtfPlainText(doc)) << name;
}

size_t Count(std::string_view text, std::string_view what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// "\\pard" and 32 tab stops at five-digit places.
std::string ThirtyTwoStops()
{
    std::string tabs = "\\pard";
    for (int i = 0; i < 32; ++i) tabs += "\\tx" + std::to_string(10000 + i * 311);
    return tabs;
}

// A link opened, its result begun.
const char* const kLinkOpen = "{\\field{\\*\\fldinst HYPERLINK o}{\\fldrslt a";

// A link over paragraphs of 32 tab stops (the last of them in the link's result).
std::string LinkOverTabbedParagraphs(size_t paragraphs, std::string_view par)
{
    std::string s = "{\\rtf1\\pard";
    for (int i = 0; i < 32; ++i) s += "\\tx" + std::to_string(1000 + i * 100);
    s += " {\\field{\\*\\fldinst HYPERLINK o}{\\fldrslt a";
    for (size_t i = 1; i < paragraphs; ++i) (s += par) += 'b';
    return s + "}}}";
}

// Seven links, an eighth of a long address inside them, and short links inside the eighth.
std::string NinthLevelOfLinks(size_t shortLinks, char addressByte)
{
    std::string s = "{\\rtf1 ";
    for (int i = 0; i < 7; ++i) s += "{\\field{\\*\\fldinst HYPERLINK l" + std::to_string(i) + "}{\\fldrslt " + std::to_string(i);
    s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(4000, addressByte) + "\"}{\\fldrslt x";
    for (size_t i = 0; i < shortLinks; ++i) s += "{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt y}}x";
    s += "}}";
    for (int i = 0; i < 7; ++i) s += "z}}";  // the outer links go on after the inner ones
    return s + "}";
}

// Shapes that once made the writer write many times their input: a link over paragraphs had
// each paragraph write its properties again, and links nested deeper than the writer's fields
// had the innermost field's address written again for each link inside it.
TEST(KvRtfWriterTest, AmplifierShapesWriteNearTheirInput)
{
    {
        const std::string in = "{\\rtf1\\pard\\tx1000\\tx2000 {\\field{\\*\\fldinst HYPERLINK o}{\\fldrslt a\\par b\\par c\\par d}}}";
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(in, doc, error));
        const std::string rtf = WriteRtf(doc);
        // Once in a group, once for the last paragraph outside all groups.
        EXPECT_LE(Count(rtf, "\\tx1000\\tx2000"), 2u) << rtf;
        ExpectWrittenNearInput("a link over four paragraphs (as reported)", in);
    }
    const struct {
        const char* name;
        std::string in;
    } rows[] = {
        {"a link over 9,800 paragraphs of 32 tab stops (59 KB)", LinkOverTabbedParagraphs(9800, "\\par ")},
        {"a link over 1 MB of paragraphs ended by a backslash and a line break", LinkOverTabbedParagraphs(350000, "\\\n")},
        {"a ninth level of links (58 KB)", NinthLevelOfLinks(1200, 'L')},
        {"a ninth level of links under an address of raw bytes above 127", NinthLevelOfLinks(1200, '\xe9')},
        {"a ninth level of 1 MB of links", NinthLevelOfLinks(22000, 'L')},
    };
    for (const auto& row : rows) ExpectWrittenNearInput(row.name, row.in);
    // The eighth link's address is written once.
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(NinthLevelOfLinks(1200, 'L'), doc, error));
    EXPECT_EQ(Count(WriteRtf(doc), std::string(4000, 'L')), 1u);
}


// Indents, centring and 32 decimal tab stops, then paragraphs that each end inside a short link
// of their own (ended by `end`), up to `size` bytes; `around` stands before the links.
std::string ShortLinksEndingParagraphs(std::string_view end, size_t size, std::string_view around = "",
                                       std::string_view character = "")
{
    std::string s = "{\\rtf1{\\colortbl ;\\red1\\green2\\blue3;}\\pard\\li-31680\\fi-31680\\qc";
    for (int i = 0; i < 32; ++i) s += "\\tqdec\\tx" + std::to_string(31680 - i);
    ((s += character) += ' ') += around;
    const std::string unit = "{{\\fldinst HYPERLINK s}\\fldrslt y" + std::string(end) + "y}";
    while (s.size() + unit.size() < size) s += unit;
    return s + "}";
}

// Paragraphs that end inside short links of their own once wrote every paragraph property
// again for each link (inside it, and again after it when it closed), and tab stops that
// alternate by groups once wrote the stops of the paragraphs between them again each time:
// what is in force outside a link is written there once.
TEST(KvRtfWriterTest, ParagraphsEndingInShortLinksWriteTheirPropertiesOnce)
{
    {
        const std::string in = "{\\rtf1\\pard\\tx1000\\tx2000 {\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt a\\par b}}c"
                               "{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt d\\par e}}f}";
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(in, doc, error));
        const std::string rtf = WriteRtf(doc);
        EXPECT_EQ(Count(rtf, "\\tx1000\\tx2000"), 1u) << rtf;
        EXPECT_LT(rtf.find("\\tx1000"), rtf.find("\\field")) << rtf;
        ExpectWrittenNearInput("paragraphs that end inside two short links (as reported)", in);
    }
    std::string sevenLinks;
    for (int i = 0; i < 7; ++i) sevenLinks += "{\\field{\\*\\fldinst HYPERLINK l" + std::to_string(i) + "}{\\fldrslt " + std::to_string(i);
    const std::string tabs = ThirtyTwoStops();
    const std::string link = kLinkOpen;
    const struct {
        const char* name;
        std::string in;
    } rows[] = {
        {"1,185 bytes of paragraphs ended by a backslash and a line break (as reported)", ShortLinksEndingParagraphs("\\\n", 1185)},
        {"1 MB of them", ShortLinksEndingParagraphs("\\\n", 1 << 20)},
        {"with every character property", ShortLinksEndingParagraphs("\\\n", 64 << 10, "", "\\b\\i\\ul\\strike\\fs99\\cf1")},
        {"ended by \\par", ShortLinksEndingParagraphs("\\par ", 64 << 10)},
        {"ended by \\page", ShortLinksEndingParagraphs("\\page ", 64 << 10)},
        {"ended by \\sect", ShortLinksEndingParagraphs("\\sect ", 64 << 10)},
        {"ended by \\cell\\row", ShortLinksEndingParagraphs("\\cell\\row ", 64 << 10)},
        {"inside seven outer links", ShortLinksEndingParagraphs("\\\n", 64 << 10, sevenLinks)},
        {"tab stops alternating by groups inside a link opened before the first paragraph ends",
         "{\\rtf1" + tabs + " " + link + Repeat("{\\pard\\tx1 x\\par}{\\pard\\tx2\\par}y\\par", 64 << 10) + "}}}"},
        {"the same at 1 MB", "{\\rtf1" + tabs + " " + link + Repeat("{\\pard\\tx1 x\\par}{\\pard\\tx2\\par}y\\par", 1 << 20) + "}}}"},
        {"the same without a link", "{\\rtf1" + tabs + " " + Repeat("{\\pard\\tx1\\par}{\\pard\\tx2\\par}\\par", 64 << 10) + "}"},
        {"groups that each add a stop to stops that no paragraph has alone",
         "{\\rtf1" + tabs.substr(0, tabs.rfind("\\tx")) + " " +
             Repeat("{\\tx1000 x\\par}{\\tqc\\tx31000 x\\par}{\\tqr\\tx2000 x\\par}", 64 << 10) + "}"},
        {"a paragraph set apart inside each link, and one after it",
         "{\\rtf1" + tabs + " " + Repeat("{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt {\\pard a\\par}b\\par c}}d\\par", 64 << 10) + "}"},
        {"the state outside a link set apart inside it",
         "{\\rtf1" + tabs + " " + Repeat("{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt a\\pard\\par b\\par c}}d\\par", 64 << 10) + "}"},
    };
    for (const auto& row : rows) ExpectWrittenNearInput(row.name, row.in);
}

// Random shapes of the kind that once multiplied the written size: links nested in links
// (deeper than the writer nests fields too), paragraph and character properties changing
// inside links, tab stops, pages and sections, and stretches of them repeated many times.
class TAmplifierShapes {
public:
    // Repeated stretches stop growing at `size` bytes.
    explicit TAmplifierShapes(unsigned seed, size_t size = 96 << 10) : random_(seed), size_(size) {}

    std::string Document()
    {
        std::string s = "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
        Content(s, 0);
        return s + "}";
    }

private:
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    void Content(std::string& s, int depth)
    {
        const size_t parts = 1 + Below(depth == 0 ? 12 : 6);
        for (size_t i = 0; i < parts; ++i) Part(s, depth);
    }

    void Part(std::string& s, int depth)
    {
        static const char* const kWords[] = {
            "x", "ab ", "\\tab ", "\\line ", "\\par ", "\\\n", "\\page ", "\\sect ", "\\cell ", "\\row ",
            "\\pard ", "\\li720 ", "\\fi-360 ", "\\qc ", "\\qr ", "\\qj ", "\\ql ", "\\tx1000 ", "\\tqr\\tx2000 ",
            "\\tqc\\tx31000 ", "\\b ", "\\b0 ", "\\i ", "\\ul ", "\\ulnone ", "\\strike ", "\\fs40 ", "\\cf1 ", "\\cf2 ",
            "\\plain ",
        };
        const size_t kind = depth > 14 ? 0 : Below(12);
        if (kind < 5) {
            s += kWords[Below(std::size(kWords))];
        } else if (kind == 5) {
            s += "\\pard";
            for (size_t n = Below(33); n-- > 0;) s += "\\tx" + std::to_string(10000 + Below(20000));
            s += ' ';
        } else if (kind == 6) {
            s += '{';
            Content(s, depth + 1);
            s += '}';
        } else if (kind == 7 || kind == 8) {
            const size_t length = Below(3) == 0 ? 1000 + Below(3000) : 1 + Below(8);
            s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(length, static_cast<char>('a' + Below(26))) + "\"}{\\fldrslt ";
            Content(s, depth + 1);
            s += "}}";
        } else if (kind == 9) {
            // A stretch repeated: what one such stretch writes, it writes each time.
            std::string unit;
            Content(unit, depth + 1);
            for (size_t n = 1 + Below(400); n-- > 0 && s.size() < size_;) s += unit;
        } else if (kind == 10) {
            // Paragraphs that each end inside a short link of their own.
            static const char* const kEnds[] = {"\\par ", "\\\n", "\\page ", "\\sect ", "\\cell\\row "};
            const std::string end = kEnds[Below(std::size(kEnds))];
            const std::string unit = "{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt y" + end + "y}}" + (Below(2) ? "x" : "");
            for (size_t n = 1 + Below(2000); n-- > 0 && s.size() < size_;) s += unit;
        } else {
            // Properties that alternate by groups inside a link (opened before the first
            // paragraph ends when the stretch starts a paragraph).
            s += "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt a";
            std::string unit;
            for (size_t parts = 1 + Below(4); parts-- > 0;) {
                unit += '{';
                Part(unit, 15);  // one word, no deeper
                unit += Below(2) ? "x\\par}" : "\\par}y\\par ";
            }
            for (size_t n = 1 + Below(2000); n-- > 0 && s.size() < size_;) s += unit;
            s += "}}";
        }
    }

    std::mt19937 random_;
    size_t size_;
};

// Tab stops under a hanging indent, then, repeated up to `size` bytes, `levels` nested groups
// each adding one stop (and `step` with the group's number), a short text, and as many closes each
// ending a paragraph: the paragraphs come back one stop at a time. `around` opens before the
// stairs and `after` closes it.
std::string StairsOfStops(size_t levels, size_t size, std::string_view step = "", std::string_view around = "",
                          std::string_view after = "")
{
    std::string s = "{\\rtf1\\ansi \\pard\\li31680\\fi-31680\\qj";
    for (int i = 0; i < 13; ++i) s += "\\tqdec\\tx" + std::to_string(10000 + i * 10);
    (s += ' ') += around;
    std::string unit;
    for (size_t i = 0; i < levels; ++i) {
        ((unit += "{\\tqdec\\tx") += std::to_string(28580 + i * 100)) += step;
        if (!step.empty()) unit += std::to_string(i);
    }
    unit += " x";
    for (size_t i = 0; i < levels; ++i) unit += "}\\\n";
    while (s.size() + unit.size() + after.size() < size) s += unit;
    return s + std::string(after) + "}";
}

// The written form of the worst shapes of each family that once went past the writer's bound
// (properties written again for each link, tab stops alternating or added by groups, stops that
// come back one at a time from nested groups) stays within it, reads back the same (also with
// the input's size for the limit) and is written again as it was.
TEST(KvRtfWriterTest, WorstShapesOfEachFamilyStayWithinTheBound)
{
    std::string stairs;
    {
        std::ifstream file(std::string(QB_TEST_DATA_DIR) + "/rtf/stairs-of-stops.rtf", std::ios::binary);
        stairs.assign(std::istreambuf_iterator<char>(file), {});
        ASSERT_EQ(stairs.size(), 11917u);
    }
    const std::string tabs = ThirtyTwoStops();
    const std::string link = kLinkOpen;
    const struct {
        const char* name;
        std::string in;
        double growth;  // what the writer writes now, at most, per byte read
    } rows[] = {
        {"stairs of stops (as reported, 11,917 bytes)", stairs, 1.5},
        {"stairs of stops (128 KB)", StairsOfStops(19, 128 << 10), 1.5},
        {"stairs 31 stops high", StairsOfStops(31, 128 << 10), 1.5},
        {"stairs whose every step changes the indent too", StairsOfStops(19, 128 << 10, "\\li"), 1.5},
        {"stairs inside a link", StairsOfStops(19, 128 << 10, "", link, "}}"), 1.5},
        {"paragraphs ending inside short links of their own", ShortLinksEndingParagraphs("\\\n", 128 << 10), 2},
        {"tab stops alternating by groups", AlternatingTabStops(128 << 10), 2},
        {"tab stops alternating by groups inside a link",
         "{\\rtf1" + tabs + " " + link + Repeat("{\\pard\\tx1 x\\par}{\\pard\\tx2\\par}y\\par", 128 << 10) + "}}}", 2},
        {"groups that each add a stop to stops that no paragraph has alone",
         "{\\rtf1" + tabs.substr(0, tabs.rfind("\\tx")) + " " +
             Repeat("{\\tx1000 x\\par}{\\tqc\\tx31000 x\\par}{\\tqr\\tx2000 x\\par}", 128 << 10) + "}", 2},
        {"a link over paragraphs of 32 tab stops", LinkOverTabbedParagraphs(45000, "\\\n"), 2.5},
        {"a ninth level of links", NinthLevelOfLinks(2500, 'L'), 2},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        const std::string rtf = WriteRtf(doc);
        EXPECT_LE(rtf.size(), kRtfWriterGrowth * row.in.size() + 1024) << row.name;
        EXPECT_LE(rtf.size(), row.growth * double(row.in.size()) + 1024) << row.name << ": " << rtf.size() << " from " << row.in.size();
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(rtf, back, error)) << row.name << ": " << error;
        EXPECT_TRUE(back == doc) << row.name;
        EXPECT_EQ(WriteRtf(back), rtf) << row.name;
        // Where the input was the largest the reader takes, what the writer made of it reads.
        TRtfLimits tight;
        tight.MaxInput = row.in.size();
        EXPECT_TRUE(ReadRtf(rtf, back, error, tight)) << row.name << ": " << error;
    }
}

TEST(KvRtfWriterTest, RandomAmplifierShapesWriteNearTheirInput)
{
    // Many shapes of up to about 100 KB, and two of about a megabyte (seeds 101 and 103).
    for (unsigned seed = 1; seed <= 103; seed += seed <= 100 ? 1 : 2) {
        const std::string in = TAmplifierShapes(seed, seed <= 100 ? 96 << 10 : 1 << 20).Document();
        ExpectWrittenNearInput("shape " + std::to_string(seed) + " of " + std::to_string(in.size()) + " bytes", in);
        if (HasFailure()) {
            ADD_FAILURE() << in.substr(0, 2000);
            break;
        }
    }
}


// The groups that set the paragraph properties, as each paragraph records them: the innermost
// that it ended in, with those it stood in, each with the properties in force when it opened.
// A group whose changes the paragraph's end finds undone, or that changes nothing, is none;
// a group within one that changes nothing stands in the group around both.
TEST(KvRtfReaderTest, ParagraphsRecordTheGroupsThatSetTheirProperties)
{
    const std::string in = "{\\rtf1 \\tx1 a\\par {\\tx2 b\\par {\\li5 c\\par}\\qc d\\par}{\\pard e\\par}f\\par"
                           "{\\tqc g\\par}{\\li7\\li0 h\\par}{{\\qr i\\par}\\qj j\\par}}";
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(in, doc, error)) << error;
    ASSERT_EQ(doc.Paragraphs.size(), 10u);
    ASSERT_NE(doc.Groups, nullptr);
    // The group paragraph i ended in, and the one that stood around it (null: none).
    const auto at = [&](uint32_t g) { return g == 0 ? nullptr : &doc.Groups->at(g - 1); };
    const auto group = [&](size_t i) { return at(doc.Paragraphs[i].Group); };
    const auto parent = [&](const TRtfParaGroup* g) { return at(g->Parent); };
    const auto stops = [](const TRtfParaGroup* g) { return g->Tabs.Get().size(); };
    EXPECT_EQ(group(0), nullptr);
    ASSERT_NE(group(1), nullptr);
    EXPECT_EQ(parent(group(1)), nullptr);
    EXPECT_EQ(group(1)->Depth, 1u);
    EXPECT_EQ(stops(group(1)), 1u);
    ASSERT_NE(group(2), nullptr);
    EXPECT_EQ(parent(group(2)), group(1));
    EXPECT_EQ(group(2)->Depth, 2u);
    EXPECT_EQ(stops(group(2)), 2u);
    EXPECT_EQ(group(2)->LeftIndent, 0);
    EXPECT_EQ(group(3), group(1));  // back in the group, its alignment changed in place
    ASSERT_NE(group(4), nullptr);
    EXPECT_NE(group(4), group(1));
    EXPECT_EQ(parent(group(4)), nullptr);
    EXPECT_EQ(stops(group(4)), 1u);
    EXPECT_EQ(group(5), nullptr);
    EXPECT_EQ(group(6), nullptr);  // \tqc alone sets no stop
    EXPECT_EQ(group(7), nullptr);  // \li7\li0 ends where it began
    ASSERT_NE(group(8), nullptr);
    EXPECT_EQ(parent(group(8)), nullptr);
    ASSERT_NE(group(9), nullptr);
    EXPECT_NE(group(9), group(8));
    EXPECT_EQ(parent(group(9)), nullptr);
    EXPECT_EQ(group(9)->Align, TRtfAlign::Left);

    // The groups are no part of what the document is.
    TRtfDocument flat = doc;
    for (TRtfParagraph& p : flat.Paragraphs) p.Group = 0;
    flat.Groups.reset();
    EXPECT_TRUE(flat == doc);
    EXPECT_EQ(doc.Groups->size(), 5u);
}

// What the writer made of nested groups, read as input beyond the limit, keeps no more groups
// than input within the limit makes (one for each five bytes): beyond that it is read without
// them, as a document made in the control.
TEST(KvRtfReaderTest, InputBeyondTheLimitKeepsNoMoreGroupsThanInputWithinIt)
{
    TRtfLimits limits;
    limits.MaxInput = 200;
    for (const size_t paragraphs : {15, 50}) {
        std::string nested = "{\\rtf1 ";
        for (size_t i = 0; i < paragraphs; ++i) nested += "{\\li1 {\\li2 \\par}}";
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(nested + "}", doc, error)) << error;
        const std::string in = WriteRtf(doc);
        ASSERT_GT(in.size(), limits.MaxInput);
        ASSERT_TRUE(ReadRtf(in, doc, error, limits)) << error;
        ASSERT_EQ(doc.Paragraphs.size(), paragraphs);
        // The writer takes the last paragraph's properties outside the groups.
        if ((paragraphs - 1) * 2 <= limits.MaxInput / 5) {
            ASSERT_NE(doc.Groups, nullptr);
            EXPECT_EQ(doc.Groups->size(), (paragraphs - 1) * 2);
        } else {
            EXPECT_EQ(doc.Groups, nullptr);
            EXPECT_TRUE(std::all_of(doc.Paragraphs.begin(), doc.Paragraphs.end(), [](const TRtfParagraph& p) { return p.Group == 0; }));
        }
    }
}

// Random nestings of groups that change tab stops, indents and alignment, with paragraphs
// ending at every depth, inside links or not: what the writer writes stays within its bound,
// reads back the same (also where it is larger than the input, which is then the limit), and
// is written again as it was; without links it nests its groups as the input did, so that the
// written form is the input's properties and no more (within a quarter and the header).
class TRandomNestings {
public:
    TRandomNestings(unsigned seed, bool links) : random_(seed), links_(links), maxDepth_(4 + seed % 40) {}

    std::string Document()
    {
        std::string s = "{\\rtf1 ";
        const size_t size = 200 + Below(6000);
        while (s.size() < size) Body(s, 0, size);
        return s + "}";
    }

private:
    size_t Below(size_t n) { return random_() % n; }

    void Words(std::string& s)
    {
        static const char* const kStops[] = {"\\tx", "\\tqc\\tx", "\\tqr\\tx", "\\tqdec\\tx"};
        static const char* const kAligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        for (size_t n = 1 + Below(3); n-- > 0;) {
            switch (Below(7)) {
            case 0: s += "\\pard"; break;
            case 1: s += "\\li" + std::to_string(static_cast<int>(Below(63361)) - 31680); break;
            case 2: s += "\\fi" + std::to_string(static_cast<int>(Below(601)) - 300); break;
            case 3: s += kAligns[Below(4)]; break;
            default: s += kStops[Below(4)] + std::to_string(Below(4) ? 28000 + Below(3000) : Below(31681)); break;
            }
        }
        s += ' ';
    }

    void Body(std::string& s, int depth, size_t end)
    {
        while (s.size() < end) {
            const size_t what = Below(10);
            if (what < 3 && depth < maxDepth_) {
                s += '{';
                if (Below(4)) Words(s);
                Body(s, depth + 1, std::min(end, s.size() + 1 + Below(400)));
                s += '}';
            } else if (what == 3 && links_ && depth + 2 < maxDepth_) {
                s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(1 + Below(3), static_cast<char>('a' + Below(3))) +
                     "\"}{\\fldrslt ";
                if (Below(2)) Words(s);
                Body(s, depth + 2, std::min(end, s.size() + 1 + Below(300)));
                s += "}}";
            } else if (what < 6) {
                Words(s);
            } else if (what < 8) {
                if (Below(2)) s += 'x';
                s += Below(2) ? "\\par " : "\\\n";
            } else if (what == 8) {
                s += 'y';
            } else {
                return;
            }
        }
    }

    std::mt19937 random_;
    bool links_;
    int maxDepth_;
};

TEST(KvRtfWriterTest, RandomNestingsOfGroupsStayWithinTheBound)
{
    for (const bool links : {false, true}) {
        for (unsigned seed = 1; seed <= 300; ++seed) {
            const std::string in = TRandomNestings(seed, links).Document();
            const std::string name = (links ? "with links, seed " : "seed ") + std::to_string(seed);
            TRtfLimits limits;
            limits.MaxInput = in.size();
            TRtfDocument doc;
            std::string error;
            ASSERT_TRUE(ReadRtf(in, doc, error, limits)) << name << ": " << error;
            const std::string rtf = WriteRtf(doc);
            EXPECT_LE(rtf.size(), kRtfWriterGrowth * in.size() + 1024) << name;
            EXPECT_LE(rtf.size(), 1.25 * double(in.size()) + 200) << name;
            TRtfDocument back;
            ASSERT_TRUE(ReadRtf(rtf, back, error, limits)) << name << ": " << error;
            EXPECT_TRUE(back == doc) << name;
            EXPECT_EQ(WriteRtf(back), rtf) << name;
            if (HasFailure()) {
                ADD_FAILURE() << in;
                return;
            }
        }
    }
}

// Each group of the input is opened once, with what it changed, where the input opened it as
// far as the paragraphs' ends and the runs of links tell (the last paragraph takes the
// properties outside all groups, which close after it), and each link's field where the input
// opened its result: nested in the groups as the input nested them, also where a link stays
// open from one paragraph into the next.
TEST(KvRtfWriterTest, GroupsOfTheInputAreWrittenAsTheInputNestedThem)
{
    const struct {
        const char* in;
        const char* out;  // what the writer writes between the header and the end
    } rows[] = {
        {"{\\rtf1 {\\tx1 {\\tx2 a\\par}b\\par}c\\par}", "a{\\tx1 {\\tx2 \\par\r\nb}\\par\r\nc}"},
        {"{\\rtf1 \\li5 {\\qc {\\tx2 a\\par}\\tx3 b\\par}{\\fi1 c\\par}d}",
         "a\\li5 {\\qc {\\tx2 \\par\r\nb}\\tx3 \\par\r\nc}{\\fi1 \\par\r\nd}"},
        // A group that changes nothing where its paragraph ends is none; one inside it stands
        // where it stood.
        {"{\\rtf1 {\\li1\\li0 {\\qr a\\par}b\\par}c}", "a{\\qr \\par\r\nb}\\par\r\nc"},
        // Links that close before the next paragraph goes on.
        {"{\\rtf1 {\\li5 {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt {\\qc b\\par}c}}x\\par}y}",
         "{\\li5 {\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt b{\\qc \\par\r\nc}}}x\\par\r\ny}"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt {\\li5 b\\par}c}}{\\qc x\\par}y}",
         "{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt b{\\li5 \\par\r\nc}}}x{\\qc \\par\r\ny}"},
        // A link over paragraphs whose first text comes after a paragraph in a group of its
        // result: the field opens where the result did, around that group.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt {\\li5 \\par}{\\qc a\\par}b}}c}",
         "{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt {\\li5 \\par\r\na}{\\qc \\par\r\nb}}}c"},
        // A link opened inside a group, over paragraphs in groups of its own, and what the
        // result itself changed, which closes with it.
        {"{\\rtf1 {\\li5 a\\par {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt\\qr b\\par {\\qc c\\par}d\\par}}e\\par}f}",
         "a{\\li5 \\par\r\n{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt b\\qr \\par\r\nc{\\qc \\par\r\nd}\\par\r\n}}e\\par\r\nf}"},
        // Links nested over paragraphs, the inner one's first text after the outer one's.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt a\\par{\\tx1 {\\field{\\*\\fldinst HYPERLINK v}{\\fldrslt {\\tx2\\par}b\\par}}c\\par}}}d}",
         "{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt a\\par\r\n{\\tx1 {\\field{\\*\\fldinst{HYPERLINK \"v\"}}{\\fldrslt {\\tx2 \\par\r\nb}\\par\r\n}}c\\par\r\n}}}d"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << error;
        const std::string rtf = WriteRtf(doc);
        const size_t start = rtf.find("\r\n") + 2;
        EXPECT_EQ(rtf.substr(start, rtf.size() - 1 - start), row.out) << row.in;
    }
}

// Groups of the input nested almost as deep as the reader takes, around a paragraph with a
// link before them (or inside them) read back: the writer's fields stand above its groups, so
// it would nest deeper than the input did and than the reader takes.
TEST(KvRtfWriterTest, DeepGroupsAroundALinkReadBack)
{
    for (const bool linkInside : {false, true}) {
        for (const size_t depth : {150, 180, 196, 198}) {
            const std::string link = "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt A}}";
            std::string in = "{\\rtf1 " + (linkInside ? std::string() : link);
            for (size_t i = 0; i < depth; ++i) in += i % 2 == 0 ? "{\\qr " : "{\\qc ";
            in += (linkInside ? link : std::string()) + "x\\par " + std::string(depth, '}') + "y}";
            TRtfDocument doc, back;
            std::string error;
            ASSERT_TRUE(ReadRtf(in, doc, error)) << error;
            const std::string rtf = WriteRtf(doc);
            ASSERT_TRUE(ReadRtf(rtf, back, error)) << error;
            EXPECT_EQ(Describe(back), Describe(doc)) << depth << (linkInside ? " inside" : " before");
            // Written again, it may stand otherwise (its groups are shallow now) but no larger.
            EXPECT_LE(WriteRtf(back).size(), rtf.size()) << depth;
        }
    }
}

// What iconv makes of the bytes of a page as one text (flushed at its end); empty when it
// finds a byte the page does not define.
std::string IconvText(int page, std::string_view bytes)
{
    const iconv_t cd = iconv_open("UTF-8", ("CP" + std::to_string(page)).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
    std::string out(bytes.size() * 8 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out.resize(ok ? out.size() - outLeft : 0);
    return out;
}

// The text of a document as UTF-8.
std::string Utf8Text(const TRtfDocument& doc)
{
    const std::string text = RtfPlainText(doc);
    if (doc.Utf8) return text;
    std::string utf8;
    for (const char c : text) AppendUtf8(utf8, win1252::ToCodePoint(static_cast<unsigned char>(c)));
    return utf8;
}

std::string Hex(unsigned char b)
{
    static const char* digits = "0123456789abcdef";
    return std::string("\\'") + digits[b >> 4] + digits[b & 15];
}

// Every upper byte of every single-byte Windows page reads as iconv reads it (Windows-1255 and
// Windows-1258 hold a letter back until they know that no combining mark follows it); a byte
// that the page does not define reads as U+FFFD, except in Windows-1252, the system's own
// strings, where it stays the byte it is.
TEST(KvRtfReaderTest, EveryByteOfTheSingleBytePagesReadsAsIconvReadsIt)
{
    for (const int page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        size_t undefined = 0;
        std::string defined;  // the bytes the page defines, as one text
        for (int b = 0x80; b < 0x100; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            std::string expected = IconvText(page, std::string(1, static_cast<char>(byte)));
            if (!expected.empty()) defined += static_cast<char>(byte);
            if (expected.empty()) {
                ++undefined;
                expected.clear();
                AppendUtf8(expected, page == 1252 ? win1252::ToCodePoint(byte) : 0xFFFD);
            }
            const std::string head = "{\\rtf1\\ansi\\ansicpg" + std::to_string(page) + ' ';
            for (const std::string& in : {head + Hex(byte) + "}", head + std::string(1, static_cast<char>(byte)) + "}"}) {
                TRtfDocument doc;
                std::string error;
                ASSERT_TRUE(ReadRtf(in, doc, error));
                EXPECT_EQ(Utf8Text(doc), expected) << "page " << page << " byte " << b;
            }
        }
        EXPECT_LT(undefined, 40u) << page;
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi\\ansicpg" + std::to_string(page) + ' ' + defined + "}", doc, error));
        EXPECT_EQ(Utf8Text(doc), IconvText(page, defined)) << "page " << page << ", the defined bytes as one text";
    }
}

// Words of Hebrew and Vietnamese read as iconv reads the whole text: marks after a letter
// make one character with it where iconv makes one; they read back from the written form.
TEST(KvRtfReaderTest, HebrewAndVietnameseReadAsIconvReadsTheWholeText)
{
    const struct {
        int page;
        std::string bytes;
    } rows[] = {
        {1255, "\xf9\xec\xe5\xed abc"},                       // as reported: a word of four letters
        {1255, "\xf9\xd1\xc8\xec\xe5\xcc\xed \xe1\xcc\xe9\xc0\xfa"},  // letters with points
        {1258, "Ti\xeang Vi\xea\xf2t"},                       // a tone mark after a letter
        {1258, "a\xec e\xcc o\xd2 u\xde i\xf2 \xd5\xec \xdd\xcc A\xec\xec"},
        {1258, "\xcc\xec x"},                                  // marks with no letter before them
    };
    for (const auto& row : rows) {
        const std::string expected = IconvText(row.page, row.bytes);
        ASSERT_FALSE(expected.empty()) << row.bytes;
        std::string escaped, split;
        for (const char c : row.bytes) {
            escaped += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : Hex(static_cast<unsigned char>(c));
            split += "{" + escaped.substr(escaped.size() - (static_cast<unsigned char>(c) < 0x80 ? 1 : 4)) + "}";
        }
        const std::string head = "{\\rtf1\\ansi\\ansicpg" + std::to_string(row.page) + ' ';
        for (const std::string& in : {head + row.bytes + "}", head + escaped + "}", head + split + "}"}) {
            TRtfDocument doc;
            std::string error;
            ASSERT_TRUE(ReadRtf(in, doc, error));
            EXPECT_EQ(Utf8Text(doc), expected) << in;
            TRtfDocument back;
            ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error));
            EXPECT_TRUE(back == doc) << in;
        }
    }
    // A mark in another format than its letter stays a character of its own.
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansicpg1258 a{\\b \\'ec}}", doc, error));
    ASSERT_EQ(doc.Paragraphs.at(0).Runs.size(), 2u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[1].Text, "\xcc\x81");
}

// Bytes of about size, cut to exactly size, between the header and the closing brace.
std::string OfSize(const std::string& head, std::string_view unit, size_t size)
{
    std::string s = head + Repeat(unit, size);
    s.resize(size - 1);
    return s + "}";
}

// Paragraphs that take tab lists of their own, of `size` bytes: `stops` stops set at the start,
// then unit(0), unit(1)... (each a group that adds stops, say).
std::string WithTabStops(int stops)
{
    std::string s = "{\\rtf1 ";
    for (int i = 0; i < stops; ++i) s += "\\tx" + std::to_string(100 + 100 * i);
    return s + ' ';
}

std::string TabListsOfSize(int stops, const std::function<std::string(size_t)>& unit, size_t size)
{
    std::string s = WithTabStops(stops);
    for (size_t n = 0;; ++n) {
        const std::string u = unit(n);
        if (s.size() + u.size() + 1 > size) break;
        s += u;
    }
    return s + "}";
}

// The largest shapes of tab lists of their own, each paragraph a list: `stops` stops set at the
// start and, by groups, one more for each paragraph (the one more at another place each time,
// as reported, or the same), two more, five one after another, or every stop spelled anew.
std::string OneStopMoreEach(size_t n) { return "{\\tx" + std::to_string(3200 + n % 28000) + " \\par}"; }
std::string TheSameStopMore(size_t) { return "{\\tx\\\n}"; }
std::string TwoStopsMore(size_t n) { return "{\\tx" + std::to_string(n % 10) + "\\tx" + std::to_string(n / 10 % 100) + "\\\n}"; }
std::string FiveStopsOneAfterAnother(size_t n)
{
    return std::string(n % 2 != 0 ? "{\\tx1" : "{\\tx") + "\\\n\\tx\\\n\\tx\\\n\\tx\\\n\\tx\\\n}";
}
std::string EveryStopAnew(size_t n)
{
    std::string s = "\\pard";
    for (size_t i = 0; i < 32; ++i) s += "\\tx" + std::to_string((n * 7 + i) % 100);
    return s + "\\\n";
}

// What the writer writes from any document the reader accepts, the reader reads back, also
// where that is larger than the reader's limit: the shapes that grow most when written.
TEST(KvRtfReaderTest, WhatTheWriterWritesFromWhatTheReaderTakesReadsBack)
{
    const size_t limit = TRtfLimits().MaxInput;
    TRtfDocument oneParagraph = Doc({{{std::string(limit, 'x'), Fmt()}}});
    TRtfDocument oneMegabyte = Doc({{{std::string(1 << 20, 'x'), Fmt()}}});
    TRtfLimits small;
    small.MaxInput = 64 << 10;
    const struct {
        const char* name;
        std::string in;           // empty: write doc
        TRtfDocument doc;
        const TRtfLimits* limits;
        bool beyond = true;  // written larger than the limit
    } rows[] = {
        {"11.5 MB of \\par (as reported)", OfSize("{\\rtf1 ", "\\par", 11500000), {}, nullptr},
        {"16 MiB less 64 bytes of ordinary paragraphs (as reported)",
         OfSize("{\\rtf1\\ansi ", "A line of ordinary text in a paragraph.\\par ", limit - 64), {}, nullptr},
        {"1 MB of x in one paragraph, as the control saves it", {}, oneMegabyte, nullptr, false},
        {"16 MiB of x in one paragraph, as the control holds plain text", {}, oneParagraph, nullptr},
        {"paragraphs of a backslash and a line break", OfSize("{\\rtf1 ", "\\\n", small.MaxInput), {}, &small},
        {"tabs as bytes", OfSize("{\\rtf1 ", "\t", small.MaxInput), {}, &small},
        {"bytes above 127", OfSize("{\\rtf1 ", "\xe9", small.MaxInput), {}, &small},
        {"control bytes", OfSize("{\\rtf1 ", "\x01", small.MaxInput), {}, &small},
        {"bytes of a Cyrillic page", OfSize("{\\rtf1\\ansicpg1251 ", "\xcf", small.MaxInput), {}, &small},
        {"bytes of a Thai page", OfSize("{\\rtf1\\ansicpg874 ", "\xa1", small.MaxInput), {}, &small},
        {"pairs of a double-byte page", OfSize("{\\rtf1\\ansicpg936 ", "\xb0\xa1", small.MaxInput), {}, &small},
        {"runs of one byte", OfSize("{\\rtf1 ", ".{\\b.}", small.MaxInput), {}, &small},
        {"paragraphs of one byte", OfSize("{\\rtf1 ", "x\\\n", small.MaxInput), {}, &small},
        {"runs of one byte in paragraphs", OfSize("{\\rtf1 ", ".{\\b.}\\\n", small.MaxInput), {}, &small},
        {"quotes in links", OfSize("{\\rtf1 ", "{\\*\\fldinst HYPERLINK a\"\"\"\"\"\"\"\"\"\"}{\\fldrslt .}", small.MaxInput), {}, &small},
        // Tab lists: the writer brings back by groups and adds to lists as the input did, or
        // nests them otherwise (a list one stop longer than the one before, five at a time,
        // where the first differs every other time: the last in a group beside the fourth).
        {"a tab list of its own for each paragraph", TabListsOfSize(31, OneStopMoreEach, small.MaxInput), {}, &small},
        {"the same tab list made anew for each paragraph", TabListsOfSize(31, TheSameStopMore, small.MaxInput), {}, &small},
        {"tab lists of two stops more", TabListsOfSize(30, TwoStopsMore, small.MaxInput), {}, &small},
        {"tab lists of a stop more, five at a time", TabListsOfSize(27, FiveStopsOneAfterAnother, small.MaxInput), {}, &small},
        {"tab lists set anew, every stop", TabListsOfSize(0, EveryStopAnew, small.MaxInput), {}, &small},
        {"tab lists that alternate with others by groups",
         TabListsOfSize(31, [](size_t n) { return "{\\tx" + std::to_string(n % 50) + "\\\n}\\\n"; }, small.MaxInput), {}, &small},
        {"tab lists of their own inside links",
         TabListsOfSize(31, [](size_t n) { return "{\\field{\\*\\fldinst HYPERLINK a" + std::to_string(n % 3) + "}{\\fldrslt x\\\n{\\tx" + std::to_string(n % 97) + "\\\n}y}}"; }, small.MaxInput),
         {}, &small},
        {"tab lists and runs by one group", TabListsOfSize(31, [](size_t n) { return "{\\b\\tx" + std::to_string(n % 97) + "\\~\\\nb}c"; }, small.MaxInput), {}, &small},
    };
    for (const auto& row : rows) {
        const TRtfLimits limits = row.limits != nullptr ? *row.limits : TRtfLimits();
        TRtfDocument doc = row.doc;
        std::string error;
        if (!row.in.empty()) {
            ASSERT_LE(row.in.size(), limits.MaxInput) << row.name;
            ASSERT_TRUE(ReadRtf(row.in, doc, error, limits)) << row.name << ": " << error;
        }
        const std::string rtf = WriteRtf(doc);
        if (!row.in.empty()) { EXPECT_LE(rtf.size(), kRtfWriterGrowth * row.in.size() + 1024) << row.name; }
        EXPECT_EQ(rtf.size() > limits.MaxInput, row.beyond) << row.name << ": " << rtf.size() << " bytes";
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(rtf, back, error, limits)) << row.name << ": " << rtf.size() << " bytes: " << error;
        EXPECT_TRUE(back == doc) << row.name;
    }
}

// Input beyond the limit that is not what the writer makes of a document within it is
// refused, as input beyond a multiple of the limit always is.
TEST(KvRtfReaderTest, RefusesInputBeyondTheLimitThatTheWriterDidNotMake)
{
    TRtfLimits small;
    small.MaxInput = 64 << 10;
    TRtfDocument paragraphs;
    paragraphs.Paragraphs.resize(small.MaxInput / 2 + 2);
    const struct {
        const char* name;
        std::string in;
    } rows[] = {
        {"text just beyond the limit", "{\\rtf1 " + std::string(small.MaxInput, 'x') + "}"},
        {"more paragraphs than input within the limit makes", WriteRtf(paragraphs)},
        {"more runs than input within the limit makes",
         WriteRtf(Doc({[&] {
             Runs runs;
             for (size_t i = 0; i < small.MaxInput / 2 + 2; ++i) runs.push_back({"x", Fmt(i % 2 == 0)});
             return runs;
         }()}))},
        {"more paragraphs of a character than input within the limit makes (three bytes each)", WriteRtf([&] {
             TRtfDocument d;
             for (size_t i = 0; i < small.MaxInput / 3 + 2; ++i) d.Paragraphs.push_back(Doc({{{"x", Fmt()}}}).Paragraphs[0]);
             return d;
         }())},
        {"more runs of a character than input within the limit makes (three bytes each)",
         WriteRtf(Doc({[&] {
             Runs runs;
             for (size_t i = 0; i < small.MaxInput / 3 + 2; ++i) runs.push_back({"x", Fmt(i % 2 == 0)});
             return runs;
         }()}))},
        {"the writer's form of a document beyond a multiple of the limit",
         WriteRtf(Doc({{{std::string(kRtfWriterGrowth * small.MaxInput + 1024, 'x'), Fmt()}}}))},
        {"paragraphs of a backslash and a line break beyond the limit", OfSize("{\\rtf1 ", "\\\n", small.MaxInput * 2)},
    };
    for (const auto& row : rows) {
        ASSERT_GT(row.in.size(), small.MaxInput) << row.name;
        TRtfDocument doc = Doc({{{"stale", Fmt()}}});
        std::string error;
        EXPECT_FALSE(ReadRtf(row.in, doc, error, small)) << row.name;
        EXPECT_NE(error.find("exceed the limit of 65536"), std::string::npos) << row.name << ": " << error;
        EXPECT_TRUE(doc.Paragraphs.empty()) << row.name;
    }
}


// A document may use any number of code pages: the ninth and later read as iconv reads them,
// as do the first again after them (Thai after eight others, as reported; pages of pairs and
// of marks whose converters were closed meanwhile).
TEST(KvRtfReaderTest, EveryCodePageOfADocumentReadsAsIconvReadsIt)
{
    const struct {
        int page;
        std::string bytes;
    } pages[] = {
        {1250, "\xb3\xf3" "d\x9f"}, {1251, "\xcf\xf0\xe8"}, {1253, "\xe1\xe2"}, {1254, "\xf0\xfe"},
        {1255, "\xf9\xd1\xc8\xec"}, {1256, "\xc7\xe1"}, {1257, "\xe0\xe8"}, {1258, "Ti\xeang a\xec"},
        {874, "\xa1\xa2"}, {932, "\x82\xa0\x83" "A"}, {936, "\xb0\xa1"}, {949, "\xb0\xa1"}, {950, "\xa4\x40"},
        {866, "\x8f\xe0"}, {437, "\x82\x9b"},
    };
    std::string in = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}";
    for (size_t i = 0; i < std::size(pages); ++i)
        in += "{\\f" + std::to_string(i + 1) + "\\cpg" + std::to_string(pages[i].page) + " Font;}";
    in += "}";
    std::string expected;
    const auto add = [&](size_t i) {
        in += "{\\f" + std::to_string(i + 1) + " " + pages[i].bytes + "} ";
        expected += IconvText(pages[i].page, pages[i].bytes) + " ";
    };
    // The first nine as reported, all of them, then backwards, then every page in turn thrice.
    for (size_t i = 0; i < 9; ++i) add(i);
    for (size_t i = 0; i < std::size(pages); ++i) add(i);
    for (size_t i = std::size(pages); i-- > 0;) add(i);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(pages); ++i) add(i);
    in += "}";
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(in, doc, error)) << error;
    EXPECT_EQ(Utf8Text(doc), expected);
    EXPECT_NE(Utf8Text(doc).find(" \u0e01\u0e02 "), std::string::npos);  // the ninth page, as reported
    EXPECT_EQ(Utf8Text(doc).find("\u00a1\u00a2"), std::string::npos);
    TRtfDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error));
    EXPECT_TRUE(back == doc);
}

// The paragraphs of a large document are made room for as the reader reads the input: words
// that end a paragraph where the reader skips them make no room, so a document of one
// paragraph takes room for a few, whatever its skipped groups hold.
TEST(KvRtfReaderTest, ParagraphsAreMadeRoomForAsTheReaderReadsThem)
{
    constexpr size_t kSize = 1 << 20;
    const std::string pars = Repeat("\\par\\page\\row\\sect\\\n", kSize);
    const struct {
        const char* name;
        std::string in;
        std::string text;
    } rows[] = {
        {"an ignorable destination (as reported)", "{\\rtf1 {\\*\\junk " + pars + "}hello}", "hello"},
        {"an ignorable destination with groups in it", "{\\rtf1 {\\*\\junk {x" + pars + "}}hello}", "hello"},
        {"document information", "{\\rtf1 {\\info{\\title " + pars + "}}hello}", "hello"},
        {"a picture", "{\\rtf1 {\\pict " + pars + "}hello}", "hello"},
        {"the style sheet", "{\\rtf1 {\\stylesheet{\\s0 " + pars + "}}hello}", "hello"},
        {"the font table", "{\\rtf1 {\\fonttbl{\\f0 " + pars + "Arial;}}hello}", "hello"},
        {"the colour table", "{\\rtf1 {\\colortbl ;" + pars + "}hello}", "hello"},
        {"binary data", "{\\rtf1 \\bin" + std::to_string(pars.size()) + " " + pars + "hello}", "hello"},
        {"groups nested too deep", "{\\rtf1 " + std::string(250, '{') + pars + std::string(250, '}') + "hello}", "hello"},
        {"after the document's end", "{\\rtf1 hello}" + pars, "hello"},
        {"escaped", "{\\rtf1 " + Repeat("\\\\par\\{\\}", kSize) + "hello}", Repeat("\\par{}", (kSize + 8) / 9 * 6) + "hello"},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(row.in, doc, error)) << row.name << ": " << error;
        EXPECT_EQ(RtfPlainText(doc), row.text) << row.name;
        EXPECT_EQ(doc.Paragraphs.size(), 1u) << row.name;
        EXPECT_LE(doc.Paragraphs.capacity(), 2u) << row.name;
    }
    // Where words make paragraphs, as many are made room for as come (an instruction's \par
    // ends one, as the reader reads it).
    const std::string made = "{\\rtf1 " + Repeat("x\\par {\\*\\fldinst \\par}", kSize) + "}";
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(made, doc, error)) << error;
    EXPECT_GE(doc.Paragraphs.size(), 2 * (kSize / 24));
    EXPECT_LE(doc.Paragraphs.capacity(), doc.Paragraphs.size() + 1);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space this process holds now, in bytes.
size_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoull(line.substr(7))) << 10;
    return 0;
}

// Reads in in a child process under a limit of the address space: room for `room` bytes
// beyond what the process holds. Answers "read: " and the start of the text, or "refused: "
// and the error; no answer (an error of the test) when something was thrown.
// The room a read takes beyond what the process holds does not hang on the heap that the tests
// before left (its free room, the size from which the C library maps a block of its own):
// blocks of 128 KB or more are mappings of their own, and the heap holds 8 MB free for the
// read's small objects (which would otherwise make it grow by the large step of a load).
std::string ReadUnderAnAddressSpaceLimit(const std::string& in, size_t room, const TRtfLimits& limits = TRtfLimits())
{
    const std::optional<std::string> answer = qbtest::AnswerFromAChild([&]() -> std::optional<std::string> {
        constexpr size_t kPiece = size_t(64) << 10;
        if (::mallopt(M_MMAP_THRESHOLD, 2 * kPiece) != 1 || ::mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1) return std::nullopt;
        std::vector<void*> pieces((size_t(8) << 20) / kPiece);
        for (void*& piece : pieces) piece = ::malloc(kPiece);
        for (void* piece : pieces) ::free(piece);
        const rlimit limit{AddressSpace() + room, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::nullopt;
        TRtfDocument doc;
        std::string error;
        if (!ReadRtf(in, doc, error, limits)) return "refused: " + error;
        return "read: " + RtfPlainText(doc).substr(0, 64);
    });
    return answer ? *answer : "no limit";
}

// Under a limit of the address space (as `ulimit -v` sets it) the reader throws nothing: a
// document of one paragraph whose skipped group holds many words that would end one reads (as
// reported: 15 MB), and a document larger than the memory the system gives is refused with an
// error. (A sanitizer's allocator cannot work under such a limit.)
TEST(KvRtfReaderTest, UnderAnAddressSpaceLimitNothingThrows)
{
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a limit of the address space";
    constexpr size_t kRoom = size_t(64) << 20;
    const std::string skipped = "{\\rtf1 {\\*\\junk " + Repeat("\\par", 15 << 20) + "}hello}";
    EXPECT_EQ(ReadUnderAnAddressSpaceLimit(skipped, kRoom), "read: hello");
    const std::string paragraphs = "{\\rtf1 " + Repeat("\\par", 15 << 20) + "}";
    const std::string refused = ReadUnderAnAddressSpaceLimit(paragraphs, kRoom);
    EXPECT_EQ(refused.rfind("refused: RTF: not enough memory", 0), 0u) << refused;
}

// Input beyond the limit takes no more room than the largest document that input within it
// makes (a paragraph for each two bytes): in room for that document, input far beyond the
// limit whose paragraphs pass that many is refused for being beyond the limit, not for want of
// memory (as reported, 100 MB of "\par" took twice the room of that document: its paragraphs
// grew past that many, with their old and new arrays alive at once).
TEST(KvRtfReaderTest, InputBeyondTheLimitFitsTheAddressSpaceOfTheLargestDocumentWithinIt)
{
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a limit of the address space";
    TRtfLimits limits;
    limits.MaxInput = 1 << 20;
    const size_t room = (limits.MaxInput / 2 + 1) * sizeof(TRtfParagraph) / 4 * 5 + (size_t(8) << 20);
    const std::string within = ReadUnderAnAddressSpaceLimit(OfSize("{\\rtf1 ", "\\\n", limits.MaxInput), room, limits);
    EXPECT_EQ(within.rfind("read: ", 0), 0u) << within;
    for (const char* unit : {"\\par", "\\\n"}) {
        const std::string answer = ReadUnderAnAddressSpaceLimit(OfSize("{\\rtf1 ", unit, 4 * limits.MaxInput), room, limits);
        EXPECT_NE(answer.find("exceed the limit of 1048576"), std::string::npos) << unit << ": " << answer;
    }
}

// The most memory that reading in takes (in a child process, with the heap's free pages given
// back first, so that what the tests before left does not count), in bytes beyond what the
// process held before, and the outcome ("read" or the error); none where the system cannot
// tell.
std::optional<std::pair<size_t, std::string>> PeakMemoryOfReading(const std::string& in, const TRtfLimits& limits)
{
    const auto kilobytes = [](const char* key) -> size_t {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string_view(key).size()));
        return 0;
    };
    const std::optional<std::string> answer = qbtest::AnswerFromAChild([&]() -> std::optional<std::string> {
        ::malloc_trim(0);
        // In pages of 4 KB: a large page that a large array only begins to fill counts whole.
        if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return std::nullopt;
        std::ofstream reset("/proc/self/clear_refs");  // "5": the peak starts again from now
        if (!(reset << "5" << std::flush)) return std::nullopt;
        const size_t before = kilobytes("VmRSS:");
        TRtfDocument doc;
        std::string error;
        const bool read = ReadRtf(in, doc, error, limits);
        const size_t peak = kilobytes("VmHWM:");
        if (before == 0 || peak < before) return std::nullopt;
        return std::to_string((peak - before) << 10) + " " + (read ? "read" : error);
    });
    if (!answer) return std::nullopt;
    const size_t blank = answer->find(' ');
    return std::make_pair(size_t(std::stoull(answer->substr(0, blank))), answer->substr(blank + 1));
}

// Input beyond the limit whose paragraphs each take a tab list of their own takes no more memory
// than the largest document of that shape within the limit: it is refused once it makes more
// lists than input within the limit makes (as reported, with a limit of 1 MB, 3 MB of groups
// that each add a stop to 31 set before and end a paragraph took 139 MB, 8 MB 320 MB, where the
// largest document whose paragraphs each hold 32 stops of their own, from 1 MB, takes 93 MB). What
// the largest document within the limit takes is measured; the array of paragraphs that input
// beyond it makes room for (as many as input within it makes) is filled in large pages, two of
// which it may take more. (A sanitizer's allocator takes memory of its own.)
TEST(KvRtfReaderTest, InputBeyondTheLimitTakesNoMorePeakMemoryThanTheLargestDocumentWithinIt)
{
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator takes memory of its own";
    TRtfLimits limits;
    limits.MaxInput = 256 << 10;
    const size_t slack = size_t(1) << 20;
    const std::string ownLists = TabListsOfSize(31, TheSameStopMore, limits.MaxInput);
    const std::string fiveAtATime = TabListsOfSize(27, [](size_t) { return FiveStopsOneAfterAnother(0); }, limits.MaxInput);
    const struct {
        const char* name;
        std::string in;
        const std::string* largestWithin;  // of its shape
    } rows[] = {
        {"a stop more in a group for each paragraph, three times the limit (as reported)",
         TabListsOfSize(31, OneStopMoreEach, 3 * limits.MaxInput), &ownLists},
        {"the same, eight times the limit (as reported)", TabListsOfSize(31, OneStopMoreEach, 8 * limits.MaxInput), &ownLists},
        {"the same stop more each time", TabListsOfSize(31, TheSameStopMore, 8 * limits.MaxInput), &ownLists},
        {"two stops more", TabListsOfSize(30, TwoStopsMore, 8 * limits.MaxInput), &ownLists},
        {"a stop more, five at a time", TabListsOfSize(27, FiveStopsOneAfterAnother, 8 * limits.MaxInput), &fiveAtATime},
        {"every stop set anew (written in more bytes)", TabListsOfSize(0, EveryStopAnew, 8 * limits.MaxInput), &ownLists},
    };
    for (const std::string* within : {&ownLists, &fiveAtATime}) {
        const auto peak = PeakMemoryOfReading(*within, limits);
        ASSERT_TRUE(peak);
        EXPECT_EQ(peak->second, "read");
    }
    for (const auto& row : rows) {
        const auto within = PeakMemoryOfReading(*row.largestWithin, limits);
        const auto beyond = PeakMemoryOfReading(row.in, limits);
        ASSERT_TRUE(within && beyond) << row.name;
        EXPECT_LE(beyond->first, within->first + slack) << row.name << ": " << (beyond->first >> 10) << " KB against "
                                                        << (within->first >> 10) << " KB";
        EXPECT_NE(beyond->second.find("exceed the limit of 262144"), std::string::npos) << row.name << ": " << beyond->second;
    }
}

// Input far beyond the limit: what the writer did not make is refused as soon as it passes one
// of the bounds, before the rest is read (the rest lies in pages that cannot be read: reading
// them would end the process); what the writer made reads back, in room for its document, less
// than a second copy of the input (the size written again is counted, not held).
TEST(KvRtfReaderTest, InputFarBeyondTheLimitIsRefusedBeforeItIsReadWhole)
{
    TRtfLimits limits;
    limits.MaxInput = 256 << 10;
    const size_t size = kRtfWriterGrowth * limits.MaxInput;  // far beyond, not refused by its size alone
    const size_t readable = 2 * limits.MaxInput;
    const struct {
        const char* name;
        std::string head;
        std::string unit;
    } rows[] = {
        {"text", "{\\rtf1 ", "x"},
        {"paragraphs", "{\\rtf1 ", "\\\n"},
        {"runs", "{\\rtf1 ", ".{\\b .}"},
        {"characters of a code page", "{\\rtf1\\ansicpg874 ", "\xa1"},
        {"a field's instruction", "{\\rtf1 {\\*\\fldinst ", "x"},
        {"colours", "{\\rtf1 {\\colortbl ", ";"},
        {"a skipped group", "{\\rtf1 {\\*\\junk ", "x\\par "},
        {"document information", "{\\rtf1 {\\info ", "x\\par "},
        {"binary data", "{\\rtf1 \\bin999999999 ", "x"},
        {"groups nested too deep", "{\\rtf1 " + std::string(250, '{'), "x"},
        {"words that make nothing", "{\\rtf1 ", "\\b\\i0 "},
        {"braces", "{\\rtf1 ", "{}"},
        {"line breaks", "{\\rtf1 ", "\r\n"},
        {"a tab list of its own for each paragraph", WithTabStops(31), TheSameStopMore(0)},
        {"tab lists of two stops more", WithTabStops(30), "{\\tx\\tx\\\n}"},
        {"tab lists of a stop more, five at a time", WithTabStops(27),
         FiveStopsOneAfterAnother(0)},
        {"tab lists set anew", "{\\rtf1 ", "\\pard\\tx\\\n"},
    };
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (const auto& row : rows) {
        const std::string in = row.head + Repeat(row.unit, size);
        const std::optional<std::string> answer = qbtest::AnswerFromAChild([&]() -> std::optional<std::string> {
            void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) return "mmap failed";
            char* bytes = static_cast<char*>(mapped);
            std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size), bytes);
            const size_t from = (readable + page - 1) / page * page;
            if (::mprotect(bytes + from, size - from, PROT_NONE) != 0) return "mprotect failed";
            TRtfDocument doc;
            std::string error;
            if (ReadRtf(std::string_view(bytes, size), doc, error, limits)) return "read";
            return error;
        });
        ASSERT_TRUE(answer) << row.name;
        EXPECT_NE(answer->find("exceed the limit of 262144"), std::string::npos) << row.name << ": " << *answer;
    }

    // Thai text written as \uN, seven times its input: read in room for its document and half
    // as much again as what was written, not for a second copy of that.
    TRtfLimits tight;
    tight.MaxInput = kAddressSanitizer ? 256 << 10 : 2 << 20;  // the limit is not tried under a sanitizer
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(OfSize("{\\rtf1\\ansicpg874 ", "\xa1", tight.MaxInput), doc, error, tight)) << error;
    const std::string written = WriteRtf(doc);
    ASSERT_GT(written.size(), 6 * tight.MaxInput);
    TRtfDocument back;
    ASSERT_TRUE(ReadRtf(written, back, error, tight)) << error;
    EXPECT_TRUE(back == doc);
    if (kAddressSanitizer) return;
    const std::string start = "read: " + RtfPlainText(doc).substr(0, 64);
    doc = TRtfDocument();
    back = TRtfDocument();
    EXPECT_EQ(ReadUnderAnAddressSpaceLimit(written, written.size() / 2 * 3, tight), start);
}


// The size the writer counts is the size it writes, for documents larger than what it drops
// while counting (long runs of characters of one to four bytes, cut anywhere, many
// paragraphs and links, paragraphs that end inside links and properties that alternate by
// groups inside one); past a bound it counts a size beyond it.
TEST(KvRtfWriterTest, TheSizeCountedIsTheSizeWritten)
{
    std::string mixed;
    for (size_t i = 0; mixed.size() < (size_t(1) << 20); ++i) {
        static const char* kChars[] = {"a", "\xc3\xa9", "\xe0\xb8\x81", "\xf0\x9f\x98\x80", "{", "\\", "\n", "\t"};
        mixed += kChars[(i * 7 + i / 5) % 8];
    }
    TRtfDocument utf8 = Doc({{{mixed, Fmt()}, {mixed.substr(1), Fmt(true)}}});
    utf8.Utf8 = true;
    TRtfDocument paragraphs;
    for (int i = 0; i < 100000; ++i)
        paragraphs.Paragraphs.push_back(Doc({{{"p" + std::to_string(i), i % 3 ? Fmt() : Linked("u" + std::to_string(i / 9))}}}).Paragraphs[0]);
    TRtfDocument bytes = Doc({{{std::string(size_t(1) << 20, '\xe9'), Fmt()}}});
    // Paragraphs that each end inside a short link of their own, and tab stops that alternate
    // by groups inside a link opened before the first paragraph ends.
    std::string tabs = "\\pard";
    for (int i = 0; i < 32; ++i) tabs += "\\tx" + std::to_string(10000 + i * 311);
    TRtfDocument shortLinks, alternating;
    std::string error;
    ASSERT_TRUE(ReadRtf(ShortLinksEndingParagraphs("\\\n", size_t(1) << 20), shortLinks, error)) << error;
    ASSERT_TRUE(ReadRtf("{\\rtf1" + tabs + " {\\field{\\*\\fldinst HYPERLINK o}{\\fldrslt a" +
                            Repeat("{\\pard\\tx1 x\\par}{\\pard\\tx2\\par}y\\par", size_t(1) << 20) + "}}}",
                        alternating, error))
        << error;
    for (const TRtfDocument* doc : {&utf8, &paragraphs, &bytes, &shortLinks, &alternating}) {
        const std::string written = WriteRtf(*doc);
        ASSERT_GT(written.size(), size_t(1) << 20);
        EXPECT_EQ(WrittenRtfSize(*doc, written.size()), written.size());
        EXPECT_GT(WrittenRtfSize(*doc, written.size() / 2), written.size() / 2);
    }
}

// Tab lists are interned to one list for each value, whatever their stops: lists that share
// one hash of the form h * 1000003 + 4 * position + kind (which once made each list walk all
// the others of its hash), lists that share long beginnings or are the beginnings of others,
// and lists that differ only in a stop's kind or lie beyond the writer's range. Each value is
// made apart three times (the third time as the lists of the first, coming back after others,
// last first), with paragraphs without stops between. Each paragraph's list has its value,
// lists of one value are one, numbered as the paragraphs first hold them, each the very list
// of the first; and the writer writes them so that they read back.
TEST(KvRtfTabListsTest, ListsOfOneValueAreOneWhateverTheirStops)
{
    using TTabs = std::vector<TRtfTab>;
    std::vector<TTabs> colliding;
    for (uint64_t k = 0; k < 600; ++k) colliding.push_back(qbtest::TabsOfOneOldHash(k * 7919 + 3));
    std::vector<TTabs> beginnings;
    TTabs base;
    for (int i = 0; i < 31; ++i) base.push_back({1000 + 900 * i, static_cast<TRtfTab::TKind>(i % 4)});
    for (int last = 0; last < 40; ++last) {
        beginnings.push_back(base);
        beginnings.back().push_back({29000 + last, TRtfTab::Decimal});
    }
    for (size_t n = 1; n <= base.size(); n += 3) beginnings.emplace_back(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<TTabs> kinds = {{{100, TRtfTab::Left}}, {{100, TRtfTab::Center}}, {{100, TRtfTab::Right}},
                                      {{100, TRtfTab::Decimal}}, {{100, TRtfTab::Left}, {100, TRtfTab::Left}},
                                      {{0, TRtfTab::Left}}, {{31680, TRtfTab::Decimal}, {0, TRtfTab::Right}}};
    const std::vector<TTabs> far = {{{-1, TRtfTab::Left}}, {{0x7FFFFFFF, TRtfTab::Decimal}}, {{-0x7FFFFFFF - 1, TRtfTab::Left}},
                                    {{0x00FFFFFF, TRtfTab::Right}}, {{-1, TRtfTab::Center}}};
    for (const TTabs& tabs : colliding) ASSERT_EQ(qbtest::OldTabHash(tabs), qbtest::OldTabHash(colliding[0]));
    const struct {
        const char* name;
        const std::vector<TTabs>& lists;
        bool readable;  // within the range the reader keeps
    } rows[] = {
        {"lists of one hash", colliding, true},
        {"long shared beginnings", beginnings, true},
        {"kinds", kinds, true},
        {"beyond the writer's range", far, false},
    };
    for (const auto& row : rows) {
        TRtfDocument doc;
        std::vector<TRtfShared<TTabs>> first;
        const auto add = [&](const TRtfShared<TTabs>& tabs) {
            doc.Paragraphs.push_back(Doc({{{"p", Fmt()}}}).Paragraphs[0]);
            doc.Paragraphs.back().Tabs = tabs;
        };
        for (const TTabs& tabs : row.lists) {
            first.emplace_back(tabs);
            add(first.back());
        }
        for (size_t i = 0; i < row.lists.size(); ++i) {
            if (i % 5 == 0) add(TRtfShared<TTabs>());
            add(TRtfShared<TTabs>(row.lists[i]));
        }
        for (size_t i = first.size(); i-- > 0;) add(first[i]);

        const TRtfTabLists interned = InternRtfTabLists(doc.Paragraphs);
        ASSERT_EQ(interned.Of.size(), doc.Paragraphs.size()) << row.name;
        ASSERT_FALSE(interned.Lists.empty()) << row.name;
        EXPECT_TRUE(interned.Lists[0].Get().empty()) << row.name;
        std::vector<std::pair<const TTabs*, uint32_t>> seen;  // values by their first paragraph
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfShared<TTabs>& tabs = doc.Paragraphs[i].Tabs;
            const uint32_t id = interned.Of[i];
            if (tabs.Get().empty()) {
                EXPECT_EQ(id, 0u) << row.name << " " << i;
                continue;
            }
            ASSERT_LT(id, interned.Lists.size()) << row.name << " " << i;
            EXPECT_EQ(interned.Lists[id].Get(), tabs.Get()) << row.name << " " << i;
            const auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return *s.first == tabs.Get(); });
            if (known == seen.end()) {
                seen.emplace_back(&tabs.Get(), id);
                EXPECT_EQ(id, seen.size()) << row.name << " " << i;
                EXPECT_TRUE(interned.Lists[id].SameAs(tabs)) << row.name << " " << i;
            } else {
                EXPECT_EQ(id, known->second) << row.name << " " << i;
            }
        }
        EXPECT_EQ(interned.Lists.size(), seen.size() + 1) << row.name;
        EXPECT_EQ(seen.size(), row.lists.size()) << row.name;
        if (!row.readable) continue;
        TRtfDocument back;
        std::string error;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), back, error)) << row.name << ": " << error;
        EXPECT_EQ(Describe(back), Describe(doc)) << row.name;
    }
}

}  // namespace
