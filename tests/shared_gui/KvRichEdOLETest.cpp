#include "shared/gui/KvRichEdOLE.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QMimeData>
#include <QTextCursor>
#include <QXmlStreamReader>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "shared/KvXLang.h"
#include "support/Screens.h"

namespace {

const std::string kReadme =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
    "{\\b\\fs32 Quellbox 5 Readme}\\par\r\n"
    "\\par\r\n"
    "Thank you for choosing Quellbox. It keeps spam out of your POP3 mailboxes:\\line it reads the headers "
    "on the server and deletes spam before your mail program fetches it.\\par\r\n"
    "{\\i Caf\\'e9 \\u8364? prices} and more at "
    "{\\field{\\*\\fldinst{HYPERLINK \"http://www.example.org/quellbox?a=1&b=2\"}}{\\fldrslt{\\ul\\cf1 our site}}}.\\par\r\n"
    "Questions? {\\field{\\*\\fldinst{HYPERLINK \"mailto:support@example.org\"}}{\\fldrslt{\\ul\\cf1 Write to us}}}\\par\r\n"
    "}";

// Clicks the middle of the first character at position pos of the document.
void ClickAt(TKvRichEditOLE& edit, int pos, Qt::MouseButton button)
{
    QTextCursor c(edit.document());
    c.setPosition(pos + 1);
    const QPointF at = edit.cursorRect(c).center() - QPointF(3, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, edit.viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, edit.viewport()->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &press);
    QApplication::sendEvent(edit.viewport(), &release);
}

// The line above the text that says that only the first part of a document is shown, when
// it is shown.
const QLabel* PartNotice(const TKvRichEditOLE& edit)
{
    const QLabel* notice = edit.findChild<QLabel*>("partNotice");
    return notice != nullptr && notice->isVisible() ? notice : nullptr;
}

// A help text of headings and paragraphs with italics, bold words and links, units times.
std::string HelpText(size_t units)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (size_t i = 0; i < units; ++i) {
        rtf += "{\\b Checking your mailboxes " + std::to_string(i) +
               "}\\par Each account is checked in turn, and {\\i spam} is deleted on the server before it "
               "reaches you; see {\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/help/filters.html\"}"
               "{\\fldrslt filters}} and {\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/help/accounts.html\"}"
               "{\\fldrslt accounts}} or the {\\b Options} window.\\par\r\n";
    }
    return rtf + "}";
}

TEST(KvRichEditOLETest, ShowsAReadmeAndReportsLinkClicks)
{
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(480, 260);
    TStringList lines;
    lines.SetText(kReadme);
    edit.LoadFromStrings(lines);
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "readme");

    const TRtfDocument doc = edit.Document();
    ASSERT_EQ(doc.Paragraphs.size(), 5u);
    EXPECT_TRUE(doc.Paragraphs[0].Runs.at(0).Format.Bold);
    EXPECT_EQ(doc.Paragraphs[0].Runs.at(0).Format.HalfPoints, 32);
    EXPECT_TRUE(doc.Paragraphs[1].Runs.empty());
    EXPECT_EQ(doc.Paragraphs[3].Runs.at(0).Text, "Caf\xe9 \x80 prices");
    const TRtfRun& link = doc.Paragraphs[3].Runs.at(2);
    EXPECT_EQ(link.Text, "our site");
    EXPECT_EQ(link.Format.Link.Get(), "http://www.example.org/quellbox?a=1&b=2");
    EXPECT_TRUE(link.Format.Underline);
    EXPECT_EQ(link.Format.Color, 0xFF0000u);

    std::vector<std::pair<std::string, Qt::MouseButton>> clicks;
    QObject::connect(&edit, &TKvRichEditOLE::URLClick,
                     [&](const std::string& url, Qt::MouseButton b) { clicks.emplace_back(url, b); });
    const QTextBlock block = edit.document()->findBlockByNumber(3);
    const int linkAt = block.position() + static_cast<int>(block.text().indexOf("our site"));
    ClickAt(edit, linkAt + 2, Qt::LeftButton);
    ClickAt(edit, block.position() + 1, Qt::LeftButton);  // plain text: no link
    const QTextBlock mail = edit.document()->findBlockByNumber(4);
    ClickAt(edit, mail.position() + static_cast<int>(mail.text().indexOf("Write")) + 2, Qt::RightButton);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], std::make_pair(std::string("http://www.example.org/quellbox?a=1&b=2"), Qt::LeftButton));
    EXPECT_EQ(clicks[1], std::make_pair(std::string("mailto:support@example.org"), Qt::RightButton));
}

