/*
 * Ties the application object to Qt signals and to a hidden platform message window. The
 * constructor sets up the window utilities, creates the "TApplication" window and watches its
 * descriptor with a QSocketNotifier, so its pending messages are processed from the Qt event loop.
 * It also connects application state, focus changes and the dispatcher's idle point to the events.
 * WindowMessage turns system commands into Minimize or Restore, and the activation message into
 * ActivateSelf. notify passes key events to OnMessage and tool tips to the hint handling before
 * normal delivery, and sends any exception to HandleException.
 */
#include "foundation/gui/XApplication.h"

#include <QAbstractEventDispatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include "foundation/XAppUtils.h"
#include "foundation/XExceptions.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XHintWindow.h"
#include "foundation/gui/XMessageForm.h"
#include "foundation/gui/XQtStrings.h"
#include "foundation/gui/XWidgetState.h"
#include "platform/ProcessInfo.h"
#include "platform/WindowMessages.h"

namespace {

constexpr int ActivateTimeoutMs = 5000;
// This value is sent as the LParam of WM_USER + 1 to the tray window in ActivateSelf.
constexpr int64_t TrayDoubleClick = platform::WM_LBUTTONDBLCLK;

}  // namespace

// The number is looked up on each call from the same name, both on the receiving side
// (WindowMessage) and on the sending side (ActivateRunningInstance).
uint32_t MsgActivateInstance() { return platform::RegisterWindowMessage("KvMActivateRunningInstance"); }

TXApplication::TXApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // This runs in the constructor body, so fonts and messages exist before any form is made.
    InitWindowUtilities();
    // The result is ignored: without the window the program runs on, though other copies cannot
    // find it.
    CreateHandle();
    connect(this, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && OnActivate) OnActivate(this);
        if (state != Qt::ApplicationActive && OnDeactivate) OnDeactivate(this);
    });
    connect(this, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) {
        // When focus leaves the application, activeWindow is null and the previous window is kept;
        // QPointer clears it if that widget is destroyed.
        if (QWidget* w = activeWindow()) lastActive_ = w;
    });
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!OnIdle) return;
            // done is passed to the handler, but its value is not read afterwards.
            bool done = true;
            OnIdle(this, done);
        });
    InstallWidgetStateReport();
}

TXApplication::~TXApplication()
{
    // The notifier goes first, so nothing still watches the descriptor while the window is
    // destroyed.
    notifier_.reset();
    window_.Destroy();
}

TXApplication* TXApplication::Instance() { return qobject_cast<TXApplication*>(QCoreApplication::instance()); }

std::string TXApplication::Title() const { return QStringToWin1252(applicationDisplayName()); }

void TXApplication::SetTitle(const std::string& title)
{
    setApplicationDisplayName(Win1252ToQString(title));
    std::string error;
    // A failed retitle is ignored; the Qt display name is already changed.
    if (window_.Created()) (void)window_.SetTitle(title, error);
}

bool TXApplication::CreateHandle()
{
    // The old notifier is dropped before a new window is made, including when creation then fails.
    notifier_.reset();
    std::string error;
    if (!window_.Create("TApplication", Title(), error)) return false;
    window_.OnMessage = [this](platform::TWindowMessage& m) { return WindowMessage(m); };
    // Readability of the window's descriptor becomes a ProcessPending call on the GUI thread,
    // which leads to OnMessage and WindowMessage.
    notifier_ = std::make_unique<QSocketNotifier>(window_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { window_.ProcessPending(); });
    return true;
}

int64_t TXApplication::WindowMessage(platform::TWindowMessage& m)
{
    if (m.Msg == platform::WM_SYSCOMMAND) {
        // The low four bits are masked off, so 0xF123 compares equal to 0xF120.
        const uint64_t command = m.WParam & 0xFFF0;
        if (command == platform::SC_RESTORE) Restore();
        if (command == platform::SC_MINIMIZE) Minimize();
        return 0;
    }
    // A message number of 0 is never taken as the activation request.
    if (m.Msg != 0 && m.Msg == MsgActivateInstance()) {
        ActivateSelf();
        return 1;
    }
    return 0;
}

void TXApplication::Minimize()
{
    if (mainForm_) mainForm_->showMinimized();
    // The flag is set even without a main form, so Minimized still reports true.
    minimized_ = true;
    if (OnMinimize) OnMinimize(this);
}

void TXApplication::Restore()
{
    if (mainForm_ && mainForm_->isMinimized()) mainForm_->showNormal();
    minimized_ = false;
    if (OnRestore) OnRestore(this);
}

bool TXApplication::Minimized() const { return minimized_ || (mainForm_ && mainForm_->isMinimized()); }

void TXApplication::BringToFront()
{
    if (Minimized()) {
        Restore();
        return;
    }
    // When nothing is minimized, the modal form, the last active window or the main form is
    // brought forward, if it is visible.
    if (QWidget* popup = LastActivePopup(); popup && popup->isVisible()) ForceForegroundWindow(*popup);
}

QWidget* TXApplication::LastActivePopup() const
{
    if (QWidget* modal = activeModalWidget()) return modal;
    if (lastActive_ && lastActive_->isVisible()) return lastActive_;
    return mainForm_;
}

void TXApplication::ActivateSelf()
{
    if (Minimized()) {
        Restore();
        return;
    }
    QWidget* popup = LastActivePopup();
    if (popup && popup->isVisible() && popup->isEnabled()) {
        ForceForegroundWindow(*popup);
        return;
    }
    // Windows of other processes with this class and title are skipped. The message goes to the
    // first match only, and its result is ignored.
    for (const platform::TWindowRef& w : platform::FindWindows("TPUtilWindow", Title())) {
        if (w.Pid != platform::ProcessId()) continue;
        int64_t result = 0;
        (void)platform::SendWindowMessage(w, platform::WM_USER + 1, 0, TrayDoubleClick, ActivateTimeoutMs, result);
        return;
    }
    // This is the last resort: the popup is shown even if it was hidden or disabled.
    if (popup) {
        popup->show();
        ForceForegroundWindow(*popup);
    }
}

