#include "platform/Autostart.h"

#include <unistd.h>

#include <cerrno>

#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

namespace {

constexpr const char* kOwnerKey = "X-Korvane-RunValue=";

bool HasControl(const std::string& s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A string value of a desktop entry: backslash, and nothing else here, needs escaping
// (control characters are refused before).
std::string EscapeValue(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '\\') r += '\\';
        r += c;
    }
    return r;
}

// One argument of an Exec line: quoted when it holds a reserved character; inside quotes
// '"', '`', '$' and '\' get a backslash; '%' is doubled (it starts field codes).
std::string QuoteExecArgument(const std::string& arg)
{
    static const std::string reserved = " \t\"'\\><~|&;$*?#()`=";
    bool quote = arg.empty();
    std::string body;
    for (char c : arg) {
        if (reserved.find(c) != std::string::npos) quote = true;
        if (c == '%') {
            body += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') body += '\\';
        body += c;
    }
    return quote ? "\"" + body + "\"" : body;
}

}  // namespace

std::string AutostartEntryFile(const std::string& valueName)
{
    std::string file = SpecialFolderPath(sfStartup) + "korvane-run-";
    for (char c : valueName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        file += plain ? c : '-';
    }
    return file + ".desktop";
}

bool WriteAutostartEntry(const std::string& valueName, const std::string& program,
                         const std::vector<std::string>& args, std::string& error)
{
    if (valueName.empty() || valueName.size() > 200 || HasControl(valueName) || program.empty() ||
        HasControl(program)) {
        error = "autostart entry: bad value name or program";
        return false;
    }
    std::string exec = QuoteExecArgument(program);
    for (const std::string& a : args) {
        if (HasControl(a)) {
            error = "autostart entry: an argument holds a control character";
            return false;
        }
        exec += ' ';
        exec += QuoteExecArgument(a);
    }
    const std::string text = std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" +
                             EscapeValue(valueName) + "\n" + "Exec=" + EscapeValue(exec) + "\n" + kOwnerKey +
                             EscapeValue(valueName) + "\n";
    std::string folder = SpecialFolderPath(sfStartup);
    folder.pop_back();
    if (!MakeFolders(folder, 0755, error)) return false;
    return WriteFileAtomic(AutostartEntryFile(valueName), text, 0644, error);
}

bool RemoveAutostartEntry(const std::string& valueName, std::string& error)
{
    const std::string file = AutostartEntryFile(valueName);
    std::string text;
    bool missing = false;
    if (!ReadFileBounded(file, 1 << 16, text, error, &missing)) return missing;
    const std::string owner = std::string("\n") + kOwnerKey + EscapeValue(valueName) + "\n";
    if (text.find(owner) == std::string::npos) return true;  // not ours (another value of the same file name)
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        error = SystemErrorText(file, errno);
        return false;
    }
    return true;
}

}  // namespace platform
