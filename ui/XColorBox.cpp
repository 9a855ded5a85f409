/*
 * Paints a bevel that doubles as a colour swatch. Each setter stores its value and calls update(),
 * so the next paint uses all current values together. paintEvent fills the inside and draws the
 * centred caption only for the box and frame shapes. PaintBevel then draws the edge lines of the
 * shape in the light and dark colours chosen by the style. A left-button release inside the widget
 * fires OnClick.
 */
#include "ui/XColorBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

TXColorBox::TXColorBox(QWidget* parent) : QWidget(parent)
{
    // The line shapes paint only one or two lines, so Qt must not assume the widget covers its
    // whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(50, 50);
}

void TXColorBox::SetBgColor(TColor value)
{
    bgColor_ = value;
    update();
}

void TXColorBox::SetColor(TColor value)
{
    color_ = value;
    update();
}

void TXColorBox::SetCaption(const std::string& value)
{
    caption_ = value;
    update();
}

void TXColorBox::SetShape(TBevelShape value)
{
    shape_ = value;
    update();
}

void TXColorBox::SetStyle(TBevelStyle value)
{
    style_ = value;
    update();
}

void TXColorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (shape_ == bsBox || shape_ == bsFrame) {
        // The fill stays inside the bevel: a box's edge is one pixel wide and a frame's is two.
        // For a 50x50 box the fill runs from (1,1) and is 48x48; for a frame it runs from (2,2)
        // and is 46x46.
        const int inset = shape_ == bsBox ? 1 : 2;
        // clNone means no swatch colour, so the button face is painted instead.
        p.fillRect(rect().adjusted(inset, inset, -inset, -inset), ColorToQColor(bgColor_ == clNone ? clBtnFace : bgColor_));
        if (!caption_.empty()) {
            p.setPen(ColorToQColor(color_));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, Win1252ToQString(caption_));
        }
    }
    PaintBevel(p);
}

void TXColorBox::PaintBevel(QPainter& p)
{
    const QColor light = ColorToQColor(clBtnHighlight);
    const QColor dark = ColorToQColor(clBtnShadow);
    // Lowered puts the dark colour on the top and left and the light one on the bottom and right;
    // raised swaps them.
    const QColor c1 = style_ == bsLowered ? dark : light;   // top and left
    const QColor c2 = style_ == bsLowered ? light : dark;   // bottom and right
    const QRect r = rect().adjusted(0, 0, -1, -1);
    auto line = [&p](const QColor& c, QPoint a, QPoint b) {
        p.setPen(c);
        p.drawLine(a, b);
    };
    switch (shape_) {
    case bsBox:
        line(c1, r.topLeft(), r.topRight());
        line(c1, r.topLeft(), r.bottomLeft());
        line(c2, r.bottomLeft(), r.bottomRight());
        line(c2, r.topRight(), r.bottomRight());
        break;
    case bsFrame: {
        // The two rectangles are offset by one pixel, so the c1 outline and the c2 outline sit
        // side by side.
        const QRect inner = r.adjusted(1, 1, 0, 0);
        const QRect outer = r.adjusted(0, 0, -1, -1);
        p.setPen(c1);
        p.drawRect(outer);
        p.setPen(c2);
        p.drawRect(inner);
        break;
    }
    // Each line shape draws two adjacent one-pixel lines. The top and left shapes put c1 on the
    // edge, and the bottom and right shapes put c2 on the edge.
    case bsTopLine: line(c1, r.topLeft(), r.topRight()); line(c2, r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1)); break;
    case bsBottomLine: line(c1, r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1)); line(c2, r.bottomLeft(), r.bottomRight()); break;
    case bsLeftLine: line(c1, r.topLeft(), r.bottomLeft()); line(c2, r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0)); break;
    case bsRightLine: line(c1, r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0)); line(c2, r.topRight(), r.bottomRight()); break;
    // A spacer draws no lines, and paintEvent fills nothing for it, so it paints nothing at all.
    case bsSpacer: break;
    }
}

void TXColorBox::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The base handler runs first. OnClick fires only for a left-button release while the pointer
    // is still inside the widget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
}
