// Child roles with message windows (see KvChildRoles.h).
#include <poll.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KvChildRoles.h"
#include "platform/MessageWindow.h"

namespace qbtest {

// Serves "TPUtilWindow" windows titled "Quellbox" and "Other" and a "TApplication" window
// titled "Third" until the input ends; prints every message and answers 1.
int ServeWindows()
{
    const std::pair<const char*, const char*> specs[] = {
        {"TPUtilWindow", "Quellbox"}, {"TPUtilWindow", "Other"}, {"TApplication", "Third"}};
    std::vector<std::unique_ptr<platform::TMessageWindow>> windows;
    for (const auto& [cls, title] : specs) {
        auto w = std::make_unique<platform::TMessageWindow>();
        std::string error;
        if (!w->Create(cls, title, error)) return 2;
        const std::string t = title;
        w->OnMessage = [t](platform::TWindowMessage& m) -> int64_t {
            std::printf("%s %u %llu %lld\n", t.c_str(), m.Msg, static_cast<unsigned long long>(m.WParam),
                        static_cast<long long>(m.LParam));
            std::fflush(stdout);
            return 1;
        };
        windows.push_back(std::move(w));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        std::vector<pollfd> p{{0, POLLIN, 0}};
        for (auto& w : windows) p.push_back({w->Descriptor(), POLLIN, 0});
        if (::poll(p.data(), p.size(), -1) < 0) return 3;
        if (p[0].revents != 0) return 0;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i].revents != 0) windows[i - 1]->ProcessPending();
    }
}

// A "TPUtilWindow" with the title that never reads its messages, until the input ends.
int SilentWindow(const std::string& title)
{
    platform::TMessageWindow w;
    std::string error;
    if (!w.Create("TPUtilWindow", title, error)) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    return 0;
}

}  // namespace qbtest