TEST(KvRichEditOLETest, TabsStopEveryHalfInch)
{
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(360, 120);
    edit.LoadFromString("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\\pard\\li360"
                        "\\'95\\tab Choose a word.\\par\\'95\\tab\\tab Two tabs.\\par}");
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "bullets");

    // The x of the character at pos, measured from the start of its line.
    const auto x = [&](int block, int pos) {
        QTextCursor c(edit.document()->findBlockByNumber(block));
        const int start = edit.cursorRect(c).left();
        c.setPosition(c.block().position() + pos);
        return edit.cursorRect(c).left() - start;
    };
    const double half = edit.logicalDpiX() / 2.0;
    EXPECT_NEAR(x(0, 2), half, 1.5);
    EXPECT_NEAR(x(1, 3), 2 * half, 1.5);
}

TEST(KvRichEditOLETest, HangingParagraphsLineTheirTextUpAfterTheBullet)
{
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(260, 160);
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Tips:\\par\\pard\\li360\\fi-360"
                            "\\'95\\tab Choose a word that spam will never contain, for example a made-up word.\\par"
                            "\\'95\\tab Blocked addresses never pass.\\par\\pard After.}";
    edit.LoadFromString(rtf);
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "hanging");

    const auto left = [&](int block, int pos) {
        QTextCursor c(edit.document()->findBlockByNumber(block));
        c.setPosition(c.block().position() + pos);
        return edit.cursorRect(c).left();
    };
    const QTextBlock first = edit.document()->findBlockByNumber(1);
    ASSERT_GT(first.layout()->lineCount(), 1);  // the first tip wraps
    const int wrapped = first.layout()->lineAt(1).textStart();
    const double indent = edit.logicalDpiX() / 4.0;  // 360 twips
    EXPECT_NEAR(left(1, 0), left(0, 0), 1.5);            // the bullet stands at the margin
    EXPECT_NEAR(left(1, 2) - left(0, 0), indent, 1.5);   // its text at the indent
    EXPECT_NEAR(left(1, wrapped), left(1, 2), 1.5);      // and the wrapped line below it
    EXPECT_NEAR(left(2, 2), left(1, 2), 1.5);
    EXPECT_NEAR(left(3, 0), left(0, 0), 1.5);            // \\pard ends the indents
    TRtfDocument doc = edit.Document();
    ASSERT_EQ(doc.Paragraphs.size(), 4u);
    EXPECT_EQ(doc.Paragraphs[1].LeftIndent, 360);
    EXPECT_EQ(doc.Paragraphs[2].FirstIndent, -360);
    EXPECT_EQ(doc.Paragraphs[3].LeftIndent, 0);
}

TEST(KvRichEditOLETest, SavesWhatItLoads)
{
    TKvRichEditOLE edit;
    EXPECT_EQ(edit.SaveToString(), "");
    edit.PlainText = true;
    EXPECT_EQ(edit.SaveToString(), "");
    edit.LoadFromString("");
    EXPECT_EQ(edit.SaveToString(), "");

    edit.LoadFromString("Caf\xe9 \x80\r\nsecond line\r\n\r\nlast\r\n");
    EXPECT_EQ(edit.SaveToString(), "Caf\xe9 \x80\r\nsecond line\r\n\r\nlast");
    edit.LoadFromString(kReadme);  // plain: the RTF shows as it is
    EXPECT_TRUE(edit.toPlainText().startsWith("{\\rtf1"));

    edit.PlainText = false;
    edit.LoadFromString("not rich {\\b text}");
    EXPECT_EQ(edit.toPlainText().toStdString(), "not rich {\\b text}");
    edit.LoadFromString(kReadme);
    const TRtfDocument doc = edit.Document();
    const std::string rtf = edit.SaveToString();
    TKvRichEditOLE again;
    again.LoadFromString(rtf);
    EXPECT_EQ(again.Document(), doc) << rtf;
    again.clear();
    EXPECT_EQ(again.SaveToString(), "");
}

