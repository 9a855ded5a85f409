// TMainForm: the window the user works in, and the skeleton the rest of the application hangs
// on. It owns the tray component (working folder, load and save order, tray icon), the
// settings object qbIni, the three report lists with their group panels and splitters, the
// status bar with WorkingGauge, the timers of the checking run and the actions of every menu.
//
// The class is split over several files, one per concern:
//   MainF.cpp          creation: components, state, actions and their wiring
//   MainFLayout.cpp    the controls and their designed layout
//   MainFStart.cpp     start-up, tray and window moves, the close query
//   MainFSettings.cpp  LoadSettings and SaveSettings
//   MainFLists.cpp     message lists, statistics and the deleted-messages log
//   MainFRun.cpp       the checking run (timers, triggers, the accounts' events)
//   MainFCommands.cpp  the menu commands and RefreshLanguage's texts
// Each later part adds its members in its own section below and its bodies in its own file.
//
// It is never the application's main form (the notice window is): closing the notice window
// runs this window's close query. It registers itself as the application's MainWindow() for
// the small windows. The forms it works with (notice, progress, advice windows) are set by
// the program entry and not owned. GUI thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "app/qbSettings.h"
#include "foundation/XProgress.h"
#include "foundation/gui/XForm.h"
#include "ui/XTrayHost.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TAccWorkForm;
class TAutoChangeForm;
class TAutoUnChangeForm;
class TDockPanel;
class TFilterForm;
class TUsersForm;
class TEditFilterForm;
class TSimpleFilterForm;
class TFrEditFilterForm;
class TFriendlyFilterForm;
class TIgnoreListForm;
class TWordListForm;
class TAdvFilterForm;
class TAdvancedFilterForm;
class TKvXHelpDialog;
class TData;
class TDockSplitter;
class TImageList;
class TPopForm;
class TXAdv;
class TXAdvPanel;
class TXAppTrayWizard;
class TXCgiDownloadDialog;
class TXFolderDialog;
class TXCustomListView;
class TFrPasswordForm;
class ISoundPlayer;
class TXGroupPanel;
class TXLgMenuControl;
class TXPanel;
class TXProgressBar;
class TXStatusBar;
class TXStoredImages;
class TqbMailLogCollection;
class TqbMailLogItem;
class TMarkForm;
class THeaderForm;
class TXListItem;
class TqbAccountItem;
class TqbMailLogItem;
class TqbMarkFilterOptions;
class TXListItem;
class TObject;
class TStream;
class IRunConnection;
class TXLoginDialog;
struct TXMessage;

// The tray's image indexes (IconIndex; -1 is the program's own icon).
enum TTrayState : int32_t { tsProgram = -1, tsGreen = 0, tsMix = 1, tsYellow = 2, tsRed = 3 };

class TMainForm : public TXForm, public IQuellboxMainWindow {
    Q_OBJECT
public:
    // trayHost: the notification area (nullptr: the system's).
    explicit TMainForm(std::unique_ptr<TXTrayHost> trayHost = nullptr, QWidget* parent = nullptr);
    // The window's designed size (before scaling to the screen).
    static constexpr int DesignedFormWidth = 900;
    static constexpr int DesignedFormHeight = 620;
    ~TMainForm() override;

    // ---- The forms it works with (set by the program entry; not owned) ----
    QPointer<TPopForm> PopForm;
    QPointer<TAccWorkForm> AccWorkForm;
    QPointer<TAutoChangeForm> AutoChangeForm;
    QPointer<TAutoUnChangeForm> AutoUnChangeForm;
    QPointer<TFilterForm> FilterForm;  // "Prebuilt/Downloaded Filters"
    QPointer<TAdvFilterForm> AdvFilterForm;            // the complex filter editor
    QPointer<TAdvancedFilterForm> AdvancedFilterForm;  // "Edit Complex Filters"
    QPointer<TData> Data;              // the data module: built-in language and ads, about box

