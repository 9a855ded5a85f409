/*
 * Keeps the shared fonts, the registered message numbers and the caption button width, and wraps a
 * few Qt calls for cursors, text width, centring, titles, window activation, ending modes and one
 * pass over events. The font set is built from the theme's general and title fonts the first time
 * an accessor runs while a QApplication exists. Before that, the accessors return the
 * default-constructed fonts. InitWindowUtilities rebuilds the fonts every time it is called and
 * also sets the messages and the button width. The other helpers keep no state.
 */
#include "foundation/gui/XAppUtilsGui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XQtStrings.h"
#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"

// Both stay 0 until InitWindowUtilities registers them.
uint32_t MsgTaskbarCreated = 0;
uint32_t MsgActivateApplication = 0;
// This value holds until InitWindowUtilities reads the style, and it is also kept when the style
// reports no positive size.
int CaptionButtonWidth = 16;

namespace {

// Ready is set only by MakeFonts; until then every field is a default-constructed TXFont.
struct TFonts {
    TXFont Default, Medium, Small, Bold, Link, LinkHot, Caption;
    bool Ready = false;
};

TFonts& Fonts()
{
    // Because it is a function-local static, it is built on first use, whatever the order of
    // static initialization.
    static TFonts fonts;
    return fonts;
}

void MakeFonts()
{
    TFonts& f = Fonts();
    const QFont message = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // All six message-font variants start from the same font and window-text colour, and the lines
    // below change only their size, colour or style.
    for (TXFont* font : {&f.Default, &f.Medium, &f.Small, &f.Bold, &f.Link, &f.LinkHot})
        AssignQFont(*font, message, text);
    AssignQFont(f.Caption, QFontDatabase::systemFont(QFontDatabase::TitleFont), text);
    f.Medium.SetSize(10);
    // The guard keeps Small at 1 point or more: a default of 9 gives 8, while a default of 1
    // leaves Small at the message size.
    if (f.Default.Size() > 1) f.Small.SetSize(f.Default.Size() - 1);
    f.Bold.SetSize(10);
    f.Bold.SetStyle(FontStyleBit(fsBold));
    f.Link.SetColor(0xCC6600);
    f.LinkHot.SetColor(0xFF9933);
    f.LinkHot.SetStyle(FontStyleBit(fsUnderline));
    f.Ready = true;
}

TFonts& ReadyFonts()
{
    // The cast is null under a plain QCoreApplication or with no application at all. The fonts
    // then stay unbuilt, and the check runs again on the next call.
    if (!Fonts().Ready && qobject_cast<QApplication*>(QCoreApplication::instance())) MakeFonts();
    return Fonts();
}

}  // namespace

TXFont& XFontDefault() { return ReadyFonts().Default; }
TXFont& XFontMedium() { return ReadyFonts().Medium; }
TXFont& XFontSmall() { return ReadyFonts().Small; }
TXFont& XFontBold() { return ReadyFonts().Bold; }
TXFont& XFontLink() { return ReadyFonts().Link; }
TXFont& XFontLinkHot() { return ReadyFonts().LinkHot; }
TXFont& XFontCaption() { return ReadyFonts().Caption; }
QFont XDefaultQFont() { return FontToQFont(XFontDefault()); }

QCursor ScreenCursor(int index)
{
    switch (index) {
    case crHandMove:
        return QCursor(Qt::OpenHandCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crPick:
        return QCursor(Qt::CrossCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void InitWindowUtilities()
{
    MsgTaskbarCreated = platform::RegisterWindowMessage("TaskbarCreated");
    MsgActivateApplication = platform::RegisterWindowMessage("KvMActivateApplication");
    InitXGraphics();
    // MakeFonts is called without checking Ready, so every call overwrites all seven fonts,
    // including changes callers made through the returned references.
    MakeFonts();
    const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    CaptionButtonWidth = button > 0 ? button : 16;
}

int TextWidthOf(const std::string& text, const QFont& font)
{
    // The text is converted from Windows-1252 first, so the width is that of the characters the
    // caller holds; horizontalAdvance measures a single line.
    return QFontMetrics(font).horizontalAdvance(Win1252ToQString(text));
}

void CenterControl(QWidget& control, int width, int height)
{
    // For example, a control 100 wide in an area 300 wide gets x = 100, while a control 400 wide
    // gets 0 instead of a negative offset.
    const int x = control.width() < width ? (width - control.width()) / 2 : 0;
    const int y = control.height() < height ? (height - control.height()) / 2 : 0;
    control.move(x, y);
}

// Strings of 255 characters or fewer come back unchanged.
std::string GetWindowClassName(const platform::TWindowRef& window) { return window.ClassName.substr(0, 255); }
std::string GetWindowTitle(const platform::TWindowRef& window) { return window.Title.substr(0, 255); }
std::string GetWindowTitle(const QWidget& window) { return QStringToWin1252(window.windowTitle()).substr(0, 255); }

bool ForceForegroundWindow(QWidget& window)
{
    // Only the minimized bit is cleared, so a maximized or full-screen state survives.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    // An already active window is left alone, with no show, raise or activation request.
    if (QApplication::activeWindow() == &window) return true;
    if (!window.isVisible()) window.show();
    window.raise();
    window.activateWindow();
    if (QWindow* handle = window.windowHandle()) handle->requestActivate();
    // A window with a native handle counts as success even when it is not yet the active window.
    return QApplication::activeWindow() == &window || window.windowHandle() != nullptr;
}

void CancelAllModes()
{
    // Nothing is released without an application object, or while it is shutting down.
    if (!qApp || QCoreApplication::closingDown()) return;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
    // Open pop-ups are closed one after another from the active one down; the break stops the loop
    // when a pop-up stays active after close.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break;  // refused to close
    }
    QToolTip::hideText();
}

void ProcessControlMessages()
{
    // One pass over what is pending now; a quit request met here is remembered by the event
    // loop that owns it, so the loop ends as asked and nothing takes the request twice.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
