// kvuinst3: the installer and uninstaller. Under its own file name ("kvuinst3", or
// "KVUINST3.EXE" in any letter case) it is the uninstaller and takes an uninstall log as its
// first argument; under any other name it is the setup program that the setup launcher
// starts with "-setup", "-s:<offset>" and "-f:<package>".
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"
#include "installer/KvData.h"
#include "installer/KvProgramRole.h"
#include "foundation/XStreams.h"
#include "installer/KvXInst.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvLoadForm.h"
#include "installer/gui/KvSetupStart.h"
#include "installer/gui/KvUnInstForm.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/FileVersion.h"
#include "platform/IdleHook.h"
#include "platform/PlatformFiles.h"
#include "platform/ProcessInfo.h"
#include "platform/StopSignals.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "shared/KvString.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvMessageBoxGui.h"

// The install copies the uninstaller only over an older one: this is its version.
QB_WHAT_VERSION("kvuinst3", QB_KVUINST3_VERSION)

using namespace kvinst;

namespace {

QtMessageHandler qtMessages = nullptr;
std::vector<char*> startArgs;  // the command line as started (Qt takes its own options out of argv)

// A display that is there but slow to answer (a loaded machine) is tried again: the program
// starts afresh up to kDisplayAttempts times, kDisplayPause apart (about two seconds in all).
// The number of the attempt travels in this variable, which the program removes once the
// display is open.
constexpr int kDisplayAttempts = 5;
constexpr auto kDisplayPause = std::chrono::milliseconds(400);
constexpr const char* kDisplayAttemptVariable = "KVUINST3_DISPLAY_ATTEMPT";

int DisplayAttempt()
{
    const int attempt = qEnvironmentVariableIntValue(kDisplayAttemptVariable);
    return attempt > 0 ? attempt : 1;
}

// The display named by the environment, for the message.
std::string DisplayName()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return std::string();
}

// While the display is tried: a stop signal that has come ends the program as one before the
// end of the work does.
void EndIfStopped()
{
    if (platform::TakeStopSignal() != 0) std::_Exit(kvExitCancelled);
}

// Qt ends a program whose display cannot be opened with a fatal message (an abort); while the
// application starts, that becomes a clear message of our own and the exit status for it.
void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (qtMessages) qtMessages(type, context, text);
        return;
    }
    // Qt's own words ("no Qt platform plugin could be initialized") would send the user to
    // reinstall; the warning before them has named the display already.
    (void)text;
    const int attempt = DisplayAttempt();
    // Only a display that is named can answer later. A stop signal ends the tries, whenever it
    // comes: the stop signals are held back while the application starts (main), so one that
    // comes in the pause or while the program starts again waits for the next look.
    EndIfStopped();
    if (!DisplayName().empty() && attempt < kDisplayAttempts) {
        std::this_thread::sleep_for(kDisplayPause);
        EndIfStopped();
        qputenv(kDisplayAttemptVariable, QByteArray::number(attempt + 1));
        platform::StartAgain(startArgs.data());
    }
    EndIfStopped();
    TKvXLanguage english;  // no language is loaded yet
    TMemoryStream file(BuiltinEnglishLanguageFile());
    (void)LoadLanguage(english, file, 0, false, 0);
    const std::string message = SafeFormat(english.GetWord(kvres::MsgCannotOpenDisplay), DisplayName());
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(kvExitNoDisplay);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::LetWritesFailBeyondTheFileSizeLimit();
    // A reader that went away (a closed pipe on standard output) never ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A stop signal waits for the event loop (below): the program ends with the status of the
    // work done, an install or uninstall that has finished as finished.
    const int stopSignalFd = platform::WatchStopSignals();
    startArgs.assign(argv, argv + argc + 1);
    qtMessages = qInstallMessageHandler(StartMessages);
    // While the display is tried (StartMessages) a stop signal waits, in every thread the
    // start makes and over a fresh start of the program; then it reaches the event loop.
    platform::HoldStopSignals();
    TXApplication app(argc, argv);
    platform::ReleaseStopSignals();
    qInstallMessageHandler(qtMessages);
    qunsetenv(kDisplayAttemptVariable);  // the programs it starts begin their own count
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
    TKvWizardWindow* window = uninstall ? static_cast<TKvWizardWindow*>(uninstall.get())
                                        : dynamic_cast<TKvWizardWindow*>(wizard.get());
    std::unique_ptr<QSocketNotifier> stopSignals;
    if (stopSignalFd >= 0 && window) {
        stopSignals = std::make_unique<QSocketNotifier>(stopSignalFd, QSocketNotifier::Read);
        QObject::connect(stopSignals.get(), &QSocketNotifier::activated, window, [window] {
            if (platform::TakeStopSignal() != 0) window->StopRequested();
        });
    }
    const int code = RunProgram();
    stopSignals.reset();
    if (uninstall) uninstall->RemoveUninstaller();  // also when a signal ended the program
    loadForm.reset();
    wizard.reset();
    uninstall.reset();
    data.reset();
    DoneKvXInst();
    DoneKvSysUtils();
    return code;
}