    // ---- Components ----
    TXAppTrayWizard* Tray = nullptr;
    std::unique_ptr<TXStoredImages> TrayIconList;
    QMenu* TrayMenu = nullptr;
    TImageList* ModeImages = nullptr;
    TImageList* SortImages = nullptr;
    QTimer* AutoCleanTimer = nullptr;    // 60000 ms, off until the settings switch it on
    QTimer* ConnectWaitTimer = nullptr;  // 1000 ms while a run waits for a connection
    std::unique_ptr<TXProgress> Progress;
    std::unique_ptr<TKvXHelpDialog> HelpDlg;  // the help window; its page is the item "help"

    // ---- Controls (MainFLayout.cpp) ----
    QMenuBar* MainMenu1 = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* ImportMenu = nullptr;
    QMenu* SpamFiltersMenu = nullptr;
    QMenu* FriendlyMenu = nullptr;
    QMenu* OptionsMenu = nullptr;
    QMenu* RunAtStartupMenu = nullptr;
    QMenu* Languages1 = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* CheckUpdatesMenu = nullptr;
    QMenu* ManualMenu = nullptr;  // pop-up menu of the left-on-server list
    QMenu* LogMenu = nullptr;     // pop-up menu of the deleted log
    QPushButton* CheckMailBtn = nullptr;
    QCheckBox* AutoCleanChk = nullptr;
    QSpinBox* MinUpDown = nullptr;  // 1 to 1440 minutes; its edit is MinEdit
    QLabel* MinutesLabel = nullptr;
    TXProgressBar* WorkingGauge = nullptr;
    TXAdvPanel* AdvPanel = nullptr;  // the ads panel (top right)
    TDockPanel* CenterPanel = nullptr;
    TDockPanel* MsgPanel = nullptr;
    QWidget* ManualArea = nullptr;
    QLabel* ManualCaption = nullptr;  // "List of Messages Left on Server"
    QPushButton* MarkAllBtn = nullptr;
    QPushButton* UnmarkAllBtn = nullptr;
    QPushButton* DeleteMarkedBtn = nullptr;
    QPushButton* LaunchMailerBtn = nullptr;
    QCheckBox* QuickLearnChk = nullptr;
    TXCustomListView* ManualLog = nullptr;
    TDockSplitter* Split1 = nullptr;
    TXGroupPanel* DeletedPanel = nullptr;
    TXCustomListView* LogList = nullptr;
    TDockSplitter* Split2 = nullptr;
    TXGroupPanel* AccountPanel = nullptr;
    TXCustomListView* AccountLog = nullptr;
    TXStatusBar* StatusBar = nullptr;

