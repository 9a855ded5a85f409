/*
 * Holds the uninstall log: header fields read and written in one fixed order, macro values set
 * from that header, merging with a log already on disk, and the undo run. The macro values in
 * kvinst and kv::ProgramFilesDir are shared globals. Loading another log resets them, so
 * SaveToFileMerge brackets that load with MacroGuard. Execute runs the records from the last to
 * the first and deletes each one that succeeds; the records left over are those still to undo.
 */
#include "installer/KvXUndo.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/XErrors.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTypes.h"
#include "installer/KvXMacros.h"
#include "installer/KvXRecordIO.h"
#include "shared/KvClasses.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"

namespace {

using O = TKvXRecordIO;

// Keeps the run's macro values and the program-files folder across the load of another
// log (whose InitMacros would set them from its own header).
class MacroGuard {
public:
    // MacroPrevious is saved as well, so every macro global the guard knows about comes back when
    // the guard goes out of scope, whether the load succeeded or failed.
    MacroGuard()
        : values_{kvinst::MacroInstall, kvinst::MacroGroup,  kvinst::MacroOld,
                  kvinst::MacroPrevious, kvinst::MacroLogExe, kvinst::MacroLogName},
          programFiles_(kv::ProgramFilesDir)
    {
    }
    ~MacroGuard()
    {
        kvinst::MacroInstall = values_[0];
        kvinst::MacroGroup = values_[1];
        kvinst::MacroOld = values_[2];
        kvinst::MacroPrevious = values_[3];
        kvinst::MacroLogExe = values_[4];
        kvinst::MacroLogName = values_[5];
        kv::ProgramFilesDir = programFiles_;
    }
    MacroGuard(const MacroGuard&) = delete;
    MacroGuard& operator=(const MacroGuard&) = delete;

private:
    std::string values_[6];
    std::string programFiles_;
};

// A linear IsEqual scan; a merge therefore compares every old record with every current one.
bool ContainsEqual(const TKvXInstObjectList& list, const TKvXInstCustomObject* record)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Items(i)->IsEqual(record)) return true;
    }
    return false;
}

// Moves an unreadable log out of the way under a free name beside it ("X.ui3.bad", then
// "X.ui31.bad", ...). False when it could not be moved; the system's reason is then left in
// XError, as a save leaves its own (XErrorReason).
bool KeepAside(const std::string& fileName, std::string& keptAs)
{
    // When no free name can be found, the function answers false without setting XError here.
    try {
        keptAs = UniqueFileName(fileName + ".bad");
    } catch (const std::exception&) {
        return false;
    }
    if (std::rename(fileName.c_str(), keptAs.c_str()) == 0) return true;
    XError.SetError(xeWrite, errno, fileName, false);
    return false;
}

}  // namespace

TKvXUndo::TKvXUndo() { Version = kLogVersion; }

