/*
 * TXProgressBar keeps its own range and its marquee and active flags; each setter stores its value
 * and Apply then gives QProgressBar either the busy range 0..0 or the stored range. TXStatusBar
 * lays out its panels from their widths, left to right, with the last one stretching to the bar's
 * right edge. PanelRect is used both to paint each panel's sunken frame and text and by
 * PlaceControlOnStatusPanel to fit a control into a panel.
 */
#include "ui/XProgressBar.h"

#include <QPainter>
#include <QStyleOptionFrame>

#include "foundation/gui/XQtStrings.h"

TXProgressBar::TXProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    Apply();
}

void TXProgressBar::SetMarquee(bool value)
{
    marquee_ = value;
    // Marquee alone shows nothing busy; Active must also be set.
    Apply();
}

void TXProgressBar::SetActive(bool value)
{
    active_ = value;
    Apply();
}

void TXProgressBar::SetRange(int minimum, int maximum)
{
    // While the bar is busy the stored range waits until busy ends.
    min_ = minimum;
    max_ = maximum;
    Apply();
}

void TXProgressBar::Apply()
{
    // A range of 0..0 is Qt's busy indicator.
    if (Busy())
        setRange(0, 0);
    else
        setRange(min_, max_);
}

TXStatusBar::TXStatusBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

int TXStatusBar::AddPanel(const std::string& text, int width)
{
    panels_.push_back({text, width});
    update();
    // Returns the new panel's index.
    return PanelCount() - 1;
}

void TXStatusBar::SetPanelText(int index, const std::string& text)
{
    // Panel uses at(), so an unknown index throws std::out_of_range.
    Panel(index).Text = text;
    update();
}

QRect TXStatusBar::PanelRect(int index) const
{
    if (index < 0 || index >= PanelCount()) return QRect();
    int left = 0;
    for (int i = 0; i < index; ++i) left += panels_[static_cast<size_t>(i)].Width;
    // For example, with widths 100, 80 and 50 on a 300-wide bar, panel 1 spans 100..180, which
    // gives the inclusive rectangle (101, 2)-(178, height - 2).
    const int right = index == PanelCount() - 1 ? width() : std::min(width(), left + panels_[static_cast<size_t>(index)].Width);
    // Inside the panel's sunken frame: 2 pixels from the top and bottom, 1 from the sides.
    return QRect(QPoint(left + 1, 2), QPoint(right - 2, height() - 2));
}

QSize TXStatusBar::sizeHint() const
{
    // One line of text plus 6 pixels for the frame margins.
    return {200, fontMetrics().height() + 6};
}

QSize TXStatusBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TXStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < PanelCount(); ++i) {
        // Grown one pixel up, left and right, so the frame is drawn just outside the rectangle:
        // dark on the top and left, light on the bottom and right (sunken).
        const QRect r = PanelRect(i).adjusted(-1, -1, 1, 0);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   Win1252ToQString(panels_[static_cast<size_t>(i)].Text));
    }
}

void PlaceControlOnStatusPanel(QWidget& control, TXStatusBar& statusBar, int panelIndex)
{
    control.setParent(&statusBar);
    // The geometry is set once here; it does not follow later resizes of the bar.
    control.setGeometry(statusBar.PanelRect(panelIndex));
    control.show();
}
