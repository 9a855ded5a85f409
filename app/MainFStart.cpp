// TMainForm's life cycle: the tray component's load and save events, showing the window and
// sending it to the tray, the window's minimize and restore, and the close query that
// stores the layout and ends the program; an end asked for from outside (a stop signal, the
// session's end) takes the way of File > Exit.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <exception>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/PopF.h"
#include "app/qbDockPanel.h"
#include "app/qbEngineData.h"
#include "app/qbTimedCheck.h"
#include "foundation/Win1252.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"
#include "platform/WindowMessages.h"
#include "ui/XAdvPanel.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XPanels.h"
#include "ui/XProgressBar.h"

namespace {

constexpr uint64_t VirtualKeyEscape = 27;
// How often a held-back start-up check looks again for a modal window.
constexpr int StartupCheckRetryMs = 250;

}  // namespace

// ---- the tray component's events ----

void TMainForm::TrayLoadIni()
{
    settingsFileName = DataDir + SettingsFileName;
    SetEngineFileNames(DataDir);
    logFileName = DataDir + "quellbox.log";
    LoadSettings();
    SetupAdsFile();
    // The deleted-log panel's height once more, after the layout of the settings.
    if (!DeletedPanel->RollUpState() && qbIni->DeletedPanel_Height > 16) SetPanelHeights(qbIni->DeletedPanel_Height, 0);
    if (!StartedToTray() || qbIni->AutoRun == 2)
        actOpenProgramExecute();
    else if (!Tray->IconShown())
        MinimizeWithoutTray();
    // Otherwise the window stays hidden and the tray icon, added at creation, remains.
}

void TMainForm::MinimizeWithoutTray()
{
    // A hidden window could not be brought back: it goes to its task-bar button instead, and
    // a restore from there opens it as the tray icon would.
    if (TXApplication* app = TXApplication::Instance())
        app->Minimize();
    else
        showMinimized();
}

void TMainForm::TrayLoadData()
{
    ShowKeptAsideMessage();
    if (qbIni->StartHelp) {
        // Cleared and saved before the help is shown: a program ended while it is open (a
        // stop signal, the session's end) does not show it again at every start.
        qbIni->StartHelp = false;
        SaveSettings();
        actHelp->trigger();
    }
    if (!AnyCheckableAccount()) actConfigure->trigger();
    ReloadLog(qbIni->ShowFullLog);
    deleteMarked = false;
    if (qbIni->StartupCheckMail)
        StartupCheck();
    else if (qbIni->AutoClean)
        AutoCleanTimer->start();
}

void TMainForm::StartupCheck()
{
    if (closing_) return;
    // Like a due timed run, it waits until no modal window is open.
    if (!TimedRunMayStart()) {
        QTimer::singleShot(StartupCheckRetryMs, this, [this] { StartupCheck(); });
        return;
    }
    actAutoCleanStart->trigger();
}

void TMainForm::TraySaveIni()
{
    qbIni->lgID = LgWizard.LgID;
    SaveSettings();
}

void TMainForm::TraySaveData() {}

void TMainForm::TrayClick() { actOpenProgramExecute(); }

void TMainForm::TrayTerminate() { actExitExecute(); }

void TMainForm::TrayMessage(TXMessage& message, bool& handled)
{
    if (message.WParam != VirtualKeyEscape) return;
    if (message.Msg == platform::WM_KEYDOWN) {
        // Only an Esc pressed in this window (or on the notice) counts: the release of one
        // that closed a dialog or another window comes here too.
        escapePressedHere_ = message.Window == this || (message.Window && message.Window == PopForm.data());
        return;
    }
    if (message.Msg != platform::WM_KEYUP || !escapePressedHere_) return;
    escapePressedHere_ = false;
    actMinimizeToTrayExecute();
    handled = true;
}

void TMainForm::ApplicationEvents1Minimize()
{
    if (PopForm) PopForm->hide();
}

void TMainForm::ApplicationEvents1Restore() { actOpenProgramExecute(); }

void TMainForm::MinimizeBtnHandler(bool& handled)
{
    // The window system's minimize is the application's: the window goes to its task-bar
    // button (not to the tray) and the notice is hidden. Nothing is undone.
    if (TXApplication* app = TXApplication::Instance()) app->Minimize();
    handled = false;
}

