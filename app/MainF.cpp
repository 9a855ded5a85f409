// TMainForm's creation: components, state and actions, and the wiring of every action to
// its handler.
#include "app/MainF.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/qbImages.h"
#include "foundation/XLanguageHeaders.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XLanguageControls.h"
#include "mail/qbMailLog.h"
#include "platform/ProcessInfo.h"
#include "shared/KvXLang.h"
#include "ui/KvXHelpDialog.h"
#include "ui/XAdItem.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XCgiDownloadDialog.h"
#include "ui/XFolderDialog.h"
#include "ui/XListView.h"
#include "ui/XLoginDialog.h"
#include "ui/XImageList.h"
#include "ui/XProgressBar.h"
#include "ui/XStoredImages.h"

std::string settingsFileName;
std::string adsFileName;

namespace {

// The language wizard's change: the shared library's language follows with the same words.
void LanguageChanged(TObject* sender)
{
    // Senders other than a language project are ignored; a project's words reload the shared
    // library's current language, so its texts match the wizard's choice.
    auto* project = dynamic_cast<TXLgProject*>(sender);
    if (!project) return;
    CurrentLanguage.ClearAndLoadWords(project->WordsStream(), true);
}

}  // namespace

TMainForm::TMainForm(std::unique_ptr<TXTrayHost> trayHost, QWidget* parent)
    : TXForm(parent), qbIni(std::make_unique<TQuellboxIni>()), settingsStore(*qbIni)
{
    // Its check boxes fire nothing until LoadSettings has applied the settings.
    loadingSettings = true;
    // setWindowFlags replaces the base class's flags, so the title, system menu, minimise,
    // maximise and close buttons are all listed explicitly.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle("Quellbox 5.0");
    // The base form's minimise-button hook goes to MinimizeBtnHandler, passing handled through for
    // it to set.
    OnMinimizeBtn = [this](TXForm*, bool& handled) { MinimizeBtnHandler(handled); };
    LgWizard.OnChange = LanguageChanged;

    // Creation runs in dependency order: the tray before the actions (CreateActions hands it the
    // tray menu), the actions before the menus that show them, and ConnectActions only after the
    // timers, buttons, check box, spin box and Languages1 menu it connects exist.
    CreateComponents(std::move(trayHost));
    CreateActions();
    CreateControls();
    CreateMenus();
    CreateColumns();
    PlaceGauge();
    ConnectActions();

    // The run state is set after the layout calls; logCollection is created only here, after the
    // controls.
    accountIndex = 0;
    logCollection = std::make_unique<TqbMailLogCollection>();
    minutesCounter = 0;
    autoRunInProgress = false;
    manualCheck = false;
    qbIni->SetName("qbIni");
    ProgramPath = platform::ProgramPath();
    CommandLine = platform::CommandLineArgs();

    // Each part's wiring comes after every control and action exists, and the window registers
    // itself as MainWindow only once fully built, so the small windows never find a half-made one.
    CreateListParts();
    CreateRunParts();
    CreateCommandParts();
    CreateWindowParts();
    CreateAdsParts();
    CreateLearnParts();
    SetMainWindow(this);
}

TMainForm::~TMainForm()
{
    // Another window may have registered itself since; only this window's own registration is
    // cleared.
    if (MainWindow() == this) SetMainWindow(nullptr);
    if (LgWizard.OnChange) LgWizard.OnChange = nullptr;
    // The deleted log's rows read their texts from the log in memory, which goes before the
    // lists do (and a list may still ask for texts while it is taken apart): the rows go first.
    if (LogList) LogList->ClearItems();
    // The tray goes first: its icon is removed and the application's events are given back.
    delete Tray;
    Tray = nullptr;
}

