/*
 * Draws and manages bevelled panels, group panels that roll up to their caption strip, and group
 * boxes that can be transparent. TXPanel paints its background through the palette, turned off
 * when transparent, and then draws its bevel and centred caption. A group panel owns a strip
 * created by a factory; the strip turns clicks into SetSelected and double clicks into
 * SetRollUpState on the group. The group drives the strip back through virtual hooks that do
 * nothing in the base strip; TXGroupToolPanel implements them with a check box and a roll button.
 * Rolling up saves the full height and shrinks the panel to the strip's height.
 */
#include "ui/XPanels.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolButton>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

namespace {

// Draws a bevel of one pixel around r: light on the top and left when raised.
void DrawBevel(QPainter& p, const QRect& r, TBevelCut cut)
{
    // bvNone draws no bevel at all.
    if (cut == bvNone) return;
    const QColor light = ColorToQColor(clBtnHighlight);
    const QColor dark = ColorToQColor(clBtnShadow);
    // A lowered bevel swaps the two colours, so the dark edge is on the top and left.
    const QColor topLeft = cut == bvRaised ? light : dark;
    const QColor bottomRight = cut == bvRaised ? dark : light;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// A 9 x 9 glyph of two chevrons pointing up or down.
QPixmap MakeRollGlyph(bool up)
{
    QPixmap pixmap(9, 9);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // The two chevrons are 4 pixels apart: one covers rows 0-4 and the other rows 4-8, which fills
    // the 9 rows.
    for (int y0 : {0, 4}) {
        QPolygon chevron;
        if (up)
            chevron << QPoint(4, y0) << QPoint(8, y0 + 4) << QPoint(0, y0 + 4);
        else
            chevron << QPoint(0, y0) << QPoint(8, y0) << QPoint(4, y0 + 4);
        p.drawPolygon(chevron);
    }
    return pixmap;
}

}  // namespace

const QPixmap& RollGlyph(bool rolledUp)
{
    // Made at the first call; a QPixmap can only be made once the application object exists.
    static const QPixmap up = MakeRollGlyph(true);      // "UARROWB"
    static const QPixmap down = MakeRollGlyph(false);   // "DARROWB"
    return rolledUp ? down : up;
}

// ---- TXPanel ----

TXPanel::TXPanel(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    // Puts the default colour into the palette that autofill paints.
    SetColor(color_);
}

void TXPanel::SetTransparent(bool value)
{
    if (transparent_ == value) return;
    transparent_ = value;
    // Transparency only switches off autofill of the palette background; the bevel and caption are
    // still drawn.
    setAutoFillBackground(!value);
    update();
}

void TXPanel::SetCaption(const std::string& value)
{
    caption_ = value;
    update();
}

void TXPanel::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    update();
}

void TXPanel::SetColor(TColor value)
{
    color_ = value;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(value));
    setPalette(pal);
    update();
}

void TXPanel::SetFontColor(TColor value)
{
    fontColor_ = value;
    update();
}

void TXPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawBevel(p, rect().adjusted(0, 0, -1, -1), bevelOuter_);
    if (caption_.empty()) return;
    // Centred on the height of the letter "W", as the panel always placed its caption.
    const QFontMetrics fm(font());
    const int h = fm.boundingRect(QStringLiteral("W")).height();
    // For example, a height of 21 and a "W" height of 16 put the text band at y 2 (integer
    // division).
    const QRect textRect(0, (height() - h) / 2, width(), h);
    p.setPen(ColorToQColor(fontColor_));
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, Win1252ToQString(caption_));
}

// ---- caption strips ----

TXCustomGroupToolPanel::TXCustomGroupToolPanel(TXCustomGroupPanel* group) : TXPanel(group), group_(group)
{
    setObjectName(QStringLiteral("SubPanel"));
    // Strips are made at the group's current width (100 without a group) and a scaled height of
    // 21.
    resize(group ? group->width() : 100, ScalePixels(21));
}

void TXCustomGroupToolPanel::DoubleClick()
{
    if (group_) group_->SetRollUpState(!group_->RollUpState());
}

void TXCustomGroupToolPanel::Clicked()
{
    if (group_) group_->SetSelected(true);
}

void TXCustomGroupToolPanel::SetStripColors(TColor color, TColor fontColor)
{
    SetColor(color);
    SetFontColor(fontColor);
}

void TXCustomGroupToolPanel::mousePressEvent(QMouseEvent* event)
{
    // A left press selects the group before the usual handling. A double click also starts with a
    // press, so it selects the group as well.
    if (event->button() == Qt::LeftButton) Clicked();
    TXPanel::mousePressEvent(event);
}

void TXCustomGroupToolPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) DoubleClick();
    TXPanel::mouseDoubleClickEvent(event);
}

