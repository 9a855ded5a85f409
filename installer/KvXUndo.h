// The uninstall log (format 3000, file extension ".ui3"): a header record copied from the
// setup data at install time, and the undo records of the install (and copies of its
// uninstall-only objects), which the uninstall run replays from the last to the first.
// TKvXUndoList holds the logs of one install, indexed by LogIndex.
//
// Uninstall log header record (entry -900), little-endian; strings and streams with a 64-bit
// length (KvClasses.h):
//    1 Version i32 (3000 written)  2 LanguageId i32  3 RequiresAdmin u8
//    4 RegisterInLocalMachine u8   5 SkipUninstallEntry u8  6 LogReserved u8
//    7 OfferCleanFolders u8        8 DisplayName  9 UninstallKey  10 MutexNames
//   11 ProgramName  12 WindowTitles  13 InstallFolder  14 UninstallerPath  15 LogName
//   16 DataText (strings)          17-20 Color1..Color4 i32   21 WizardBitmap (stream)
// The records follow as entries 1 to n, written in format 3000 (no LogIndex byte).
//
// GUI thread; failures answer false as in KvXCustomUI.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/XClasses.h"
#include "installer/KvXCustomUI.h"

class TKvXUndo : public TKvXCustomUI {
public:
    static constexpr int32_t kLogVersion = 3000;

    TKvXUndo();

    int32_t LanguageId = 0;
    bool RequiresAdmin = false;
    bool RegisterInLocalMachine = false;
    bool SkipUninstallEntry = false;
    uint8_t LogReserved = 0;
    bool OfferCleanFolders = false;  // list leftover folders after the uninstall
    std::string DisplayName;
    std::string UninstallKey;
    std::string MutexNames;
    std::string ProgramName;
    std::string WindowTitles;
    std::string InstallFolder;    // "<install>" at uninstall
    std::string UninstallerPath;  // "<logexe>" at uninstall
    std::string LogName;          // "<logname>" at uninstall; the file the log is saved to
    std::string DataText;
    int32_t Color1 = 0;
    int32_t Color2 = 0;
    int32_t Color3 = 0;
    int32_t Color4 = 0;
    TMemoryStream WizardBitmap;

    [[nodiscard]] bool LoadHeader(TStream& stream) override;
    [[nodiscard]] bool SaveHeader(TStream& stream) override;
    // Clears the macros; moves kv::ProgramFilesDir to the home folder when it is not writable
    // and no administrator is required; "<install>", "<logexe>" and "<logname>" := InstallFolder,
    // UninstallerPath and LogName expanded.
    void InitMacros() override;

    // Saves this log to fileName, keeping the records of an older log there: the old
    // records first (in their stored order, duplicates collapsed), then this log's; a record
    // equal to one of this log is dropped from the old ones. An old file that does not read
    // whole is first kept aside under a free name beside it (its records read before the
    // failure are still merged) and the result is false, though this log is saved; when it
    // cannot be moved aside, nothing is saved and XError holds the system's reason
    // (XErrorReason), as after a save that failed.
    bool SaveToFileMerge(const std::string& fileName);
    // The name the unreadable old log of SaveToFileMerge was kept under (empty when none).
    const std::string& KeptAsideName() const { return keptAside_; }

    // The uninstall run: with full, first the autostart entries of the removed files go;
    // then every record from the last to the first is executed, and each that succeeds is
    // removed from the log. Progress through OnProgress. True when every record went; the
    // records that failed stay in Objects.
    bool Execute(bool full);
    // The folders the installation made, as this log's folder records name them (each with
    // its "/"): what Execute reaches below them it reaches by handles (InstalledFolders).
    std::vector<std::string> InstalledFolderRecords() const;

private:
    std::string keptAside_;
};

// The logs one install writes, indexed by LogIndex; owns them.
class TKvXUndoList : public TObjectList {
public:
    TKvXUndoList() : TObjectList(true) {}
    TKvXUndo* Items(int index) const { return static_cast<TKvXUndo*>(TObjectList::Items(index)); }
};