TEST(KvRichEditOLETest, ShowsTabStopsAlignmentStrikeOutAndTables)
{
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(420, 220);
    edit.LoadFromString("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\\tx2160 {\\b Key}\\tab {\\b Meaning}\\par"
                        "\\pard\\li720\\tx2160 F1\\tab Help\\par"
                        "\\pard\\li1440\\fi-1080\\tx1080 1.\\tab h\\tab ing\\par"
                        "\\pard\\tqr\\tx4320 right\\tab 12.50\\par"
                        "\\pard\\qc Centred\\par\\pard\\qr Right\\par"
                        "\\pard A\\cell B\\row C\\sect D\\page E {\\strike gone}}");
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "layout");

    EXPECT_EQ(edit.toPlainText().toStdString(), "Key\tMeaning\nF1\tHelp\n1.\th\ting\nright\t12.50\nCentred\nRight\nA\tB\nC\nD\n\nE gone");
    const auto left = [&](int block, int pos) {
        QTextCursor c(edit.document()->findBlockByNumber(block));
        c.setPosition(c.block().position() + pos);
        return edit.cursorRect(c).left();
    };
    const double inch = edit.logicalDpiX();
    const int margin = left(0, 0);
    EXPECT_NEAR(left(0, 4) - margin, 1.5 * inch, 1.5);  // the stop counts from the page's margin,
    EXPECT_NEAR(left(1, 3) - margin, 1.5 * inch, 1.5);  // whatever the paragraph's indent
    EXPECT_NEAR(left(2, 3) - margin, 0.75 * inch, 1.5); // a hanging first line: the stop set,
    EXPECT_NEAR(left(2, 5) - margin, 1 * inch, 1.5);    // then the indent's own
    EXPECT_NEAR(left(3, 11) - margin, 3 * inch, 1.5);   // a right stop: the text ends there
    const int width = edit.viewport()->width();
    EXPECT_GT(left(4, 0) - margin, width / 4);           // centred
    EXPECT_GT(left(5, 0) - margin, width / 2);           // right
    QTextCursor struck(edit.document()->lastBlock());
    struck.movePosition(QTextCursor::EndOfBlock);
    EXPECT_TRUE(struck.charFormat().fontStrikeOut());

    const TRtfDocument doc = edit.Document();
    ASSERT_EQ(doc.Paragraphs.size(), 11u);
    EXPECT_EQ(doc.Paragraphs[1].Tabs.Get(), (std::vector<TRtfTab>{{2160, TRtfTab::Left}}));
    EXPECT_EQ(doc.Paragraphs[2].Tabs.Get(), (std::vector<TRtfTab>{{1080, TRtfTab::Left}}));
    EXPECT_EQ(doc.Paragraphs[3].Tabs.Get(), (std::vector<TRtfTab>{{4320, TRtfTab::Right}}));
    EXPECT_EQ(doc.Paragraphs[4].Align, TRtfAlign::Center);
    EXPECT_EQ(doc.Paragraphs[5].Align, TRtfAlign::Right);
    EXPECT_TRUE(doc.Paragraphs[10].Runs.back().Format.Strike);
    TKvRichEditOLE again;
    again.LoadFromString(edit.SaveToString());
    EXPECT_EQ(again.Document(), doc);
}

TEST(KvRichEditOLETest, OddTokensAndLeadingBlanksStillShowRichText)
{
    TKvRichEditOLE edit;
    const struct {
        std::string in;
        const char* shown;
    } rows[] = {
        {"{\\rtf1 A\\fs12345678901 B}", "A B"},
        {"{\\rtf1 A\\" + std::string(40, 'x') + " B}", "A B"},
        {"{\\rtf1 A" + std::string(300, '{') + "x" + std::string(300, '}') + "B}", "AB"},
        {"\xEF\xBB\xBF\r\n  {\\rtf1 A}", "A"},
        {"{\\rtf1\\uc1 {Cut:\\u8364}x then}", "Cut:\xE2\x82\xAC" "x then"},
    };
    for (const auto& row : rows) {
        edit.LoadFromString(row.in);
        EXPECT_EQ(edit.toPlainText().toStdString(), row.shown) << row.in.substr(0, 40);
    }
}

TEST(KvRichEditOLETest, ShowsTextOfOtherCodePages)
{
    TKvRichEditOLE edit;
    edit.resize(300, 80);
    edit.LoadFromString("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset238 Arial CE;}}"
                        "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 {\\f1 \\'b3\\'f3d\\'9f}\\par caf\\u233?}");
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "codepages");
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("Привет łódź\ncafé"));
    const TRtfDocument doc = edit.Document();
    EXPECT_TRUE(doc.Utf8);
    TKvRichEditOLE again;
    again.LoadFromString(edit.SaveToString());
    EXPECT_EQ(again.toPlainText(), edit.toPlainText());
    EXPECT_TRUE(again.Document() == doc);
    edit.PlainText = true;
    EXPECT_EQ(edit.SaveToString(), "?????? ?\xf3" "d?\r\ncaf\xe9");
}

// A text longer than the control shows: the start is shown, the rest kept, and both saved.
TEST(KvRichEditOLETest, LongTextsShowTheirStartAndKeepTheRest)
{
    TKvRichEditOLE edit;
    std::string many = "{\\rtf1 ";
    for (size_t i = 0; i < TKvRichEditOLE::kShownParagraphs + 500; ++i) many += i % 7 ? "x\\par " : "{\\b bold}\\par ";
    many += "end}";
    std::string wide = "{\\rtf1 start " + std::string(TKvRichEditOLE::kShownChars, 'a') + "{\\b " + std::string(1000, 'b') + "}\\par next}";
    // Cut inside a character of UTF-8.
    std::string cyrillic = "{\\rtf1\\ansicpg1251 s" + std::string(TKvRichEditOLE::kShownChars - 2, 'a') + "\\'e9 \\u1055?\\par next}";
    for (const std::string& rtf : {many, wide, cyrillic}) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(rtf, doc, error));
        edit.PlainText = false;
        edit.LoadFromString(rtf);
        EXPECT_LE(static_cast<size_t>(edit.document()->blockCount()), TKvRichEditOLE::kShownParagraphs);
        EXPECT_LE(static_cast<size_t>(edit.document()->characterCount()), TKvRichEditOLE::kShownChars + TKvRichEditOLE::kShownParagraphs);
        EXPECT_TRUE(edit.Document() == doc);
        TRtfDocument saved;
        ASSERT_TRUE(ReadRtf(edit.SaveToString(), saved, error));
        EXPECT_TRUE(saved == doc);

        const std::string text = RtfPlainText(doc);
        edit.PlainText = true;
        edit.LoadFromString(text);
        EXPECT_LE(static_cast<size_t>(edit.document()->blockCount()), TKvRichEditOLE::kShownParagraphs);
        EXPECT_TRUE(edit.SaveToString() == text);
    }
}

