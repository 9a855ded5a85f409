#include "platform/DesktopEntry.h"

#include "platform/PlatformFiles.h"

namespace platform {

namespace {

bool HasControl(const std::string& s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string EscapeDesktopValue(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        if (c == '\\') r += '\\';
        r += c;
    }
    return r;
}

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

bool DesktopEntryText(const TDesktopEntry& entry, std::string& text, std::string& error)
{
    if (entry.Program.empty()) {
        error = "desktop entry: no program";
        return false;
    }
    std::vector<const std::string*> values{&entry.Name, &entry.Comment, &entry.Program, &entry.Path, &entry.Icon};
    for (const std::string& a : entry.Arguments) values.push_back(&a);
    for (const auto& [key, value] : entry.Extra) {
        values.push_back(&key);
        values.push_back(&value);
    }
    for (const std::string* v : values) {
        if (HasControl(*v)) {
            error = "desktop entry: a value holds a control character";
            return false;
        }
    }
    std::string exec = QuoteExecArgument(entry.Program);
    for (const std::string& a : entry.Arguments) exec += ' ' + QuoteExecArgument(a);
    text = "[Desktop Entry]\nType=Application\nName=" + EscapeDesktopValue(entry.Name) + "\n";
    if (!entry.Comment.empty()) text += "Comment=" + EscapeDesktopValue(entry.Comment) + "\n";
    text += "Exec=" + EscapeDesktopValue(exec) + "\n";
    if (!entry.Path.empty()) text += "Path=" + EscapeDesktopValue(entry.Path) + "\n";
    if (!entry.Icon.empty()) text += "Icon=" + EscapeDesktopValue(entry.Icon) + "\n";
    for (const auto& [key, value] : entry.Extra) text += key + "=" + EscapeDesktopValue(value) + "\n";
    return true;
}

bool WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry, unsigned mode, std::string& error)
{
    std::string text;
    if (!DesktopEntryText(entry, text, error)) return false;
    return WriteFileAtomic(path, text, mode, error);
}

std::string ShellLinkFileName(const std::string& linkFile)
{
    const size_t n = linkFile.size();
    if (n >= 4 && linkFile[n - 4] == '.' && Lower(linkFile[n - 3]) == 'l' && Lower(linkFile[n - 2]) == 'n' &&
        Lower(linkFile[n - 1]) == 'k')
        return linkFile.substr(0, n - 4) + ".desktop";
    return linkFile;
}

}  // namespace platform