void TMainForm::changeEvent(QEvent* event)
{
    TXForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !event->spontaneous()) return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Restored from the task bar after the application was minimized.
    TXApplication* app = TXApplication::Instance();
    if ((old & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized) && app && app->Minimized() &&
        app->MainForm() == this)
        app->Restore();
}

// ---- the window's moves ----

bool TMainForm::StartedToTray() const
{
    for (size_t i = 1; i < CommandLine.size(); ++i)
        if (AnsiSameText(CommandLine[i], "/A")) return true;
    return false;
}

void TMainForm::actOpenProgramExecute()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    (void)ForceForegroundWindow(*this);
    Tray->SetEnabled(false);
    Tray->SetAnimate(false);
    Tray->SetIconIndex(tsGreen);
    if (PopForm) PopForm->hide();
    if (checkInProgress && AccWorkForm) AccWorkForm->show();
}

void TMainForm::actMinimizeToTrayExecute()
{
    SaveSettings();
    Tray->SetEnabled(true);
    if (PopForm) PopForm->hide();
    if (!Tray->IconShown()) {
        // No notification area took the icon.
        MinimizeWithoutTray();
        return;
    }
    hide();
}

void TMainForm::actExitExecute()
{
    // The notice window is the application's main form: its close query is this window's.
    if (PopForm)
        PopForm->close();
    else
        (void)FormCloseQuery();
}

void TMainForm::EndRequested(bool mayAsk)
{
    if (!mayAsk) endWithoutQuestions = true;
    actExitExecute();
}

void TMainForm::SessionEnding()
{
    EndRequested(false);
    if (closing_ || !Tray->Opened()) return;
    StoreLayout();
    SaveSettings();
}

bool TMainForm::CloseQuery() { return FormCloseQuery(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The dialog's own close would only reject; the close box ends the program.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TMainForm::FormCloseQuery()
{
    if (closing_) return true;
    if (!RunAllowsClose() || !ViewerAllowsClose()) return false;
    closing_ = true;
    try {
        StoreLayout();
        // Nothing of the user's is touched after a start that loaded nothing.
        if (Tray->Opened()) {
            if (qbIni->DeleteLog) actDeleteOldLogsExecute();
            SaveOwedFilters();
        }
        Tray->Close();
    } catch (const std::exception&) {
        // The program ends all the same.
    }
    hide();
    if (PopForm) PopForm->hide();
    if (AccWorkForm) AccWorkForm->hide();
    if (OnTerminateApplication) OnTerminateApplication();
    return true;
}

// ---- the gauge and the ads panel ----

void TMainForm::ProgressPositionChanged(int32_t position) { WorkingGauge->setValue(position); }

void TMainForm::ProgressFinish() { WorkingGauge->setValue(0); }

void TMainForm::AdvPanelResize()
{
    // At the right edge of the row below the menu. In a window too narrow for the ad beside
    // the timed-check controls the ad yields: it moves right, past the window's edge, and
    // leaves the "minutes" label visible.
    QWidget* row = CheckMailBtn->parentWidget();
    const int gap = row->layout() ? row->layout()->spacing() : 0;
    const int controls = MinutesLabel->mapTo(this, QPoint(MinutesLabel->width(), 0)).x() + std::max(gap, 0);
    AdvPanel->move(std::max(width() - AdvPanel->width(), controls), row->y());
}

// ---- messages at start ----

void TMainForm::ShowNoFolderMessage(const std::string& folder)
{
    actOpenProgramExecute();
    (void)XMessageDialog(SafeFormat(Lg.Msg("ymnousefldrq"), folder), "Quellbox", miError, 0, MsgButtonsOK);
}

void TMainForm::ShowKeptAsideMessage()
{
    const std::string text = KeptAsideMessage(keptAsideFiles, unreadableFiles);
    keptAsideFiles.clear();
    unreadableFiles.clear();
    if (!text.empty()) (void)XMessageDialog(text, "Quellbox", miWarning, 0, MsgButtonsOK);
}
