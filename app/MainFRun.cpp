// TMainForm's checking run: the minute timer, the start, the connection wait and its
// cancel, the triggers, Stop, and the close asked for during a run. The processing of the
// accounts is in MainFRunProcess.cpp, the end of a run in MainFRunEnd.cpp.
//
// Stop is honoured at any moment: while the run waits for its connection (connected or not)
// the next tick ends it before any server is asked anything.
//
// No second run starts inside a run: every trigger does nothing while checkInProgress (the
// progress window re-enables the main window when it is hidden, and the minute timer or a
// tray command could otherwise come in through the network waits' event processing). A due
// timed run waits while a modal window is open. A close asked for during a run acts as Stop
// and comes once the run has returned to the event loop.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/MainFRunParts.h"
#include "app/PopF.h"
#include "app/qbDateText.h"
#include "app/qbRunConnection.h"
#include "app/qbTimedCheck.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"
#include "net/MailDate.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDialogForms.h"
#include "ui/XListView.h"
#include "ui/XLoginDialog.h"
#include "ui/XProgressBar.h"

void RunSetMinuteTimer(TMainForm& f)
{
    if (f.qbIni->AutoClean)
        f.AutoCleanTimer->start();
    else
        f.AutoCleanTimer->stop();
}

void RunSetStatus(TMainForm& f, const std::string& text) { f.StatusBar->SetPanelText(0, text); }

void RunSetCaption(TMainForm& f, const std::string& text)
{
    if (f.AccWorkForm) f.AccWorkForm->setWindowTitle(Win1252ToQString(text));
}

void RunHideProgress(TMainForm& f)
{
    if (f.AccWorkForm && f.AccWorkForm->isVisible()) f.AccWorkForm->hide();
}

void RunSetGauge(TMainForm& f, int max, int position)
{
    f.WorkingGauge->setMaximum(max);
    f.WorkingGauge->setValue(position);
    if (f.AccWorkForm) {
        f.AccWorkForm->WorkingGauge->setMaximum(max);
        f.AccWorkForm->WorkingGauge->setValue(position);
    }
}

void RunShowNotice(TMainForm& f, const std::string& text, bool failed)
{
    if (!f.PopForm) return;
    f.PopForm->SetMessage(text);
    f.PopForm->ShowNotice();
    if (failed)
        f.PopForm->PlayFailedSound();
    else
        f.PopForm->PlayMailSound();
}

void RunFinished(TMainForm& f)
{
    // The mail program belonged to this run only.
    f.launchMailerAfterRun = false;
    // However the run ended (cancelled, no connection, accounts done), no gauge stays part-filled.
    f.AccWorkingEnd(nullptr);
    if (!f.closeAfterRun) return;
    QPointer<TMainForm> form(&f);
    QTimer::singleShot(0, &f, [form] {
        if (!form || form->checkInProgress || !form->closeAfterRun) return;
        form->closeAfterRun = false;
        form->FormCloseQuery();
    });
}

bool RunAnyTicked(const TMainForm& f)
{
    for (int i = 0; i < f.ManualLog->ItemCount(); ++i)
        if (f.ManualLog->Item(i)->Checked()) return true;
    return false;
}

namespace {

bool NeedsNoConnection(const TMainForm& f) { return f.manualCheck && !f.qbIni->ManualAutoConnect; }

// No connection could be had (dial failed, or none within the wait): back to idle, red icon.
void NoConnection(TMainForm& f)
{
    f.runFlags.waitingForConnection = false;
    f.checkInProgress = false;
    f.Tray->SetIconIndex(tsRed);
    RunHideProgress(f);
    const std::string failed = Lg.Cap("ycivoodfjyom");
    if (f.manualCheck) {
        RunSetStatus(f, failed);
        RunSetCaption(f, failed);
    } else {
        // The next attempt two minutes later.
        f.minutesCounter = f.qbIni->AutoCleanMinutes - 2;
        const std::string now = ShortTimeText(NowDateTime());
        RunSetStatus(f, f.qbIni->AutoClean ? SafeFormat(Lg.Cap("yccuiythewbw"), now, std::string("2")) : failed);
        if (f.Tray->Enabled() && f.qbIni->PopupFailed) RunShowNotice(f, failed, true);
    }
    f.autoRunInProgress = false;
    f.manualCheck = false;
    RunSetMinuteTimer(f);
    RunFinished(f);
}

}  // namespace

void TMainForm::CreateRunParts()
{
    RunConnection = SystemRunConnection();
    connect(DeleteMarkedBtn, &QPushButton::clicked, this, [this] { DeleteMarkedBtnClick(); });
    connect(actProcessAccounts, &QAction::triggered, this, [this] { actProcessAccountsExecute(); });
    connect(actAutoCleanEnd, &QAction::triggered, this, [this] { actAutoCleanEndExecute(); });
    connect(actCheckUpdates, &QAction::triggered, this, [this] { actCheckUpdatesExecute(); });
    connect(actLaunchMailer, &QAction::triggered, this, [this] { actLaunchMailerExecute(); });
}

