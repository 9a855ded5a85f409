/*
 * Maps a Run value name to a desktop entry file in the autostart folder, and writes or removes
 * that file. WriteAutostartEntry builds the entry with the desktop entry writer and tags it with
 * an owner key holding the value name. RemoveAutostartEntry deletes a file only when that tag
 * matches, because different names can sanitise to the same file.
 */
#include "platform/Autostart.h"

#include <unistd.h>

#include <cerrno>

#include "platform/DesktopEntry.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

namespace {

constexpr const char* kOwnerKey = "X-Korvane-RunValue";

}  // namespace

std::string AutostartEntryFile(const std::string& valueName)
{
    // Each character outside the plain set becomes "-", so "a b" and "a:b" both give the file part
    // "a-b".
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
    if (valueName.empty() || valueName.size() > 200) {
        error = "autostart entry: bad value name";
        return false;
    }
    TDesktopEntry entry;
    entry.Name = valueName;
    entry.Program = program;
    entry.Arguments = args;
    // Records the raw value name; RemoveAutostartEntry looks for exactly this line.
    entry.Extra.emplace_back(kOwnerKey, valueName);
    std::string text;
    if (!DesktopEntryText(entry, text, error)) return false;
    std::string folder = SpecialFolderPath(sfStartup);
    // The path serves as a file-name prefix in AutostartEntryFile; its last character is dropped
    // before the folders are created.
    folder.pop_back();
    if (!MakeFolders(folder, 0755, error)) return false;
    return WriteFileAtomic(AutostartEntryFile(valueName), text, 0644, error);
}

bool RemoveAutostartEntry(const std::string& valueName, std::string& error)
{
    const std::string file = AutostartEntryFile(valueName);
    std::string text;
    bool missing = false;
    // A missing file counts as success, with nothing to remove; any other read failure returns
    // false with error set. Reading is bounded at 65536 bytes.
    if (!ReadFileBounded(file, 1 << 16, text, error, &missing)) return missing;
    // Built with the same escaping the writer used, and framed by line breaks, so a value that
    // merely starts with the name does not match.
    const std::string owner = std::string("\n") + kOwnerKey + "=" + DesktopTextValue(valueName) + "\n";
    if (text.find(owner) == std::string::npos) return true;  // not ours (another value of the same file name)
    // A file that vanished between the read and the unlink counts as removed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        error = SystemErrorText(file, errno);
        return false;
    }
    return true;
}

}  // namespace platform