void TXApplication::SetHint(const std::string& hint)
{
    hint_ = hint;
    if (OnHint)
        OnHint(this);
    else
        ShowHintInStatusBar();
}

void TXApplication::ShowHintInStatusBar()
{
    if (QWidget* w = activeWindow()) {
        QStatusTipEvent tip(Win1252ToQString(hint_));
        // sendEvent delivers at once; with no active window the hint is only stored.
        sendEvent(w, &tip);
    }
}

void TXApplication::HandleException(const std::exception& error)
{
    // EAbort ends an operation silently, with neither the handler nor the message.
    if (dynamic_cast<const EAbort*>(&error)) return;
    try {
        if (OnException)
            OnException(this, error);
        else
            XMessageDialog(error.what(), Title(), miError, 0, MsgButtonsOK);
    } catch (...) {
        // A failing handler must not take the event loop down with it.
    }
}

void TXApplication::ModalBegin()
{
    if (OnModalBegin) OnModalBegin(this);
}

void TXApplication::ModalEnd()
{
    if (OnModalEnd) OnModalEnd(this);
}

uint32_t VirtualKeyOf(int key)
{
    // Qt's codes for letters and digits equal their uppercase ASCII values, which are also the
    // virtual key codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return uint32_t(key);
    // F1 becomes 0x70 and F12 becomes 0x7B.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + uint32_t(key - Qt::Key_F1);
    struct TPair {
        int Qt;
        uint32_t Vk;
    };
    static const TPair keys[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},   {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},    {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},      {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},
        {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},  {Qt::Key_Delete, 0x2E},  {Qt::Key_Menu, 0x5D},
    };
    // This is a linear search, and a key not in the table gives 0.
    for (const TPair& p : keys)
        if (p.Qt == key) return p.Vk;
    return 0;
}

bool TXApplication::FilterKey(QObject* receiver, QEvent* event)
{
    // notify calls this only for KeyPress and KeyRelease, so the cast holds.
    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = event->type() == QEvent::KeyPress;
    TXMessage m;
    m.Msg = down ? platform::WM_KEYDOWN : platform::WM_KEYUP;
    m.WParam = VirtualKeyOf(key->key());
    // Repeat count 1, the scan code, and for a release the previous-state and transition bits.
    m.LParam = 1 | (int64_t(key->nativeScanCode() & 0xFF) << 16) | (down ? 0 : int64_t(0xC0000000));
    // Bit 30 marks the key as already down, as on an auto-repeated press.
    if (down && key->isAutoRepeat()) m.LParam |= int64_t(1) << 30;
    // notify has checked that the receiver is a widget.
    m.Window = static_cast<QWidget*>(receiver)->window();
    bool handled = false;
    OnMessage(m, handled);
    return handled;
}

bool TXApplication::FilterToolTip(QObject* receiver, QEvent* event)
{
    // The control under the mouse or, as Qt looks for a tip, the nearest parent in its window
    // that has one.
    auto* widget = qobject_cast<QWidget*>(receiver);
    while (widget && widget->toolTip().isEmpty() && !widget->isWindow()) widget = widget->parentWidget();
    TXHintWindow* window = ApplicationHintWindow();
    if (!widget || widget->toolTip().isEmpty()) {
        // No tip here: the hint of another control goes.
        if (window) window->hide();
        return false;
    }
    std::string hint = QStringToWin1252(widget->toolTip());
    bool canShow = true;
    // The handler may rewrite hint before it is shown, or refuse it.
    if (OnShowHint) OnShowHint(hint, canShow, widget);
    if (!canShow) {
        QToolTip::hideText();
        if (window) window->hide();
        return true;
    }
    // The tip is placed 16 pixels below the mouse position.
    const QPoint at = static_cast<QHelpEvent*>(event)->globalPos() + QPoint(0, 16);
    if (window) {
        // On a screen 1920 wide, the hint can be at most 640 wide; without a screen, the limit is
        // 300.
        const int maxWidth = widget->screen() ? widget->screen()->geometry().width() / 3 : 300;
        window->ActivateHint(window->CalcHintRect(maxWidth, hint).translated(at), hint, widget);
    } else {
        QToolTip::showText(at, Win1252ToQString(hint), widget);
    }
    // Returning true consumes the event, so Qt shows no tip of its own as well.
    return true;
}

bool TXApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        const QEvent::Type type = event->type();
        // The filters run only when a handler or hint window exists; otherwise delivery is the
        // plain Qt path.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && OnMessage && receiver->isWidgetType() &&
            FilterKey(receiver, event))
            return true;
        if (type == QEvent::ToolTip && (OnShowHint || HintWindowInstalled()) && FilterToolTip(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(Exception("An unknown error reached the application"));
    }
    // After an exception, the event is reported as unhandled.
    return false;
}

bool ActivateRunningInstance(const std::string& title)
{
    const platform::TWindowRef w = platform::FindWindow("TApplication", title, true);
    if (!w.Valid()) return false;
    int64_t result = 0;
    // Only ssOk counts, and the receiver's result is not examined.
    return platform::SendWindowMessage(w, MsgActivateInstance(), 0, 0, ActivateTimeoutMs, result) ==
           platform::TSendStatus::ssOk;
}

void InitApplicationUtilities()
{
    InitWindowUtilities();
    InitMessageDialogs();
    ActivateRunningInstanceProc = ActivateRunningInstance;
}
