// The one conversion between the class library's colours and Qt's: a colour is 0x00BBGGRR,
// or a system colour (the high bit set, the low byte its index: clWindowText is the
// palette's window text), or clNone (transparent) or clDefault (no colour of its own).
// Pure apart from reading the palette it is given; GUI thread.
#pragma once

#include <QColor>
#include <QPalette>

#include "foundation/XGraphics.h"

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour for Qt; a system colour is looked up in the palette (the application's when
// none is given). clDefault gives an invalid QColor, clNone a transparent one; an unknown
// system colour index gives the palette's window text.
QColor ColorToQColor(TColor color);
QColor ColorToQColor(TColor color, const QPalette& palette);
// 0x00BBGGRR of the colour (alpha dropped); an invalid colour gives clDefault.
TColor QColorToColor(const QColor& color);
