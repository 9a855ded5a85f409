/*
 * Paints the drop triangles and wires the menu buttons. A click on the separate drop button, or on
 * the whole button while ForceDropDown is on, pops the menu up below the button. Switching
 * ForceDropDown deletes the drop button, or creates and places it.
 */
#include "ui/XMenuButton.h"

#include <QMenu>
#include <QPainter>
#include <QPolygon>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtColors.h"

void PaintDropTriangle(QPainter& painter, const QPoint& centre, int width)
{
    // With width 5, half is 2: the base runs from x-2 to x+2 at y-1 and the tip sits at y+1.
    const int half = width / 2;
    QPolygon triangle;
    triangle << QPoint(centre.x() - half, centre.y() - half / 2) << QPoint(centre.x() + half, centre.y() - half / 2)
             << QPoint(centre.x(), centre.y() - half / 2 + half);
    painter.save();
    painter.setPen(ColorToQColor(clBtnText));
    painter.setBrush(ColorToQColor(clBtnText));
    painter.drawPolygon(triangle);
    painter.restore();
}

TXDropButton::TXDropButton(QWidget* parent) : QPushButton(parent)
{
    // Clicking it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TXDropButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter p(this);
    PaintDropTriangle(p, rect().center(), ScalePixels(3) + 1);
}

TXMenuButton::TXMenuButton(QWidget* parent) : QPushButton(parent)
{
    // Without ForceDropDown, a click on the button body opens no menu.
    connect(this, &QPushButton::clicked, this, [this] {
        if (forceDropDown_) DropDown();
    });
    SetForceDropDown(false);
}

void TXMenuButton::SetForceDropDown(bool value)
{
    forceDropDown_ = value;
    if (value) {
        delete dropButton_;
        dropButton_ = nullptr;
    } else if (!dropButton_) {
        dropButton_ = new TXDropButton(this);
        connect(dropButton_, &QPushButton::clicked, this, [this] { DropDown(); });
        PlaceDropButton();
        dropButton_->show();
    }
    update();
}

void TXMenuButton::DropDown()
{
    // menu_ is a QPointer, so a destroyed menu also reads null here.
    if (!menu_) return;
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void TXMenuButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!forceDropDown_) return;
    QPainter p(this);
    const int w = ScalePixels(5);
    PaintDropTriangle(p, QPoint(width() - ScalePixels(8) - w / 2, height() / 2), w);
}

void TXMenuButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    PlaceDropButton();
}

void TXMenuButton::PlaceDropButton()
{
    if (!dropButton_) return;
    const int w = ScalePixels(13);
    // 13 scaled pixels wide, 2 pixels inside the button's top, right and bottom edges.
    dropButton_->setGeometry(width() - w - 2, 2, w, std::max(0, height() - 4));
}
