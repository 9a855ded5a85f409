// Fuzz target: the readers of the desktop's files and tables (mimeapps lists, desktop
// entries and their Exec lines, the route tables) and the argument splitter. Whatever they
// return must hold its contract: an Exec line that parses gives a named program, and
// arguments joined for display split back to the same vector.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Connection.h"
#include "platform/MimeApps.h"
#include "platform/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)platform::DefaultApplicationsIn(text, "x-scheme-handler/mailto");
    std::string exec;
    std::vector<std::string> argv;
    if (platform::DesktopEntryValue(text, "Exec", exec) && platform::ParseDesktopExec(exec, argv) &&
        (argv.empty() || argv[0].empty()))
        std::abort();
    if (platform::ParseDesktopExec(text, argv) && (argv.empty() || argv[0].empty())) std::abort();

    const std::vector<std::string> args = platform::SplitArgumentText(text);
    if (platform::SplitArgumentText(platform::JoinArgumentText(args)) != args) std::abort();

    const platform::TInterfaceStates interfaces{{"eth0", {true, false}}, {"lo", {true, true}}};
    (void)platform::HasUsableDefaultRoute(text, text, interfaces);
    return 0;
}
