// The setup data (format 3002): the script of an installation. A header record with the
// product's settings and texts, the install-script objects, and (in the container) the
// payload files. After a load the objects are filed into five section lists (Distribute) and
// the per-log lists are filled (AfterLoad). The version search (SearchPreviousVersions,
// FolderHoldsVersion), the uninstall entry (RegisterUninstall) and the install and import
// runs work on it.
//
// Setup data header record (entry -900), little-endian; strings and streams with a 64-bit
// length (KvClasses.h):
//    1 Version i32 (3002 written)     2 DefaultLanguage i32     3 Reserved1 i32
//    4 Reserved2 i32                  5-8 VersionMajor, VersionMinor, VersionRelease,
//    VersionBuild i32                 9 RequiresAdmin u8        10 RegisterInLocalMachine u8
//   11 SkipUninstallEntry u8         12 CreateUninstall u8      13 Reserved3 u8
//   14 Reserved4 u8                  15 OfferDesktopShortcut u8 16 Reserved5 u8
//   17 Reserved6 u8                  18 KeepFolder1 u8          19 KeepFolder2 u8
//   20-23 Color1..Color4 i32         24 LogReserved u8          25 OfferCleanFolders u8
//   26 DisplayNames  27 UninstallKeys  28 MutexNames  29 ProgramName  30 WindowTitles
//   31 LaunchVerb (only when Version >= 3002)  32 LaunchFile  33 LaunchParams
//   34 DefaultFolder  35 FolderName  36 GroupName  37 UninstallerPath  38 LogNames
//   39 DisplayIcons  40 DisplayVersions (only when Version > 3000)   (strings)
//   41 WizardBitmap  42 ExtraStream1  43 ExtraStream2                (streams)
// The lists are CR LF separated, line i for uninstall log i. The writer always writes
// version 3002 with every field, so what it writes reads back whole.
//
// Ownership: the section lists only refer to members of Objects. GUI thread; failures answer
// false as in KvXCustomUI.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/XStringList.h"
#include "installer/KvXCustomUI.h"

class TKvXUndo;

class TKvXInstall : public TKvXCustomUI {
public:
    static constexpr int32_t kSetupVersion = 3002;
    static constexpr int32_t kLogVersion = 3000;
    // The key below which uninstall entries live (under the chosen root).
    static constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    TKvXInstall();
    ~TKvXInstall() override;

    int32_t DefaultLanguage = 0;
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
    int32_t VersionMajor = 0;
    int32_t VersionMinor = 0;
    int32_t VersionRelease = 0;
    int32_t VersionBuild = 0;
    bool RequiresAdmin = false;
    bool RegisterInLocalMachine = false;  // the uninstall entry goes under HKEY_LOCAL_MACHINE
    bool SkipUninstallEntry = false;
    bool CreateUninstall = false;  // write logs, copy the uninstaller, register the entry
    uint8_t Reserved3 = 0;
    uint8_t Reserved4 = 0;
    bool OfferDesktopShortcut = false;
    uint8_t Reserved5 = 0;
    uint8_t Reserved6 = 0;
    bool KeepFolder1 = false;
    bool KeepFolder2 = false;
    int32_t Color1 = 0;
    int32_t Color2 = 0;
    int32_t Color3 = 0;
    int32_t Color4 = 0;
    uint8_t LogReserved = 0;
    bool OfferCleanFolders = false;
    std::string DisplayNames;
    std::string UninstallKeys;
    std::string MutexNames;
    std::string ProgramName;
    std::string WindowTitles;
    std::string LaunchVerb = "open";
    std::string LaunchFile;
    std::string LaunchParams;
    std::string DefaultFolder;
    std::string FolderName;
    std::string GroupName;
    std::string UninstallerPath;
    std::string LogNames;
    std::string DisplayIcons;
    std::string DisplayVersions;
    TMemoryStream WizardBitmap;
    TMemoryStream ExtraStream1;
    TMemoryStream ExtraStream2;

    int32_t UndoVersion = kLogVersion;  // Version of every log the install creates