// Many runs and links in little text: only the runs of the shown part are shown, the rest is
// kept and saved.
TEST(KvRichEditOLETest, ManyLinkedRunsShowTheirStartAndKeepTheRest)
{
    const std::string link = "http://example.com/" + std::string(3960, 'a');
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + link + "\"}{\\fldrslt ";
    for (size_t i = 0; i < 3 * TKvRichEditOLE::kShownRuns; ++i) rtf += i % 2 ? "\\b0 a" : "\\b b";
    rtf += "}}\\par{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt end}}}";
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, doc, error));
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(320, 120);
    edit.LoadFromString(rtf);
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "linkedruns");

    size_t fragments = 0;  // the breaks the control puts into the long word aside
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) fragments += it.fragment().text() != QString(QChar(0x200B));
    EXPECT_LE(fragments, TKvRichEditOLE::kShownRuns);
    EXPECT_GT(fragments, TKvRichEditOLE::kShownRuns / 2);
    EXPECT_EQ(edit.document()->blockCount(), 1);
    QTextCursor c(edit.document());
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().anchorHref().toStdString(), link);
    EXPECT_TRUE(edit.Document() == doc);
    TRtfDocument saved;
    ASSERT_TRUE(ReadRtf(edit.SaveToString(), saved, error));
    EXPECT_TRUE(saved == doc);
}

// Rich text over the reader's limit shows the message that it is too large, in the language
// in use, never its code; unchanged, it is saved as it was loaded.
TEST(KvRichEditOLETest, TooLargeRichTextShowsAMessage)
{
    const std::string huge = "{\\rtf1 " + std::string(TRtfLimits().MaxInput, 'x') + "}";
    const struct {
        const char* words;
        const char* shown;
    } rows[] = {
        {"", "This document is too large to be shown."},
        {"MsgDocumentTooLarge=Das Dokument ist zu gro\xdf.\r\n", "Das Dokument ist zu gro\xc3\x9f."},
    };
    const std::string saved = CurrentLanguage.Words.Text();
    for (const auto& row : rows) {
        TMemoryStream words{std::string(row.words)};
        CurrentLanguage.LoadWords(words, true);
        TKvRichEditOLE edit;
        edit.setReadOnly(true);
        edit.resize(320, 80);
        edit.LoadFromString(huge);
        edit.show();
        qbtest::SaveScreen(edit, "KvRichEditOLE", *row.words ? "toolarge-translated" : "toolarge");
        EXPECT_EQ(edit.toPlainText().toStdString(), row.shown);
        EXPECT_TRUE(edit.SaveToString() == huge);
        edit.setReadOnly(false);
        QTextCursor c(edit.document());
        c.insertText("Edited. ");
        EXPECT_EQ(edit.SaveToString().find("{\\rtf1"), 0u);
        EXPECT_EQ(edit.SaveToString().find('x'), std::string::npos);
        edit.LoadFromString("{\\rtf1 small}");
        EXPECT_EQ(edit.toPlainText().toStdString(), "small");
        EXPECT_EQ(edit.SaveToString().find("xxx"), std::string::npos);
    }
    CurrentLanguage.Words.SetText(saved);
}

