/*
 * Implements the roles of a child process that the GUI tests start, chosen by RunGuiChild from a
 * role name and the remaining arguments. Each role finds windows by class and title through the
 * platform layer, prints one-line results that are flushed at once so the parent can read them
 * while the child runs, and returns its exit code. Send and Copy deliver a window message or copy
 * data with a 60-second timeout. SecondStart reports whether the single-instance check passes.
 * RunningCopy runs a full application with a main form and a tray window until its standard input
 * becomes readable.
 */
#include "tests/foundation_gui/GuiChildRoles.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XApplication.h"
#include "foundation/gui/XForm.h"
#include "foundation/gui/XMsgWindow.h"
#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // The flush pushes each line out at once, since stdout connected to a pipe is buffered.
    std::fflush(stdout);
}

// send <class> <title> <message> <wparam> <lparam>: message "activate" is the registered
// close-request message. Prints "result <n>" or "status <n>".
int Send(char** argv)
{
    const platform::TWindowRef w = platform::FindWindow(argv[0], argv[1], true);
    // The comma operator prints the message first and then returns 1.
    if (!w.Valid()) return Say("no window"), 1;
    const std::string name = argv[2];
    // Base 0 lets the message number be given in decimal, in hex with 0x, or in octal with a
    // leading 0.
    const uint32_t msg = name == "activate" ? platform::RegisterWindowMessage("KvMActivateApplication")
                                            : static_cast<uint32_t>(std::stoul(name, nullptr, 0));
    int64_t result = 0;
    const auto status = platform::SendWindowMessage(w, msg, std::stoull(argv[3]), std::stoll(argv[4]), 60000, result);
    // A failed send prints the status as its integer value and exits with 1.
    if (status != platform::TSendStatus::ssOk) return Say("status " + std::to_string(int(status))), 1;
    Say("result " + std::to_string(result));
    return 0;
}

// copy <title> <data: "abc0" for abc and a zero, "empty", "none"> <dwData>
int Copy(char** argv)
{
    const platform::TWindowRef w = platform::FindWindow("TPUtilWindow", argv[0], true);
    if (!w.Valid()) return Say("no window"), 1;
    const std::string kind = argv[1];
    // "abc0" gives the four bytes abc plus a zero. Every other kind gives an empty string, and
    // "none" also passes nullptr instead of the data.
    const std::string data = kind == "abc0" ? std::string("abc\0", 4) : std::string();
    int64_t result = 0;
    const auto status =
        platform::SendCopyData(w, 5, std::stoull(argv[2]), kind == "none" ? nullptr : &data, 60000, result);
    if (status != platform::TSendStatus::ssOk) return Say("status " + std::to_string(int(status))), 1;
    Say("result " + std::to_string(result));
    return 0;
}

// second-start <mutex> <title>: prints "first" or "second".
int SecondStart(char** argv)
{
    // The activate hook is set before the check, so a second start can act on the running copy.
    ActivateRunningInstanceProc = ActivateRunningInstance;
    Say(CheckSingleInstance(argv[0], argv[1]) ? "first" : "second");
    return 0;
}

// running-copy <mutex> <title> <minimized|hidden>: a program with a main form that is
// minimized or hidden (in the tray), reporting what reaches it, until its input ends.
int RunningCopy(int argc, char** argv)
{
    const std::string mutex = argv[0], title = argv[1], state = argv[2];
    TXApplication app(argc, argv);
    app.SetTitle(title);
    InitApplicationUtilities();
    // The role exits with 2 when another instance already holds the mutex.
    if (!CheckSingleInstance(mutex, title)) return Say("not first"), 2;
    std::unique_ptr<TXForm> main(TXForm::Create<TXForm>());
    app.SetMainForm(main.get());
    TXMsgWindow tray(main.get());
    tray.OnXMessage = [&](TXMessage& m, bool& handled) {
        // Only the message WM_USER + 1 is taken; it prints its LParam and shows the main form, and
        // any other message is left unhandled.
        if (m.Msg != platform::WM_USER + 1) return;
        Say("tray " + std::to_string(m.LParam));
        tray.ShowMainForm();
        handled = true;
    };
    tray.OnRestore = [&](QObject*) { Say(std::string("restored ") + (main->isMinimized() ? "minimized" : "normal")); };
    if (state == "minimized") main->showMinimized();
    // File descriptor 0 becomes readable on input or at end of input, and either one quits the
    // loop.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    // "ready" is printed only after the form and the tray are set up, so the parent can wait for
    // it before sending.
    Say("ready");
    return app.exec();
}

}  // namespace

int RunGuiChild(const std::string& role, int argc, char** argv)
{
    if (role == "send" && argc >= 5) return Send(argv);
    if (role == "copy" && argc >= 3) return Copy(argv);
    if (role == "second-start" && argc >= 2) return SecondStart(argv);
    if (role == "running-copy" && argc >= 3) return RunningCopy(argc, argv);
    // An unknown role, or too few arguments for a known one, exits with 99.
    return 99;
}