    // ---- Actions (all made here; their handlers live in the file of their concern) ----
    // Start-up and window moves.
    QAction* actOpenProgram = nullptr;
    QAction* actMinimizeToTray = nullptr;
    QAction* actExit = nullptr;
    // Lists and log.
    QAction* actDeleteLog = nullptr;
    QAction* actExportLog = nullptr;
    QAction* actLogs = nullptr;
    QAction* actResetCounters = nullptr;
    // Import and portable copy.
    QAction* actImport4x = nullptr;
    QAction* actImport5x = nullptr;
    QAction* actUSBCopy = nullptr;
    // Filters.
    QAction* actPrebuiltFilters = nullptr;
    QAction* actSimpleCustomFilters = nullptr;
    QAction* actAdvancedCustomFilters = nullptr;
    QAction* actFriendlyCustomFilters = nullptr;
    QAction* actFriendlyPassword = nullptr;
    QAction* actCreateAdvancedFilter = nullptr;
    QAction* actWordListBuilder = nullptr;
    QAction* actDownloadNewFilters = nullptr;
    // Options.
    QAction* actConfigure = nullptr;
    QAction* actInternetSettings = nullptr;
    QAction* actAutoReply = nullptr;
    QAction* actTrayOptions = nullptr;
    QAction* actSoundOptions = nullptr;
    QAction* actChangeWorkingFolder = nullptr;
    QAction* actAutoRun = nullptr;
    QAction* actRunTray = nullptr;
    QAction* actRunOpen = nullptr;
    QAction* actStartupCheckMail = nullptr;
    QAction* actHangUpWhenFinished = nullptr;
    QAction* actEnableManualAutoConnect = nullptr;
    // Help.
    QAction* actHelp = nullptr;
    QAction* actOnlineHelp = nullptr;
    QAction* actCheckUpdatesDaily = nullptr;
    QAction* actCheckUpdatesWeekly = nullptr;
    QAction* actCheckUpdatesMonthly = nullptr;
    QAction* actViewLastUpdate = nullptr;
    QAction* actAbout = nullptr;
    QAction* actVisitKv = nullptr;
    QAction* actCheckUpdates = nullptr;
    // The checking run.
    QAction* actAutoCleanStart = nullptr;
    QAction* actAutoCleanEnd = nullptr;
    QAction* actProcessAccounts = nullptr;
    QAction* actCancelConnection = nullptr;
    QAction* actLaunchMailer = nullptr;
    // The lists' pop-up menus (learning and the header viewer).
    QAction* actMarkForDeletion = nullptr;
    QAction* actViewMessageSource = nullptr;
    QAction* actManualViewHeader = nullptr;
    QAction* actLogViewHeader = nullptr;
    QAction* actMarkSpam = nullptr;
    QAction* actMarkDeletedSpam = nullptr;
    QAction* actMarkFriendly = nullptr;
    QAction* actMarkDeletedFriendly = nullptr;
    QAction* actRemoveFilteredTerm = nullptr;
    QAction* actRemoveDeletedFilteredTerm = nullptr;
    QAction* actSendMail = nullptr;

    // ---- State ----
    std::unique_ptr<TqbMailLogCollection> logCollection;  // the deleted-messages log in memory
    std::string logFileName;                              // working folder + "quellbox.log"
    int32_t minutesCounter = 0;
    int32_t waitTicks = 0;
    bool autoRunInProgress = false;
    TCheckRunFlags runFlags;  // cancelRequested and waitingForConnection
    bool manualCheck = false;
    bool checkInProgress = false;
    bool loadingSettings = false;
    bool updateCheckDue = false;
    bool launchMailerAfterRun = false;
    bool runFailed = false;
    bool deleteMarked = false;
    int32_t accountIndex = 0;
    bool importing4x = false;
    bool deletedPanelUnrolling = false;
    bool accountPanelUnrolling = false;
    // The panel was rolled up because the window left no room for a whole row; it unrolls
    // again once there is room.
    bool deletedPanelSqueezed = false;
    bool accountPanelSqueezed = false;
    // What each lower panel has been given of the window's height beyond its designed height
    // (PanelShare); the stored heights are the panels' heights without it.
    int panelShare_ = 0;
    // The last Esc was pressed while this window was the active one (its release sends the
    // window to the tray).
    bool escapePressedHere_ = false;

    // The settings object and its file side.
    std::unique_ptr<TQuellboxIni> qbIni;
    TQuellboxSettingsStore settingsStore;
    // The data files copied aside while loading (settings, filter base, accounts); shown once.
    std::vector<std::string> keptAsideFiles;
    // The data files that could be neither read nor copied aside; shown with them.
    std::vector<std::string> unreadableFiles;
    // The program whose autostart value SaveSettings sets (the running program unless set).
    std::string ProgramPath;
    // The command line; "/A" (any case) asks for a start in the tray.
    std::vector<std::string> CommandLine;

    // ---- IQuellboxMainWindow ----
    TQuellboxIni& Settings() override { return *qbIni; }
    TCheckRunFlags& RunFlags() override { return runFlags; }
    bool CheckRunning() const override { return checkInProgress; }
    bool AbortCheck() override;
    void OpenProgram() override { actOpenProgramExecute(); }
    void ToggleHangUpWhenFinished() override;
    bool CloseQuery() override;
    void SetMainEnabled(bool enabled) override;
    // Writes the settings file and the autostart value. A file that cannot be written is told
    // with the system's reason: Retry or Cancel, or, at an end from outside
    // (endWithoutQuestions), a line on standard error.
    void SaveSettings() override;

