// Profile files: the Windows ".ini" format ("[Section]" lines, "key=value" lines below them)
// and the four calls that write it, with their rules for deleting: a missing key deletes the
// whole section, a missing value deletes the key, missing section lines delete the section.
// The system's own profile file is "win.ini" in the Windows folder (SpecialFolders.h).
//
// Section and key names compare ignoring ASCII case and surrounding blanks. A file keeps its
// line ends (CR LF for a new file), its comments and the order of its lines; a new key goes
// after the last line of its section, a new section at the end. Files are read whole up to
// kProfileMaxSize and written through a temporary file renamed over them; a change that
// leaves nothing to change writes nothing, and deleting from a missing file succeeds without
// creating it. A name or value holding a line break or NUL is refused (it would make lines
// of its own).
// Stateless; any thread. Failures: false with a text in error; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

inline constexpr int64_t kProfileMaxSize = int64_t{16} << 20;

// The system's profile file: WindowsFolder() + "win.ini".
std::string WinIniFileName();

// Sets key in section to value; without value deletes the key, without key the section.
[[nodiscard]] bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                                             const std::optional<std::string>& value, const std::string& fileName,
                                             std::string& error);
// Replaces every line of the section by the lines (separated by NUL, CR LF or LF; empty lines
// dropped); without lines deletes the section.
[[nodiscard]] bool WritePrivateProfileSection(const std::string& section, const std::optional<std::string>& lines,
                                              const std::string& fileName, std::string& error);
// The same on the system's profile file.
[[nodiscard]] bool WriteProfileString(const std::string& section, const std::optional<std::string>& key,
                                      const std::optional<std::string>& value, std::string& error);
[[nodiscard]] bool WriteProfileSection(const std::string& section, const std::optional<std::string>& lines,
                                       std::string& error);

// The pure edits behind the calls, on the text of a file ("" for a missing one). False when
// the text does not change.
bool SetProfileString(std::string& text, const std::string& section, const std::optional<std::string>& key,
                      const std::optional<std::string>& value);
bool SetProfileSection(std::string& text, const std::string& section, const std::optional<std::string>& lines);

}  // namespace platform
