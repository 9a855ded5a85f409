/*
 * Computes where a pop-up form goes near the notification area and what window shape it gets, as
 * pure functions of rectangles and sizes. TXTopForm watches its owner through an event filter: on
 * show, on resize while visible, and on a change of the screen's work area, it repositions the
 * owner when AutoTrayPos is set. It moves its work-area connection along when the owner changes
 * screen. TXTopShapeForm recomputes the shape on show, on resize and in its setters, masks the
 * owner with it, and keeps a child TShapeFrame that paints the outline from CurrentShape.
 */
#include "ui/XTopForm.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "foundation/gui/XQtColors.h"

int ShapeRadiusPixels(TXShapeRadiusType radius)
{
    switch (radius) {
    case sfrXSmall: return 3;
    case sfrSmall: return 5;
    case sfrMedium: return 9;
    case sfrLarge: return 13;
    case sfrNone: break;
    }
    return 0;
}

QPoint TrayPosition(const QRect& screen, const QRect& workArea, const QSize& form)
{
    constexpr int gap = 3;
    // In the screen's own coordinates, so a second monitor places the same way.
    const int waLeft = workArea.left() - screen.left();
    const int waTop = workArea.top() - screen.top();
    const int waRight = waLeft + workArea.width();
    const int waBottom = waTop + workArea.height();
    int left, top;
    // For the screen above, the widths are equal, so the else branch runs. A 300x100 form gets
    // left 1617 and top 1040-100-3 = 937. A left task bar with a work area starting at x 60 gives
    // left 63 and top 977.
    if (workArea.width() != screen.width()) {  // task bar on the left or the right
        top = screen.height() - form.height() - gap;
        left = waLeft != 0 ? waLeft + gap : waRight - form.width() - gap;
    } else {  // at the top or the bottom
        left = screen.width() - form.width() - gap;
        top = waTop != 0 ? waTop + gap : waBottom - form.height() - gap;
    }
    // Converted back from screen-relative to global coordinates.
    return {screen.left() + left, screen.top() + top};
}

QPoint TrayIconPosition(const QRect& screen, const QRect& workArea, const QRect& icon, const QSize& form)
{
    constexpr int gap = 3;
    const QPoint centre = icon.center();
    int left = centre.x() - form.width() / 2;
    // QRect::bottom() is top+height-1, hence the +1. The form goes above the icon when the icon's
    // centre lies below the screen's centre.
    int top = centre.y() > screen.center().y() ? icon.top() - gap - form.height() : icon.bottom() + 1 + gap;
    // Inside the work area, the left and top edges winning where the form is larger.
    left = std::max(std::min(left, workArea.right() + 1 - gap - form.width()), workArea.left() + gap);
    top = std::max(std::min(top, workArea.bottom() + 1 - gap - form.height()), workArea.top() + gap);
    return {left, top};
}

QRegion TShapeFormRegion::Region() const
{
    // Gives a null region, which callers never use as a mask because they check Empty.
    if (Empty) return QRegion();
    QPainterPath path;
    path.addRoundedRect(QRectF(Body), Radius, Radius);
    // The rounded rectangle is flattened to a polygon because QRegion is built from polygons.
    QRegion region(path.toFillPolygon().toPolygon());
    if (!Arrow.isEmpty()) region = region.united(QRegion(Arrow));
    return region;
}

TShapeFormRegion ShapeFormRegion(TXShapeFormType type, TXShapeRadiusType radius, const QSize& client,
                                 const QPoint& formPos, const QPoint& anchor)
{
    TShapeFormRegion s;
    if (type != sftBalloon && type != sftArrowBalloon) return s;
    s.Empty = false;
    s.Radius = ShapeRadiusPixels(radius);
    const int w = client.width(), h = client.height();
    if (type == sftBalloon) {
        s.Body = QRect(0, 0, w, h);
        return s;
    }
    // The form's centre decides, so a form already moved to its anchor keeps its quadrant.
    const bool right = formPos.x() + w / 2 >= anchor.x();
    // Example: with w 200 and h 100, a form whose centre lies right of and below the anchor gets
    // body (0,17,200,83) and an arrow from (16,0) to the base at y 19. The arrow overlaps the body
    // by 2 pixels.
    const bool below = formPos.y() + h / 2 >= anchor.y();
    // The arrow's base lies 19 pixels into the form, its tip on the edge next to the anchor.
    const int tipX = right ? 16 : w - 16;
    const int baseX = right ? 35 : w - 35;
    if (below) {
        s.Body = QRect(0, 17, w, h - 17);
        s.Arrow << QPoint(tipX, 19) << QPoint(tipX, 0) << QPoint(baseX, 19);
    } else {
        s.Body = QRect(0, 0, w, h - 17);
        s.Arrow << QPoint(tipX, h - 19) << QPoint(tipX, h) << QPoint(baseX, h - 19);
    }
    // Puts the tip on the anchor. With an anchor at (500,400) and the example above, the form
    // moves to (484,400), so its point (16,0) lands on (500,400).
    s.Position = QPoint(right ? anchor.x() - 16 : anchor.x() - w + 16, below ? anchor.y() : anchor.y() - h);
    return s;
}

// ---- TXTopForm ----

