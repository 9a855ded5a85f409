// kvuinst3: the installer and uninstaller. Under its own file name ("kvuinst3", or
// "KVUINST3.EXE" in any letter case) it is the uninstaller and takes an uninstall log as its
// first argument; under any other name it is the setup program that the setup launcher
// starts with "-setup", "-s:<offset>" and "-f:<package>".
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"
#include "installer/KvData.h"
#include "installer/KvProgramRole.h"
#include "installer/KvXInst.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvLoadForm.h"
#include "installer/gui/KvSetupStart.h"
#include "installer/gui/KvUnInstForm.h"
#include "platform/FileVersion.h"
#include "platform/IdleHook.h"
#include "platform/ProcessInfo.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "shared/gui/KvMessageBoxGui.h"

// The install copies the uninstaller only over an older one: this is its version.
QB_WHAT_VERSION("kvuinst3", QB_KVUINST3_VERSION)

using namespace kvinst;

int main(int argc, char** argv)
{
    TXApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    InitKvSysUtils();
    InitKvShellUtils();
    InitKvMessageBoxGui();
    InitKvXInst();
    // A program the setup starts is waited for in short slices: the windows keep painting and
    // answering meanwhile.
    platform::TIdleHookScope antiFreeze([] { ProcessControlMessages(); });

    std::unique_ptr<TKvSetupWizardLink> wizard;
    std::unique_ptr<TLoadForm> loadForm;
    std::unique_ptr<TUnInstForm> uninstall;
    std::unique_ptr<TData> data;
    if (ProgramRole(platform::ProgramPath()) == TKvProgramRole::Uninstall) {
        app.SetTitle("Uninstall");
        data = std::make_unique<TData>();
        uninstall = StartUninstall(args);
    } else {
        app.SetTitle("Setup");
        wizard = CreateSetupWizard(args);
        loadForm = std::make_unique<TLoadForm>(*wizard);
        data = std::make_unique<TData>();  // English for every window until a language is chosen
        loadForm->Timer->start();
    }
    const int code = RunProgram();
    loadForm.reset();
    wizard.reset();
    uninstall.reset();
    data.reset();
    DoneKvXInst();
    DoneKvSysUtils();
    return code;
}
