#include "foundation/gui/XAppUtilsGui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"

uint32_t MsgTaskbarCreated = 0;
uint32_t MsgActivateApplication = 0;
int CaptionButtonWidth = 16;

namespace {

struct TFonts {
    TXFont Default, Medium, Small, Bold, Link, LinkHot, Caption;
    bool Ready = false;
};

TFonts& Fonts()
{
    static TFonts fonts;
    return fonts;
}

// 0x00BBGGRR -> QColor.
QColor FromBgr(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

void MakeFonts()
{
    TFonts& f = Fonts();
    const QFont message = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    f.Default = {message, text};
    f.Medium = {message, text};
    f.Medium.Font.setPointSize(10);
    f.Small = {message, text};
    if (message.pointSize() > 1) f.Small.Font.setPointSize(message.pointSize() - 1);
    f.Bold = f.Medium;
    f.Bold.Font.setBold(true);
    f.Link = {message, FromBgr(0xCC6600)};
    f.LinkHot = {message, FromBgr(0xFF9933)};
    f.LinkHot.Font.setUnderline(true);
    f.Caption = {QFontDatabase::systemFont(QFontDatabase::TitleFont), text};
    f.Ready = true;
}

const TFonts& ReadyFonts()
{
    if (!Fonts().Ready && qApp) MakeFonts();
    return Fonts();
}

}  // namespace

const TXFont& XFontDefault() { return ReadyFonts().Default; }
const TXFont& XFontMedium() { return ReadyFonts().Medium; }
const TXFont& XFontSmall() { return ReadyFonts().Small; }
const TXFont& XFontBold() { return ReadyFonts().Bold; }
const TXFont& XFontLink() { return ReadyFonts().Link; }
const TXFont& XFontLinkHot() { return ReadyFonts().LinkHot; }
const TXFont& XFontCaption() { return ReadyFonts().Caption; }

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
    MakeFonts();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ScreenPixelsPerInch = qRound(screen->logicalDotsPerInch());
    const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    CaptionButtonWidth = button > 0 ? button : 16;
}

int TextWidthOf(const std::string& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(Win1252ToQString(text));
}

void CenterControl(QWidget& control, int width, int height)
{
    const int x = control.width() < width ? (width - control.width()) / 2 : 0;
    const int y = control.height() < height ? (height - control.height()) / 2 : 0;
    control.move(x, y);
}

std::string GetWindowClassName(const platform::TWindowRef& window) { return window.ClassName.substr(0, 255); }
std::string GetWindowTitle(const platform::TWindowRef& window) { return window.Title.substr(0, 255); }
std::string GetWindowTitle(const QWidget& window) { return QStringToWin1252(window.windowTitle()).substr(0, 255); }

bool ForceForegroundWindow(QWidget& window)
{
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (QApplication::activeWindow() == &window) return true;
    if (!window.isVisible()) window.show();
    window.raise();
    window.activateWindow();
    if (QWindow* handle = window.windowHandle()) handle->requestActivate();
    return QApplication::activeWindow() == &window || window.windowHandle() != nullptr;
}

void CancelAllModes()
{
    if (!qApp || QCoreApplication::closingDown()) return;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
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