    // ---- Start-up, tray, window moves, close (MainFStart.cpp) ----
    void TrayLoadIni();
    void TrayLoadData();
    // The check at start (StartupCheckMail): held back while a modal window is open.
    void StartupCheck();
    void TraySaveIni();
    // The tray component's save at its close: the folder counts as closed by then, yet the
    // settings of the folder just closed are written.
    void TraySaveIniAtClose();
    void TraySaveData();
    void TrayClick();
    void TrayTerminate();
    void TrayMessage(TXMessage& message, bool& handled);
    void ApplicationEvents1Minimize();
    void ApplicationEvents1Restore();
    void MinimizeBtnHandler(bool& handled);
    void actOpenProgramExecute();
    void actMinimizeToTrayExecute();
    // Where the tray would take the window but no notification area is there.
    void MinimizeWithoutTray();
    void actExitExecute();
    // FormCloseQuery's work: layout, log clean-up, tray close, terminate. True: may close.
    bool FormCloseQuery();
    // An end asked for from outside (a stop signal, the desktop session's end) ends the
    // program as File > Exit does: a run is stopped first and the close follows it. With
    // mayAsk false, nothing at the close waits for an answer (endWithoutQuestions).
    void EndRequested(bool mayAsk);
    // The desktop session asks for everything to be saved because it ends: as EndRequested
    // without questions (the session is not asked for the user's attention); while a run
    // holds the close back, the layout and the settings are saved at once too, in case the
    // session ends the process before the run has unwound.
    void SessionEnding();
    bool endWithoutQuestions = false;
    void ProgressPositionChanged(int32_t position);
    void ProgressFinish();
    void AdvPanelResize();
    // True when a command-line argument is "/A", ignoring case.
    bool StartedToTray() const;
    // False while the checking run keeps the program from closing (it then closes after
    // the run); true otherwise.
    bool RunAllowsClose();
    // Ends the event loop once the close query allowed the close (the application's
    // Terminate); tests put a recorder in its place.
    std::function<void()> OnTerminateApplication;
    // When the working folder could not be used: the window and a message naming the folder.
    void ShowNoFolderMessage(const std::string& folder);
    // The message of keptAsideFiles, once.
    void ShowKeptAsideMessage();

    // ---- Settings (MainFSettings.cpp) ----
    void LoadSettings();
    // The main window's layout into qbIni (FormCloseQuery steps 1 to 4).
    void StoreLayout();

