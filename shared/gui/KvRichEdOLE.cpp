#include "shared/gui/KvRichEdOLE.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "foundation/XStringList.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

namespace {

constexpr QChar kLineSeparator(0x2028);

QTextCharFormat ToCharFormat(const TRtfFormat& f)
{
    QTextCharFormat q;
    if (f.Bold) q.setFontWeight(QFont::Bold);
    if (f.Italic) q.setFontItalic(true);
    if (f.Underline) q.setFontUnderline(true);
    if (f.HalfPoints > 0) q.setFontPointSize(f.HalfPoints / 2.0);
    if (f.HasColor) q.setForeground(ColorToQColor(static_cast<TColor>(f.Color)));
    if (!f.Link.empty()) {
        q.setAnchor(true);
        q.setAnchorHref(Win1252ToQString(f.Link));
    }
    return q;
}

TRtfFormat FromCharFormat(const QTextCharFormat& q)
{
    TRtfFormat f;
    f.Bold = q.fontWeight() >= QFont::Bold;
    f.Italic = q.fontItalic();
    f.Underline = q.fontUnderline();
    if (q.hasProperty(QTextFormat::FontPointSize))
        f.HalfPoints = static_cast<int>(std::lround(q.fontPointSize() * 2));
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
        f.HasColor = true;
        f.Color = static_cast<uint32_t>(QColorToColor(q.foreground().color()));
    }
    if (q.isAnchor()) f.Link = QStringToWin1252(q.anchorHref());
    return f;
}

// The indents of a paragraph for Qt: the left margin and the first line's indent, and for a
// first line that hangs out to the left a tab stop where the other lines begin, so that a
// bullet or a number and a tab put the text in line with them.
QTextBlockFormat ToBlockFormat(const TRtfParagraph& p, double pixelsPerTwip)
{
    QTextBlockFormat q;
    if (p.LeftIndent == 0 && p.FirstIndent == 0) return q;
    q.setLeftMargin(p.LeftIndent * pixelsPerTwip);
    q.setTextIndent(p.FirstIndent * pixelsPerTwip);
    if (p.FirstIndent < 0) q.setTabPositions({QTextOption::Tab(-p.FirstIndent * pixelsPerTwip, QTextOption::LeftTab)});
    return q;
}

}  // namespace

TKvRichEditOLE::TKvRichEditOLE(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);  // pasted text comes as text; rich content only through the loaders
    viewport()->setMouseTracking(true);
    // Tab stops every half inch, as rich text lays them out when it sets none of its own (a
    // bullet followed by a tab otherwise stands far from its text).
    setTabStopDistance(logicalDpiX() / 2.0);
}

void TKvRichEditOLE::LoadFromStrings(const TStrings& strings) { LoadFromString(strings.Text()); }

void TKvRichEditOLE::LoadFromString(const std::string& s)
{
    clear();
    TRtfDocument doc;
    std::string error;
    if (!PlainText && LooksLikeRtf(s) && ReadRtf(s, doc, error)) {
        SetDocument(doc);
        return;
    }
    // Plain text: lines ended by CR LF, LF or CR; a break at the very end adds no line.
    TStringList lines;
    lines.SetText(s);
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    setPlainText(Win1252ToQString(text));
}

std::string TKvRichEditOLE::SaveToString() const
{
    if (document()->isEmpty()) return std::string();
    if (PlainText) {
        QString text = toPlainText();
        text.replace(kLineSeparator, QChar('\n'));
        std::string out;
        for (const char c : QStringToWin1252(text)) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }
    return WriteRtf(Document());
}

TRtfDocument TKvRichEditOLE::Document() const
{
    TRtfDocument doc;
    const double twipsPerPixel = 1440.0 / logicalDpiX();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        TRtfParagraph p;
        p.LeftIndent = static_cast<int>(std::lround(block.blockFormat().leftMargin() * twipsPerPixel));
        p.FirstIndent = static_cast<int>(std::lround(block.blockFormat().textIndent() * twipsPerPixel));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QString text = fragment.text();
            text.replace(kLineSeparator, QChar('\n'));
            TRtfRun run{QStringToWin1252(text), FromCharFormat(fragment.charFormat())};
            if (!p.Runs.empty() && p.Runs.back().Format == run.Format)
                p.Runs.back().Text += run.Text;
            else
                p.Runs.push_back(std::move(run));
        }
        doc.Paragraphs.push_back(std::move(p));
    }
    return doc;
}

void TKvRichEditOLE::SetDocument(const TRtfDocument& doc)
{
    clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    const double pixelsPerTwip = logicalDpiX() / 1440.0;
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        const QTextBlockFormat block = ToBlockFormat(doc.Paragraphs[i], pixelsPerTwip);
        if (i > 0)
            cursor.insertBlock(block, QTextCharFormat());
        else
            cursor.setBlockFormat(block);
        for (const TRtfRun& run : doc.Paragraphs[i].Runs) {
            QString text = Win1252ToQString(run.Text);
            text.replace(QChar('\n'), kLineSeparator);
            cursor.insertText(text, ToCharFormat(run.Format));
        }
    }
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
}

void TKvRichEditOLE::mouseReleaseEvent(QMouseEvent* event)
{
    const QString href = anchorAt(event->position().toPoint());
    QTextEdit::mouseReleaseEvent(event);
    if (!href.isEmpty()) emit URLClick(QStringToWin1252(href), event->button());
}

void TKvRichEditOLE::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    const bool overLink = !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor));
}
