// The platform tests' entry. "--child <role> ..." runs one role of a second process for
// the tests that need two processes (see tests/support/ChildProcess.h); anything else runs
// the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/FileVersion.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

QB_WHAT_VERSION("test_platform", "1.2.3.4")

namespace {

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
    return 99;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") return RunChild(argv[2], argc - 3, argv + 3);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
