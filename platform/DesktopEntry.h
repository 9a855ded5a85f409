// The writer of desktop entries (".desktop" files): the form this system gives its shell
// links (shortcuts) and autostart entries. The file is UTF-8, as desktops require of
// it: the texts (Name, Comment, the values of further keys) are the
// system's Windows-1252 strings and are converted; file names, arguments and keys are the
// bytes the file system holds and must be UTF-8 already. Values are written with the escapes
// of a string value ("\\", "\n", "\t", "\r", a leading "\s"); the Exec line quotes each
// argument as the format requires, so the desktop's launcher splits it back into exactly the
// arguments given (see ParseDesktopExec in MimeApps.h). A control character in a file name,
// argument or key is refused: it could end the line.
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

// A string value escaped: "\\", line break, tab and carriage return as "\\\\", "\\n", "\\t" and
// "\\r", a leading blank as "\\s".
std::string EscapeDesktopValue(const std::string& s);
// A text of the system (Windows-1252) as the value of a key: in UTF-8, escaped.
std::string DesktopTextValue(const std::string& text);
// One argument of an Exec line: quoted when it holds a reserved character; inside quotes
// '"', '`', '$' and '\' get a backslash; '%' is doubled (it starts field codes).
std::string QuoteExecArgument(const std::string& arg);

// The text of the entry ("[Desktop Entry]", Type=Application, Name, Comment, Exec, Path,
// Icon, the extra keys). False with a text in error when Program is empty, a file name,
// argument or key holds a control character or is not UTF-8, or a text holds a control
// character other than line break, carriage return and tab.
bool DesktopEntryText(const TDesktopEntry& entry, std::string& text, std::string& error);
// Writes the entry to path through a temporary file renamed over it. errorNumber (when given)
// receives the system error number of a write the system refused (0 for an entry refused as
// text).
bool WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry, unsigned mode, std::string& error,
                       int* errorNumber = nullptr);

// The file a shell link is kept in: a name ending in ".lnk" (any case) ends in ".desktop"
// instead; any other name is kept.
std::string ShellLinkFileName(const std::string& linkFile);

}  // namespace platform