    // Section lists (not owning), filled by Distribute.
    TKvXInstObjectList Searches{false};
    TKvXInstObjectList Imports{false};
    TKvXInstObjectList Texts{false};
    TKvXInstObjectList Components{false};
    TKvXInstObjectList InstallObjects{false};
    // One line per uninstall log, filled by AfterLoad.
    TStringList LogNameList;
    TStringList DisplayNameList;
    TStringList UninstallKeyList;
    TStringList DisplayIconList;
    TStringList DisplayVersionList;

    [[nodiscard]] bool LoadHeader(TStream& stream) override;
    [[nodiscard]] bool SaveHeader(TStream& stream) override;
    // Fills the five per-log lists (the product version as display version of log 0, every
    // list padded with its first line to the number of logs), then Distribute.
    bool AfterLoad() override;
    // Builder side: Distribute, then size, date and version of every file object from its
    // source file (or the size of its payload stream).
    bool BeforeSave() override;
    // Clears the macros; moves kv::ProgramFilesDir below the home folder when it is not
    // writable and no administrator is required; "<install>" := DefaultFolder expanded (with
    // a trailing "/"), "<group>" := GroupName.
    void InitMacros() override;

    // Files every object by its Stage: 1 Texts, 2 Components, 3 Searches, 4 Imports, any
    // other InstallObjects; then every text-file object gets its text (GetText).
    void Distribute();
    // Value of the first text object of Texts whose Key is key (case-sensitive) and whose
    // Language is 0 or languageId (with languageId 0: or CurrentLanguageId); empty when none.
    std::string GetText(int32_t languageId, const std::string& key) const;
    // GetText of key + the log index, else of key.
    std::string GetLogText(int32_t languageId, const std::string& key, int logIndex) const;

    // The version search: sets "<old>" and OldVersion (kind 0) and the previous-folder value
    // (kind 1) from the first matching search object of each kind.
    void SearchPreviousVersions();
    // Whether a search object of that kind finds a matching file in the folder.
    bool FolderHoldsVersion(const std::string& folder, uint8_t kind);

    // The root of the uninstall entries: HKEY_LOCAL_MACHINE when RegisterInLocalMachine is set
    // or the system predates the per-user entries, else HKEY_CURRENT_USER.
    uint32_t UninstallRoot() const;
    // The entry name RegisterUninstall chooses: an existing entry of the name (or name + "_i"
    // + n) whose UninstallString names the same log, else the first free one of those.
    static std::string ChooseUninstallKey(const std::string& name, const std::string& logName, uint32_t root,
                                          const TStringList& keys);
    // The names under kUninstallKey of the root (read-only), sorted, without duplicates.
    static void ReadUninstallKeys(uint32_t root, TStringList& keys);
    // Appends the objects that register log logIndex's uninstall entry (a key object, ten
    // string values, the last "UninstallString" = "<logexe>" and "<logname>" quoted) and an
    // uninstall-only deletion of the log file. keys: the existing entry names under the root.
    // Nothing unless CreateUninstall is set and SkipUninstallEntry is not.
    void RegisterUninstall(TKvXUndo& log, uint32_t root, int logIndex, const TStringList& keys);
    // The header of log index as the install writes it.
    void FillLogHeader(TKvXUndo& log, int index) const;

    // The install run on the open setup package (payloads are extracted from it at
    // BaseOffset): executes the install objects filtered by language, component and
    // conditions, reports failures by ErrorMode, collects the undo records into the logs and
    // saves them, and replays the cleanup records. False when the package is missing or an
    // object with ErrorMode 2 failed (then no log is written). Changes this setup data (it
    // appends and expands objects): run it once per load.
    bool Install(TStream* package);
    // After Install: the number of steps that failed and were shown as errors (ErrorMode 1 or
    // 2) and of logs that could not be saved; an install that went on past one is not whole.
    int32_t FailedSteps = 0;
    // The import run: the import objects whose "upgrade" range holds OldVersion; every
    // failure is shown.
    void Import();

protected:
    void NumberPayloads(int32_t& next) override;
    [[nodiscard]] bool WritePayloads(TKvXResStream& container) override;

private:
    void ClearSections();
};
