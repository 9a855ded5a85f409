#include "shared/gui/KvRichEdOLE.h"

#include <QHash>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/Win1252.h"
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
    if (f.Strike) q.setFontStrikeOut(true);
    if (f.HalfPoints > 0) q.setFontPointSize(f.HalfPoints / 2.0);
    if (f.HasColor) q.setForeground(ColorToQColor(static_cast<TColor>(f.Color)));
    if (!f.Link.Get().empty()) {
        q.setAnchor(true);
        q.setAnchorHref(Win1252ToQString(f.Link.Get()));
    }
    return q;
}

// The format of a fragment; links of the same target share one value.
TRtfFormat FromCharFormat(const QTextCharFormat& q, QHash<QString, TRtfShared<std::string>>& links)
{
    TRtfFormat f;
    f.Bold = q.fontWeight() >= QFont::Bold;
    f.Italic = q.fontItalic();
    f.Underline = q.fontUnderline();
    f.Strike = q.fontStrikeOut();
    if (q.hasProperty(QTextFormat::FontPointSize))
        f.HalfPoints = static_cast<int>(std::lround(q.fontPointSize() * 2));
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
        f.HasColor = true;
        f.Color = static_cast<uint32_t>(QColorToColor(q.foreground().color()));
    }
    if (q.isAnchor() && !q.anchorHref().isEmpty()) {
        const QString href = q.anchorHref();
        auto it = links.find(href);
        if (it == links.end()) it = links.insert(href, TRtfShared<std::string>(QStringToWin1252(href)));
        f.Link = *it;
    }
    return f;
}

// The tab stops of the paragraph as they were given, kept with the block (Qt's own list also
// holds the stop of a hanging indent): position * 4 + kind each.
constexpr int kRtfTabsProperty = QTextFormat::UserProperty + 1;

QTextOption::TabType TabType(TRtfTab::TKind kind)
{
    switch (kind) {
    case TRtfTab::Center: return QTextOption::CenterTab;
    case TRtfTab::Right: return QTextOption::RightTab;
    case TRtfTab::Decimal: return QTextOption::DelimiterTab;
    case TRtfTab::Left: break;
    }
    return QTextOption::LeftTab;
}

// The properties of a paragraph for Qt: the left margin and the first line's indent, the
// alignment, and the tab stops; a first line that hangs out to the left gets a tab stop where
// the other lines begin, so that a bullet or a number and a tab put the text in line with them.
QTextBlockFormat ToBlockFormat(const TRtfParagraph& p, double pixelsPerTwip)
{
    QTextBlockFormat q;
    if (p.LeftIndent != 0) q.setLeftMargin(p.LeftIndent * pixelsPerTwip);
    if (p.FirstIndent != 0) q.setTextIndent(p.FirstIndent * pixelsPerTwip);
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    if (p.Align != TRtfAlign::Left) q.setAlignment(kAlign[static_cast<int>(p.Align) & 3]);
    const std::vector<TRtfTab>& tabs = p.Tabs.Get();
    if (tabs.empty() && p.FirstIndent >= 0) return q;
    // Qt measures the stops from where the first line begins, RTF from the page's margin.
    QList<QTextOption::Tab> stops;
    QList<int> kept;
    for (const TRtfTab& t : tabs) {
        kept.append(t.Position * 4 + t.Kind);
        const double at = (t.Position - p.LeftIndent - p.FirstIndent) * pixelsPerTwip;
        if (at > 0) stops.append(QTextOption::Tab(at, TabType(t.Kind)));
    }
    if (p.FirstIndent < 0) stops.append(QTextOption::Tab(-p.FirstIndent * pixelsPerTwip, QTextOption::LeftTab));
    std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    q.setTabPositions(stops);
    if (!kept.isEmpty()) q.setProperty(kRtfTabsProperty, QVariant::fromValue(kept));
    return q;
}

// The paragraph properties of a block (its runs aside).
TRtfParagraph FromBlockFormat(const QTextBlockFormat& q, double twipsPerPixel)
{
    TRtfParagraph p;
    p.LeftIndent = static_cast<int>(std::lround(q.leftMargin() * twipsPerPixel));
    p.FirstIndent = static_cast<int>(std::lround(q.textIndent() * twipsPerPixel));
    const Qt::Alignment a = q.alignment() & Qt::AlignHorizontal_Mask;
    p.Align = a & Qt::AlignHCenter ? TRtfAlign::Center
              : a & Qt::AlignJustify ? TRtfAlign::Justify
              : a & (Qt::AlignRight | Qt::AlignTrailing) ? TRtfAlign::Right
                                                          : TRtfAlign::Left;
    const QList<int> kept = q.property(kRtfTabsProperty).value<QList<int>>();
    if (!kept.isEmpty()) {
        std::vector<TRtfTab> tabs;
        for (const int t : kept) tabs.push_back({t / 4, static_cast<TRtfTab::TKind>(t & 3)});
        p.Tabs = std::move(tabs);
    }
    return p;
}

// The texts of a document in Windows-1252 made UTF-8.
void ToUtf8(std::vector<TRtfRun>& runs)
{
    for (TRtfRun& r : runs) r.Text = Win1252ToQString(r.Text).toUtf8().toStdString();
}

void ToUtf8(TRtfDocument& doc)
{
    if (doc.Utf8) return;
    doc.Utf8 = true;
    for (TRtfParagraph& p : doc.Paragraphs) ToUtf8(p.Runs);
}

bool NeedsUtf8(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return win1252::FromCodePoint(c.unicode(), true) < 0; });
}