bool TKvXUndo::LoadHeader(TStream& stream)
{
    Objects.Clear();
    try {
        // The reading order must match SaveHeader field by field; reordering one side shifts every
        // later field. A stream that ends early raises, and the function answers false. By then
        // Objects is already cleared and the fields up to the failing one are overwritten.
        Version = O::ReadI32(stream);
        LanguageId = O::ReadI32(stream);
        RequiresAdmin = O::ReadBool(stream);
        RegisterInLocalMachine = O::ReadBool(stream);
        SkipUninstallEntry = O::ReadBool(stream);
        LogReserved = O::ReadU8(stream);
        OfferCleanFolders = O::ReadBool(stream);
        for (std::string* s : {&DisplayName, &UninstallKey, &MutexNames, &ProgramName, &WindowTitles, &InstallFolder,
                               &UninstallerPath, &LogName, &DataText})
            *s = O::ReadStr(stream);
        Color1 = O::ReadI32(stream);
        Color2 = O::ReadI32(stream);
        Color3 = O::ReadI32(stream);
        Color4 = O::ReadI32(stream);
        ReadLStream(stream, WizardBitmap);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXUndo::SaveHeader(TStream& stream)
{
    // The records are written in the version the header names.
    Version = kLogVersion;
    try {
        O::WriteI32(stream, Version);
        O::WriteI32(stream, LanguageId);
        O::WriteBool(stream, RequiresAdmin);
        O::WriteBool(stream, RegisterInLocalMachine);
        O::WriteBool(stream, SkipUninstallEntry);
        O::WriteU8(stream, LogReserved);
        O::WriteBool(stream, OfferCleanFolders);
        for (const std::string* s : {&DisplayName, &UninstallKey, &MutexNames, &ProgramName, &WindowTitles,
                                     &InstallFolder, &UninstallerPath, &LogName, &DataText})
            O::WriteStr(stream, *s);
        O::WriteI32(stream, Color1);
        O::WriteI32(stream, Color2);
        O::WriteI32(stream, Color3);
        O::WriteI32(stream, Color4);
        WriteLStream(stream, WizardBitmap);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TKvXUndo::InitMacros()
{
    TKvXCustomUI::InitMacros();
    // This must come before the expansions below, because the replaced folder changes "<pf>" and
    // "<kvui>" in InstallFolder, UninstallerPath and LogName.
    if (!RequiresAdmin && !kv::IsFolderWritable(kv::ProgramFilesDir)) kv::ProgramFilesDir = kv::HomeDir;
    kvinst::MacroInstall = kvinst::WithoutDotSegments(kvinst::ExpandMacroPath(InstallFolder));
    kvinst::MacroLogExe = kvinst::ExpandMacroPath(UninstallerPath);
    kvinst::MacroLogName = kvinst::ExpandMacroPath(LogName);
}

bool TKvXUndo::SaveToFileMerge(const std::string& fileName)
{
    keptAside_.clear();
    // With no log on disk, the current records are saved as they are.
    if (!FileOrDirExists(fileName)) return SaveToFile(fileName);

    bool whole = false;
    TKvXUndo old;
    {
        // Loading the old log runs its own macro setup; the braces end the guard before anything
        // is expanded for this log.
        MacroGuard guard;
        whole = old.LoadFromFile(fileName, true);
    }
    // Only an incompletely read log is moved aside. If it cannot be moved, nothing is saved and
    // keptAside_ stays empty.
    if (!whole && !KeepAside(fileName, keptAside_)) {
        keptAside_.clear();
        return false;
    }
    // Each old record goes to the front in turn, so the last one inserted ends up first. With old
    // [A, B] reversed to [B, A], the inserts give [A, B, new records...]: the old history stays
    // ahead of the new one.
    ReverseObjects(old.Objects);
    // The list stops owning its records so that each unique_ptr decides: a duplicate is freed, and
    // a new one passes to Objects. The Clear below then frees nothing twice.
    old.Objects.SetOwnsObjects(false);
    for (int i = 0; i < old.Objects.Count(); ++i) {
        std::unique_ptr<TKvXInstCustomObject> record(old.Objects.Items(i));
        if (!ContainsEqual(Objects, record.get())) Objects.Insert(0, record.release());
    }
    old.Objects.Clear();
    // A log that was read only partly is still saved with what was read, but the result is false.
    return SaveToFile(fileName) && whole;
}

std::vector<std::string> TKvXUndo::InstalledFolderRecords() const
{
    std::vector<std::string> folders;
    for (int i = 0; i < Objects.Count(); ++i) {
        const auto* folder = dynamic_cast<const TKvXInstDelFolderObject*>(Objects.Items(i));
        // Only absolute folders qualify, and the root is excluded: "/" stays "/" after the
        // delimiter is added and is dropped.
        if (folder && kvinst::IsAbsolutePath(folder->Folder) && IncludeTrailingPathDelimiter(folder->Folder) != "/")
            folders.push_back(IncludeTrailingPathDelimiter(folder->Folder));
    }
    return folders;
}

bool TKvXUndo::Execute(bool full)
{
    // A full run first removes autostart entries for every file the log will delete. Clones are
    // expanded so that the records keep their macros. A failure here is swallowed.
    if (full) {
        if (OnProgress) OnProgress(this, 10, 0, std::string());
        try {
            std::vector<std::string> removed;
            for (int i = 0; i < Objects.Count(); ++i) {
                const TKvXInstCustomObject* record = Objects.Items(i);
                if (record->TypeCode != kInstDelFileObject) continue;
                std::unique_ptr<TKvXInstCustomObject> copy = record->Clone();
                copy->ExpandMacros();
                removed.push_back(copy->GetDisplayText());
            }
            for (const std::string& file : removed) {
                if (!file.empty()) kv::RemoveAutoRunOf(file);
            }
        } catch (const std::exception&) {
            // The autostart cleanup never stops the uninstall.
        }
    }
    // Below the folders the installation made no link and no mount is followed, as below the
    // install folder (OpenReachedFolder).
    const kvinst::TInstalledFoldersScope installed(InstalledFolderRecords());
    // The records run from last to first, undoing the latest action first; deleting index i leaves
    // the lower indexes in place.
    for (int i = Objects.Count() - 1; i >= 0; --i) {
        TKvXInstCustomObject* record = Objects.Items(i);
        // n is read again in each pass. With four records that all succeed, progress reads 25, 33,
        // 50 and 100.
        const int n = Objects.Count();
        if (OnProgress)
            OnProgress(this, record->Stage, static_cast<int32_t>(std::lround((n - i) * 100.0 / n)),
                       record->GetDisplayText());
        // Undoing a record creates no undo record of its own; undo is produced but discarded.
        record->CreateUndo = false;
        std::unique_ptr<TKvXInstCustomObject> undo;
        bool done = false;
        try {
            done = record->Execute(undo);
        } catch (const std::exception&) {
            done = false;
        }
        // A failed or throwing record stays in Objects. The run answers true only when every
        // record succeeded.
        if (done) Objects.Delete(i);
    }
    return Objects.Count() == 0;
}
