// TextWidthInFont: the width in pixels of a Windows-1252 text on one line in a font
// description, as the dialog bases measure captions. GUI thread.
#pragma once

#include <string>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"

inline int TextWidthInFont(const std::string& text, TXFont& font) { return TextWidthOf(text, FontToQFont(font)); }
