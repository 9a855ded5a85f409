// The special folders of the system (program files, Windows, system, application data,
// documents, temp, desktop, start menu, ...) and the places of the platform layer's own
// stores (registry file, runtime folder for locks and sockets).
//
// Without QUELLBOX_ROOT they follow the XDG base and user directories of the user running
// the program. When the environment variable QUELLBOX_ROOT names a folder, every one of them
// lies below that folder instead (tests set it to a fresh temporary folder), so nothing
// outside it is read or written.
//
// Every folder value ends in "/". Values are computed on each call (the environment is read
// each time); nothing is created except by EnsureRuntimeFolder. Callable from any thread as
// long as nobody changes the environment at the same time.
#pragma once

#include <string>

namespace platform {

// Shell special-folder ids (the numbers the installer's setup data stores).
enum TSpecialFolder : int {
    sfDesktop = 0x0000,
    sfPrograms = 0x0002,          // the start menu's program group folder
    sfPersonal = 0x0005,          // documents
    sfStartup = 0x0007,           // programs started at log-in
    sfStartMenu = 0x000B,
    sfDesktopDirectory = 0x0010,
    sfAppData = 0x001A,
    sfLocalAppData = 0x001C,
    sfWindows = 0x0024,
    sfSystem = 0x0025,
    sfProgramFiles = 0x0026,
    sfProfile = 0x0028,           // the user's home folder
    sfTemp = 0x1000,              // not a shell id: the temporary folder
};

// The folder of that id, with a trailing "/"; empty for an id this system has no folder for.
std::string SpecialFolderPath(int id);

// QUELLBOX_ROOT as an absolute folder with a trailing "/", or empty when it is not set.
std::string QuellboxRoot();

// The user's home folder with a trailing "/" ($HOME, else the password database, else "/").
std::string HomeFolder();

// The user's XDG configuration and data folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME when they
// name an absolute folder, else ".config/" and ".local/share/" in the home folder), with a
// trailing "/"; not moved by QUELLBOX_ROOT.
std::string ConfigHome();
std::string DataHome();

// Shortcuts for the folders the foundation asks for most.
inline std::string WindowsFolder() { return SpecialFolderPath(sfWindows); }
inline std::string SystemFolder() { return SpecialFolderPath(sfSystem); }
inline std::string TempFolder() { return SpecialFolderPath(sfTemp); }
inline std::string AppDataFolder() { return SpecialFolderPath(sfAppData); }
inline std::string DocumentsFolder() { return SpecialFolderPath(sfPersonal); }
inline std::string ProgramFilesFolder() { return SpecialFolderPath(sfProgramFiles); }

// The folder that holds the registry store's file and lock.
std::string RegistryFolder();

// The per-user runtime folder for lock files and sockets (below $XDG_RUNTIME_DIR, else a
// folder of this user in the temporary folder).
std::string RuntimeFolder();
// Creates the runtime folder with mode 0700 when missing and checks that it belongs to this
// user and is not open to others. False (with a text in error) when it is not safe to use.
[[nodiscard]] bool EnsureRuntimeFolder(std::string& error);

// The folder where a drive letter of a Windows path leads: QUELLBOX_ROOT or "/".
std::string FileSystemRoot();

// The one mapping of Windows paths read from packages, logs or older data: every backslash
// becomes "/", and a leading drive ("C:") or a leading single backslash is replaced by
// FileSystemRoot. Paths that already use "/" (this system's own) come back unchanged.
std::string MapWindowsPath(const std::string& path);

}  // namespace platform