    // ---- Message lists, statistics, deleted log (MainFLists*.cpp) ----
    // Rows: each carries its message or account as Data (not owned). A row added outside a
    // TListRowsBatch (app/ListRowsBatch.h) is scrolled into view at once; inside one, the
    // batch scrolls once.
    TXListItem* AddMailRow(TXCustomListView* list, TqbMailLogItem* item);
    // The row AddMailRow adds, made but not yet in the list.
    TXListItem* MakeMailRow(TXCustomListView* list, TqbMailLogItem* item);
    TXListItem* AddAccountRow(TXCustomListView* list, TqbAccountItem* account);
    // A row of the progress window's list (nothing without the progress window).
    void AddWorkRow(TqbAccountItem* account);
    // The learning options of a row's message (made on first use); nullptr for no message.
    TqbMarkFilterOptions* GetLearnRecord(const TXListItem* row);
    // Sort by the stored column and direction of qbIni.
    void SortManualLog();
    void SortDeletedLog();
    // A click on a column title: the sort cycle, the marks, the sort.
    void ManualLogColumnClick(int column);
    void LogListColumnClick(int column);
    // Rebuilds the accounts window's list (UsersForm) and the statistics.
    void RefreshAccounts();
    void UpdateLastCheckedPanel();
    void UpdateTotalsPanel();
    // Drops every row of the left-on-server, statistics and progress lists that shows the
    // account or one of its messages; called before the account is freed.
    void RemoveAccountRows(const TqbAccountItem& account);
    // Drops every row of the lists that shows an account or a message of the accounts
    // (before the accounts are loaded again or freed).
    void ClearAccountRows();
    // Sort marks and widths of the lists from qbIni (LoadSettings steps 2.5 and 2.6).
    void ApplyListLayout();
    // The lists' column widths into qbIni.
    void StoreListLayout();
    // The panels and splitters: limits while dragging, unrolling by a drag, the caps kept
    // when the panels or the window change size. A panel is either rolled up or at least as
    // high as its least height (its list's titles and one whole row).
    int DeletedPanelLeastHeight() const;
    int AccountPanelLeastHeight() const;
    // The least height of the list of messages left on the server with its caption and tool
    // row (the list's titles and one whole row), and the room that each panel leaves above
    // itself: the splitters' rule, raised to what keeps that list whole.
    int ManualAreaLeastHeight() const;
    int DeletedPanelRoomAboveHeight() const;
    int AccountPanelRoomAboveHeight() const;
    // The window's least size: the tool rows whole and, with both panels rolled up for want
    // of room, a whole row of the list of messages left on the server.
    void UpdateMinimumSize();
    bool Split1CanResize(int& newSize);
    bool Split2CanResize(int& newSize);
    void Split1Moved();
    void Split2Moved();
    void PanelResize();
    void FormResizePanels();
    // Each lower panel's share of a window taller than designed: a quarter of the extra
    // height, so a grown window shows more rows of the log and the statistics, not only of
    // the left-on-server list. ShareGrownRoom gives the panels the share the window's height
    // calls for now (SetPanelHeights: the stored heights plus that share); StoredPanelHeight
    // is a panel's height as the settings keep it.
    int PanelShare() const;
    void ShareGrownRoom();
    void SetPanelHeights(int deleted, int account);
    int StoredPanelHeight(const TXGroupPanel& panel) const;
    // The deleted-messages log.
    void ReloadLog(bool fullLog) override;
    void actDeleteOldLogsExecute();
    void actDeleteLogExecute();
    void actExportLogExecute();
    void actLogsExecute();
    void ResetLogCleanupDay() override;
    void DeleteOldLogs() override { actDeleteOldLogsExecute(); }
    // The accounts window whose list RefreshAccounts refills (not owned; may be unset).
    QPointer<TUsersForm> UsersForm;

    // ---- The checking run (MainFRun.cpp) ----
    void AutoCleanTimerTimer();
    void ConnectWaitTimerTimer();
    void actAutoCleanStartExecute();
    void actCancelConnectionExecute();
    void CheckMailBtnClick();
    void DeleteMarkedBtnClick();
    // Dial, connected-state test and hang-up (the system's unless a test sets its own).
    std::shared_ptr<IRunConnection> RunConnection;
    // The login prompt of a manual run's account without a password: (user name in and out,
    // password out) -> OK. Unset: the login dialog.
    std::function<bool(std::string& userName, std::string& password)> OnLoginPrompt;
    // A close asked for during a run: it comes once the run has returned to the event loop.
    bool closeAfterRun = false;
    // The end of a run could not save the filter base (the save was given up, or it failed
    // while a quit waited for the run): the close query tries again.
    bool filtersSaveOwed = false;
    // At the close: the save owed (SaveOwedFilters) asks Retry or Cancel, unless the end
    // came from outside (endWithoutQuestions): then it is tried once.
    void SaveOwedFilters();
    // The stages of a run, one file each (MainFRunProcess.cpp, MainFRunEnd.cpp).
    void actProcessAccountsExecute();
    void AccProcessingStart(TqbAccountItem* account);
    void AccProcessingEnd(TqbAccountItem* account);
    void AccStatusChanged(TObject* sender);
    void AccAuthenticationNeeded(TObject* sender);
    void AccWorkingStart(TObject* sender, int32_t count);
    void AccWorkingStepIt(TObject* sender);
    void AccWorkingEnd(TObject* sender);
    void actAutoCleanEndExecute();
    // Beside the accounts (MainFRunTasks.cpp): the due update check of a run, and the mail
    // program, started at once or after deleting the ticked messages.
    void actCheckUpdatesExecute();
    void actLaunchMailerExecute();
    void LaunchMailer();
    // The online update of the ads and update data that a due run makes: UpdateAds, set by
    // the ads part (tests put their own); true when it succeeded. Unset: no update is made.
    std::function<bool()> OnUpdateAds;
    // The login dialog of a manual run while it is open (a quit cancels it).
    TXLoginDialog* runLoginDialog = nullptr;
    // The prompt for a password that is not stored, labels in the current language.
    std::unique_ptr<TXLoginDialog> LoginDlg;

