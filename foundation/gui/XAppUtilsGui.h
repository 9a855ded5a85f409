// The window half of the application utilities: the registered window messages, the shared
// fonts every form uses, the screen cursors, text measuring and centring, forcing a window
// forward, ending modes, and one pass over pending events.
//
// InitWindowUtilities is called once the application object exists (TXApplication does it);
// before that the fonts are the application's default font and the messages are 0. GUI
// thread only. Nothing here throws.
#pragma once

#include <QCursor>
#include <QFont>

#include <cstdint>
#include <string>

class QWidget;
class TXFont;
namespace platform {
struct TWindowRef;
}

// The numbers of "TaskbarCreated" and "KvMActivateApplication" (WParam 2 asks a running
// copy to close).
extern uint32_t MsgTaskbarCreated;
extern uint32_t MsgActivateApplication;

// The shared fonts, as font descriptions (FontToQFont of XQtFont.h gives the Qt font,
// FontColor the colour). The message font of the platform theme is the font of every form.
TXFont& XFontDefault();
TXFont& XFontMedium();    // the message font at 10 points
TXFont& XFontSmall();     // one point smaller than the message font
TXFont& XFontBold();      // 10 points, bold
TXFont& XFontLink();      // in blue (0xCC6600)
TXFont& XFontLinkHot();   // in light blue (0xFF9933), underlined
TXFont& XFontCaption();   // the title font of the platform theme
// The Qt font of the message font.
QFont XDefaultQFont();
// The width of a title-bar button (16 when the style does not say).
extern int CaptionButtonWidth;

// The screen cursors 4, 5 and 6 (moving hand, pointing hand, picker); the arrow for others.
QCursor ScreenCursor(int index);
inline constexpr int crHandMove = 4, crHandPoint = 5, crPick = 6;

// Registers the messages, takes the fonts from the platform theme, sets ScreenPixelsPerInch
// from the primary screen (InitXGraphics) and CaptionButtonWidth from the style. Repeated
// calls take the fonts again.
void InitWindowUtilities();

// The width in pixels of a Windows-1252 text in a font, on one line.
int TextWidthOf(const std::string& text, const QFont& font);
// Moves the control (size unchanged) to the centre of an area width x height at 0, 0; on an
// axis where it does not fit its offset is 0.
void CenterControl(QWidget& control, int width, int height);
// The class and the title of a message window (at most 255 characters each).
std::string GetWindowClassName(const platform::TWindowRef& window);
std::string GetWindowTitle(const platform::TWindowRef& window);
// The title of a window of this process.
std::string GetWindowTitle(const QWidget& window);

// Restores the window when minimized, raises and activates it. True when it is the active
// window afterwards (or, off screen, when activation was asked of the window system).
bool ForceForegroundWindow(QWidget& window);
// Ends every mouse grab, open pop-up and pending hint, unless the application is ending.
void CancelAllModes();
// Delivers the events pending now, once; a quit request met stays the application's
// request to quit and is not taken again.
void ProcessControlMessages();
