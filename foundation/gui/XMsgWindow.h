// TXMsgWindow: a hidden message window of class "TPUtilWindow", titled with the application
// title, through which other programs reach the running one: the installer's close request
// (MsgActivateApplication with WParam 2, answered 1), copied data (WM_COPYDATA), and the
// tray double click a second start asks for. While it exists it takes over the application
// object's sixteen events and passes each on to its own event of the same name (an EAbort
// never reaches OnException; with no OnException an exception is dropped without a message;
// with no OnHint the hint goes to the status bar as before). Its destructor clears them.
//
// Only peers of this user reach the window (see platform/MessageWindow.h). OnOpen is for
// descendants and never fired here. Needs a TXApplication; GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/gui/XApplication.h"
#include "platform/MessageWindow.h"

class QSocketNotifier;

class TXMsgWindow : public QObject, public TXApplicationEvents {
    Q_OBJECT
public:
    using TXMessageEvent = std::function<void(TXMessage& message, bool& handled)>;
    // (sender, WParam, dwData, the data without its last byte)
    using TXWMCopyDataEvent =
        std::function<void(TXMsgWindow* sender, uint64_t wParam, uint64_t dataTag, const std::string& text)>;

    // The owner, when it is a widget, is the form ShowMainForm shows.
    explicit TXMsgWindow(QObject* owner = nullptr);
    ~TXMsgWindow() override;

    const platform::TWindowRef& Handle() const { return window_.Ref(); }
    bool Created() const { return window_.Created(); }

    // The window's messages, in this order: the close request (OnTerminate, answer 1);
    // WM_COPYDATA (dwData 1 brings the application back; then OnWMCopyData; answer 1);
    // anything else to OnXMessage; unhandled messages answer 0.
    virtual void WndProc(TXMessage& message);

    virtual void Minimize();
    virtual void Restore();
    virtual void ShowMainForm();
    // Shows or hides the application's own task-bar entry. Under Qt the application has no
    // window of its own beside its forms, so there is no such entry: the call is remembered
    // and changes nothing on the screen (a form's entry goes with the form).
    void ShowApplication(bool visible);
    bool ApplicationVisible() const { return applicationVisible_; }

    TXMessageEvent OnXMessage;
    TXAppNotifyEvent OnOpen;
    TXAppNotifyEvent OnTerminate;
    TXWMCopyDataEvent OnWMCopyData;

private:
    void TakeApplicationEvents();

    platform::TMessageWindow window_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QPointer<QWidget> ownerForm_;
    bool applicationVisible_ = true;
};