    // ---- Commands (MainFCommands.cpp) ----
    void actHelpExecute();
    void actAboutExecute();
    void AutoCleanChkClick();
    void MinEditChange();
    void actHangUpWhenFinishedExecute();
    void actEnableManualAutoConnectExecute();
    void actStartupCheckMailExecute();
    void SetAutoRunChoice(int32_t value);
    void SetCheckUpdatesChoice(int32_t value);
    // LoadSettings step 3's window side: the complex-filter list refilled.
    void LoadComplexFilterList();
    // The Run at Startup and update-period marks from qbIni.
    void UpdateChoiceMarks();
    void RefreshLanguage() override;

    // ---- Accounts window, filter windows, pickers, ads (MainFWindows.cpp, MainFAds.cpp) ----
    // The windows made at start and reused (set by the program entry; not owned; the
    // accounts window is UsersForm above).
    QPointer<TEditFilterForm> EditFilterForm;          // the simple filters' term editor
    QPointer<TSimpleFilterForm> SimpleFilterForm;      // "Edit Simple Filters"
    QPointer<TFrEditFilterForm> FrEditFilterForm;      // the friendly filters' term editor
    QPointer<TFriendlyFilterForm> FriendlyFilterForm;  // "Edit Friendly Content"
    QPointer<TIgnoreListForm> IgnoreListForm;          // the Word List Builder's ignored words
    QPointer<TWordListForm> WordListForm;              // "Word List Builder"
    // The working-folder picker of the tray component's folder change (folder must be writable).
    std::unique_ptr<TXFolderDialog> WorkingFolderDlg;
    // The ad manager (outlives nothing: the panel forgets it when it goes) and the silent
    // query dialog of the online ads update.
    std::unique_ptr<TXAdv> Adv;
    std::unique_ptr<TXCgiDownloadDialog> AdvDlg;
    // The account is about to be freed: its rows leave the left-on-server list, the
    // statistics and the progress window.
    void ForgetAccount(const TqbAccountItem& account) override;
    void SetAutoCleanTimer(bool enabled) override;
    // "Auto Reply Options" of the Auto Accept Friends window opens the auto-reply window.
    void AutoReply() override { actAutoReplyExecute(); }
    void actConfigureExecute();
    void actSimpleCustomFiltersExecute();
    void actFriendlyCustomFiltersExecute();
    // The External Programs window; the settings are saved whatever the answer.
    void actInternetSettingsExecute();
    // LoadSettings step 7: the filter windows show the loaded filter base.
    void LoadFilterWindows();
    // The ads: set up from the ads file and the ad state (SetupAdsFile, at each load); the
    // ad state written back before a save; the version announcements shown again; the
    // online update of the ads and update data (the check run's update step). UpdateAds
    // answers as the ads update does (true: new data saved or nothing newer).
    void SetupAdsFile();
    void StoreAdState();
    void actViewLastUpdateExecute();
    bool UpdateAds();
    // The built-in ads (the data module's advStream).
    TStream& BuiltinAds();