TXGroupToolPanel::TXGroupToolPanel(TXCustomGroupPanel* group) : TXCustomGroupToolPanel(group)
{
    const int top = ScalePixels(2);
    // The roll button is a scaled 17-pixel square placed 2 pixels from the top and right.
    const int button = ScalePixels(17);
    rollButton_ = new QToolButton(this);
    rollButton_->setAutoRaise(true);
    rollButton_->setFocusPolicy(Qt::NoFocus);
    rollButton_->setGeometry(width() - button - top, top, button, button);
    rollButton_->setIcon(QIcon(RollGlyph(false)));
    // Clicking the roll button toggles the group just as a double click does.
    connect(rollButton_, &QToolButton::clicked, this, [this] { DoubleClick(); });

    checkBox_ = new QCheckBox(this);
    checkBox_->setGeometry(ScalePixels(4), top, button, button);
    // Hidden until the group calls SetCheckVisible.
    checkBox_->hide();
    connect(checkBox_, &QCheckBox::clicked, this, [this] { CheckClicked(); });
}

void TXGroupToolPanel::CheckClicked()
{
    // The group then calls SetCheckState; setChecked does not emit clicked, so this does not loop.
    if (Group()) Group()->SetChecked(checkBox_->isChecked());
}

void TXGroupToolPanel::SetCheckState(bool value)
{
    checkBox_->setChecked(value);
}

void TXGroupToolPanel::SetCheckVisible(bool value)
{
    checkBox_->setVisible(value);
}

void TXGroupToolPanel::SetRollGlyph(bool rolledUp)
{
    rollButton_->setIcon(QIcon(RollGlyph(rolledUp)));
}

void TXGroupToolPanel::resizeEvent(QResizeEvent* event)
{
    TXCustomGroupToolPanel::resizeEvent(event);
    const int top = rollButton_->y();
    // Keeps the right margin equal to the top offset when the strip is resized.
    rollButton_->move(width() - rollButton_->width() - top, top);
}

// ---- group panels ----

TXCustomGroupPanel::TXCustomGroupPanel(QWidget* parent, const TStripFactory& makeStrip) : QFrame(parent)
{
    // Without a factory the base strip is used, whose check and glyph hooks do nothing.
    strip_ = makeStrip ? makeStrip(this) : new TXCustomGroupToolPanel(this);
    // Makes sure the panel is the strip's Qt parent, whatever the factory did.
    strip_->setParent(this);
    strip_->setGeometry(0, 0, width(), strip_->height());
    // The panel can never be lower than its strip.
    setMinimumHeight(strip_->height());
    fullHeight_ = height();
    // The strip is already fully built, so these calls reach the hooks its own class overrides.
    strip_->SetCheckState(false);
    strip_->SetCheckVisible(false);
    strip_->SetRollGlyph(false);
}

int TXCustomGroupPanel::StripHeight() const { return strip_->height(); }

void TXCustomGroupPanel::SetFullHeight(int value)
{
    fullHeight_ = value;
    // While the panel is rolled up the value is only stored and is used at the next unroll.
    if (!rolledUp_) resize(width(), value);
}

void TXCustomGroupPanel::SetRollUpState(bool value)
{
    if (rolledUp_ == value) return;
    strip_->SetRollGlyph(value);
    // rolledUp_ is set before each resize because resizeEvent records the height only while
    // unrolled. For example, at a height of 200 and a strip of 21, rolling up keeps 200 and
    // shrinks the panel to 21; unrolling restores 200.
    if (!value) {
        rolledUp_ = false;
        resize(width(), fullHeight_);
    } else {
        fullHeight_ = height();
        rolledUp_ = true;
        resize(width(), StripHeight());
    }
    Fire(OnRollUpChanged);
}

void TXCustomGroupPanel::SetChecked(bool value)
{
    if (checked_ == value) return;
    checked_ = value;
    strip_->SetCheckState(value);
    Fire(OnCheckChanged);
}

void TXCustomGroupPanel::SetShowCheckBox(bool value)
{
    if (showCheckBox_ == value) return;
    showCheckBox_ = value;
    strip_->SetCheckVisible(value);
}

void TXCustomGroupPanel::SetSelected(bool value)
{
    if (selected_ == value) return;
    selected_ = value;
    // The strip only ever selects; OnDeselect fires only through a call with false.
    Fire(value ? OnSelect : OnDeselect);
}

void TXCustomGroupPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The nested resize reenters this handler with a valid height.
    if (height() < StripHeight()) resize(width(), StripHeight());
    if (!rolledUp_) fullHeight_ = height();
    strip_->resize(width(), strip_->height());
}

TXGroupPanel::TXGroupPanel(QWidget* parent)
    : TXCustomGroupPanel(parent, [](TXCustomGroupPanel* group) { return new TXGroupToolPanel(group); })
{
}

// ---- TXGroupBox ----

TXGroupBox::TXGroupBox(QWidget* parent) : QGroupBox(parent)
{
    setAutoFillBackground(true);
}

TXGroupBox::TXGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    setAutoFillBackground(true);
}

void TXGroupBox::SetTransparent(bool value)
{
    if (transparent_ == value) return;
    transparent_ = value;
    setAutoFillBackground(!value);
    update();
}
