// TXColorBox: a bevel that is also a colour swatch with a centred caption (the colour
// choices of the options use it); TKvColorBevel is the same control under the shared
// library's name. GUI thread only.
#pragma once

#include <QFont>
#include <QWidget>

#include <string>

#include "foundation/XGraphics.h"
#include "ui/XPanels.h"

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

class TXColorBox : public QWidget {
    Q_OBJECT
public:
    explicit TXColorBox(QWidget* parent = nullptr);

    // The swatch's colour (black by default; clNone shows the button face).
    TColor BgColor() const { return bgColor_; }
    void SetBgColor(TColor value);
    // The caption's colour (white by default).
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

    TControlEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintBevel(class QPainter& p);

    TColor bgColor_ = clBlack;
    TColor color_ = clWhite;
    std::string caption_;
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

class TKvColorBevel : public TXColorBox {
    Q_OBJECT
public:
    using TXColorBox::TXColorBox;
};