    // ---- Learning from messages and the header viewer (MainFLearn.cpp, MainFLearnView.cpp) ----
    QPointer<TMarkForm> MarkForm;          // "Mark Message" (set by the program entry; not owned)
    QPointer<THeaderForm> HeaderForm;      // "Message Header" (likewise)
    void MarkSpam(TXListItem* row);
    void MarkFriendly(TXListItem* row);
    // Prepares, shows and reads back the Mark Message window: true after OK (the record then
    // holds the choice), false after Cancel (nothing changed).
    bool ShowMarkForm(TqbMailLogItem* item, bool asSpam);
    void actMarkForDeletionExecute();
    void MarkAllBtnClick();
    void UnmarkAllBtnClick();
    // A tick the user gave with the mouse on a row's check box (never one set by code).
    void ManualLogMouseDown(TXListItem* row);
    void QuickLearnChkClick();
    void actSendMailExecute();
    void actRemoveFilteredTermExecute();
    void actRemoveDeletedFilteredTermExecute();
    void ManualMenuPopup();
    void LogMenuPopup();
    void actWordListBuilderExecute();
    // The new subject words of the whole log (the Word List Builder's rows).
    std::vector<std::string> CollectNewWords();
    void actLogViewHeaderExecute();
    void actManualViewHeaderExecute();
    void actViewMessageSourceExecute();
    // False while the header viewer downloads: the download is stopped and the close query
    // runs again once it has unwound.
    bool ViewerAllowsClose();
    // The texts of the learning and viewing commands (for RefreshLanguage).
    void RefreshLearnLanguage();
    void CreateLearnParts();

    // ---- Menu commands with windows of their own (MainFCommands.cpp) ----
    QPointer<TFrPasswordForm> FrPasswordForm;  // made on first use, kept
    // Plays the tests of the sound window (the system's player unless a test sets its own).
    std::shared_ptr<ISoundPlayer> OptionsSoundPlayer;
    void actResetCountersExecute();
    void actSoundOptionsExecute();
    void actTrayOptionsExecute();
    void actAutoReplyExecute();
    void actFriendlyPasswordExecute();
    void actChangeWorkingFolderExecute();
    // Opens the web address of a language entry (Url lookup) in the browser, telling nothing.
    void OpenLanguageUrl(const char* key);

    // ---- Import of older data and the portable copy (MainFImport.cpp) ----
    // The import picker (its test is ImportXDlgFolderTest) and the portable copy's picker.
    std::shared_ptr<TXFolderDialog> ImportXDlg;
    std::shared_ptr<TXFolderDialog> CardFolderDlg;
    void actImport4xExecute();
    void actImport5xExecute();
    void actUSBCopyExecute();
    void ImportXDlgFolderTest(QObject* sender, const std::string& folder, bool& testOK);
    void CreateImportParts();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Esc is the key's release (TrayMessage); the dialog's own Esc does nothing here.
    void reject() override {}

private:
    void CreateComponents(std::unique_ptr<TXTrayHost> trayHost);
    void CreateActions();
    void ConnectActions();
    void CreateControls();   // MainFLayout.cpp
    void CreateMenus();      // MainFLayout.cpp
    void CreateColumns();    // MainFLayout.cpp
    void PlaceGauge();
    // Each part's own wiring, called at the end of creation.
    void CreateListParts();     // MainFLists.cpp
    void CreateRunParts();      // MainFRun.cpp
    void CreateCommandParts();  // MainFCommands.cpp
    void CreateWindowParts();   // MainFWindows.cpp
    void CreateAdsParts();      // MainFAds.cpp

    TXLgMenuControl* languagesControl_ = nullptr;
    bool closing_ = false;
    // True while the tray component's close saves (it counts as closed by then).
    bool savingAtClose_ = false;
};

// The settings file, set when the working folder is known (working folder + "quellbox.ini");
// the ads cache (+ "qb.adv").
extern std::string settingsFileName;
extern std::string adsFileName;
