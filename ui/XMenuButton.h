// Buttons that drop a popup menu: TXMenuButton either drops its menu from the whole button
// (ForceDropDown, with a small triangle painted at its right) or carries a separate narrow
// drop button at its right edge (TXDropButton) while the button itself clicks normally.
// TMenuButton is the same control under its other name. The menu is not owned. GUI thread.
#pragma once

#include <QPointer>
#include <QPushButton>

#include <QMenu>

class TXDropButton : public QPushButton {
    Q_OBJECT
public:
    explicit TXDropButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TXMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit TXMenuButton(QWidget* parent = nullptr);

    QMenu* DropDownMenu() const { return menu_; }
    void SetDropDownMenu(QMenu* menu) { menu_ = menu; }
    bool ForceDropDown() const { return forceDropDown_; }
    void SetForceDropDown(bool value);
    // The drop button; nullptr while ForceDropDown.
    TXDropButton* DropButton() const { return dropButton_; }
    // Shows the menu below the button's left edge (not modal).
    void DropDown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceDropButton();

    QPointer<QMenu> menu_;
    bool forceDropDown_ = false;
    TXDropButton* dropButton_ = nullptr;
};

class TMenuButton : public TXMenuButton {
    Q_OBJECT
public:
    using TXMenuButton::TXMenuButton;
};

// Paints a down-pointing triangle width pixels wide (height width / 2 + 1) centred on
// centre, in the button text colour.
void PaintDropTriangle(class QPainter& painter, const QPoint& centre, int width);