// A help text of two megabytes (some 59,000 runs) is shown whole; a text longer than what is
// shown says so above the text, in the language in use, and the line goes with the next text
// that is shown whole.
TEST(KvRichEditOLETest, HelpTextsShowWholeAndCutTextsSaySo)
{
    const std::string help = HelpText(5900);
    ASSERT_GT(help.size(), size_t(2) << 20);
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(help, doc, error));
    size_t runs = 0;
    for (const TRtfParagraph& p : doc.Paragraphs) runs += p.Runs.size();
    ASSERT_GT(runs, 52722u);
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(420, 200);
    edit.LoadFromString(help);
    edit.show();
    EXPECT_EQ(PartNotice(edit), nullptr);
    EXPECT_EQ(static_cast<size_t>(edit.document()->blockCount()), doc.Paragraphs.size());
    EXPECT_TRUE(edit.Document() == doc);
    EXPECT_FALSE(edit.document()->isUndoAvailable());  // loading is no edit
    EXPECT_FALSE(edit.document()->isModified());
    edit.moveCursor(QTextCursor::End);
    qbtest::SaveScreen(edit, "KvRichEditOLE", "helptext-end");

    const std::string many = HelpText(TKvRichEditOLE::kShownRuns / 10 + 100);
    const struct {
        const char* words;
        const char* shown;
    } rows[] = {
        {"", "Only the first part of this document is shown."},
        {"TxtDocumentShownInPart=Nur der Anfang des Dokuments wird gezeigt.\r\n", "Nur der Anfang des Dokuments wird gezeigt."},
    };
    const std::string saved = CurrentLanguage.Words.Text();
    for (const auto& row : rows) {
        TMemoryStream words{std::string(row.words)};
        CurrentLanguage.LoadWords(words, true);
        edit.LoadFromString(many);
        qbtest::SaveScreen(edit, "KvRichEditOLE", *row.words ? "partshown-translated" : "partshown");
        const QLabel* notice = PartNotice(edit);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text().toStdString(), row.shown);
        // Above the text, covering none of it.
        EXPECT_LE(notice->geometry().bottom(), edit.viewport()->geometry().top());
        EXPECT_GT(notice->height(), 0);
        ASSERT_TRUE(ReadRtf(many, doc, error));
        EXPECT_TRUE(edit.Document() == doc);
    }
    CurrentLanguage.Words.SetText(saved);
    edit.LoadFromString(HelpText(3));
    EXPECT_EQ(PartNotice(edit), nullptr);
    EXPECT_EQ(edit.viewport()->geometry().top(), edit.frameWidth());
}

// A paragraph of one long word (no place to break a line) is shown whole, in lines no wider
// than the control, and the breaks the control puts into it are no part of the content:
// neither in what it gives back or saves, nor in what is copied, nor lost when text is typed
// next to them; no break falls inside a character (a letter and its accent, a pair of
// surrogates).
TEST(KvRichEditOLETest, LongWordsShowWholeInLines)
{
    const std::string word(100000, 'x');
    std::string mixed = "{\\rtf1\\ansicpg1251 ";
    for (int i = 0; i < 20; ++i) {
        mixed += std::string(700, 'y') + "{\\b " + std::string(300, 'z') + "}";
        for (int k = 0; k < 150; ++k) mixed += "\\'cf\\u-10187?\\u-9216?e\\u769?";
        mixed += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/x\"}{\\fldrslt " + std::string(500, 'w') + "}}a\\u8203?b";
    }
    mixed += " and some words at the end\\par next}";
    const struct {
        bool plain;
        std::string in;
    } rows[] = {
        {false, "{\\rtf1 " + word + "}"},
        {true, word},
        {false, mixed},
        {true, "a short line\r\n" + word + " and words\r\n\r\nend"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in.substr(0, 40));
        TKvRichEditOLE edit;
        edit.PlainText = row.plain;
        edit.resize(400, 200);
        edit.LoadFromString(row.in);
        edit.show();
        // The content.
        TRtfDocument doc;
        std::string error;
        QString text;
        if (row.plain) {
            EXPECT_EQ(edit.SaveToString(), row.in);
            text = Win1252ToQString(row.in);
        } else {
            ASSERT_TRUE(ReadRtf(row.in, doc, error));
            EXPECT_TRUE(edit.Document() == doc);
            TRtfDocument saved;
            ASSERT_TRUE(ReadRtf(edit.SaveToString(), saved, error));
            EXPECT_TRUE(saved == doc);
            const std::string plain = RtfPlainText(doc);
            text = doc.Utf8 ? QString::fromUtf8(plain) : Win1252ToQString(plain);
        }
        text.replace("\r\n", "\n");
        edit.selectAll();
        edit.copy();
        EXPECT_TRUE(QApplication::clipboard()->text() == text);

        // What is shown: every character, in lines no wider than the control, with a place to
        // break a line at least every few hundred characters, never inside a character.
        size_t breaks = 0;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
            const QString shown = b.text();
            QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
            qsizetype last = 0;
            for (qsizetype p = lines.toNextBoundary(); p >= 0; p = lines.toNextBoundary()) {
                EXPECT_LE(p - last, 512) << "at " << p;
                last = p;
            }
            for (qsizetype p = shown.indexOf(QChar(0x200B)); p >= 0; p = shown.indexOf(QChar(0x200B), p + 1)) {
                characters.setPosition(p);
                EXPECT_TRUE(characters.isAtBoundary()) << "at " << p;
                ++breaks;
            }
            const QTextLayout* layout = b.layout();
            int laidOut = 0;
            for (int i = 0; i < layout->lineCount(); ++i) {
                laidOut += layout->lineAt(i).textLength();
                EXPECT_LE(layout->lineAt(i).naturalTextWidth(), edit.viewport()->width());
            }
            EXPECT_EQ(laidOut, shown.size());
        }
        EXPECT_GE(breaks, 100u);
    }
    // Text typed right after a break the control put in stays.
    TKvRichEditOLE edit;
    edit.LoadFromString("{\\rtf1 " + word + "}");
    const QString shown = edit.document()->begin().text();
    const qsizetype at = shown.indexOf(QChar(0x200B));
    ASSERT_GT(at, 0);
    QTextCursor c(edit.document());
    c.setPosition(static_cast<int>(at + 1));
    edit.setTextCursor(c);
    edit.insertPlainText("typed");
    const TRtfDocument doc = edit.Document();
    ASSERT_EQ(doc.Paragraphs.size(), 1u);
    ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 1u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, std::string(static_cast<size_t>(at), 'x') + "typed" + word.substr(static_cast<size_t>(at)));
}

