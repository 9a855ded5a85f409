// Where the program keeps its data: the working folder (from the registry, from a default
// below the user's application-data folder, or, in portable mode, beside the program file),
// the portable-mode marker "card.ini" and the registry value "DataFolder".
//
// The process-wide values DataDir, IniFileName and DefaultDataDir are read by the rest of
// the program; TXDataFolder (the non-visual half of the application wizard) sets them.
// Folder values use "/" and end in "/". Portable mode (CardModeActive) never reads or writes
// the registry. GUI thread only. Nothing here throws; registry errors are swallowed.
#pragma once

#include <string>

// The working folder; empty until a folder passed the folder test.
extern std::string DataDir;
// DataDir + the settings sub-folder, created on disk; empty while DataDir is empty.
extern std::string IniFileName;
// The base of the default working folder; the program entry sets it (StandardDataDir).
// While it is empty the wizard takes StandardDataDir.
extern std::string DefaultDataDir;
// The folder that holds "card.ini" and, in portable mode, the data: AppDir() while empty.
// A program started from a copy elsewhere (and the tests) may point it somewhere else.
extern std::string ProgramFolderOverride;

// The user's application-data folder + "Korvane/Quellbox/".
std::string StandardDataDir();
// ProgramFolderOverride, else AppDir().
std::string ProgramFolder();

// True when the marker file holds a "CardMode" line (name without regard to case) whose
// trimmed value is a number above 0. A missing, unreadable or oversized file is false.
bool ReadCardMode(const std::string& fileName);
// ReadCardMode of ProgramFolder() + "card.ini"; the result is stored in CardModeActive.
bool IsCardMode();
// Writes "CardMode=1" (or "CardMode=0") as the whole content of the file, through a
// temporary file. True when the marker was written; never raises (XError holds a failure).
bool SetCardMode(const std::string& fileName, bool enabled);

// HKEY_CURRENT_USER "Software\" + regKey, value "DataFolder". Reading (key opened read-only)
// sets DataDir, with a trailing "/", when the value is there and not empty; writing stores
// DataDir, creating the key. Both do nothing in portable mode.
void ReadDataFolder(const std::string& regKey);
// The stored value as it stands (empty when missing, unreadable or in portable mode).
std::string StoredDataFolder(const std::string& regKey);
void WriteDataFolder(const std::string& regKey);

// The folder logic of the application wizard.
class TXDataFolder {
public:
    virtual ~TXDataFolder() = default;

    std::string RegKey;         // below HKEY_CURRENT_USER "Software\"; "Korvane\Quellbox\"
    std::string DataExt;        // folder appended to the base folder
    std::string IniExt;         // folder appended to the working folder for the settings
    bool AllowReadOnly = false; // accept an existing working folder that cannot be written

    // Set by the folder test: the folder is used although it cannot be written.
    bool ReadOnlyFolder() const { return readOnlyFolder_; }

    // Finds, creates and tests the working folder; sets DataDir and IniFileName (both
    // empty, and code 14 with the folder as text in XError, when no usable folder exists).
    bool FindDataFolder();

private:
    bool TestFolder();

    bool readOnlyFolder_ = false;
};
