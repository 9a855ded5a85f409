#include "shared/gui/KvRichEdOLE.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "foundation/Win1252.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "foundation/gui/XTextBreaks.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvRichEdCopy.h"

namespace {

constexpr QChar kLineSeparator(0x2028);

// A stretch of text with no place to break a line (a megabyte of one letter) takes Qt a time
// that grows with the square of its length to lay out: each display line looks for its break
// to the end of the stretch. The control puts an invisible break opportunity (a zero-width
// space marked as its own) into such a stretch after every kLongestUnbroken characters; the
// marked spaces are no part of the content.
constexpr qsizetype kLongestUnbroken = 256;
constexpr QChar kInsertedBreak = ZeroWidthBreak;
constexpr int kInsertedBreakProperty = QTextFormat::UserProperty + 2;
constexpr int kHashProbeProperty = QTextFormat::UserProperty + 3;

// The places in text (between characters as shown) where a stretch without a break
// opportunity has grown to kLongestUnbroken characters.
std::vector<qsizetype> ForcedBreaks(const QString& text)
{
    std::vector<qsizetype> at;
    if (text.size() <= kLongestUnbroken) return at;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype last = 0;
    for (qsizetype p = characters.toNextBoundary(); p > 0 && p < text.size(); p = characters.toNextBoundary()) {
        lines.setPosition(p);
        if (lines.isAtBoundary()) {
            last = p;
        } else if (p - last >= kLongestUnbroken) {
            at.push_back(p);
            last = p;
        }
    }
    return at;
}

// The text of a fragment, or of its part between the positions from and to of the document,
// as the content holds it: line breaks as "\n", no inserted breaks.
QString FragmentText(const QTextFragment& fragment, int from = 0, int to = std::numeric_limits<int>::max())
{
    const int start = std::max(from, fragment.position()) - fragment.position();
    const int end = static_cast<int>(std::min<int64_t>(to, int64_t(fragment.position()) + fragment.length())) - fragment.position();
    QString text = fragment.text();
    if (start > 0 || end < fragment.length()) text = text.mid(start, end - start);
    text.replace(kLineSeparator, QChar('\n'));
    if (text.contains(kInsertedBreak) && fragment.charFormat().boolProperty(kInsertedBreakProperty))
        text.remove(kInsertedBreak);
    return text;
}

// The text between two positions of a document, paragraphs joined by "\n".
QString TextBetween(const QTextDocument& document, int from, int to)
{
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (block.position() > from) text += QChar('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.position() + fragment.length() <= from) continue;
            if (fragment.position() >= to) break;
            text += FragmentText(fragment, from, to);
        }
    }
    return text;
}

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
// The number of a paragraph format with tab stops among those of its document (TBlockFormats).
constexpr int kTabsNumberProperty = QTextFormat::UserProperty + 4;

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

// The formats of Qt for the paragraphs of one document: paragraphs of the same properties share
// one. Qt keeps each distinct format of a document once and finds it by a hash of its
// properties that sees only how many tab stops a list holds, not where they stand: paragraphs
// that differ only in their stops would share one hash, and each new one be compared with
// every one before it (seconds for twenty thousand). So each format with tab stops carries a
// number of its own, which its hash does see. The formats are found here by comparing (no hash
// that a document could make collide).
class TBlockFormats {
public:
    explicit TBlockFormats(double pixelsPerTwip) : pixelsPerTwip_(pixelsPerTwip) {}

    // The format of p, which outlives this object.
    const QTextBlockFormat& Of(const TRtfParagraph& p)
    {
        auto it = formats_.find(&p);
        if (it == formats_.end()) {
            QTextBlockFormat q = ToBlockFormat(p, pixelsPerTwip_);
            if (q.hasProperty(QTextFormat::TabPositions)) q.setProperty(kTabsNumberProperty, numbered_++);
            it = formats_.emplace(&p, std::move(q)).first;
        }
        return it->second;
    }

private:
    struct TLess {
        bool operator()(const TRtfParagraph* a, const TRtfParagraph* b) const
        {
            if (a->LeftIndent != b->LeftIndent) return a->LeftIndent < b->LeftIndent;
            if (a->FirstIndent != b->FirstIndent) return a->FirstIndent < b->FirstIndent;
            if (a->Align != b->Align) return a->Align < b->Align;
            if (a->Tabs.SameAs(b->Tabs)) return false;
            const std::vector<TRtfTab>& x = a->Tabs.Get();
            const std::vector<TRtfTab>& y = b->Tabs.Get();
            const auto before = [](const TRtfTab& l, const TRtfTab& r) {
                return l.Position != r.Position ? l.Position < r.Position : l.Kind < r.Kind;
            };
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), before);
        }
    };
    double pixelsPerTwip_;
    int numbered_ = 0;
    std::map<const TRtfParagraph*, QTextBlockFormat, TLess> formats_;  // keys: the paragraphs first of their format
};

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

