// TXFont in Qt: the QFont made from a font description (kept as the description's handle
// until its next change drops it), the description's colour, the description taken from a
// Qt font and colour, the screen's resolution, and the shared font of the program.
//
// GUI thread for everything that touches the screen or the palette; FontToQFont takes the
// description's lock itself. Nothing fails.
#pragma once

#include <QColor>
#include <QFont>

#include "foundation/XGraphics.h"

// The Qt font kept as a TXFont's handle.
class TXQFontHandle : public TXFontHandle {
public:
    explicit TXQFontHandle(const QFont& font) : Font(font) {}
    const QFont Font;
};

// The Qt font of the description, made on first use after each change: the family of Name
// ("Default": the application's font), a pixel size of -Height (a positive Height is taken
// as the pixel size as well), Weight (0: normal, or bold for the bold style), the styles, a
// fixed pitch, and the aliasing as the font's style strategy. Orientation is left to the
// painter; the character set is not needed by Qt.
QFont FontToQFont(TXFont& font);
// The colour of the description (clWindowText: the palette's window text).
QColor FontColor(const TXFont& font);

// Takes a Qt font and colour into the description under its lock: the colour and the height
// (the pixel size, else the point size at sourcePixelsPerInch), Orientation and Weight 0,
// the pitch, styles and family, the default character set and aliasing; when the resolutions
// differ, the point size is kept instead of the pixel height. One OnChange at the end.
// A resolution of 0 or below means ScreenPixelsPerInch.
void AssignQFont(TXFont& font, const QFont& source, const QColor& color, int32_t sourcePixelsPerInch = 0);

// Sets ScreenPixelsPerInch from the primary screen's logical vertical resolution (kept at 96
// when there is no screen) and makes the shared font and bitmap; later calls do nothing.
void InitXGraphics();
// The font shared by the controls, made by InitXGraphics (or on first use).
TXFont& SharedXFont();
