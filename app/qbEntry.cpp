#include "app/qbEntry.h"

#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include "app/AFilterF.h"
#include "app/AccWorkF.h"
#include "app/AdvFilterF.h"
#include "app/AutoChangeF.h"
#include "app/DataF.h"
#include "app/EditFilterF.h"
#include "app/FilterF.h"
#include "app/HeaderF.h"
#include "app/MainF.h"
#include "app/MarkF.h"
#include "app/PopF.h"
#include "app/SFilterF.h"
#include "app/SFrFilterF.h"
#include "app/UsersF.h"
#include "app/WordListF.h"
#include "app/qbEngineData.h"
#include "app/qbImages.h"
#include "app/qbKeyring.h"
#include "foundation/XAppUtils.h"
#include "foundation/XComponent.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XApplication.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XHintWindow.h"
#include "platform/IdleHook.h"
#include "platform/StopSignals.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "ui/XAdItem.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XTopForm.h"
#include "ui/XDataFolder.h"
#include "ui/XDownloadDlg.h"

namespace {

// Our own addresses for the External Programs window's tests.
constexpr const char* TestURL = "https://www.quellbox.example/browser-test.html";
constexpr const char* TestMail = "test@quellbox.example";

constexpr const char* MutexName = "Korvane Quellbox";
constexpr const char* ApplicationTitle = "Quellbox";

}  // namespace

void InitializeMainUnit()
{
    XInternetTestURL = TestURL;
    XInternetTestMail = TestMail;
}

void FinalizeMainUnit()
{
    settingsFileName.clear();
    adsFileName.clear();
}