void TMainForm::CreateComponents(std::unique_ptr<TXTrayHost> trayHost)
{
    // Made without a parent, so Qt does not free it with the window; the destructor deletes it
    // explicitly, ahead of the lists.
    Tray = new TXAppTrayWizard(nullptr, std::move(trayHost));
    Tray->RegKey = "Korvane\\Quellbox\\";
    Tray->AllowReadOnly = false;
    Tray->SetShowTaskBar(false);
    Tray->SetAnimate(false);
    Tray->SetDynamicMainForm(false);
    Tray->Interval = 2000;
    Tray->SetIcon(QuellboxProgramIcon());
    Tray->SetIconIndex(tsProgram);
    // The tray's save at its close goes to TraySaveIniAtClose, not TraySaveIni; a click and a
    // double click both open the same handler.
    Tray->OnLoadIni = [this](QObject*) { TrayLoadIni(); };
    Tray->OnSaveIni = [this](QObject*) { TraySaveIniAtClose(); };
    Tray->OnLoadData = [this](QObject*) { TrayLoadData(); };
    Tray->OnSaveData = [this](QObject*) { TraySaveData(); };
    Tray->OnClick = [this](QObject*) { TrayClick(); };
    Tray->OnDblClick = [this](QObject*) { TrayClick(); };
    Tray->OnMessage = [this](TXMessage& message, bool& handled) { TrayMessage(message, handled); };
    Tray->OnMinimize = [this](QObject*) { ApplicationEvents1Minimize(); };
    Tray->OnRestore = [this](QObject*) { ApplicationEvents1Restore(); };
    Tray->OnTerminate = [this](QObject*) { TrayTerminate(); };

    TrayIconList = std::make_unique<TXStoredImages>();
    AddTrayImages(TrayIconList->Images());
    // The state icons are the first four images.
    for (int i = tiGreen; i <= tiRed; ++i)
        (void)Tray->Icons().AddCopy(TrayIconList->Images().GetItem(i), TrayIconList->Images().GetItem(i)->Name);

    ModeImages = new TImageList(this, 16, 16);
    AddModeImages(*ModeImages);
    SortImages = new TImageList(this, 16, 16);
    AddSortImages(*SortImages);

    // Both timers are created inactive; their timeouts are connected in ConnectActions, and they
    // run only once the settings or the run start them.
    AutoCleanTimer = new QTimer(this);
    AutoCleanTimer->setInterval(60000);
    ConnectWaitTimer = new QTimer(this);
    ConnectWaitTimer->setInterval(1000);

    // Designed enabled: the icon is in the tray from the start until the window opens.
    Tray->SetEnabled(true);
    // By default, an allowed close ends the event loop with exit code 0.
    OnTerminateApplication = [] { QCoreApplication::exit(0); };

    HelpDlg = std::make_unique<TKvXHelpDialog>();
    HelpDlg->DlgWidth = 640;
    HelpDlg->DlgHeight = 480;
    HelpDlg->Options = TKvXHelpDialog::optEnableSizing | TKvXHelpDialog::optEnableSaving;

    Progress = std::make_unique<TXProgress>();
    Progress->OnPositionChanged = [this](TObject*, int32_t position) { ProgressPositionChanged(position); };
    // Both progress callbacks capture this; Progress is owned by the window, so it cannot outlive
    // the object they call.
    Progress->OnFinish = [this](TObject*) { ProgressFinish(); };
}

void TMainForm::CreateActions()
{
    // Captions are the English texts, read as Latin-1; every action gets the window as parent, so
    // Qt frees them with it.
    auto make = [this](const char* caption) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        return action;
    };
    actOpenProgram = make("Open Quellbox");
    // The Esc in the caption is only a hint: no shortcut is set, and the key is handled on its
    // release by TrayMessage.
    actMinimizeToTray = make("Minimize to Tray     Esc");
    actExit = make("Exit");
    actDeleteLog = make("Clear Deleted Messages Log");
    actExportLog = make("Export Log");
    actLogs = make("Logging Options");
    actResetCounters = make("Reset Counters (Quellboxed so far)");
    actImport4x = make("Import Quellbox 4.x Data");
    actImport5x = make("Import Quellbox 5.x Data");
    actUSBCopy = make("Copy Quellbox to a Removable Drive");
    actPrebuiltFilters = make("Prebuilt/Downloaded Filters");
    actSimpleCustomFilters = make("Edit Simple Filters");
    actAdvancedCustomFilters = make("Edit Complex Filters");
    actFriendlyCustomFilters = make("Edit Friendly Content");
    actFriendlyPassword = make("Set Auto Accept Passwords");
    actCreateAdvancedFilter = make("Create Complex Filter");
    actWordListBuilder = make("Word List Builder");
    actDownloadNewFilters = make("Download New Filters");
    actConfigure = make("Configure E-Mail Accounts");
    actInternetSettings = make("External Programs Settings");
    actAutoReply = make("Auto Reply Options");
    actTrayOptions = make("Tray Options");
    actSoundOptions = make("Sound Options");
    actChangeWorkingFolder = make("Change Working Folder");
    // Disabled is the first Run at Startup choice, value 0 in ConnectActions.
    actAutoRun = make("Disabled");
    actRunTray = make("To Tray");
    actRunOpen = make("Open");
    actStartupCheckMail = make("Check Mail at Startup");
    actHangUpWhenFinished = make("Hang Up When Finished");
    actEnableManualAutoConnect = make("Enable Manual Auto-Connect");
    actHelp = make("Help");
    actOnlineHelp = make("Online Help");
    actCheckUpdatesDaily = make("Daily");
    actCheckUpdatesWeekly = make("Weekly");
    actCheckUpdatesMonthly = make("Monthly");
    actViewLastUpdate = make("View Last Update Information");
    actAbout = make("About");
    actVisitKv = make("Visit Our Website");
    actCheckUpdates = make("Check for Updates");
    actAutoCleanStart = make("Check Mail Now");
    actAutoCleanEnd = make("End of Run");
    actProcessAccounts = make("Process Accounts");
    actCancelConnection = make("Cancel Connection");
    // && shows one literal ampersand in a Qt menu caption instead of marking a mnemonic.
    actLaunchMailer = make("Delete Marked && Run E-Mail Program");
    actMarkForDeletion = make("Mark for Deletion");
    actViewMessageSource = make("View Message Source");
    // Same captions, separate actions: one for each list's pop-up menu (left-on-server and deleted
    // log), so each can be enabled and wired on its own.
    actManualViewHeader = make("View Header");
    actLogViewHeader = make("View Header");
    actMarkSpam = make("Mark as Spam");
    actMarkDeletedSpam = make("Mark as Spam");
    actMarkFriendly = make("Mark as Friendly");
    actMarkDeletedFriendly = make("Mark as Friendly");
    actRemoveFilteredTerm = make("Remove Filtered Term");
    actRemoveDeletedFilteredTerm = make("Remove Filtered Term");
    actSendMail = make("Send E-Mail");

    // The radio entries and the check marks.
    for (QAction* a : {actAutoRun, actRunTray, actRunOpen, actCheckUpdatesDaily, actCheckUpdatesWeekly,
                       actCheckUpdatesMonthly, actStartupCheckMail, actHangUpWhenFinished, actEnableManualAutoConnect})
        a->setCheckable(true);
    auto* runGroup = new QActionGroup(this);
    for (QAction* a : {actAutoRun, actRunTray, actRunOpen}) runGroup->addAction(a);
    auto* updateGroup = new QActionGroup(this);
    for (QAction* a : {actCheckUpdatesDaily, actCheckUpdatesWeekly, actCheckUpdatesMonthly}) updateGroup->addAction(a);

    // The tray's pop-up holds only Open and Exit; CreateComponents must have made Tray, as its
    // PopupMenu is set here.
    TrayMenu = new QMenu(this);
    TrayMenu->addAction(actOpenProgram);
    TrayMenu->addSeparator();
    TrayMenu->addAction(actExit);
    Tray->PopupMenu = TrayMenu;
}

