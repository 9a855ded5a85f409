/*
 * Builds the text of a desktop entry file and writes it. DesktopEntryText checks file names,
 * arguments and keys strictly and texts more loosely, quotes the program and arguments into one
 * Exec line, and escapes every value. WriteDesktopEntry hands the result to WriteFileAtomic. The
 * escaping helpers are also called on their own, as the autostart code does to rebuild its owner
 * line.
 */
#include "platform/DesktopEntry.h"

#include "platform/PlatformFiles.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

bool HasControl(const std::string& s)
{
    for (char c : s) {
        // Any byte below 0x20 and DEL count; bytes from 0x80 up pass, leaving UTF-8 to the
        // validity check.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A control character other than the line break, carriage return and tab that a text value
// can escape.
bool HasOtherControl(const std::string& s)
{
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n' && c != '\r' && c != '\t') || b == 0x7f) return true;
    }
    return false;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string EscapeDesktopValue(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Doubling the backslash keeps escapes unambiguous; e.g. a real backslash before "n" stays
        // a backslash and does not turn into a line break.
        if (c == '\\') r += "\\\\";
        else if (c == '\n') r += "\\n";
        else if (c == '\t') r += "\\t";
        else if (c == '\r') r += "\\r";
        else if (c == ' ' && i == 0) r += "\\s";  // a reader trims blanks after "="
        else r += c;
    }
    return r;
}

// Texts arrive in code page 1252 and are converted to UTF-8 before escaping.
std::string DesktopTextValue(const std::string& text) { return EscapeDesktopValue(Cp1252ToUtf8(text)); }

std::string QuoteExecArgument(const std::string& arg)
{
    // Any reserved character forces quotes, and an empty argument becomes "".
    static const std::string reserved = " \t\"'\\><~|&;$*?#()`=";
    bool quote = arg.empty();
    std::string body;
    for (char c : arg) {
        if (reserved.find(c) != std::string::npos) quote = true;
        // A percent sign is always doubled, quoted or not.
        if (c == '%') {
            body += "%%";
            continue;
        }
        // All four escaped characters are reserved, so an escaped character always ends up inside
        // quotes; e.g. say "hi" becomes "say \"hi\"".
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
    // Texts may hold line breaks and tabs (escaped); file names, arguments and keys may not,
    // and must be UTF-8 as the file system gives them.
    std::vector<const std::string*> names{&entry.Program, &entry.Path, &entry.Icon};
    for (const std::string& a : entry.Arguments) names.push_back(&a);
    for (const auto& [key, value] : entry.Extra) names.push_back(&key);
    for (const std::string* v : names) {
        // Control characters are checked before UTF-8, so a name with both reports the control
        // character.
        if (HasControl(*v)) {
            error = "desktop entry: a file name or argument holds a control character";
            return false;
        }
        if (!IsValidUtf8(*v)) {
            error = "desktop entry: a file name or argument is not UTF-8: " + *v;
            return false;
        }
    }
    std::vector<const std::string*> texts{&entry.Name, &entry.Comment};
    for (const auto& [key, value] : entry.Extra) texts.push_back(&value);
    for (const std::string* v : texts) {
        if (HasOtherControl(*v)) {
            error = "desktop entry: a text holds a control character";
            return false;
        }
    }
    std::string exec = QuoteExecArgument(entry.Program);
    for (const std::string& a : entry.Arguments) exec += ' ' + QuoteExecArgument(a);
    text = "[Desktop Entry]\nType=Application\nName=" + DesktopTextValue(entry.Name) + "\n";
    if (!entry.Comment.empty()) text += "Comment=" + DesktopTextValue(entry.Comment) + "\n";
    // Exec is escaped again, so each backslash added by quoting is doubled in the file; e.g. a"b
    // is written as "a\\"b".
    text += "Exec=" + EscapeDesktopValue(exec) + "\n";
    if (!entry.Path.empty()) text += "Path=" + EscapeDesktopValue(entry.Path) + "\n";
    if (!entry.Icon.empty()) text += "Icon=" + EscapeDesktopValue(entry.Icon) + "\n";
    // Keys are written as given, after the control and UTF-8 checks; values are escaped as texts.
    for (const auto& [key, value] : entry.Extra) text += key + "=" + DesktopTextValue(value) + "\n";
    return true;
}

bool WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry, unsigned mode, std::string& error,
                       int* errorNumber)
{
    // Zeroed first, so a failure in the validity checks leaves 0.
    if (errorNumber) *errorNumber = 0;
    std::string text;
    if (!DesktopEntryText(entry, text, error)) return false;
    return WriteFileAtomic(path, text, mode, error, errorNumber);
}

std::string ShellLinkFileName(const std::string& linkFile)
{
    const size_t n = linkFile.size();
    // Replaces a ".lnk" ending of any case; e.g. "Run.LNK" gives "Run.desktop", and other names
    // come back unchanged.
    if (n >= 4 && linkFile[n - 4] == '.' && Lower(linkFile[n - 3]) == 'l' && Lower(linkFile[n - 2]) == 'n' &&
        Lower(linkFile[n - 1]) == 'k')
        return linkFile.substr(0, n - 4) + ".desktop";
    return linkFile;
}

}  // namespace platform
