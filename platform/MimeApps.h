// The desktop's default applications: which program handles a MIME type or a URL scheme
// ("x-scheme-handler/mailto"), found through the mimeapps.list files of the XDG folders and
// the Exec line of that program's desktop entry.
//
// Search order: in $XDG_CONFIG_HOME, then each of $XDG_CONFIG_DIRS, then in "applications/"
// below $XDG_DATA_HOME and each of $XDG_DATA_DIRS: "<desktop>-mimeapps.list" for each name of
// $XDG_CURRENT_DESKTOP (lower case), then "mimeapps.list" (and, in the data folders, the
// older "defaults.list"). The first default of the type whose desktop entry is found,
// visible and has an Exec line wins.
//
// The parsers are pure; the lookup reads the files on each call (each at most 1 MiB).
// Stateless; any thread. Nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The desktop ids listed for the type under [Default Applications] of a mimeapps.list text,
// in order: "a.desktop;b.desktop;" gives both.
std::vector<std::string> DefaultApplicationsIn(std::string_view listText, std::string_view mimeType);

// The value of key in the [Desktop Entry] group of a desktop entry text, with the escapes of
// a string value ("\s", "\n", "\t", "\r", "\\") resolved. False when the key is not there.
bool DesktopEntryValue(std::string_view entryText, std::string_view key, std::string& value);

// The argument vector of an Exec value (escapes of the string already resolved): blanks
// separate, double-quoted arguments are taken whole with "\"", "\`", "\$" and "\\" inside
// them, "%%" is "%", and the field codes (%f %F %u %U %i %c %k and the old %d %D %n %N %v
// %m) are removed; an argument that held only field codes is dropped. False when a quote is
// left open or nothing remains.
bool ParseDesktopExec(std::string_view exec, std::vector<std::string>& argv);

// The Exec line of the default application of the MIME type, as an argument vector without
// field codes. False when the desktop names none that can be used.
bool DefaultApplicationCommand(const std::string& mimeType, std::vector<std::string>& argv);

}  // namespace platform
