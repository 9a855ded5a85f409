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

std::vector<std::string> Matching(const std::string& folder, const std::string& mask, bool regularOnly)
{
    std::vector<std::string> names;
    for (const std::string& name : FileEntryNames(folder)) {
        if (!MatchesMask(name, mask)) continue;
        if (regularOnly && !IsFile(folder + name)) continue;
        names.push_back(name);
    }
    return names;
}

// The folders are walked by handles, the sub-folders of each first, and every file is looked
// at and deleted relative to its folder's handle: a sub-folder exchanged with a link while the
// deletion runs is never entered through it. A folder that could not be walked whole may keep
// matching files, which counts as a failure; one that is not there holds none.
void DeleteByMasks(const std::string& folder, const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (!IsAbsolutePath(folder)) return;  // never the folder the program happens to run in
    const bool whole = platform::WalkFolders(folder, subFolders, [&](int at) {
        for (const std::string& mask : masks)
            for (const std::string& name : FileEntryNamesIn(at))
                if (MatchesMask(name, mask) && !DeleteOneFileIn(at, name)) ++t.Failed;
    });
    platform::TFileStatus st;
    if (!whole && (platform::FileStatus(folder, st) ? st.Folder() : errno != ENOENT && errno != ENOTDIR)) ++t.Failed;
}

void CopyByMasks(uint8_t mode, const std::string& source, const std::string& target,
                 const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (subFolders)
        for (const std::string& sub : SubFolderNames(source))
            CopyByMasks(mode, source + sub + "/", target + sub + "/", masks, true, t);
    for (const std::string& mask : masks) {
        const std::vector<std::string> names = Matching(source, mask, true);
        if (names.empty()) continue;
        if (!ForceDirs(target)) {
            t.Failed += static_cast<int>(names.size());
            continue;
        }
        for (const std::string& name : names) {
            std::string to = target + name;
            t.Add(CopyFileWithDecision(mode, source + name, to));
        }
    }
}

void RenameByMasks(uint8_t mode, const std::string& folder, const std::vector<std::string>& oldMasks,
                   const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (subFolders)
        for (const std::string& sub : SubFolderNames(folder)) {
            RenameByMasks(mode, folder + sub + "/", oldMasks, masks, true, t);
            if (t.Unpaired) return;
        }
    for (size_t i = 0; i < oldMasks.size(); ++i) {
        const std::vector<std::string> names = Matching(folder, oldMasks[i], false);
        if (names.empty()) continue;
        if (i >= masks.size()) {
            t.Unpaired = true;
            return;
        }
        const std::string ext = MaskExtension(masks[i]);
        for (const std::string& name : names) {
            std::string to = ChangeFileExt(folder + name, ext);
            t.Add(RenameFileWithDecision(mode, folder + name, to));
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
    CopyByMasks(OverwriteMode, IncludeTrailingPathDelimiter(SourceFolder), IncludeTrailingPathDelimiter(Folder),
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
    RenameByMasks(OverwriteMode, IncludeTrailingPathDelimiter(Folder), SplitMasks(OldMasks), SplitMasks(Masks),
                  SubFolders, t);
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
