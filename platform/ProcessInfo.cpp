/*
 * Reads facts about the running process on each call, through system calls and /proc/self, and
 * keeps nothing between calls.
 */
#include "platform/ProcessInfo.h"

#include <unistd.h>

#include <vector>

#include "platform/PlatformFiles.h"

namespace platform {

int ProcessId() { return static_cast<int>(::getpid()); }

bool IsSuperUser() { return ::geteuid() == 0; }

std::string ProgramPath()
{
    std::vector<char> buf(4096);
    // readlink adds no terminating null and cuts long paths short, so a result that fills the
    // buffer is tried again with four times the room: 4096, 16384, 65536, then 262144 bytes.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 4);
    }
    return std::string();
}

std::vector<std::string> CommandLineArgs()
{
    // /proc files report a size of 0, so ReadFileBounded reads them by growing its buffer.
    std::string text;
    std::string error;
    std::vector<std::string> args;
    if (!ReadFileBounded("/proc/self/cmdline", 1 << 20, text, error)) return args;
    size_t pos = 0;
    while (pos < text.size()) {
        // Arguments are separated by null bytes, and the final one is not treated as an extra
        // empty argument. Empty arguments in the middle are kept.
        size_t end = text.find('\0', pos);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}

void StartAgain(char** argv)
{
    // execv returns only when it fails, and its result is dropped.
    if (argv == nullptr || argv[0] == nullptr) return;
    (void)::execv("/proc/self/exe", argv);
}

}  // namespace platform