// The group of the input that a block's paragraph ended in (TRtfParagraph::Group), kept with
// the block so that a document saved as it was loaded nests its groups as its input did. A
// block that an edit makes has none, and the writer closes the groups around it.
class TParaGroupData : public QTextBlockUserData {
public:
    explicit TParaGroupData(uint32_t group) : Group(group) {}
    const uint32_t Group;
};

// The texts of a document in Windows-1252 made UTF-8.
void ToUtf8(TRtfRuns& runs)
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

// Cuts doc after maxParagraphs paragraphs, maxRuns runs or maxChars characters, whichever
// comes first, and returns the rest; joins tells whether the rest begins inside doc's last
// paragraph. The rest keeps doc's own paragraphs (the shown part is moved out of them), so a
// long document is not held twice.
TRtfDocument SplitAfter(TRtfDocument& doc, size_t maxParagraphs, size_t maxRuns, size_t maxChars, bool& joins)
{
    joins = false;
    // Where the cut falls: before run `run` of paragraph `para`, keeping `keep` bytes of it.
    size_t para = 0, run = 0, keep = 0, chars = 0, runs = 0;
    bool cut = false;
    for (; para < doc.Paragraphs.size() && !cut; ++para) {
        if (para == maxParagraphs) break;
        const TRtfRuns& r = doc.Paragraphs[para].Runs;
        for (run = 0; run < r.size(); ++run) {
            if (runs == maxRuns || r[run].Text.size() > maxChars - chars) {
                keep = runs == maxRuns ? 0 : maxChars - chars;
                const std::string& text = r[run].Text;
                while (doc.Utf8 && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
                cut = true;
                break;
            }
            chars += r[run].Text.size();
            ++runs;
        }
        if (cut) break;
    }
    TRtfDocument rest;
    rest.Utf8 = doc.Utf8;
    if (para >= doc.Paragraphs.size()) return rest;
    // The shown part: the paragraphs before the cut, and the start of the one cut.
    TRtfDocument shown;
    shown.Utf8 = doc.Utf8;
    shown.Groups = doc.Groups;
    shown.Paragraphs.reserve(para + (cut ? 1 : 0));
    std::move(doc.Paragraphs.begin(), doc.Paragraphs.begin() + static_cast<std::ptrdiff_t>(para), std::back_inserter(shown.Paragraphs));
    size_t erase = para;
    if (cut) {
        TRtfParagraph& tail = doc.Paragraphs[para];
        TRtfParagraph head;
        head.LeftIndent = tail.LeftIndent;
        head.FirstIndent = tail.FirstIndent;
        head.Align = tail.Align;
        head.Tabs = tail.Tabs;
        head.Group = tail.Group;
        head.Runs.assign(std::make_move_iterator(tail.Runs.begin()),
                         std::make_move_iterator(tail.Runs.begin() + static_cast<std::ptrdiff_t>(run)));
        tail.Runs.erase(tail.Runs.begin(), tail.Runs.begin() + static_cast<std::ptrdiff_t>(run));
        if (keep > 0) {
            head.Runs.push_back({tail.Runs[0].Text.substr(0, keep), tail.Runs[0].Format});
            tail.Runs[0].Text.erase(0, keep);
        }
        shown.Paragraphs.push_back(std::move(head));
        joins = true;
    }
    doc.Paragraphs.erase(doc.Paragraphs.begin(), doc.Paragraphs.begin() + static_cast<std::ptrdiff_t>(erase));
    rest = std::move(doc);
    doc = std::move(shown);
    return rest;
}

// The formats of Qt for the runs of one document: runs of the same format (and the very same
// link) share one, so a link's target is converted once, not for each run.
class TCharFormats {
public:
    // The format of a run's text, or of a break the control inserts into it.
    const QTextCharFormat& Of(const TRtfFormat& f, bool insertedBreak = false)
    {
        const TKey key{insertedBreak, f.Bold, f.Italic, f.Underline, f.Strike, f.HasColor, f.HalfPoints, f.Color,
                       f.Link.Get().empty() ? nullptr : &f.Link.Get()};
        auto it = formats_.find(key);
        if (it == formats_.end()) {
            QTextCharFormat q = ToCharFormat(f);
            if (insertedBreak) q.setProperty(kInsertedBreakProperty, true);
            // Qt hashes the properties of a format for every insertion of text, a link's whole
            // target included, unless the hash is known already: comparing the format with
            // another works it out once, and the copies Qt makes of it keep it.
            static const QTextCharFormat other = [] {
                QTextCharFormat o;
                o.setProperty(kHashProbeProperty, true);
                return o;
            }();
            [[maybe_unused]] const bool same = q == other;  // works out q's hash
            it = formats_.emplace(key, q).first;
        }
        return it->second;
    }

private:
    struct TKey {
        bool InsertedBreak, Bold, Italic, Underline, Strike, HasColor;
        int HalfPoints;
        uint32_t Color;
        const std::string* Link;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& k) const
        {
            const size_t bits = size_t(k.Bold) | size_t(k.Italic) << 1 | size_t(k.Underline) << 2 |
                                size_t(k.Strike) << 3 | size_t(k.HasColor) << 4 | size_t(k.InsertedBreak) << 5;
            return std::hash<const void*>()(k.Link) ^ (bits + (size_t(k.HalfPoints) << 6) + (size_t(k.Color) << 18)) * 0x9E3779B97F4A7C15ull;
        }
    };
    std::unordered_map<TKey, QTextCharFormat, THash> formats_;
};

