// XDG autostart entries: the desktop's counterpart of the registry's Run values. For each
// Run value the program writes, a file "korvane-run-<name>.desktop" in the autostart folder
// (SpecialFolderPath(sfStartup)) starts the same program with the same arguments at log-in.
// The file records the value name ("X-Korvane-RunValue"), and only files that carry it are
// ever removed, so entries of other programs are never touched.
// Stateless; failures answer false with a text in error.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The entry file of a Run value name (characters other than letters, digits, "-", "_" and
// "." become "-").
std::string AutostartEntryFile(const std::string& valueName);

// Writes (or replaces) the entry that starts program with args. Arguments are quoted as the
// desktop entry format requires; a control character in any of them is refused.
bool WriteAutostartEntry(const std::string& valueName, const std::string& program,
                         const std::vector<std::string>& args, std::string& error);

// Removes the entry of that value name when it exists and is ours. False only when an
// entry of this value is there and could not be removed.
bool RemoveAutostartEntry(const std::string& valueName, std::string& error);

}  // namespace platform
