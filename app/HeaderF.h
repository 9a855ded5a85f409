// THeaderForm ("Message Header"): shows the header of a message of one of the main window's
// lists and, for a message still on the server, downloads and shows its whole source over a
// short POP3 session of its own (dialling first when the computer is offline). Before the
// download it checks with STAT and the message's header that the message at that position
// is still the one the list shows; a message gone meanwhile is reported and nothing on the
// server is touched. The fetched source is kept in the message, so a second view connects
// no more.
//
// Made once at start and shown modally by the main window's view commands, which set
// DownloadMode, the text, the buttons, ViewItem and ViewAccount before each showing. The
// message and account are not owned: a checking run that would free them waits while a modal
// window is open. The client is owned and is never freed under a call in progress: Stop and
// the close box during a download break the transfer off, and the close completes once the
// download has unwound. The outcome of a download is in ErrorObject (codes below) and the
// status bar. GUI thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/gui/XForm.h"

class IRunConnection;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TKvPOP3;
class TStrings;
class TXLoginDialog;
class TXProgressBar;
class TXStatusBar;
class TqbAccountItem;
class TqbMailLogItem;

// The codes a download leaves in ErrorObject.
enum : int32_t {
    hvConnectFailed = 12,     // connect or login failed (no secure password login)
    hvSocketError = 13,       // socket error while connecting (Data: the error number)
    hvApopFailed = 14,        // connect or login failed with secure password login
    hvServerError = 15,       // the server refused
    hvAlreadyConnected = 16,
    hvMessageGone = 17,       // the message is no longer on the server
    hvTransferFailed = 18,    // any other failure once connected
};

class THeaderForm : public TXForm {
    Q_OBJECT
public:
    explicit THeaderForm(QWidget* parent = nullptr);
    ~THeaderForm() override;

    QPushButton* CloseBtn = nullptr;
    QPushButton* ViewMsgBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPlainTextEdit* HMemo = nullptr;  // read-only plain text
    TXStatusBar* StatusBar1 = nullptr;
    TXProgressBar* WorkingGauge = nullptr;
    QTimer* DownloadTimer = nullptr;     // 100 ms, one shot after showing in DownloadMode
    QTimer* ConnectWaitTimer = nullptr;  // 1000 ms while waiting for a dialled connection

    // ---- Set by the main window before showing ----
    bool DownloadMode = false;
    TqbMailLogItem* ViewItem = nullptr;
    TqbAccountItem* ViewAccount = nullptr;
    // HangUpWhenFinished of the settings at the time of showing.
    bool HangUpWhenFinished = false;
    // The connection (the system's unless a test sets its own).
    std::shared_ptr<IRunConnection> Connection;
    // The login prompt for an account without a password (not owned); none: a dialog of its own.
    TXLoginDialog* LoginDlg = nullptr;
    // The text area: the lines of the stored header, or empty.
    void SetHeaderText(const TStrings* lines);

    // ---- State ----
    int32_t WaitTicks = 0;
    bool HangUpAfter = false;
    bool StopRequested = false;
    // True while DownloadSource runs.
    bool Downloading() const { return downloading_; }
    // The status text (panel 0).
    std::string StatusText() const;
    TKvPOP3* Client() const { return client_.get(); }

    // ---- Handlers ----
    void FormShow();
    void CloseBtnClick();
    void ViewMsgBtnClick();
    void DownloadTimerTimer();
    void AutoConnect();
    void ConnectWaitTimerTimer();
    void DownloadSource();
    void StopBtnClick();
    // False while a download runs (it is stopped and the close follows once it has
    // unwound); otherwise the timers stop, a dialled connection is hung up and the client is
    // freed.
    bool FormCloseQuery();
    void CreateClient();
    void AskLogin();
    void SetGaugeMax(int64_t maximum);
    void StepGauge();
    void ResetGauge();
    void ClientWorkBegin(int64_t count);
    void ClientWork(int64_t count);
    void RefreshLanguage() override;

    // Every way of closing (Close, Esc, the close box) asks FormCloseQuery first.
    void done(int result) override;
    // Called once, after the download in progress has unwound (a quit request waits so).
    std::function<void()> OnDownloadUnwound;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps 3 to 6 of a download into text; the code it recorded (0: success or stopped).
    int32_t Fetch(TStrings& text);
    int32_t Failed(int32_t code, int32_t data, const std::string& message);
    void SetStatus(const std::string& text);
    void FlushLines();

    std::unique_ptr<TKvPOP3> client_;
    bool downloading_ = false;
    bool closePending_ = false;
    std::string pendingLines_;  // received lines not yet in HMemo
};