// Inserts the runs of a paragraph at the cursor, with a break opportunity after every
// kLongestUnbroken characters without one.
void InsertParagraph(QTextCursor& cursor, const TRtfRuns& runs, bool utf8, TCharFormats& formats)
{
    size_t size = 0;
    for (const TRtfRun& run : runs) size += run.Text.size();
    std::vector<QString> texts;
    texts.reserve(runs.size());
    QString whole;
    for (const TRtfRun& run : runs) {
        QString text = utf8 ? QString::fromUtf8(run.Text) : Win1252ToQString(run.Text);
        text.replace(QChar('\n'), kLineSeparator);
        if (size > size_t(kLongestUnbroken)) whole += text;
        texts.push_back(std::move(text));
    }
    const std::vector<qsizetype> breaks = ForcedBreaks(whole);
    whole.clear();
    auto next = breaks.begin();
    qsizetype offset = 0;  // of the run's text in the paragraph
    for (size_t k = 0; k < runs.size(); ++k) {
        const QString& text = texts[k];
        const QTextCharFormat& format = formats.Of(runs[k].Format);
        qsizetype from = 0;
        for (; next != breaks.end() && *next < offset + text.size(); ++next) {
            cursor.insertText(text.mid(from, *next - offset - from), format);
            cursor.insertText(QString(kInsertedBreak), formats.Of(runs[k].Format, true));
            from = *next - offset;
        }
        cursor.insertText(from == 0 ? text : text.mid(from), format);
        offset += text.size();
    }
}

}  // namespace

TKvRichEditOLE::TKvRichEditOLE(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);  // pasted text comes as text; rich content only through the loaders
    viewport()->setMouseTracking(true);
    // Tab stops every half inch, as rich text lays them out when it sets none of its own (a
    // bullet followed by a tab otherwise stands far from its text).
    setTabStopDistance(logicalDpiX() / 2.0);
    LayOutWithoutShaping();
}

// Text of scripts that need no shaping (Latin, Greek, Cyrillic, ...) is laid out without it, so
// without kerning: Qt's shaping of such text takes most of the time of showing a long document
// (a second for a megabyte). Text that needs shaping (Arabic, combining accents, ...) still
// gets it.
void TKvRichEditOLE::LayOutWithoutShaping()
{
    QFont font = document()->defaultFont();
    if (font.styleStrategy() & QFont::PreferNoShaping) return;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document()->setDefaultFont(font);
}

void TKvRichEditOLE::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) LayOutWithoutShaping();
}

void TKvRichEditOLE::LoadFromStrings(const TStrings& strings) { LoadFromString(strings.Text()); }