void TMainForm::ConnectActions()
{
    // Each action's triggered signal calls its handler with the window as context object, so the
    // connection is dropped if the window goes; the checked flag is ignored.
    auto on = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(actOpenProgram, &TMainForm::actOpenProgramExecute);
    on(actMinimizeToTray, &TMainForm::actMinimizeToTrayExecute);
    on(actExit, &TMainForm::actExitExecute);
    on(actHelp, &TMainForm::actHelpExecute);
    on(actAbout, &TMainForm::actAboutExecute);
    on(actConfigure, &TMainForm::actConfigureExecute);
    on(actAutoCleanStart, &TMainForm::actAutoCleanStartExecute);
    on(actCancelConnection, &TMainForm::actCancelConnectionExecute);
    on(actHangUpWhenFinished, &TMainForm::actHangUpWhenFinishedExecute);
    on(actEnableManualAutoConnect, &TMainForm::actEnableManualAutoConnectExecute);
    on(actStartupCheckMail, &TMainForm::actStartupCheckMailExecute);
    // The radio entries pass their place in their group: Disabled 0, To Tray 1, Open 2; Daily 0,
    // Weekly 1, Monthly 2.
    connect(actAutoRun, &QAction::triggered, this, [this] { SetAutoRunChoice(0); });
    connect(actRunTray, &QAction::triggered, this, [this] { SetAutoRunChoice(1); });
    connect(actRunOpen, &QAction::triggered, this, [this] { SetAutoRunChoice(2); });
    connect(actCheckUpdatesDaily, &QAction::triggered, this, [this] { SetCheckUpdatesChoice(0); });
    connect(actCheckUpdatesWeekly, &QAction::triggered, this, [this] { SetCheckUpdatesChoice(1); });
    connect(actCheckUpdatesMonthly, &QAction::triggered, this, [this] { SetCheckUpdatesChoice(2); });

    connect(AutoCleanTimer, &QTimer::timeout, this, [this] { AutoCleanTimerTimer(); });
    connect(ConnectWaitTimer, &QTimer::timeout, this, [this] { ConnectWaitTimerTimer(); });
    connect(CheckMailBtn, &QPushButton::clicked, this, [this] { CheckMailBtnClick(); });
    // toggled and valueChanged also fire for changes made by code, not only by the user.
    connect(AutoCleanChk, &QCheckBox::toggled, this, [this] { AutoCleanChkClick(); });
    connect(MinUpDown, &QSpinBox::valueChanged, this, [this] { MinEditChange(); });
    // The button triggers the action, so it runs whatever is connected to actLaunchMailer's
    // triggered signal.
    connect(LaunchMailerBtn, &QPushButton::clicked, actLaunchMailer, &QAction::trigger);

    // The language wizard takes over the Languages item.
    languagesControl_ = new TXLgMenuControl(Languages1);
    LgWizard.RegisterControl(languagesControl_);
}

// Disabling the window also disables every child control and the menu bar, blocking input while
// set false.
void TMainForm::SetMainEnabled(bool enabled) { setEnabled(enabled); }
