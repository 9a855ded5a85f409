/*
 * Shows a logged message's header and, when asked, fetches the full source from the account's POP3
 * server into the same read-only text area. ViewMsgBtnClick sets DownloadMode and runs
 * DownloadTimerTimer, which shows text the log item already holds or starts AutoConnect.
 * AutoConnect dials if needed, and a one-second timer waits for the connection before
 * DownloadSource calls Fetch. Fetch runs STAT, TOP and RETR, checks the message ID and stores the
 * text on the item, while the client's callbacks append lines in slices. Closing during a download
 * is deferred through closePending_ until DownloadSource unwinds.
 */
#include "app/HeaderF.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "app/qbRunConnection.h"
#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "net/MailMessage.h"
#include "shared/KvMessages.h"
#include "ui/XDialogForms.h"
#include "ui/XLoginDialog.h"
#include "ui/XProgressBar.h"

namespace {

// Received text goes into the text area in slices of about this size, with the window's
// events run between them, so a large message neither freezes the window nor is laid out
// line by line.
constexpr size_t LineSliceBytes = 256 * 1024;

// Fits a 64-bit count into the progress bar's int range: -5 gives 0, and 3,000,000,000 gives
// INT_MAX.
int GaugeValue(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX));
}

}  // namespace

THeaderForm::THeaderForm(QWidget* parent) : TXForm(parent), Connection(SystemRunConnection())
{
    setWindowTitle("Message Header");
    resize(ScalePixels(600), ScalePixels(440));
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    HMemo = new QPlainTextEdit(this);
    HMemo->setReadOnly(true);
    HMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    HMemo->setUndoRedoEnabled(false);
    outer->addWidget(HMemo, 1);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(ScalePixels(8), ScalePixels(6), ScalePixels(8), ScalePixels(6));
    ViewMsgBtn = new QPushButton("View Message Source", buttons);
    StopBtn = new QPushButton("Stop", buttons);
    CloseBtn = new QPushButton("Close", buttons);
    // Auto-default is off on all three buttons and only Close is the default, so Enter closes the
    // window instead of pressing the focused button.
    for (QPushButton* b : {ViewMsgBtn, StopBtn, CloseBtn}) b->setAutoDefault(false);
    CloseBtn->setDefault(true);
    row->addWidget(ViewMsgBtn);
    row->addWidget(StopBtn);
    row->addStretch(1);
    row->addWidget(CloseBtn);
    outer->addWidget(buttons);

    StatusBar1 = new TXStatusBar(this);
    StatusBar1->AddPanel("", ScalePixels(300));
    StatusBar1->AddPanel("", ScalePixels(100));
    outer->addWidget(StatusBar1);
    WorkingGauge = new TXProgressBar(this);
    WorkingGauge->setTextVisible(false);
    // The range stays 0..1 until a retrieve reports its expected size.
    WorkingGauge->SetRange(0, 1);
    PlaceControlOnStatusPanel(*WorkingGauge, *StatusBar1, 1);
    StatusBar1->installEventFilter(this);

    DownloadTimer = new QTimer(this);
    // FormShow starts this single-shot 100 ms timer, so a download requested before the window is
    // shown begins just after it appears.
    DownloadTimer->setInterval(100);
    DownloadTimer->setSingleShot(true);
    ConnectWaitTimer = new QTimer(this);
    // Repeats every second; ConnectWaitTimerTimer counts its ticks.
    ConnectWaitTimer->setInterval(1000);

    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(ViewMsgBtn, &QPushButton::clicked, this, [this] { ViewMsgBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(DownloadTimer, &QTimer::timeout, this, [this] { DownloadTimerTimer(); });
    connect(ConnectWaitTimer, &QTimer::timeout, this, [this] { ConnectWaitTimerTimer(); });
    // A client exists from the start. DownloadSource makes a fresh one after each fetch, and
    // FormCloseQuery drops it.
    CreateClient();
}

THeaderForm::~THeaderForm() = default;

void THeaderForm::RefreshLanguage()
{
    StopBtn->setText(Win1252ToQString(Lg.Cap("ycocuuqxtdcf")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
    ViewMsgBtn->setText(Win1252ToQString(Lg.Cap("ycfwjhlrqlup")));
}

void THeaderForm::SetHeaderText(const TStrings* lines)
{
    HMemo->setPlainText(lines ? Win1252ToQString(lines->Text()) : QString());
}

std::string THeaderForm::StatusText() const { return StatusBar1->Panel(0).Text; }

void THeaderForm::SetStatus(const std::string& text) { StatusBar1->SetPanelText(0, text); }

void THeaderForm::showEvent(QShowEvent* event)
{
    TXForm::showEvent(event);
    FormShow();
}

void THeaderForm::FormShow()
{
    // Every showing starts with an empty gauge and status.
    ResetGauge();
    SetStatus("");
    if (DownloadMode) DownloadTimer->start();
}

void THeaderForm::ViewMsgBtnClick()
{
    DownloadMode = true;
    ViewMsgBtn->hide();
    StopBtn->show();
    DownloadTimerTimer();
}

void THeaderForm::DownloadTimerTimer()
{
    // Stopped first because this is called both by the timer and directly by ViewMsgBtnClick, so a
    // pending shot cannot run it again.
    DownloadTimer->stop();
    if (!DownloadMode) return;
    setWindowTitle(Win1252ToQString(Lg.Cap("ycfsgrsdfehs")));
    // Cleared before acting, so a second call does nothing until DownloadMode is set again.
    DownloadMode = false;
    // The server is contacted only when the item holds no text yet and an account is known.
    // Otherwise the stored text is shown (empty without an item), and the gauge goes to its full
    // value of 1 of 1.
    if (ViewItem && ViewItem->MessageText().empty() && ViewAccount) {
        AutoConnect();
        return;
    }
    StopBtn->hide();
    SetStatus("");
    SetGaugeMax(1);
    StepGauge();
    HMemo->setPlainText(ViewItem ? Win1252ToQString(ViewItem->MessageText()) : QString());
}

void THeaderForm::AutoConnect()
{
    // Only a connection dialled here is hung up afterwards; one that is already up stays up.
    HangUpAfter = false;
    if (Connection->Connected()) {
        DownloadSource();
        return;
    }
    SetStatus(Lg.Cap("ycumrkqviybq"));
    if (!Connection->Dial()) {
        SetStatus(Lg.Cap("ycivoodfjyom"));
        return;
    }
    HangUpAfter = HangUpWhenFinished;
    WaitTicks = 0;
    ConnectWaitTimer->start();
}

void THeaderForm::ConnectWaitTimerTimer()
{
    ++WaitTicks;
    if (Connection->Connected()) {
        ConnectWaitTimer->stop();
        DownloadSource();
    } else if (WaitTicks > 120) {
        ConnectWaitTimer->stop();
        Connection->HangUp();
        HangUpAfter = false;
    }
}

void THeaderForm::CreateClient()
{
    client_ = std::make_unique<TKvPOP3>();
    client_->OnWorkBegin = [this](int64_t expected) { ClientWorkBegin(expected); };
    client_->OnWork = [this](int64_t received) { ClientWork(received); };
}

void THeaderForm::AskLogin()
{
    TXLoginDialog own;
    // Uses the shared LoginDlg when one is set, else a local dialog that ends with this call.
    TXLoginDialog& dialog = LoginDlg ? *LoginDlg : own;
    dialog.UserName = client_->Username;
    dialog.Password.clear();
    // When the dialog is cancelled, the client's user name and password stay as they were.
    if (dialog.Execute()) {
        client_->Username = dialog.UserName;
        client_->Password = dialog.Password;
    }
    // Nothing of the answer stays in the dialog or the account.
    dialog.Password.clear();
}

void THeaderForm::DownloadSource()
{
    // Guards against re-entry, because the processEvents call in ClientWork can deliver clicks
    // while a fetch runs.
    if (downloading_ || !ViewItem || !ViewAccount) return;
    downloading_ = true;
    HMemo->clear();
    pendingLines_.clear();
    TStringList text;
    StopBtn->setEnabled(true);
    StopBtn->show();
    StopBtn->setFocus();
    StopRequested = false;
    if (!client_) CreateClient();
    SetStatus(Lg.Cap("ycmwggqbjsdm"));
    setWindowTitle(Win1252ToQString(Lg.Cap("ycfsgrsdfehs")));

    const int32_t code = Fetch(text);

    // Lines still below the slice size are written out before the status changes.
    FlushLines();
    StopBtn->hide();
    if (HangUpAfter) Connection->HangUp();
    HangUpAfter = false;
    // Each fetch ends with a new, unused client, so nothing of the finished session carries over.
    CreateClient();
    downloading_ = false;

    // A stop takes priority and is reported whatever Fetch returned. A code of 0 without a stop
    // keeps the status Fetch set.
    if (StopRequested) {
        SetStatus(Lg.Cap("ycevggytdepo"));
    } else if (code == hvConnectFailed || code == hvSocketError || code == hvTransferFailed) {
        SetStatus(Lg.Txt("ytjtwgbmepgh"));
    } else if (code == hvApopFailed || code == hvServerError || code == hvAlreadyConnected) {
        SetStatus(Lg.Cap("ycfmcagvkqtq"));
    } else if (code == hvMessageGone) {
        SetStatus("");
        XMessageDialog(Lg.Msg("ymycpzbedauj"), Lg.Cap("ycuczlxbovcc"), miWarning, 0, MsgButtonsOK);
        // After the warning the window closes, since the message can no longer be fetched.
        closePending_ = true;
    }
    // FormCloseQuery also sets closePending_ when a close was asked during the download. Now that
    // downloading_ is false, that close goes through.
    if (closePending_) {
        closePending_ = false;
        close();
    }
    if (OnDownloadUnwound) {
        // The callback is moved out and cleared before it runs, so it can set a new
        // OnDownloadUnwound or start another download without being lost or run twice.
        const std::function<void()> then = std::move(OnDownloadUnwound);
        OnDownloadUnwound = nullptr;
        then();
    }
}

int32_t THeaderForm::Failed(int32_t code, int32_t data, const std::string& message)
{
    // Records the error and returns the code, so each failure path can end with return
    // Failed(...).
    ErrorObject.SetError(code, data, message, false);
    return code;
}

int32_t THeaderForm::Fetch(TStrings& text)
{
    TKvPOP3& c = *client_;
    const TqbAccountItem& account = *ViewAccount;
    TqbMailLogItem& item = *ViewItem;
    c.UseAPOP = account.UseAPOP;
    c.Host = account.POP3Server;
    c.Username = account.UserName;
    // A remembered password that the start could not read from the keyring is looked up
    // first, as a check does; the user is asked only when there is none.
    if (TqbAccounts* accounts = AccountsOf(*ViewAccount)) accounts->LookUpPassword(*ViewAccount);
    c.Password = account.SessionPassword;
    // AskLogin writes straight into the client. A cancelled dialog leaves the password empty.
    if (c.Password.empty()) AskLogin();
    ErrorObject.ClearError();
    // The range is checked before the cast: port 70000 would otherwise wrap to 4464 in uint16_t.
    if (account.POP3Port < 1 || account.POP3Port > 65535)
        return Failed(hvConnectFailed, 0, account.Name + ": the POP3 port is not between 1 and 65535");
    c.Port = static_cast<uint16_t>(account.POP3Port);
    c.ReadTimeoutMs = AccountReadTimeoutMs(account.TimeOut);
    // A stop pressed during the login dialog ends here with 0, and DownloadSource reports it as
    // stopped.
    if (StopRequested) return 0;

    if (!c.Connect()) {
        if (StopRequested) return 0;
        const TMailError& error = c.LastError();
        // A server reply error after the greeting counts as a refused login when the error is
        // mapped.
        const bool loginRefused = error.Kind == TMailErrorKind::mekServerReply && c.Greeted();
        int32_t engineCode = 0;
        int32_t data = 0;
        MapMailError(error, c.UseAPOP, loginRefused, engineCode, data);
        // The default code depends on APOP. Socket, server-reply and already-connected errors
        // override it.
        int32_t code = c.UseAPOP ? hvApopFailed : hvConnectFailed;
        switch (engineCode) {
        case qbeSocket: code = hvSocketError; break;
        case qbeServerReply: code = hvServerError; break;
        case qbeAlreadyConnected: code = hvAlreadyConnected; break;
        default: break;
        }
        return Failed(code, data, account.Name + ": connect: " + error.Text);
    }

    // Once connected every failure, a closed connection included, ends as a failed transfer
    // unless the user stopped it.
    auto transferFailed = [&](const std::string& step) {
        // The error text is read before Disconnect, so the message names the failing step's own
        // error.
        const std::string reason = c.LastError().Text;
        c.Disconnect();
        if (StopRequested) return 0;
        return Failed(hvTransferFailed, 0, account.Name + ": " + step + ": " + reason);
    };
    SetStatus(Lg.Txt("ytjybwywcgoh"));
    int32_t count = 0;
    int64_t octets = 0;
    if (!c.Stat(count, octets)) return transferFailed("STAT");
    auto gone = [&] {
        c.Disconnect();
        return Failed(hvMessageGone, 0, account.Name + ": the message is no longer on the server");
    };
    // Position is 1-based. Position 0, or position 7 with 5 messages on the server, means the
    // mailbox changed since the log entry was made.
    if (item.Position < 1 || count < item.Position) return gone();
    TMailMessage message;
    if (!c.RetrieveHeader(item.Position, message)) return transferFailed("TOP");
    // The header is fetched with TOP and its ID compared first, so a different message now at that
    // position is never shown as this one.
    if (StoredMessageID(message) != item.MsgID) return gone();
    if (!c.RetrieveWithProgress(item.Position, text)) return transferFailed("RETR");
    // The gauge is set to full, whatever value the last slice left it at.
    WorkingGauge->setValue(WorkingGauge->maximum());
    // The server deletes nothing in this session, so it ends without QUIT.
    c.Disconnect();
    pendingLines_ += '\n';
    // The text is kept on the log item, so a later view shows it without connecting (see
    // DownloadTimerTimer).
    item.SetMessageText(text.Text());
    SetStatus(Lg.Txt("yttfxpkgoawk"));
    return 0;
}

void THeaderForm::StopBtnClick()
{
    StopRequested = true;
    StopBtn->setEnabled(false);
    // During the dial wait no fetch is running, so the stop is finished here. Otherwise the
    // disconnect below makes the running Fetch fail, and it returns 0 because StopRequested is
    // set.
    if (ConnectWaitTimer->isActive()) {
        // Waiting for a dialled connection: the wait ends here.
        ConnectWaitTimer->stop();
        if (HangUpAfter) Connection->HangUp();
        HangUpAfter = false;
        StopBtn->hide();
        SetStatus(Lg.Cap("ycevggytdepo"));
    }
    if (client_) client_->Disconnect();
}

void THeaderForm::CloseBtnClick()
{
    // A visible Stop button means a download or a dial wait is in progress, and that is stopped
    // first.
    if (StopBtn->isVisible()) StopBtnClick();
    close();
}

void THeaderForm::done(int result)
{
    // Every dialog close passes through done(). Refusing here keeps the window open while a
    // download unwinds.
    if (!FormCloseQuery()) return;
    TXForm::done(result);
}

bool THeaderForm::FormCloseQuery()
{
    if (downloading_) {
        // Closing during a download stops it and defers the close. DownloadSource closes the
        // window once Fetch returns.
        if (!StopRequested) StopBtnClick();
        closePending_ = true;
        return false;
    }
    DownloadTimer->stop();
    if (ConnectWaitTimer->isActive()) {
        ConnectWaitTimer->stop();
        if (HangUpAfter) Connection->HangUp();
    }
    HangUpAfter = false;
    DownloadMode = false;
    // The client is dropped on close, and DownloadSource makes a new one if it finds none.
    client_.reset();
    return true;
}

bool THeaderForm::eventFilter(QObject* watched, QEvent* event)
{
    // The gauge keeps to its panel as the bar changes size.
    if (watched == StatusBar1 && event->type() == QEvent::Resize) PlaceControlOnStatusPanel(*WorkingGauge, *StatusBar1, 1);
    return TXForm::eventFilter(watched, event);
}

void THeaderForm::SetGaugeMax(int64_t maximum)
{
    // At least 1, so a size of 0 or below still gives the valid range 0..1.
    WorkingGauge->SetRange(0, std::max(1, GaugeValue(maximum)));
}

void THeaderForm::StepGauge() { WorkingGauge->setValue(std::min(WorkingGauge->value() + 1, WorkingGauge->maximum())); }

void THeaderForm::ResetGauge() { WorkingGauge->setValue(0); }

void THeaderForm::ClientWorkBegin(int64_t count)
{
    // Progress counts only while client_ reports InRetrieve; other work callbacks leave the gauge
    // alone.
    if (client_ && client_->InRetrieve) SetGaugeMax(count);
}

void THeaderForm::ClientWork(int64_t count)
{
    if (!client_ || !client_->InRetrieve) return;
    pendingLines_ += client_->LastLine;
    pendingLines_ += '\n';
    // The text area is updated only once about 256 KiB are pending. Then the gauge moves, the
    // slice is written, and events run so Stop can be clicked.
    if (pendingLines_.size() < LineSliceBytes) return;
    WorkingGauge->setValue(std::min(GaugeValue(count), WorkingGauge->maximum()));
    FlushLines();
    QApplication::processEvents();
}

void THeaderForm::FlushLines()
{
    if (pendingLines_.empty()) return;
    // A cursor at the end appends the slice without replacing the text shown. The buffer is then
    // emptied, so no slice is written twice.
    QTextCursor cursor(HMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Win1252ToQString(pendingLines_));
    pendingLines_.clear();
}