// A word of a megabyte is shown and saved as loaded (as rich and as plain text), and what the
// control saves, it loads again.
TEST(KvRichEditOLETest, AMegabyteWordIsShownAndSavedWhole)
{
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(400, 160);
    const std::string word(TKvRichEditOLE::kShownChars, 'x');
    edit.PlainText = true;
    edit.LoadFromString(word);
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "longword");
    EXPECT_EQ(PartNotice(edit), nullptr);
    EXPECT_TRUE(edit.SaveToString() == word);
    edit.PlainText = false;
    const std::string rtf = "{\\rtf1 " + word.substr(8) + "}";
    edit.LoadFromString(rtf);
    EXPECT_EQ(PartNotice(edit), nullptr);
    const std::string saved = edit.SaveToString();
    edit.LoadFromString(saved);
    const TRtfDocument doc = edit.Document();
    ASSERT_EQ(doc.Paragraphs.size(), 1u);
    ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 1u);
    EXPECT_TRUE(doc.Paragraphs[0].Runs[0].Text == word.substr(8));
    // Copied whole, in every form.
    edit.selectAll();
    edit.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->text() == QString::fromStdString(word.substr(8)));
    for (const QString& form : copied->formats()) EXPECT_FALSE(copied->data(form).isEmpty()) << form.toStdString();
}

// An entry of a ZIP archive (an OpenDocument file), stored or deflated; empty when missing.
std::string ZipEntry(const QByteArray& zip, const std::string& name)
{
    const auto at = [&](qsizetype p, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(zip[p + i]);
        return v;
    };
    for (qsizetype p = 0; p + 30 <= zip.size() && at(p, 4) == 0x04034b50;) {
        const uint32_t method = at(p + 8, 2), packed = at(p + 18, 4), size = at(p + 22, 4);
        const qsizetype data = p + 30 + at(p + 26, 2) + at(p + 28, 2);
        if (zip.mid(p + 30, at(p + 26, 2)).toStdString() == name) {
            if (method == 0) return zip.mid(data, packed).toStdString();
            std::string out(size, '\0');
            z_stream z{};
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = size;
            if (inflateInit2(&z, -15) != Z_OK) return {};
            const int done = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            return done == Z_STREAM_END ? out : std::string();
        }
        p = data + packed;
    }
    return {};
}

// How often the zero-width space is in a form of a copy, as a character or as a reference.
size_t ZeroWidthSpaces(const std::string& form)
{
    size_t count = 0;
    for (const char* written : {"\xE2\x80\x8B", "&#8203;", "&#x200b;", "&#x200B;"})
        for (size_t p = form.find(written); p != std::string::npos; p = form.find(written, p + 1)) ++count;
    return count;
}

// A copy of long words (which the control breaks where they are shown) holds in none of its
// forms a break of the control's own: the plain text, HTML, Markdown, OpenDocument and any
// other form offered have each word whole and the one zero-width space of the content.
TEST(KvRichEditOLETest, NoFormOfACopyHoldsTheBreaksOfTheControl)
{
    const std::string word(1000, 'x'), linked(600, 'w');
    const std::string rtf = "{\\rtf1 " + word + " and a{\\b b}\\u8203?c\\par {\\field{\\*\\fldinst HYPERLINK " +
                            "\"http://example.com/x\"}{\\fldrslt " + linked + "}} end}";
    TKvRichEditOLE edit;
    edit.resize(400, 200);
    edit.LoadFromString(rtf);
    edit.show();
    ASSERT_GE(edit.toPlainText().count(QChar(0x200B)), 5) << "the control broke no word";
    edit.selectAll();
    edit.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, doc, error)) << error;
    const std::string plain = RtfPlainText(doc);
    QString text = doc.Utf8 ? QString::fromUtf8(plain) : Win1252ToQString(plain);
    text.replace("\r\n", "\n");
    EXPECT_TRUE(copied->text() == text) << copied->text().toStdString() << "\nnot\n" << text.toStdString();
    const QStringList forms = copied->formats();
    for (const char* form : {"text/plain", "text/html", "text/markdown"}) EXPECT_TRUE(forms.contains(form)) << form;
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        const QByteArray bytes = copied->data(form);
        const std::string content =
            form == "application/vnd.oasis.opendocument.text" ? ZipEntry(bytes, "content.xml") : bytes.toStdString();
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(ZeroWidthSpaces(content), 1u);
        EXPECT_NE(content.find(word), std::string::npos);
        EXPECT_NE(content.find(linked), std::string::npos);
    }
    // A part of a word: the same.
    QTextCursor part(edit.document());
    part.setPosition(10);
    part.setPosition(900, QTextCursor::KeepAnchor);
    edit.setTextCursor(part);
    edit.copy();
    copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const qsizetype inserted = edit.document()->toPlainText().mid(10, 890).count(QChar(0x200B));
    EXPECT_GT(inserted, 0);
    EXPECT_TRUE(copied->text() == QString(890 - inserted, 'x')) << copied->text().toStdString();
    for (const QString& form : copied->formats()) {
        SCOPED_TRACE(form.toStdString());
        if (form == "application/vnd.oasis.opendocument.text") continue;
        EXPECT_EQ(ZeroWidthSpaces(copied->data(form).toStdString()), 0u);
    }
}

