#include "installer/KvXInstFileObjects.h"

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/XSysUtils.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstOverwrite.h"
#include "installer/KvXInstTypes.h"
#include "platform/FileSystem.h"
#include "platform/FolderRemoval.h"
#include "shared/KvMessages.h"

QB_IMPLEMENT_CLASS(TKvXInstCustomFilesObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstCopyFilesObject, TKvXInstCustomFilesObject)
QB_IMPLEMENT_CLASS(TKvXInstDelFilesObject, TKvXInstCustomFilesObject)
QB_IMPLEMENT_CLASS(TKvXInstRenameFilesObject, TKvXInstCustomFilesObject)

using namespace kvinst;

namespace {

// Counts of a mask operation.
struct TMaskTally {
    int Failed = 0;
    int Skipped = 0;
    bool Unpaired = false;  // a rename mask without partner (stops the operation)
    void Add(TFileStep s)
    {
        if (s == TFileStep::Failed) ++Failed;
        if (s == TFileStep::Skipped) ++Skipped;
    }
};

// The files (no links, no folders) of the folder whose names match the mask.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& mask)
{
    std::vector<std::string> names;
    for (const std::string& name : FileEntryNames(folder))
        if (MatchesMask(name, mask) && IsFile(folder + name)) names.push_back(name);
    return names;
}

// The folder is reached as every removal reaches it (from the install folder, no link and no
// mount followed below it), its tree is walked by handles, the sub-folders of each first, and
// every file is looked at and deleted relative to its folder's handle: a sub-folder exchanged
// with a link while the deletion runs is never entered through it, and a folder where
// something is mounted is not the installation's. A folder that could not be reached or walked
// whole may keep matching files, which counts as a failure; one that is not there holds none.
void DeleteByMasks(const std::string& folder, const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (!IsAbsolutePath(folder)) return;  // never the folder the program happens to run in
    const int at = OpenReachedFolder(folder);
    if (at < 0) {
        if (errno != ENOENT && errno != ENOTDIR) ++t.Failed;
        return;
    }
    const bool whole = platform::WalkOpenFolder(at, subFolders, [&](int in) {
        for (const std::string& mask : masks)
            for (const std::string& name : FileEntryNamesIn(in))
                if (MatchesMask(name, mask) && !DeleteOneFileIn(in, name)) ++t.Failed;
    });
    if (!whole) ++t.Failed;
}

// The target folders are made and written by handles from the folder the top target is
// reached from (ReachedFrom): a sub-folder of the install folder exchanged with a link during
// the copy is never written through; the copy into it fails.
void CopyByMasks(uint8_t mode, const std::string& from, const std::string& source, const std::string& target,
                 const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (subFolders)
        for (const std::string& sub : SubFolderNames(source))
            CopyByMasks(mode, from, source + sub + "/", target + sub + "/", masks, true, t);
    for (const std::string& mask : masks) {
        const std::vector<std::string> names = MatchingFiles(source, mask);
        if (names.empty()) continue;
        const TFolderHandle at(ForceDirs(from) ? platform::MakeFolderBelow(from, target, 0777) : -1);
        if (at.Get() < 0) {
            t.Failed += static_cast<int>(names.size());
            continue;
        }
        for (const std::string& name : names) {
            std::string to = target + name;
            t.Add(CopyFileWithDecision(mode, source + name, to, nullptr, at.Get()));
        }
    }
}

// Each folder's files are listed and renamed by the handle of the folder, reached from the
// folder the top folder is reached from: a sub-folder exchanged with a link meanwhile is never
// renamed in (that counts as a failure).
void RenameByMasks(uint8_t mode, const std::string& from, const std::string& folder,
                   const std::vector<std::string>& oldMasks, const std::vector<std::string>& masks, bool subFolders,
                   TMaskTally& t)
{
    if (subFolders)
        for (const std::string& sub : SubFolderNames(folder)) {
            RenameByMasks(mode, from, folder + sub + "/", oldMasks, masks, true, t);
            if (t.Unpaired) return;
        }
    const TFolderHandle at(platform::OpenFolderBelow(from, folder));
    if (at.Get() < 0) {
        if (errno == ELOOP || errno == EXDEV) ++t.Failed;
        return;  // nothing there, nothing to rename
    }
    const std::vector<std::string> entries = FileEntryNamesIn(at.Get());
    for (size_t i = 0; i < oldMasks.size(); ++i) {
        std::vector<std::string> names;
        for (const std::string& name : entries)
            if (MatchesMask(name, oldMasks[i])) names.push_back(name);
        if (names.empty()) continue;
        if (i >= masks.size()) {
            t.Unpaired = true;
            return;
        }
        const std::string ext = MaskExtension(masks[i]);
        for (const std::string& name : names) {
            std::string to = ChangeFileExt(folder + name, ext);
            t.Add(RenameFileWithDecision(mode, folder + name, to, at.Get()));
        }
    }
}

}  // namespace