int EntryPoint(int argc, char** argv)
{
    // The units' start: the shared library's folders and dates, the filter base and the
    // accounts, the main window's unit.
    InitKvShellUtils();
    InitKvSysUtils();
    TComponent engine;
    CreateEngineObjects(&engine);
    InitializeMainUnit();

    TXApplication app(argc, argv);
    app.SetTitle(ApplicationTitle);
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QuellboxProgramIcon());
    InitApplicationUtilities();

    // One copy per user: a second one brings the first forward and ends.
    if (!CheckSingleInstance(MutexName, ApplicationTitle)) {
        FinalizeMainUnit();
        return 0;
    }

    // Remembered passwords go to the desktop's keyring when one answers (never in portable
    // mode).
    TqbKeyring keyring;
    UseKeyringForPasswords(&keyring);

    // From here on a stop signal waits for the event loop (below) instead of ending the
    // process at once.
    const int stopSignalFd = platform::WatchStopSignals();

    int status = 0;
    {
        InstallHintWindow();
        SuspendLanguageNotify();
        // The ads' start-up probe: no Flash view here; today's date for the ad rules.
        ProbeFlashAvailable();
        RefreshToday();
        // Downloads run in the download window, saving through a file chooser.
        InstallDownloadWindow();
        // Blocking network calls keep the windows alive.
        platform::TIdleHookScope antiFreeze([] { ProcessControlMessages(); });

        std::unique_ptr<TPopForm> popForm(TXForm::Create<TPopForm>());
        auto data = std::make_unique<TData>();
        std::unique_ptr<TMainForm> mainForm(TXForm::Create<TMainForm>());
        std::unique_ptr<TUsersForm> usersForm(TXForm::Create<TUsersForm>());
        std::unique_ptr<TAccWorkForm> accWorkForm(TXForm::Create<TAccWorkForm>());
        std::unique_ptr<TAdvFilterForm> advFilterForm(TXForm::Create<TAdvFilterForm>());
        std::unique_ptr<TAdvancedFilterForm> advancedFilterForm(
            TXForm::Create<TAdvancedFilterForm>(advFilterForm.get()));
        std::unique_ptr<TAutoUnChangeForm> autoUnChangeForm(TXForm::Create<TAutoUnChangeForm>());
        std::unique_ptr<TFilterForm> filterForm(TXForm::Create<TFilterForm>(FilterBase()));
        // Each filter window after the window it opens.
        std::unique_ptr<TIgnoreListForm> ignoreListForm(TXForm::Create<TIgnoreListForm>(FilterBase()));
        std::unique_ptr<TEditFilterForm> editFilterForm(TXForm::Create<TEditFilterForm>());
        std::unique_ptr<TSimpleFilterForm> simpleFilterForm(
            TXForm::Create<TSimpleFilterForm>(FilterBase(), *editFilterForm));
        std::unique_ptr<TFrEditFilterForm> frEditFilterForm(TXForm::Create<TFrEditFilterForm>());
        std::unique_ptr<TFriendlyFilterForm> friendlyFilterForm(
            TXForm::Create<TFriendlyFilterForm>(FilterBase(), *frEditFilterForm));
        std::unique_ptr<TWordListForm> wordListForm(TXForm::Create<TWordListForm>(FilterBase(), *ignoreListForm));
        std::unique_ptr<TAutoChangeForm> autoChangeForm(TXForm::Create<TAutoChangeForm>());
        mainForm->UsersForm = usersForm.get();
        mainForm->IgnoreListForm = ignoreListForm.get();
        mainForm->EditFilterForm = editFilterForm.get();
        mainForm->SimpleFilterForm = simpleFilterForm.get();
        mainForm->FrEditFilterForm = frEditFilterForm.get();
        mainForm->FriendlyFilterForm = friendlyFilterForm.get();
        // Learning from messages and the header viewer.
        std::unique_ptr<TMarkForm> markForm(TXForm::Create<TMarkForm>());
        std::unique_ptr<THeaderForm> headerForm(TXForm::Create<THeaderForm>());
        mainForm->MarkForm = markForm.get();
        mainForm->HeaderForm = headerForm.get();
        mainForm->WordListForm = wordListForm.get();
        mainForm->PopForm = popForm.get();
        popForm->TopForm->TrayIconRect = [tray = QPointer<TXAppTrayWizard>(mainForm->Tray)] {
            return tray ? tray->IconGeometry() : QRect();
        };
        mainForm->AccWorkForm = accWorkForm.get();
        mainForm->AutoChangeForm = autoChangeForm.get();
        mainForm->AutoUnChangeForm = autoUnChangeForm.get();
        mainForm->FilterForm = filterForm.get();
        mainForm->AdvFilterForm = advFilterForm.get();
        mainForm->AdvancedFilterForm = advancedFilterForm.get();
        mainForm->Data = data.get();
        app.SetMainForm(mainForm.get());

        LgWizard.AppID = LgQuellboxAppID;
        LgWizard.AppVer = LgQuellboxAppVer;
        (void)LgWizard.AddLanguageStream(data->lgStream());
        LgWizard.ScanLanguageFiles(AppDir(), "*qb.xlg");
        ResumeLanguageNotify(false);
        LgWizard.Refill();
        (void)LgWizard.SwitchToLanguageID();

        DefaultDataDir = StandardDataDir();
        bool quit = false;
        mainForm->OnTerminateApplication = [&quit] {
            quit = true;
            QCoreApplication::exit(0);
        };
        if (!mainForm->Tray->Open()) {
            // No usable working folder: an empty window says which folder failed; nothing
            // is loaded and nothing will be saved.
            const std::string folder = XError.GetMessage();
            QTimer::singleShot(0, mainForm.get(), [form = mainForm.get(), folder] { form->ShowNoFolderMessage(folder); });
        }
        // A stop signal or the desktop session's end ends the program as File > Exit does;
        // the signal comes here from the event loop, never inside its handler.
        std::unique_ptr<QSocketNotifier> stopSignals;
        if (stopSignalFd >= 0) {
            stopSignals = std::make_unique<QSocketNotifier>(stopSignalFd, QSocketNotifier::Read);
            QObject::connect(stopSignals.get(), &QSocketNotifier::activated, mainForm.get(),
                             [form = mainForm.get()] {
                                 if (platform::TakeStopSignal() != 0) form->EndRequested(false);
                             });
        }
        QObject::connect(
            &app, &QGuiApplication::commitDataRequest, mainForm.get(),
            [form = mainForm.get()](QSessionManager&) { form->SessionEnding(); },
            Qt::DirectConnection);
        if (!quit) status = app.exec();
        stopSignals.reset();
        // The forms are freed only now that the event loop has returned.
        app.SetMainForm(nullptr);
        autoChangeForm.reset();
        wordListForm.reset();
        friendlyFilterForm.reset();
        frEditFilterForm.reset();
        simpleFilterForm.reset();
        editFilterForm.reset();
        ignoreListForm.reset();
        filterForm.reset();
        autoUnChangeForm.reset();
        advancedFilterForm.reset();
        advFilterForm.reset();
        accWorkForm.reset();
        usersForm.reset();
        mainForm.reset();
        data.reset();
        popForm.reset();
    }
    UseKeyringForPasswords(nullptr);
    FinalizeMainUnit();
    return status;
}
