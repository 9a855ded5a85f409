/*
 * Shortens a caption to the label's width and paints it. MinimizeText either leaves the text as it
 * is, cuts its end, or keeps its last path part and cuts the middle. TXMiniLabel repaints through
 * it whenever the caption or the mode changes, and paints disabled text embossed.
 */
#include "ui/XMiniLabel.h"

#include <QPainter>

#include "foundation/XGraphics.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

namespace {

const QString kEllipsis = QStringLiteral("...");

QString PathEllipsis(const QString& text, const QFontMetrics& fm, int width)
{
    // Cuts at the last slash or backslash; with neither, the text is end-elided.
    const qsizetype cut = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0) return fm.elidedText(text, Qt::ElideRight, width);
    // For "C:\dir\file.txt" the tail is "\file.txt" and the head is "C:\dir", whose beginning is
    // kept as far as it fits.
    const QString tail = text.mid(cut);
    const QString head = text.left(cut);
    // When even the ellipsis plus the tail is too wide, that string is end-elided instead.
    if (fm.horizontalAdvance(kEllipsis + tail) > width) return fm.elidedText(kEllipsis + tail, Qt::ElideRight, width);
    // The longest beginning of the head that still fits; the widths grow with the length.
    qsizetype lo = 0, hi = head.size();
    while (lo < hi) {
        // Rounding up keeps lo moving, so the search always ends.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(head.left(mid) + kEllipsis + tail) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return head.left(lo) + kEllipsis + tail;
}

}  // namespace

QString MinimizeText(const QString& text, const QFontMetrics& fm, int width, TXTextMinimizeType type)
{
    // Text that fits is returned unchanged, whatever the type.
    if (type == miNoEllipsis || fm.horizontalAdvance(text) <= width) return text;
    if (type == miEndEllipsis) return fm.elidedText(text, Qt::ElideRight, width);
    return PathEllipsis(text, fm, width);
}

TXMiniLabel::TXMiniLabel(QWidget* parent) : QWidget(parent) {}

void TXMiniLabel::SetCaption(const std::string& value)
{
    caption_ = value;
    update();
}

void TXMiniLabel::SetMinimizeType(TXTextMinimizeType value)
{
    minimizeType_ = value;
    update();
}

QString TXMiniLabel::DrawnText() const
{
    // An empty caption, or a lone ampersand while ShowAccelChar is on, draws a single space.
    if (caption_.empty() || (ShowAccelChar && caption_ == "&")) return QStringLiteral(" ");
    return MinimizeText(Win1252ToQString(caption_), fontMetrics(), width(), minimizeType_);
}

QSize TXMiniLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // The full caption's size, not the shortened one's.
    return {fm.horizontalAdvance(Win1252ToQString(caption_)), fm.height()};
}

void TXMiniLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QString text = DrawnText();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), flags, text);
        return;
    }
    // A disabled label: the text embossed, light one pixel down and right, then the shadow.
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawText(rect().translated(1, 1), flags, text);
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawText(rect(), flags, text);
}
