// The writer of desktop entries (".desktop" files): the form this system gives its shell
// links (shortcuts) and autostart entries. Values are written with the escapes of a string
// value; the Exec line quotes each argument as the desktop entry format requires, so the
// desktop's launcher splits it back into exactly the arguments given (see ParseDesktopExec
// in MimeApps.h). A control character in any value is refused: it could end the line.
// Pure apart from WriteDesktopEntry; any thread; nothing throws.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TDesktopEntry {
    std::string Name;
    std::string Comment;                // left out when empty
    std::string Program;                // the first word of Exec
    std::vector<std::string> Arguments; // the rest of Exec, one entry per argument
    std::string Path;                   // the working folder; left out when empty
    std::string Icon;                   // an icon file or name; left out when empty
    std::vector<std::pair<std::string, std::string>> Extra;  // further keys, in order
};

// A string value with "\" escaped (the only character that needs it once control
// characters are refused).
std::string EscapeDesktopValue(const std::string& s);
// One argument of an Exec line: quoted when it holds a reserved character; inside quotes
// '"', '`', '$' and '\' get a backslash; '%' is doubled (it starts field codes).
std::string QuoteExecArgument(const std::string& arg);

// The text of the entry ("[Desktop Entry]", Type=Application, Name, Comment, Exec, Path,
// Icon, the extra keys). False with a text in error when a value holds a control character
// or Program is empty.
bool DesktopEntryText(const TDesktopEntry& entry, std::string& text, std::string& error);
// Writes the entry to path through a temporary file renamed over it.
bool WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry, unsigned mode, std::string& error);

// The file a shell link is kept in: a name ending in ".lnk" (any case) ends in ".desktop"
// instead; any other name is kept.
std::string ShellLinkFileName(const std::string& linkFile);

}  // namespace platform