// ---- files by masks ----

void TKvXInstCustomFilesObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCustomFilesObject*>(source)) {
        SubFolders = s->SubFolders;
        Folder = s->Folder;
        Masks = s->Masks;
    }
}

bool TKvXInstCustomFilesObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstCustomFilesObject*>(other);
    return o->SubFolders == SubFolders && o->Folder == Folder && o->Masks == Masks;
}

void TKvXInstCustomFilesObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    ExpandPath(Folder);
}

void TKvXInstCustomFilesObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Folder = ReadStr(stream);
    Masks = ReadStr(stream);
    SubFolders = ReadBool(stream);
}

void TKvXInstCustomFilesObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, Folder);
    WriteStr(stream, Masks);
    WriteBool(stream, SubFolders);
}

TKvXInstCopyFilesObject::TKvXInstCopyFilesObject() { TypeCode = kInstCopyFilesObject; }

void TKvXInstCopyFilesObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFilesObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCopyFilesObject*>(source)) {
        SourceFolder = s->SourceFolder;
        OverwriteMode = s->OverwriteMode;
    }
}

bool TKvXInstCopyFilesObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFilesObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstCopyFilesObject*>(other);
    return o->SourceFolder == SourceFolder && o->OverwriteMode == OverwriteMode;
}

void TKvXInstCopyFilesObject::ExpandMacros()
{
    TKvXInstCustomFilesObject::ExpandMacros();
    ExpandPath(SourceFolder);
}

void TKvXInstCopyFilesObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFilesObject::ReadFields(version, stream);
    SourceFolder = ReadStr(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstCopyFilesObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFilesObject::WriteFields(version, stream);
    WriteStr(stream, SourceFolder);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstCopyFilesObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (!PathsUsable(keFolderNotCreated, {&Folder, &SourceFolder})) return false;
    TMaskTally t;
    const std::string target = ReachedPath(IncludeTrailingPathDelimiter(Folder));
    CopyByMasks(OverwriteMode, ReachedFrom(target), IncludeTrailingPathDelimiter(SourceFolder), target,
                SplitMasks(Masks), SubFolders, t);
    if (t.Failed > 0 || t.Skipped > 0) {
        Skipped = t.Failed == 0;
        return false;
    }
    if (CreateUndo) {
        auto undo = NewUndoRecord<TKvXInstDelFilesObject>();
        undo->Folder = Folder;
        undo->Masks = Masks;
        undo->SubFolders = SubFolders;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelFilesObject::TKvXInstDelFilesObject() { TypeCode = kInstDelFilesObject; }

bool TKvXInstDelFilesObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    if (!PathsUsable(keFolderNotCreated, {&Folder})) return false;
    TMaskTally t;
    DeleteByMasks(IncludeTrailingPathDelimiter(Folder), SplitMasks(Masks), SubFolders, t);
    return t.Failed == 0;
}

TKvXInstRenameFilesObject::TKvXInstRenameFilesObject() { TypeCode = kInstRenameFilesObject; }

void TKvXInstRenameFilesObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFilesObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstRenameFilesObject*>(source)) {
        OldMasks = s->OldMasks;
        OverwriteMode = s->OverwriteMode;
    }
}

bool TKvXInstRenameFilesObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFilesObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstRenameFilesObject*>(other);
    return o->OldMasks == OldMasks && o->OverwriteMode == OverwriteMode;
}

void TKvXInstRenameFilesObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFilesObject::ReadFields(version, stream);
    OldMasks = ReadStr(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstRenameFilesObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFilesObject::WriteFields(version, stream);
    WriteStr(stream, OldMasks);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstRenameFilesObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    if (!PathsUsable(keFolderNotCreated, {&Folder})) return false;
    TMaskTally t;
    const std::string folder = ReachedPath(IncludeTrailingPathDelimiter(Folder));
    RenameByMasks(OverwriteMode, ReachedFrom(folder), folder, SplitMasks(OldMasks), SplitMasks(Masks), SubFolders, t);
    if (t.Unpaired) {
        // A mask that selects files but has no new extension: the script is wrong.
        ErrorObject.SetError(keScriptObjectFailed, 0, GetDisplayText(), false);
        return false;
    }
    if (t.Failed > 0 || t.Skipped > 0) {
        Skipped = t.Failed == 0;
        return false;
    }
    return true;
}
