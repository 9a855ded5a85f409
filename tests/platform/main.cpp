// The platform tests' entry. "--child <role> ..." runs one role of a second process for
// the tests that need two processes (see tests/support/ChildProcess.h); anything else runs
// the tests.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/FileVersion.h"
#include "platform/MessageWindow.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

QB_WHAT_VERSION("test_platform", "1.2.3.4")

namespace {

std::string ReadStdinLine()
{
    std::string line;
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// A message window that answers: 0x401 with WParam + 1; copied data by printing it and 1;
// 0x402 only after a line on its input (a hung window); posted 0x403 by printing it.
// Serves until its input ends.
int ServeWindow(const std::string& className, const std::string& title)
{
    platform::TMessageWindow window;
    std::string error;
    if (!window.Create(className, title, error)) return 2;
    window.OnMessage = [](platform::TWindowMessage& m) -> int64_t {
        if (m.Msg == 0x401) return static_cast<int64_t>(m.WParam) + 1;
        if (m.Msg == 0x402) return ReadStdinLine() == "go" ? 5 : 0;
        if (m.Msg == 0x403 && m.Posted) std::printf("posted %llu\n", static_cast<unsigned long long>(m.WParam));
        if (m.Msg == platform::WM_COPYDATA)
            std::printf("copy %d %llu %zu [%s]\n", m.HasData ? 1 : 0, static_cast<unsigned long long>(m.DataTag),
                        m.Data.size(), m.Data.c_str());
        std::fflush(stdout);
        return m.Msg == platform::WM_COPYDATA ? 1 : 0;
    };
    std::printf("ready %s\n", window.Ref().Id.c_str());
    std::fflush(stdout);
    for (;;) {
        pollfd p[2] = {{window.Descriptor(), POLLIN, 0}, {0, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) return 3;
        if (p[1].revents != 0) return 0;  // input ended (or a stray line): done
        window.ProcessPending();
    }
}

int RunChild(const std::string& role, int argc, char** argv)
{
    if (role == "hold-mutex" && argc >= 1) {
        platform::TNamedMutex m;
        bool held = false;
        std::string error;
        if (!m.TryAcquire(argv[0], held, error)) return 2;
        std::printf("held\n");
        std::fflush(stdout);
        char c;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        return 0;
    }
    if (role == "is-held" && argc >= 1) return platform::TNamedMutex::IsHeld(argv[0]) ? 0 : 1;
    if (role == "registry-writer" && argc >= 2) {
        // Writes <count> values named "<id>-<n>" into one shared key and a key of its own.
        const std::string id = argv[0];
        const int count = std::stoi(argv[1]);
        std::printf("ready\n");
        std::fflush(stdout);
        char c;
        const size_t got = std::fread(&c, 1, 1, stdin);  // the end of the input says: start
        (void)got;
        for (int n = 0; n < count; ++n) {
            platform::TRegistry reg(platform::HKEY_CURRENT_USER);
            if (!reg.OpenKey("Software\\Shared", true)) return 4;
            if (!reg.WriteString(id + "-" + std::to_string(n), "value " + std::to_string(n))) return 5;
            if (!reg.OpenKey("\\Software\\Own" + id, true) || !reg.WriteInteger("n" + std::to_string(n), n)) return 6;
        }
        return 0;
    }
    if (role == "register" && argc >= 1) {
        std::printf("%u\n", platform::RegisterWindowMessage(argv[0]));
        return 0;
    }
    if (role == "serve-window" && argc >= 2) return ServeWindow(argv[0], argv[1]);
    return 99;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") return RunChild(argv[2], argc - 3, argv + 3);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
