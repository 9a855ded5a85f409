#include "tests/ui/UiChildRoles.h"

#include <cstdio>
#include <string>

#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// tray-callback <title> <lparam>: sends the tray callback (WM_USER+1) to the "TPUtilWindow"
// of that title, as a second start of the program does; prints "result <n>".
int TrayCallback(int argc, char** argv)
{
    if (argc < 2) return 98;
    const platform::TWindowRef w = platform::FindWindow("TPUtilWindow", argv[0], true);
    if (!w.Valid()) return Say("no window"), 1;
    int64_t result = 0;
    const auto status =
        platform::SendWindowMessage(w, platform::WM_USER + 1, 100, std::stoll(argv[1]), 10000, result);
    if (status != platform::TSendStatus::ssOk) return Say("status " + std::to_string(int(status))), 1;
    Say("result " + std::to_string(result));
    return 0;
}

}  // namespace

int RunUiChild(const std::string& role, int argc, char** argv)
{
    if (role == "tray-callback") return TrayCallback(argc, argv);
    return 99;
}