void TKvRichEditOLE::LoadFromString(const std::string& s)
{
    clear();
    hidden_ = TRtfDocument();
    tooLarge_.clear();
    inputGroups_.reset();
    ShowPartNotice(false);
    TRtfDocument doc;
    std::string error;
    if (!PlainText && LooksLikeRtf(s)) {
        if (ReadRtf(s, doc, error)) {
            Show(std::move(doc));
            return;
        }
        // Rich text the reader refuses is larger than it takes: its code is no text to show.
        std::string message = CurrentLanguage.GetWord(kvres::MsgDocumentTooLarge);
        if (message.empty()) message = "This document is too large to be shown.";
        setPlainText(Win1252ToQString(message));
        document()->setModified(false);
        tooLarge_ = s;
        return;
    }
    // Plain text: lines ended by CR LF, LF or CR; a break at the very end adds no line. A text
    // longer than what is shown, or with a long line without a break opportunity, is shown
    // as a document.
    TStringList lines;
    lines.SetText(s);
    bool asDocument = static_cast<size_t>(lines.Count()) > kShownParagraphs || s.size() > kShownChars;
    QString shown;
    if (!asDocument) {
        std::string text;
        size_t longest = 0;  // in characters: one a byte
        for (int i = 0; i < lines.Count(); ++i) {
            if (i > 0) text += '\n';
            text += lines[i];
            longest = std::max(longest, lines[i].size());
        }
        shown = Win1252ToQString(text);
        asDocument = longest >= size_t(kLongestUnbroken) && !ForcedBreaks(shown).empty();
    }
    if (!asDocument) {
        setPlainText(shown);
        return;
    }
    shown.clear();
    for (int i = 0; i < lines.Count(); ++i) {
        TRtfParagraph p;
        if (!lines[i].empty()) p.Runs.push_back({lines[i], TRtfFormat()});
        doc.Paragraphs.push_back(std::move(p));
    }
    Show(std::move(doc));
}

std::string TKvRichEditOLE::SaveToString() const
{
    if (document()->isEmpty()) return std::string();
    if (!tooLarge_.empty() && !document()->isModified()) return tooLarge_;
    if (PlainText) {
        const QString text = TextBetween(*document(), 0, document()->characterCount());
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
        if (const auto* data = dynamic_cast<const TParaGroupData*>(block.userData())) p.Group = data->Group;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QString text = FragmentText(fragment);
            if (text.isEmpty()) continue;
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
    doc.Groups = inputGroups_;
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
        TRtfRuns runs = std::move(last.Runs);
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
    tooLarge_.clear();
    inputGroups_ = doc.Groups;
    hidden_ = SplitAfter(doc, kShownParagraphs, kShownRuns, kShownChars, hiddenJoins_);
    ShowPartNotice(!hidden_.Paragraphs.empty());  // before the text, which its room lays out again
    TCharFormats formats;
    // Loading is no edit to undo (nor worth the memory of one).
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    TBlockFormats blockFormats(logicalDpiX() / 1440.0);
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        const QTextBlockFormat& block = blockFormats.Of(doc.Paragraphs[i]);
        if (i > 0)
            cursor.insertBlock(block, QTextCharFormat());
        else
            cursor.setBlockFormat(block);
        InsertParagraph(cursor, doc.Paragraphs[i].Runs, doc.Utf8, formats);
        if (doc.Paragraphs[i].Group != 0) cursor.block().setUserData(new TParaGroupData(doc.Paragraphs[i].Group));
    }
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(undo);
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

// The line above the text that says that only the first part of the document is shown: it
// takes its room from the text area, so it covers none of the text.
void TKvRichEditOLE::ShowPartNotice(bool shown)
{
    if (!shown) {
        if (partNotice_ != nullptr && !partNotice_->isHidden()) {
            partNotice_->hide();
            setViewportMargins(0, 0, 0, 0);
        }
        return;
    }
    if (partNotice_ == nullptr) {
        partNotice_ = new QLabel(this);
        partNotice_->setObjectName("partNotice");
        partNotice_->setAutoFillBackground(true);
        partNotice_->setBackgroundRole(QPalette::ToolTipBase);
        partNotice_->setForegroundRole(QPalette::ToolTipText);
        partNotice_->setContentsMargins(4, 2, 4, 2);
    }
    std::string notice = CurrentLanguage.GetWord(kvres::TxtDocumentShownInPart);
    if (notice.empty()) notice = "Only the first part of this document is shown.";
    partNotice_->setText(Win1252ToQString(notice));
    partNotice_->setToolTip(partNotice_->text());
    setViewportMargins(0, partNotice_->sizeHint().height(), 0, 0);
    partNotice_->show();
    viewport()->update();
}

bool TKvRichEditOLE::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && partNotice_ != nullptr && !partNotice_->isHidden()) {
        const QRect area = viewport()->geometry();
        const int height = partNotice_->sizeHint().height();
        partNotice_->setGeometry(area.left(), area.top() - height, area.width(), height);
    }
    return QTextEdit::viewportEvent(event);
}

QMimeData* TKvRichEditOLE::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    if (!selection.selectedText().contains(kInsertedBreak)) return QTextEdit::createMimeDataFromSelection();
    // Every form of the copy without the breaks the control put in (a break of the content
    // itself stays).
    const std::unique_ptr<QMimeData> offered(QTextEdit::createMimeDataFromSelection());
    return MimeDataWithoutMarks(selection.selection(), kInsertedBreakProperty, kInsertedBreak,
                                TextBetween(*document(), selection.selectionStart(), selection.selectionEnd()),
                                offered ? offered->formats() : QStringList());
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
