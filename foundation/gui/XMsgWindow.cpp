/*
 * Joins a platform message window to Qt and to the application's events. The constructor creates
 * the platform window, turns each message it receives into a TXMessage for WndProc, and watches
 * the window's descriptor with a QSocketNotifier so pending messages are processed from Qt's event
 * loop. It then points each TXApplication event at a relay to this object's handler of the same
 * name. The destructor clears those events before it ends the notifier and the window.
 */
#include "foundation/gui/XMsgWindow.h"

#include <QSocketNotifier>
#include <QWidget>

#include "foundation/XExceptions.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "platform/WindowMessages.h"

// ownerForm_ is null when the owner is not a widget; ShowMainForm then does nothing.
TXMsgWindow::TXMsgWindow(QObject* owner) : QObject(owner), ownerForm_(qobject_cast<QWidget*>(owner))
{
    TXApplication* app = TXApplication::Instance();
    std::string error;
    // When creation fails, there is no handler and no notifier, the error text is dropped, and the
    // application events are still taken.
    if (window_.Create("TPUtilWindow", app ? app->Title() : std::string(), error)) {
        window_.OnMessage = [this](platform::TWindowMessage& m) {
            // Result starts at 0; the message data is moved, not kept by the window.
            TXMessage message{m.Msg, m.WParam, m.LParam, 0, m.HasData, m.DataTag, std::move(m.Data)};
            WndProc(message);
            return message.Result;
        };
        notifier_ = std::make_unique<QSocketNotifier>(window_.Descriptor(), QSocketNotifier::Read);
        // Each time the descriptor is readable, the window processes the messages waiting on it.
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { window_.ProcessPending(); });
    }
    TakeApplicationEvents();
}

TXMsgWindow::~TXMsgWindow()
{
    // Cleared first, so application events no longer reach this object once it is gone.
    if (TXApplication* app = TXApplication::Instance()) static_cast<TXApplicationEvents&>(*app) = {};
    notifier_.reset();
    window_.Destroy();
}

void TXMsgWindow::WndProc(TXMessage& message)
{
    // The Msg != 0 test keeps a message numbered 0 from matching while MsgActivateApplication is
    // 0. WParam 2 asks the program to end.
    if (message.Msg != 0 && message.Msg == MsgActivateApplication && message.WParam == 2) {
        if (OnTerminate) OnTerminate(this);
        message.Result = 1;
        return;
    }
    if (message.Msg == platform::WM_COPYDATA) {
        // The sender counts the terminating zero in the length.
        const std::string& data = message.Data;
        // "abc" sent with its zero is 4 bytes and gives "abc"; no data or an empty one gives an
        // empty text.
        const std::string text = message.HasData && !data.empty() ? data.substr(0, data.size() - 1) : std::string();
        const uint64_t dataTag = message.DataTag;
        // Tag 1 brings the application to the front before any handler sees the data.
        if (dataTag == 1) {
            if (TXApplication* app = TXApplication::Instance()) app->BringToFront();
        }
        if (OnWMCopyData) OnWMCopyData(this, message.WParam, dataTag, text);
        message.Result = 1;
        return;
    }
    bool handled = false;
    if (OnXMessage) OnXMessage(message, handled);
    // A handler that reports the message handled keeps the Result it set.
    if (!handled) message.Result = 0;
}

void TXMsgWindow::Minimize()
{
    if (TXApplication* app = TXApplication::Instance()) app->Minimize();
}

void TXMsgWindow::Restore()
{
    if (TXApplication* app = TXApplication::Instance()) app->Restore();
}

void TXMsgWindow::ShowMainForm()
{
    if (ownerForm_) ownerForm_->show();
}

// Only recorded; nothing is shown or hidden here.
void TXMsgWindow::ShowApplication(bool visible) { applicationVisible_ = visible; }

void TXMsgWindow::TakeApplicationEvents()
{
    TXApplication* app = TXApplication::Instance();
    if (!app) return;
    // Each relay passes its arguments on when this window's event of that name is set.
    app->OnActionExecute = [this](QObject* a, bool& h) { if (OnActionExecute) OnActionExecute(a, h); };
    app->OnActionUpdate = [this](QObject* a, bool& h) { if (OnActionUpdate) OnActionUpdate(a, h); };
    app->OnException = [this](QObject* s, const std::exception& e) {
        // EAbort exceptions never reach OnException.
        if (OnException && !dynamic_cast<const EAbort*>(&e)) OnException(s, e);
    };
    app->OnMessage = [this](TXMessage& m, bool& h) { if (OnMessage) OnMessage(m, h); };
    // Without a handler, the help request answers false.
    app->OnHelp = [this](uint16_t c, int64_t d, bool& call) { return OnHelp ? OnHelp(c, d, call) : false; };
    // With no OnHint set, the hint goes to the status bar.
    app->OnHint = [this, app](QObject* s) {
        if (OnHint)
            OnHint(s);
        else
            app->ShowHintInStatusBar();
    };
    app->OnIdle = [this](QObject* s, bool& done) { if (OnIdle) OnIdle(s, done); };
    app->OnDeactivate = [this](QObject* s) { if (OnDeactivate) OnDeactivate(s); };
    app->OnActivate = [this](QObject* s) { if (OnActivate) OnActivate(s); };
    app->OnMinimize = [this](QObject* s) { if (OnMinimize) OnMinimize(s); };
    app->OnRestore = [this](QObject* s) { if (OnRestore) OnRestore(s); };
    app->OnShortCut = [this](TXMessage& m, bool& h) { if (OnShortCut) OnShortCut(m, h); };
    app->OnShowHint = [this](std::string& hint, bool& can, QWidget* c) { if (OnShowHint) OnShowHint(hint, can, c); };
    app->OnSettingChange = [this](QObject* s, int32_t f, const std::string& sec, int64_t& r) {
        if (OnSettingChange) OnSettingChange(s, f, sec, r);
    };
    app->OnModalBegin = [this](QObject* s) { if (OnModalBegin) OnModalBegin(s); };
    app->OnModalEnd = [this](QObject* s) { if (OnModalEnd) OnModalEnd(s); };
}
