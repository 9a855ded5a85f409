/*
 * Works out the program's working folder and keeps the process-wide folder values. Portable mode
 * is read from the marker file beside the program; in that mode the data sits beside the program
 * and the registry helpers return at once. Otherwise FindDataFolder takes the stored registry
 * value, or builds the default below the application-data folder and stores it back. Either way
 * the folder is created and tested for writing before DataDir and IniFileName are kept. IsCardMode
 * runs first because the registry helpers read the CardModeActive it sets.
 */
#include "ui/XDataFolder.h"

#include <exception>

#include "foundation/XErrors.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTextIO.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

std::string DataDir;
std::string IniFileName;
std::string DefaultDataDir;
std::string ProgramFolderOverride;

namespace {

constexpr const char* kCardFile = "card.ini";
constexpr const char* kDataFolderValue = "DataFolder";
// A marker file is one short line; anything larger is no marker of ours.
constexpr int64_t kMaxCardFileSize = 64 * 1024;

std::string RegistryPath(const std::string& regKey) { return "\\Software\\" + regKey; }

}  // namespace

std::string StandardDataDir() { return platform::AppDataFolder() + "Korvane/Quellbox/"; }

std::string ProgramFolder()
{
    // The override gets a trailing delimiter so that a file name such as card.ini can be appended
    // directly.
    return ProgramFolderOverride.empty() ? AppDir() : IncludeTrailingPathDelimiter(ProgramFolderOverride);
}

bool ReadCardMode(const std::string& fileName)
{
    try {
        if (!IsFile(fileName)) return false;
        std::string text;
        // Reading is capped at kMaxCardFileSize. Any exception from loading or parsing ends in
        // false below.
        LoadTextFromFile(fileName, text, kMaxCardFileSize);
        TStringList lines;
        lines.SetText(text);
        // For example " 1 " gives 1 and so true, while "abc", "0" or "-1" give false.
        return StrToIntDef(Trim(lines.Values("CardMode")), 0) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsCardMode()
{
    // The cached flag is what StoredDataFolder and WriteDataFolder consult.
    CardModeActive = ReadCardMode(ProgramFolder() + kCardFile);
    return CardModeActive;
}

bool SetCardMode(const std::string& fileName, bool enabled)
{
    try {
        const std::string line = enabled ? "CardMode=1\r\n" : "CardMode=0\r\n";
        return SaveFileThroughTemp(fileName, 0644, [&](TStream& s) {
            s.WriteString(line);
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

std::string StoredDataFolder(const std::string& regKey)
{
    // An empty result means no stored folder, which makes FindDataFolder build the default.
    if (CardModeActive) return std::string();
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    std::string value;
    if (!reg.OpenKeyReadOnly(RegistryPath(regKey)) || !reg.ReadString(kDataFolderValue, value)) return std::string();
    return value;
}

void ReadDataFolder(const std::string& regKey)
{
    const std::string value = StoredDataFolder(regKey);
    // An empty value leaves DataDir untouched. FindDataFolder has cleared DataDir beforehand, so
    // it then falls back to the default.
    if (!value.empty()) DataDir = IncludeTrailingPathDelimiter(value);
}

void WriteDataFolder(const std::string& regKey)
{
    if (CardModeActive) return;
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    if (reg.OpenKey(RegistryPath(regKey), true)) (void)reg.WriteString(kDataFolderValue, DataDir);
}

bool TXDataFolder::FindDataFolder()
{
    // Both are cleared first so that a failed search leaves them empty and an empty registry value
    // can be detected.
    DataDir.clear();
    IniFileName.clear();
    if (IsCardMode()) {
        // For example, program folder "/opt/q/" with DataExt "Data" gives "/opt/q/Data/".
        DataDir = IncludeTrailingPathDelimiter(ProgramFolder() + DataExt);
    } else {
        ReadDataFolder(RegKey);
        if (DataDir.empty()) {
            const std::string base = DefaultDataDir.empty() ? StandardDataDir() : DefaultDataDir;
            DataDir = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base) + DataExt);
            // The default is stored so that the next start reads the same folder from the
            // registry.
            WriteDataFolder(RegKey);
        }
    }
    if (!TestFolder()) {
        // The folder name goes into XError before DataDir is cleared.
        XError.SetError(xeWrite, 0, DataDir, false);
        DataDir.clear();
        return false;
    }
    // IniFileName is a folder: DataDir + IniExt with a trailing "/". Failing to create it is
    // ignored.
    IniFileName = IncludeTrailingPathDelimiter(DataDir + IniExt);
    (void)ForceDirs(IniFileName);
    return true;
}

bool TXDataFolder::TestFolder()
{
    readOnlyFolder_ = false;
    (void)ForceDirs(DataDir);
    if (IsFolderWritable(DataDir)) return true;
    // A read-only folder is accepted only with AllowReadOnly, and only when the path exists and is
    // not a file.
    if (!AllowReadOnly || !FileOrDirExists(DataDir) || IsFile(DataDir)) return false;
    readOnlyFolder_ = true;
    return true;
}