// The tab stops of each paragraph of a copy's OpenDocument content, as "position type" texts.
std::vector<std::vector<std::string>> OdfTabStops(const std::string& content)
{
    std::map<QString, std::vector<std::string>> styles;
    std::vector<std::vector<std::string>> paragraphs;
    QXmlStreamReader xml(QByteArray::fromStdString(content));
    QString style;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"style") {
            style = a.value("style:name").toString();
        } else if (xml.name() == u"tab-stop") {
            styles[style].push_back(a.value("style:position").toString().toStdString() + " " +
                                    a.value("style:type").toString().toStdString());
        } else if (xml.name() == u"p") {
            paragraphs.push_back(styles[a.value("text:style-name").toString()]);
        }
    }
    return paragraphs;
}

// Paragraphs each with a tab list of its own (some with a list given again, one differing from
// another only in a stop's kind, one only in its indent) show each with its own stops, and a
// copy and what the control saves keep them paragraph by paragraph.
TEST(KvRichEditOLETest, ParagraphsKeepTabStopsOfTheirOwn)
{
    constexpr int kParagraphs = 120;
    // Paragraph i: a left stop and a right one (in twips), the first a centred one in paragraph
    // 2, an indent in paragraph 3; every fourth has the list of paragraph 0.
    struct TStops {
        int Left, Right, Indent;
        const char* LeftKind;
    };
    const auto stops = [](int i) {
        if (i % 4 == 0) return TStops{720, 4000, 0, "left"};
        if (i == 2) return TStops{735, 4010, 0, "center"};
        if (i == 3) return TStops{735, 4010, 360, "left"};
        return TStops{720 + 15 * i, 4000 + 10 * i, 0, "left"};
    };
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 0; i < kParagraphs; ++i) {
        const TStops s = stops(i);
        rtf += "\\pard\\li" + std::to_string(s.Indent) + (i == 2 ? "\\tqc" : "") + "\\tx" + std::to_string(s.Left) +
               "\\tqr\\tx" + std::to_string(s.Right) + " a\\tab b\\tab c\\par ";
    }
    rtf += "}";
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(rtf, doc, error)) << error;
    ASSERT_EQ(doc.Paragraphs.size(), size_t(kParagraphs));

    TKvRichEditOLE edit;
    edit.resize(500, 300);
    edit.LoadFromString(rtf);
    edit.show();
    qbtest::SaveScreen(edit, "KvRichEditOLE", "tabStopsOfTheirOwn");
    ASSERT_EQ(edit.document()->blockCount(), kParagraphs);
    const double pixelsPerTwip = edit.logicalDpiX() / 1440.0;
    const auto left = [&](const QTextBlock& block, int pos) {
        QTextCursor c(block);
        c.setPosition(block.position() + pos);
        return edit.cursorRect(c).left();
    };
    const int margin = left(edit.document()->begin(), 0);
    std::set<int> formats;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const int i = block.blockNumber();
        SCOPED_TRACE(i);
        const TStops s = stops(i);
        EXPECT_NEAR(left(block, 0) - margin, s.Indent * pixelsPerTwip, 1.5);
        if (i != 2) {
            EXPECT_NEAR(left(block, 2) - margin, s.Left * pixelsPerTwip, 1.5);  // "b" begins at the left stop
        }
        EXPECT_NEAR(left(block, 5) - margin, s.Right * pixelsPerTwip, 1.5);             // "c" ends at the right one
        // Equal properties share one format, given again or not; others have one each.
        if (i % 4 == 0)
            EXPECT_EQ(block.blockFormatIndex(), edit.document()->begin().blockFormatIndex());
        else
            EXPECT_TRUE(formats.insert(block.blockFormatIndex()).second);
    }
    EXPECT_EQ(edit.Document(), doc);
    TRtfDocument saved;
    ASSERT_TRUE(ReadRtf(edit.SaveToString(), saved, error)) << error;
    EXPECT_EQ(saved, doc);

    edit.selectAll();
    edit.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const std::vector<std::vector<std::string>> copiedStops =
        OdfTabStops(ZipEntry(copied->data("application/vnd.oasis.opendocument.text"), "content.xml"));
    ASSERT_EQ(copiedStops.size(), size_t(kParagraphs));
    const auto points = [&](int twips) {  // as the copy gives a stop: in points at 96 pixels an inch
        return QString::number(twips * pixelsPerTwip * 72 / 96).toStdString() + "pt";
    };
    for (int i = 0; i < kParagraphs; ++i) {
        const TStops s = stops(i);  // Qt counts the stops from the indent
        EXPECT_EQ(copiedStops[i], (std::vector<std::string>{points(s.Left - s.Indent) + " " + s.LeftKind,
                                                            points(s.Right - s.Indent) + " right"}))
            << i;
    }
}