TXTopForm::TXTopForm(QWidget* owner) : QObject(owner), owner_(owner)
{
    // Changing window flags hides a shown widget in Qt. The constructor is the place to do it
    // before the form is shown.
    owner_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    owner_->installEventFilter(this);
    ConnectScreen();
}

TXTopForm::~TXTopForm()
{
    disconnect(screenChanged_);
}

void TXTopForm::ConnectScreen()
{
    // Drops the previous screen's connection, so only the current screen's work area repositions
    // the form.
    disconnect(screenChanged_);
    // Falls back to the primary screen while the owner has no screen of its own.
    QScreen* screen = owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    screenChanged_ = connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        // AutoTrayPos is checked when the signal fires, so clearing it stops repositioning without
        // reconnecting.
        if (AutoTrayPos) PlaceNearTray();
    });
}

void TXTopForm::PlaceNearTray()
{
    // The frame geometry includes the window decoration, so the whole window stays inside the work
    // area.
    const QSize size = owner_->frameGeometry().size();
    const QRect icon = TrayIconRect ? TrayIconRect() : QRect();
    if (!icon.isEmpty()) {
        // The icon's own screen is used, not the mouse's, when the tray reports where the icon is.
        QScreen* screen = QGuiApplication::screenAt(icon.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            owner_->move(TrayIconPosition(screen->geometry(), screen->availableGeometry(), icon, size));
            return;
        }
    }
    // Without an icon rectangle, the screen under the mouse is chosen.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    owner_->move(TrayPosition(screen->geometry(), screen->availableGeometry(), size));
}

bool TXTopForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != owner_) return false;
    const QEvent::Type type = event->type();
    // A resize of a hidden form is ignored here because the Show event places it later. Placement
    // runs before the hooks, so the shape form computes its arrow from the placed position.
    if (AutoTrayPos && (type == QEvent::Show || (type == QEvent::Resize && owner_->isVisible()))) PlaceNearTray();
    if (type == QEvent::Show) OwnerShown();
    if (type == QEvent::Resize) OwnerResized();
    // The owner moved to another screen, so the work-area signal must follow it.
    if (type == QEvent::ScreenChangeInternal) ConnectScreen();
    bool handled = false;
    if (OnMessage) OnMessage(this, event, handled);
    // Returning true keeps the event from the owner.
    return handled;
}

// ---- TXTopShapeForm ----

namespace {

// Draws the outline of the owner's region in the window frame colour, over its children.
class TShapeFrame : public QWidget {
public:
    TShapeFrame(QWidget* owner, const TXTopShapeForm& shape) : QWidget(owner), shape_(shape)
    {
        // Clicks pass through the outline to the form's own widgets.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TShapeFormRegion& s = shape_.CurrentShape();
        if (s.Empty) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ColorToQColor(clWindowFrame));
        QPainterPath path;
        // Shrinking the rectangle by one pixel keeps the right and bottom pen lines inside the
        // widget.
        path.addRoundedRect(QRectF(s.Body).adjusted(0, 0, -1, -1), s.Radius, s.Radius);
        if (!s.Arrow.isEmpty()) {
            QPainterPath arrow;
            arrow.addPolygon(QPolygonF(s.Arrow));
            arrow.closeSubpath();
            // The union removes the body's edge across the arrow's base, so one continuous outline
            // is drawn.
            path = path.united(arrow);
        }
        p.drawPath(path);
    }

private:
    const TXTopShapeForm& shape_;
};

}  // namespace

TXTopShapeForm::TXTopShapeForm(QWidget* owner) : TXTopForm(owner) {}

void TXTopShapeForm::SetShapeFormType(TXShapeFormType value)
{
    shapeType_ = value;
    if (value != sftWindows) {
        // Setting a window flag hides a visible window, so it is shown again afterwards.
        const bool visible = Owner()->isVisible();
        Owner()->setWindowFlag(Qt::FramelessWindowHint, true);
        if (visible) Owner()->show();
    }
    UpdateRegion();
}

void TXTopShapeForm::SetShapeRadius(TXShapeRadiusType value)
{
    shapeRadius_ = value;
    UpdateRegion();
}

void TXTopShapeForm::SetColor(TColor value)
{
    color_ = value;
    // The colours only trigger a repaint; the region does not depend on them.
    Owner()->update();
}

void TXTopShapeForm::SetToColor(TColor value)
{
    toColor_ = value;
    Owner()->update();
}

void TXTopShapeForm::UpdateRegion()
{
    QWidget* owner = Owner();
    // Uses the current size and position, so it must run again after the form is resized or moved.
    shape_ = ShapeFormRegion(shapeType_, shapeRadius_, owner->size(), owner->pos(), Anchor);
    if (shape_.Empty) {
        // For sftImage an existing mask is left as it is.
        if (shapeType_ == sftWindows) owner->clearMask();
        if (frame_) frame_->hide();
        return;
    }
    // A move raises neither Show nor Resize, so the event filter does not call back into
    // UpdateRegion.
    if (shape_.Position && *shape_.Position != owner->pos()) owner->move(*shape_.Position);
    owner->setMask(shape_.Region());
    // Created once and made a child of the owner, so it ends with the owner.
    if (!frame_) frame_ = new TShapeFrame(owner, *this);
    frame_->setGeometry(owner->rect());
    // Raised above the other children so the outline is drawn over them.
    frame_->raise();
    frame_->show();
    frame_->update();
}
