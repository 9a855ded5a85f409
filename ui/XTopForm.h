// TXTopForm turns its owner form into a top-most pop-up that can place itself near the
// notification area (the pop-up notice window uses it); TXTopShapeForm also gives the form a
// rounded or speech-balloon shape. Both watch the owner through an event filter and are
// children of it, so they end with it.
//
// The placement and the shapes are pure functions of the screen, the work area, the form's
// size and the anchor, so they can be checked without a window system. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>

#include "foundation/XGraphics.h"

class QEvent;
class QWidget;

enum TXShapeFormType : uint8_t { sftWindows, sftImage, sftBalloon, sftArrowBalloon };
enum TXShapeRadiusType : uint8_t { sfrNone, sfrXSmall, sfrSmall, sfrMedium, sfrLarge };

// The radius of each ShapeRadius in pixels: 0, 3, 5, 9, 13.
int ShapeRadiusPixels(TXShapeRadiusType radius);

// Where a form of that size goes next to the task bar: 3 pixels from the screen's corner
// beside the task bar, whichever edge it is on (the task bar is the part of the screen
// outside the work area).
QPoint TrayPosition(const QRect& screen, const QRect& workArea, const QSize& form);

// Where a form of that size goes beside the tray icon at icon (screen coordinates): centred
// over the icon, above it when the icon lies in the lower half of the work area's screen
// and below it otherwise, 3 pixels away, and moved into the work area where it would leave it.
QPoint TrayIconPosition(const QRect& screen, const QRect& workArea, const QRect& icon, const QSize& form);

// The window shape of a form: its region in client coordinates, for the arrow balloon the
// rounded body and the arrow triangle apart, and where the form must move so that the arrow
// tips at the anchor. No region (Empty) for sftWindows and sftImage.
struct TShapeFormRegion {
    bool Empty = true;
    QRect Body;        // the rounded rectangle
    int Radius = 0;
    QPolygon Arrow;    // empty for a plain balloon
    std::optional<QPoint> Position;
    QRegion Region() const;
};
TShapeFormRegion ShapeFormRegion(TXShapeFormType type, TXShapeRadiusType radius, const QSize& client,
                                 const QPoint& formPos, const QPoint& anchor);

class TXTopForm : public QObject {
    Q_OBJECT
public:
    // (sender, the owner's event, handled): handled keeps the event from the form.
    using TXMessageEvent = std::function<void(TXTopForm* sender, QEvent* event, bool& handled)>;

    // The owner must be a top-level window; it becomes a top-most pop-up at once.
    explicit TXTopForm(QWidget* owner);
    ~TXTopForm() override;

    QWidget* Owner() const { return owner_; }
    bool AutoTrayPos = false;
    TXMessageEvent OnMessage;
    // The tray icon's rectangle on the screen; empty (or unset) when the desktop shows no
    // icon of ours or does not tell where it is.
    std::function<QRect()> TrayIconRect;

    // Moves the owner beside the tray icon when its place is known, else next to the task
    // bar of the screen under the mouse (what AutoTrayPos does on show, resize and a change
    // of the work area).
    void PlaceNearTray();

    // Sees every event of the owner first; true when OnMessage handled it.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // The owner was shown or resized (after AutoTrayPos has placed it).
    virtual void OwnerShown() {}
    virtual void OwnerResized() {}

private:
    void ConnectScreen();

    QWidget* owner_;
    QMetaObject::Connection screenChanged_;
};

class TXTopShapeForm : public TXTopForm {
    Q_OBJECT
public:
    explicit TXTopShapeForm(QWidget* owner);

    TXShapeFormType ShapeFormType() const { return shapeType_; }
    // Anything but sftWindows removes the owner's frame.
    void SetShapeFormType(TXShapeFormType value);
    TXShapeRadiusType ShapeRadius() const { return shapeRadius_; }
    void SetShapeRadius(TXShapeRadiusType value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor ToColor() const { return toColor_; }
    void SetToColor(TColor value);
    // The point the arrow of sftArrowBalloon tips at (screen coordinates).
    QPoint Anchor;

    // Sets the owner's region for the present size (and moves it for the arrow balloon).
    void UpdateRegion();
    const TShapeFormRegion& CurrentShape() const { return shape_; }

protected:
    void OwnerShown() override { UpdateRegion(); }
    void OwnerResized() override { UpdateRegion(); }

private:
    TXShapeFormType shapeType_ = sftWindows;
    TXShapeRadiusType shapeRadius_ = sfrNone;
    TColor color_ = clBtnFace;
    TColor toColor_ = clBtnFace;
    TShapeFormRegion shape_;
    QWidget* frame_ = nullptr;  // draws the balloon's outline over the form
};
