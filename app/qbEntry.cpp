#include "app/qbEntry.h"

#include <QTimer>

#include <memory>

#include "app/AFilterF.h"
#include "app/AccWorkF.h"
#include "app/AdvFilterF.h"
#include "app/AutoChangeF.h"
#include "app/DataF.h"
#include "app/FilterF.h"
#include "app/MainF.h"
#include "app/PopF.h"
#include "app/qbEngineData.h"
#include "app/qbImages.h"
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
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"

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

    int status = 0;
    {
        InstallHintWindow();
        SuspendLanguageNotify();
        // Blocking network calls keep the windows alive.
        platform::TIdleHookScope antiFreeze([] { ProcessControlMessages(); });

        std::unique_ptr<TPopForm> popForm(TXForm::Create<TPopForm>());
        auto data = std::make_unique<TData>();
        std::unique_ptr<TMainForm> mainForm(TXForm::Create<TMainForm>());
        std::unique_ptr<TAccWorkForm> accWorkForm(TXForm::Create<TAccWorkForm>());
        std::unique_ptr<TAdvFilterForm> advFilterForm(TXForm::Create<TAdvFilterForm>());
        std::unique_ptr<TAdvancedFilterForm> advancedFilterForm(
            TXForm::Create<TAdvancedFilterForm>(advFilterForm.get()));
        std::unique_ptr<TAutoUnChangeForm> autoUnChangeForm(TXForm::Create<TAutoUnChangeForm>());
        std::unique_ptr<TFilterForm> filterForm(TXForm::Create<TFilterForm>(FilterBase()));
        std::unique_ptr<TAutoChangeForm> autoChangeForm(TXForm::Create<TAutoChangeForm>());
        mainForm->PopForm = popForm.get();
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
        if (!quit) status = app.exec();
        // The forms are freed only now that the event loop has returned.
        app.SetMainForm(nullptr);
        autoChangeForm.reset();
        filterForm.reset();
        autoUnChangeForm.reset();
        advancedFilterForm.reset();
        advFilterForm.reset();
        accWorkForm.reset();
        mainForm.reset();
        data.reset();
        popForm.reset();
    }
    FinalizeMainUnit();
    return status;
}
