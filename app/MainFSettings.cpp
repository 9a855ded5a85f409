// TMainForm's settings: LoadSettings applies "quellbox.ini" to the window and loads the data
// files; SaveSettings collects what is kept elsewhere and writes the file, telling a failure
// with the system's reason; StoreLayout puts the window's layout into the settings at the
// close.
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSpinBox>

#include <cstdio>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/qbDockPanel.h"
#include "app/qbEngineData.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XShellUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbDataFiles.h"
#include "net/MailDate.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XPanels.h"

void TMainForm::LoadSettings()
{
    // A second load (another working folder) fires no handler either, and no row may keep
    // an account or a message of the data about to be replaced.
    loadingSettings = true;
    ClearAccountRows();

    settingsStore.FileName = settingsFileName;
    const TQuellboxSettingsStore::TLoadResult result = settingsStore.Load();
    if (result == TQuellboxSettingsStore::TLoadResult::Damaged && !settingsStore.KeptAside().empty())
        keptAsideFiles.push_back(settingsStore.KeptAside());
    // A file that could not even be copied aside (a folder in its place) is told too.
    if (result == TQuellboxSettingsStore::TLoadResult::Damaged && !settingsStore.NotKeptAside().empty())
        unreadableFiles.push_back(settingsStore.NotKeptAside());
    // A file that did not read whole keeps what was read; the layout steps are skipped.
    if (result == TQuellboxSettingsStore::TLoadResult::Loaded) {
        if (qbIni->Form_Maximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
            const TWindowBounds current{x(), y(), width(), height()};
            const TWindowBounds b = StoredWindowBounds(*qbIni, current, area.width(), area.height());
            move(b.Left, b.Top);
            resize(b.Width, b.Height);
        }
        if (layout()) layout()->activate();
        // The stored states replace a roll-up for want of room (the window rolls up again
        // what still does not fit).
        accountPanelSqueezed = false;
        deletedPanelSqueezed = false;
        AccountPanel->SetRollUpState(qbIni->AccountPanel_RollUpState);
        DeletedPanel->SetRollUpState(qbIni->DeletedPanel_RollUpState);
        // The stored heights, with the share of a window grown beyond its designed height.
        SetPanelHeights(qbIni->DeletedPanel_Height > 16 ? qbIni->DeletedPanel_Height : 0,
                        qbIni->AccountPanel_Height > 16 ? AccountPanelFullHeight(qbIni->AccountPanel_Height,
                                                                                 CenterPanel->height(), 0)
                                                        : 0);
        ApplyListLayout();
    }

    LoadFilterData(keptAsideFiles, unreadableFiles);
    LoadComplexFilterList();
    LoadAccountData(keptAsideFiles, unreadableFiles);
    RefreshAccounts();

    BrowserPath = qbIni->DefaultBrowser;
    BrowserParams = qbIni->DefaultBrowserParam;
    MailProgramPath = qbIni->DefaultMail;
    MailProgramParams = qbIni->DefaultMailParam;

    AutoCleanChk->setChecked(qbIni->AutoClean);
    MinUpDown->setValue(qbIni->AutoCleanMinutes);
    actStartupCheckMail->setChecked(qbIni->StartupCheckMail);
    actHangUpWhenFinished->setChecked(qbIni->HangUpWhenFinished);
    actEnableManualAutoConnect->setChecked(qbIni->ManualAutoConnect);
    LoadFilterWindows();
    QuickLearnChk->setChecked(qbIni->QuickLearn);

    if (CardModeActive) qbIni->AutoRun = 0;
    UpdateChoiceMarks();
    UpdateTotalsPanel();
    UpdateLastCheckedPanel();
    updateCheckDue = UpdateCheckDue(qbIni->CheckedDate, qbIni->CheckUpdates, NowDateTime());
    AdvPanelResize();
    loadingSettings = false;
}

void TMainForm::SaveSettings()
{
    // Nothing is written before a working folder was opened and its settings loaded.
    const bool opened = Tray->Opened() || savingAtClose_;
    if (!opened || !settingsStore.Loaded()) return;
    qbIni->DefaultBrowser = BrowserPath;
    qbIni->DefaultBrowserParam = BrowserParams;
    qbIni->DefaultMail = MailProgramPath;
    qbIni->DefaultMailParam = MailProgramParams;
    StoreAdState();
    settingsStore.FileName = settingsFileName;
    // A failed write is told as a failed save of the filters is: Retry or Cancel while
    // someone can answer; at an end from outside (a stop signal, the session's end) a line on
    // standard error. The old file stays whole either way.
    while (!settingsStore.Save(opened, ProgramPath)) {
        // A file that could be neither read nor kept aside is not written over: the start
        // told the user so, and asking again at every save would only repeat it.
        if (!settingsStore.NotKeptAside().empty()) return;
        const std::string text = SaveFailureText(settingsFileName);
        if (endWithoutQuestions) {
            const QString line = Win1252ToQString(text).replace("\r\n", " ");
            std::fprintf(stderr, "quellbox: %s\n", line.toLocal8Bit().constData());
            return;
        }
        if (XMessageDialog(text, std::string(), miWarning, 0, MsgButtonsRetryCancel) != mrRetry) return;
    }
}

void TMainForm::TraySaveIniAtClose()
{
    savingAtClose_ = true;
    TraySaveIni();
    savingAtClose_ = false;
}

void TMainForm::StoreLayout()
{
    qbIni->Form_Maximized = isMaximized();
    if (!qbIni->Form_Maximized) {
        qbIni->Form_Width = width();
        qbIni->Form_Height = height();
        qbIni->Form_Left = x();
        qbIni->Form_Top = y();
    }
    // A panel rolled up only for want of room is stored as the user left it.
    qbIni->DeletedPanel_RollUpState = DeletedPanel->RollUpState() && !deletedPanelSqueezed;
    qbIni->AccountPanel_RollUpState = AccountPanel->RollUpState() && !accountPanelSqueezed;
    qbIni->DeletedPanel_Height = StoredPanelHeight(*DeletedPanel);
    qbIni->AccountPanel_Height = StoredPanelHeight(*AccountPanel);
    StoreListLayout();
}
