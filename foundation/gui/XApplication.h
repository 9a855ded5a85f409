// TXApplication: the program's application object. A QApplication that carries the
// application's title, main form and hint, a hidden message window of class "TApplication"
// (so another copy can find and activate this one), and the sixteen application events.
//
// Events: OnException gets every exception that reaches the event loop (EAbort is dropped;
// with no handler the message is shown); OnMessage sees key presses and releases as
// WM_KEYDOWN and WM_KEYUP with Windows virtual keys before they are delivered, and may
// consume them; OnIdle runs before the loop waits; OnActivate and OnDeactivate follow the
// application's state; OnMinimize and OnRestore follow Minimize and Restore; OnHint follows
// SetHint; OnShowHint may change or refuse a tool tip; OnModalBegin and OnModalEnd bracket
// the modal forms. OnActionExecute, OnActionUpdate, OnHelp, OnShortCut and OnSettingChange
// exist for the forms that assign them; Qt produces nothing that fires them.
//
// One instance, created by main on the GUI thread. No exception leaves notify.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageWindow.h"

class QSocketNotifier;

// A window message as a handler sees it; Result is the answer. Copied data (WM_COPYDATA)
// comes with its tag (dwData) and bytes.
struct TXMessage {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    int64_t Result = 0;
    bool HasData = false;
    uint64_t DataTag = 0;
    std::string Data;
    QWidget* Window = nullptr;  // a key message: the window of the widget it goes to
};

// The event types of the application object.
using TXAppNotifyEvent = std::function<void(QObject* sender)>;
using TXExceptionEvent = std::function<void(QObject* sender, const std::exception& error)>;
using TXAppMessageEvent = std::function<void(TXMessage& message, bool& handled)>;
using TXHelpEvent = std::function<bool(uint16_t command, int64_t data, bool& callHelp)>;
using TXIdleEvent = std::function<void(QObject* sender, bool& done)>;
using TXShowHintEvent = std::function<void(std::string& hint, bool& canShow, QWidget* control)>;
using TXSettingChangeEvent =
    std::function<void(QObject* sender, int32_t flag, const std::string& section, int64_t& result)>;
using TXActionEvent = std::function<void(QObject* action, bool& handled)>;

// The sixteen events, as a set that a message window can take over and give back.
struct TXApplicationEvents {
    TXActionEvent OnActionExecute;
    TXActionEvent OnActionUpdate;
    TXExceptionEvent OnException;
    TXAppMessageEvent OnMessage;
    TXHelpEvent OnHelp;
    TXAppNotifyEvent OnHint;
    TXIdleEvent OnIdle;
    TXAppNotifyEvent OnDeactivate;
    TXAppNotifyEvent OnActivate;
    TXAppNotifyEvent OnMinimize;
    TXAppNotifyEvent OnRestore;
    TXAppMessageEvent OnShortCut;
    TXShowHintEvent OnShowHint;
    TXSettingChangeEvent OnSettingChange;
    TXAppNotifyEvent OnModalBegin;
    TXAppNotifyEvent OnModalEnd;
};

class TXApplication : public QApplication, public TXApplicationEvents {
    Q_OBJECT
public:
    TXApplication(int& argc, char** argv);
    ~TXApplication() override;

    // The instance, or nullptr when the application object is no TXApplication.
    static TXApplication* Instance();

    std::string Title() const;
    // Also retitles the "TApplication" window.
    void SetTitle(const std::string& title);
    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    // (Re)creates the "TApplication" window in the current runtime folder; false when it
    // cannot be created (the program runs on without it).
    bool CreateHandle();
    const platform::TWindowRef& Handle() const { return window_.Ref(); }

    void Minimize();
    void Restore();
    bool Minimized() const;
    // Restores the application when minimized, else brings its last active window forward.
    void BringToFront();
    // What a second start asks of the running copy: restore when minimized; else bring its
    // last active window forward when it is shown and enabled; else a double click on the
    // tray icon (WM_USER + 1, LParam WM_LBUTTONDBLCLK) to this program's "TPUtilWindow"
    // window of the same title; without one, show that window and bring it forward.
    void ActivateSelf();
    // The modal form, else the window last active, else the main form.
    QWidget* LastActivePopup() const;

    std::string Hint() const { return hint_; }
    // Sets the hint and fires OnHint (without a handler: shows it in the status bar of the
    // active window).
    void SetHint(const std::string& hint);
    void ShowHintInStatusBar();

    // What an exception reaching the loop leads to: OnException, or a message.
    void HandleException(const std::exception& error);
    void ModalBegin();
    void ModalEnd();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    int64_t WindowMessage(platform::TWindowMessage& message);
    bool FilterKey(QObject* receiver, QEvent* event);
    bool FilterToolTip(QObject* receiver, QEvent* event);

    platform::TMessageWindow window_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QPointer<QWidget> mainForm_;
    QPointer<QWidget> lastActive_;
    bool minimized_ = false;
    std::string hint_;
};

// The message that asks a running copy to activate itself (ActivateSelf).
uint32_t MsgActivateInstance();
// Finds the "TApplication" window of another process with exactly that title and asks it to
// activate itself. False when there is none or it did not answer within five seconds.
// Installed as ActivateRunningInstanceProc by InitApplicationUtilities.
bool ActivateRunningInstance(const std::string& title);

// The Windows virtual key of a Qt key (0 for keys without one).
uint32_t VirtualKeyOf(int qtKey);

// The window layer's start: the window utilities, the message dialogs, and the activation
// of a running copy for CheckSingleInstance.
void InitApplicationUtilities();