void TMainForm::AutoCleanTimerTimer()
{
    if (checkInProgress) return;
    ++minutesCounter;
    if (minutesCounter < qbIni->AutoCleanMinutes) return;
    // Due: it stays due until no modal window is open.
    if (!TimedRunMayStart()) return;
    AutoCleanTimer->stop();
    minutesCounter = 0;
    deleteMarked = false;
    actAutoCleanStartExecute();
}

void TMainForm::actAutoCleanStartExecute()
{
    if (checkInProgress) return;
    if (!Accounts || !Accounts->AnyAccountCheckable()) {
        RunSetMinuteTimer(*this);
        return;
    }
    AutoCleanTimer->stop();
    runFlags.cancelRequested = false;
    if (AccWorkForm) {
        AccWorkForm->ClearRows();
        AccWorkForm->setWindowTitle(QString());
        AccWorkForm->SkipAccountBtn->hide();
    }
    checkInProgress = true;
    if (AccWorkForm && !Tray->Enabled()) AccWorkForm->show();
    Tray->SetIconIndex(tsMix);
    autoRunInProgress = !manualCheck;
    RunSetBlockedAddresses();
    QApplication::processEvents();
    if (!checkInProgress) return;  // a close during the processing ended the run
    runFlags.waitingForConnection = true;
    // "Waiting for an Internet connection..." only where the run waits for one: a manual run
    // that needs none checks the mail at the first tick.
    const std::string text = NeedsNoConnection(*this) ? Lg.Cap("ycfmcpggmthk") : Lg.Cap("ycumrkqviybq");
    RunSetStatus(*this, text);
    RunSetCaption(*this, text);
    RunSetGauge(*this, 10, 1);
    if (NeedsNoConnection(*this) || RunConnection->Dial()) {
        waitTicks = 0;
        ConnectWaitTimer->start();
        return;
    }
    NoConnection(*this);
}

void TMainForm::ConnectWaitTimerTimer()
{
    ++waitTicks;
    if (runFlags.cancelRequested) {
        actCancelConnectionExecute();
        return;
    }
    if (NeedsNoConnection(*this) || RunConnection->Connected()) {
        runFlags.waitingForConnection = false;
        ConnectWaitTimer->stop();
        if (autoRunInProgress || manualCheck) {
            actProcessAccountsExecute();
        } else {
            checkInProgress = false;
            RunSetStatus(*this, std::string());
            RunHideProgress(*this);
            RunSetMinuteTimer(*this);
            RunFinished(*this);
        }
        return;
    }
    if (waitTicks > 180) {
        ConnectWaitTimer->stop();
        RunConnection->HangUp();
        NoConnection(*this);
    }
}

void TMainForm::actCancelConnectionExecute()
{
    // Stop (or a quit) before the first command ends the run whatever the connection does:
    // nothing has been asked of any server yet, so nothing is deleted. A run that never waited
    // for a connection (it showed "Checking Mail") leaves the status bar empty, as every other
    // end of a run does; only a wait that was cancelled says so.
    const bool waited = !NeedsNoConnection(*this);
    ConnectWaitTimer->stop();
    runFlags.cancelRequested = true;
    runFlags.waitingForConnection = false;
    checkInProgress = false;
    RunConnection->HangUp();
    minutesCounter = 0;
    RunSetMinuteTimer(*this);
    Tray->SetIconIndex(tsGreen);
    RunHideProgress(*this);
    manualCheck = false;
    autoRunInProgress = false;
    RunSetStatus(*this, waited ? Lg.Txt("ytjpvunubhcj") : std::string());
    RunFinished(*this);
}

void TMainForm::CheckMailBtnClick()
{
    if (checkInProgress) return;
    manualCheck = true;
    deleteMarked = false;
    actAutoCleanStartExecute();
}

void TMainForm::DeleteMarkedBtnClick()
{
    if (checkInProgress) return;
    if (!RunAnyTicked(*this)) return;
    manualCheck = true;
    deleteMarked = true;
    actAutoCleanStartExecute();
}

bool TMainForm::AbortCheck() { return Accounts && Accounts->AbortCheck(); }

bool TMainForm::RunAllowsClose()
{
    if (!checkInProgress) return true;
    // As Stop: no further account is checked. The current one, while it still connects or
    // reads headers, is cut off without QUIT, so nothing of it is deleted; once its filtering
    // has begun it runs to its end: the DELE batch already sent finishes, QUIT commits it and
    // its auto-replies go out (on a slow server this takes a while). The program ends when
    // the run has ended.
    closeAfterRun = true;
    if (!runFlags.waitingForConnection) AbortCheck();
    runFlags.cancelRequested = true;
    if (runLoginDialog && runLoginDialog->LoginForm()) runLoginDialog->LoginForm()->reject();
    return false;
}