// Cuts doc after maxParagraphs paragraphs or maxChars characters, whichever comes first, and
// returns the rest; joins tells whether the rest begins inside doc's last paragraph.
TRtfDocument SplitAfter(TRtfDocument& doc, size_t maxParagraphs, size_t maxChars, bool& joins)
{
    TRtfDocument rest;
    rest.Utf8 = doc.Utf8;
    joins = false;
    const auto moveFrom = [&](size_t i) {
        rest.Paragraphs.insert(rest.Paragraphs.end(), std::make_move_iterator(doc.Paragraphs.begin() + i),
                               std::make_move_iterator(doc.Paragraphs.end()));
        doc.Paragraphs.erase(doc.Paragraphs.begin() + i, doc.Paragraphs.end());
    };
    size_t chars = 0;
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        if (i == maxParagraphs) {
            moveFrom(i);
            return rest;
        }
        TRtfParagraph& p = doc.Paragraphs[i];
        for (size_t j = 0; j < p.Runs.size(); ++j) {
            if (p.Runs[j].Text.size() <= maxChars - chars) {
                chars += p.Runs[j].Text.size();
                continue;
            }
            TRtfParagraph tail = p;
            tail.Runs.assign(std::make_move_iterator(p.Runs.begin() + j), std::make_move_iterator(p.Runs.end()));
            p.Runs.erase(p.Runs.begin() + j, p.Runs.end());
            size_t keep = maxChars - chars;
            const std::string& text = tail.Runs[0].Text;
            while (doc.Utf8 && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
            if (keep > 0) p.Runs.push_back({tail.Runs[0].Text.substr(0, keep), tail.Runs[0].Format});
            tail.Runs[0].Text.erase(0, keep);
            rest.Paragraphs.push_back(std::move(tail));
            moveFrom(i + 1);
            joins = true;
            return rest;
        }
    }
    return rest;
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
    hidden_ = TRtfDocument();
    TRtfDocument doc;
    std::string error;
    if (!PlainText && LooksLikeRtf(s) && ReadRtf(s, doc, error)) {
        Show(std::move(doc));
        return;
    }
    // Plain text: lines ended by CR LF, LF or CR; a break at the very end adds no line.
    TStringList lines;
    lines.SetText(s);
    if (static_cast<size_t>(lines.Count()) > kShownParagraphs || s.size() > kShownChars) {
        for (int i = 0; i < lines.Count(); ++i) {
            TRtfParagraph p;
            if (!lines[i].empty()) p.Runs.push_back({lines[i], TRtfFormat()});
            doc.Paragraphs.push_back(std::move(p));
        }
        Show(std::move(doc));
        return;
    }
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
        if (!hidden_.Paragraphs.empty()) {
            if (!hiddenJoins_) out += "\r\n";
            const std::string rest = RtfPlainText(hidden_);
            out += hidden_.Utf8 ? QStringToWin1252(QString::fromUtf8(rest)) : rest;
        }
        return out;
    }
    return WriteRtf(Document());
}

TRtfDocument TKvRichEditOLE::Document() const
{
    TRtfDocument doc;
    const double twipsPerPixel = 1440.0 / logicalDpiX();
    // Formats by their number in the document, so that the runs of one format share its link.
    std::unordered_map<int, TRtfFormat> formats;
    QHash<QString, TRtfShared<std::string>> links;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        TRtfParagraph p = FromBlockFormat(block.blockFormat(), twipsPerPixel);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QString text = fragment.text();
            text.replace(kLineSeparator, QChar('\n'));
            auto format = formats.find(fragment.charFormatIndex());
            if (format == formats.end())
                format = formats.emplace(fragment.charFormatIndex(), FromCharFormat(fragment.charFormat(), links)).first;
            if (!doc.Utf8 && NeedsUtf8(text)) {
                ToUtf8(doc);
                ToUtf8(p.Runs);
            }
            TRtfRun run{doc.Utf8 ? text.toUtf8().toStdString() : QStringToWin1252(text), format->second};
            if (!p.Runs.empty() && p.Runs.back().Format == run.Format)
                p.Runs.back().Text += run.Text;
            else
                p.Runs.push_back(std::move(run));
        }
        doc.Paragraphs.push_back(std::move(p));
    }
    AppendHidden(doc);
    return doc;
}

// What was kept aside goes after what is shown: its first paragraph is the rest of the last
// one shown when the cut fell inside a paragraph.
void TKvRichEditOLE::AppendHidden(TRtfDocument& doc) const
{
    if (hidden_.Paragraphs.empty()) return;
    TRtfDocument rest = hidden_;
    if (rest.Utf8 != doc.Utf8) ToUtf8(rest.Utf8 ? doc : rest);
    auto from = rest.Paragraphs.begin();
    if (hiddenJoins_ && !doc.Paragraphs.empty()) {
        TRtfParagraph& last = doc.Paragraphs.back();
        std::vector<TRtfRun> runs = std::move(last.Runs);
        last = std::move(*from++);
        for (TRtfRun& run : last.Runs) {
            if (!runs.empty() && runs.back().Format == run.Format)
                runs.back().Text += run.Text;
            else
                runs.push_back(std::move(run));
        }
        last.Runs = std::move(runs);
    }
    doc.Paragraphs.insert(doc.Paragraphs.end(), std::make_move_iterator(from), std::make_move_iterator(rest.Paragraphs.end()));
}

void TKvRichEditOLE::SetDocument(const TRtfDocument& doc) { Show(doc); }

void TKvRichEditOLE::Show(TRtfDocument doc)
{
    clear();
    hidden_ = SplitAfter(doc, kShownParagraphs, kShownChars, hiddenJoins_);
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
            QString text = doc.Utf8 ? QString::fromUtf8(run.Text) : Win1252ToQString(run.Text);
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
