// Panels of the component library: TXPanel (a bevelled panel that can be transparent), the
// group panel family (a panel that rolls up to its caption strip, with an optional check box
// in the strip) and TXGroupBox (a group box that can be transparent).
//
// The controls are Qt widgets owned by their parent; a group panel owns its strip. Sizes are
// given for 96 pixels per inch and scaled (ScalePixels). GUI thread only; nothing fails.
#pragma once

#include <QFrame>
#include <QGroupBox>

#include <functional>
#include <string>

#include "foundation/XGraphics.h"

class QCheckBox;
class QToolButton;

// An event whose sender is a control.
using TControlEvent = std::function<void(QWidget* sender)>;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };

class TXPanel : public QFrame {
    Q_OBJECT
public:
    explicit TXPanel(QWidget* parent = nullptr);

    // A transparent panel lets its parent show through and paints no background.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    // The background colour (clBtnFace by default).
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    // The caption's colour (clBtnText by default).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool transparent_ = false;
    std::string caption_;
    TBevelCut bevelOuter_ = bvRaised;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBtnText;
};

class TXCustomGroupPanel;

// The caption strip of a group panel ("SubPanel"): a click selects the group, a double click
// rolls it up or down. The hooks below are empty here; TXGroupToolPanel fills them.
class TXCustomGroupToolPanel : public TXPanel {
    Q_OBJECT
public:
    explicit TXCustomGroupToolPanel(TXCustomGroupPanel* group);
    TXCustomGroupPanel* Group() const { return group_; }

    virtual void DoubleClick();
    virtual void CheckClicked() {}
    virtual void Clicked();
    virtual void SetCheckState(bool) {}
    virtual void SetCheckVisible(bool) {}
    virtual void SetRollGlyph(bool /*rolledUp*/) {}
    virtual void SetStripColors(TColor color, TColor fontColor);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TXCustomGroupPanel* group_;
};

// The strip with a check box at its left and a flat roll button at its right, 21 high.
class TXGroupToolPanel : public TXCustomGroupToolPanel {
    Q_OBJECT
public:
    explicit TXGroupToolPanel(TXCustomGroupPanel* group);

    QCheckBox* CheckBox() const { return checkBox_; }
    QToolButton* RollButton() const { return rollButton_; }

    void CheckClicked() override;
    void SetCheckState(bool value) override;
    void SetCheckVisible(bool value) override;
    void SetRollGlyph(bool rolledUp) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCheckBox* checkBox_;
    QToolButton* rollButton_;
};

class TXCustomGroupPanel : public QFrame {
    Q_OBJECT
public:
    // Makes the strip for the panel; the panel owns it.
    using TStripFactory = std::function<TXCustomGroupToolPanel*(TXCustomGroupPanel* group)>;

    explicit TXCustomGroupPanel(QWidget* parent = nullptr, const TStripFactory& makeStrip = TStripFactory());

    // The height when unrolled: follows the height while not rolled up.
    int FullHeight() const { return rolledUp_ ? fullHeight_ : height(); }
    void SetFullHeight(int value);
    bool RollUpState() const { return rolledUp_; }
    void SetRollUpState(bool value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool ShowCheckBox() const { return showCheckBox_; }
    void SetShowCheckBox(bool value);
    bool Selected() const { return selected_; }
    void SetSelected(bool value);
    TXCustomGroupToolPanel* Strip() const { return strip_; }
    // The strip's height, scaled.
    int StripHeight() const;

    TControlEvent OnSelect, OnDeselect, OnCheckChanged, OnRollUpChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fire(const TControlEvent& event) { if (event) event(this); }

    TXCustomGroupToolPanel* strip_;
    int fullHeight_ = 0;
    bool rolledUp_ = false;
    bool checked_ = false;
    bool showCheckBox_ = false;
    bool selected_ = false;
};

class TXGroupPanel : public TXCustomGroupPanel {
    Q_OBJECT
public:
    explicit TXGroupPanel(QWidget* parent = nullptr);
    TXGroupToolPanel* ToolPanel() const { return static_cast<TXGroupToolPanel*>(Strip()); }
};

class TXGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TXGroupBox(QWidget* parent = nullptr);
    TXGroupBox(const QString& title, QWidget* parent);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

private:
    bool transparent_ = false;
};

// The glyphs of the roll button: "UARROWB" (shown while unrolled) and "DARROWB" (while
// rolled up), drawn once.
const QPixmap& RollGlyph(bool rolledUp);
