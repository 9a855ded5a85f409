#include "foundation/gui/XQtColors.h"

#include <QGuiApplication>

namespace {

// Grey text: the text colour moved 109/255 of the way to the window colour, as the system's
// grey text (109, 109, 109) stands to black on white. (A style's disabled text colour is
// often too light to read on the window colour.)
QColor GreyText(const QPalette& p)
{
    const QColor text = p.color(QPalette::Text), window = p.color(QPalette::Base);
    const auto mix = [](int from, int to) { return from + (to - from) * 109 / 255; };
    return QColor(mix(text.red(), window.red()), mix(text.green(), window.green()), mix(text.blue(), window.blue()));
}

// The palette colour of a system colour index (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30).
QColor SystemColor(uint32_t index, const QPalette& p)
{
    using R = QPalette::ColorRole;
    switch (index) {
    case 0: return p.color(R::Mid);                                    // scroll bar
    case 1: case 12: case 16: return p.color(R::Dark);                 // desktop, work space, button shadow
    case 2: case 13: case 27: case 29: return p.color(R::Highlight);   // active caption, highlight, menu highlight
    case 3: case 28: return p.color(R::Mid);                           // inactive caption
    case 4: case 10: case 11: case 30: return p.color(R::Window);      // menu, borders, menu bar
    case 5: return p.color(R::Base);                                   // window
    case 6: case 21: return p.color(R::Shadow);                        // window frame, 3D dark shadow
    case 7: case 8: return p.color(R::WindowText);                     // menu text, window text
    case 9: case 14: return p.color(R::HighlightedText);               // caption text, highlighted text
    case 15: return p.color(R::Button);                                // button face
    case 17: return GreyText(p);
    case 18: return p.color(R::ButtonText);
    case 19: return p.color(QPalette::Disabled, R::WindowText);        // inactive caption text
    case 20: return p.color(R::Light);                                 // button highlight
    case 22: return p.color(R::Midlight);                              // 3D light
    case 23: return p.color(R::ToolTipText);
    case 24: return p.color(R::ToolTipBase);
    case 26: return p.color(R::Link);                                  // hot-tracked item
    default: return p.color(R::WindowText);
    }
}

}  // namespace

QColor ColorToQColor(TColor color) { return ColorToQColor(color, QGuiApplication::palette()); }

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clDefault) return QColor();
    if (color == clNone) return QColor(Qt::transparent);
    const auto c = static_cast<uint32_t>(color);
    if (c & 0x80000000u) return SystemColor(c & 0xFFu, palette);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color)
{
    if (!color.isValid()) return clDefault;
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(uint32_t(rgb.red()) | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue()) << 16);
}