// A document of nested groups that set tab stops and indents (the stairs of stops, as reported,
// and groups inside groups that come back one at a time), loaded and saved unedited, is saved as
// the writer writes what was read: each group of the input once, within the writer's bound.
// After an edit (a letter typed, a paragraph split in two), what is saved holds the edit, reads
// back as the control shows it, and stays near the input.
TEST(KvRichEditOLETest, DocumentsOfNestedGroupsSaveAsTheirInputNestedThem)
{
    std::string stairs;
    {
        std::ifstream file(std::string(QB_TEST_DATA_DIR) + "/rtf/stairs-of-stops.rtf", std::ios::binary);
        stairs.assign(std::istreambuf_iterator<char>(file), {});
        ASSERT_FALSE(stairs.empty());
    }
    std::string nested = "{\\rtf1\\ansi \\pard\\li720\\tx1440 ";
    for (int i = 0; i < 200; ++i)
        nested += "{\\tqr\\tx4320 {\\li1440\\tx5760 {\\qc\\tqdec\\tx7200 a\\tab " + std::to_string(i) +
                  "\\par}b\\par}c\\par}d\\par ";
    nested += "}";
    for (const std::string& in : {stairs, nested}) {
        TRtfDocument doc;
        std::string error;
        ASSERT_TRUE(ReadRtf(in, doc, error)) << error;
        TKvRichEditOLE edit;
        edit.LoadFromString(in);
        const std::string saved = edit.SaveToString();
        EXPECT_TRUE(saved == WriteRtf(doc)) << saved.size() << " from " << in.size();
        EXPECT_LE(saved.size(), 1.25 * double(in.size()) + 1024);

        QTextCursor cursor(edit.document()->findBlockByNumber(7));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText("z");
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.insertBlock();
        const std::string edited = edit.SaveToString();
        EXPECT_LE(edited.size(), 1.25 * double(in.size()) + 1024);
        TRtfDocument back;
        ASSERT_TRUE(ReadRtf(edited, back, error)) << error;
        EXPECT_TRUE(back == edit.Document());
        ASSERT_EQ(back.Paragraphs.size(), doc.Paragraphs.size() + 1);
        EXPECT_EQ(back.Paragraphs[8].Runs.back().Text.back(), 'z');
    }
}

}  // namespace

// Letters typed right after a break of the control take the format there, the break's own: a}  // namespace

// Letters typed right after a break of the control take the format there, the break's own: a
// copy holds them in every form, and the break in none.
TEST(KvRichEditOLETest, LettersTypedAfterABreakOfTheControlAreInEveryFormOfACopy)
{
    TKvRichEditOLE edit;
    edit.resize(400, 200);
    edit.LoadFromString("{\\rtf1 " + std::string(1000, 'x') + "}");
    edit.show();
    const qsizetype at = edit.document()->toPlainText().indexOf(QChar(0x200B));
    ASSERT_GT(at, 0) << "the control broke no word";
    QTextCursor cursor(edit.document());
    cursor.setPosition(static_cast<int>(at) + 1);
    edit.setTextCursor(cursor);
    for (const auto& [key, letter] : {std::pair{Qt::Key_Y, "Y"}, std::pair{Qt::Key_Z, "Z"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(letter));
        QApplication::sendEvent(&edit, &press);
    }
    edit.selectAll();
    edit.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->text() == QString(at, 'x') + "YZ" + QString(1000 - at, 'x')) << copied->text().toStdString();
    for (const char* form : {"text/html", "text/markdown"}) {
        SCOPED_TRACE(form);
        const std::string content = copied->data(form).toStdString();
        EXPECT_NE(content.find(std::string(at, 'x') + "YZ"), std::string::npos) << content;
        EXPECT_EQ(ZeroWidthSpaces(content), 0u);
    }
}
