#include "installer/KvXInstFileObjects.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/XSafeSave.h"
#include "foundation/XSysUtils.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstOverwrite.h"
#include "installer/KvXInstTypes.h"
#include "platform/PlatformFiles.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"

QB_IMPLEMENT_CLASS(TKvXInstFolderObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstDelFolderObject, TKvXInstFolderObject)
QB_IMPLEMENT_CLASS(TKvXInstCustomFileObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstFileObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstTextFileObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstCopyFileObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstDelFileObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstRenameFileObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstCustomFilesObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstCopyFilesObject, TKvXInstCustomFilesObject)
QB_IMPLEMENT_CLASS(TKvXInstDelFilesObject, TKvXInstCustomFilesObject)
QB_IMPLEMENT_CLASS(TKvXInstRenameFilesObject, TKvXInstCustomFilesObject)

using namespace kvinst;

namespace {

constexpr const char* kPayloadTable = "files";
constexpr int32_t kPayloadKind = 4;  // payload entries are stored as kind -4

// How one file step ended.
enum class TStep { Done, Skipped, Failed };

// Mode of an installed payload: programs (ELF or a script) may be started.
unsigned PayloadMode(int fd)
{
    char head[4] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return 0755;
    if (n >= 2 && head[0] == '#' && head[1] == '!') return 0755;
    return 0644;
}

// The permission bits an existing regular file has, else def.
unsigned ModeOrDefault(const std::string& path, unsigned def)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return (st.st_mode & 07777) | S_IWUSR;
    return def;
}

TStep CopyOneFile(uint8_t mode, const std::string& source, std::string& target)
{
    if (!OverwriteDecision(mode, target, VersionText(FileVersionOf(source)), FileDateOf(source))) return TStep::Skipped;
    int err = 0;
    std::string error;
    return platform::CopyFileReplacing(source, target, err, error) ? TStep::Done : TStep::Failed;
}

// The rename replaces an existing target in one step, so a rename that fails keeps it (and a
// rename onto itself keeps the file).
TStep RenameOneFile(uint8_t mode, const std::string& source, std::string& target)
{
    if (!OverwriteDecision(mode, target, VersionText(FileVersionOf(source)), FileDateOf(source))) return TStep::Skipped;
    if (!FileEntryExists(source)) return TStep::Failed;
    if (source == target) return TStep::Done;
    if (FileEntryExists(target)) DeleteHelpCompanions(target);
    return std::rename(source.c_str(), target.c_str()) == 0 ? TStep::Done : TStep::Failed;
}

// Counts of a mask operation.
struct TMaskTally {
    int Failed = 0;
    int Skipped = 0;
    bool Unpaired = false;  // a rename mask without partner (stops the operation)
    void Add(TStep s)
    {
        if (s == TStep::Failed) ++Failed;
        if (s == TStep::Skipped) ++Skipped;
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

void DeleteByMasks(const std::string& folder, const std::vector<std::string>& masks, bool subFolders, TMaskTally& t)
{
    if (subFolders)
        for (const std::string& sub : SubFolderNames(folder)) DeleteByMasks(folder + sub + "/", masks, true, t);
    for (const std::string& mask : masks)
        for (const std::string& name : Matching(folder, mask, false))
            if (!DeleteOneFile(folder + name)) ++t.Failed;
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
            t.Add(CopyOneFile(mode, source + name, to));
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
            t.Add(RenameOneFile(mode, folder + name, to));
        }
    }
}

}  // namespace

// ---- folders ----

TKvXInstFolderObject::TKvXInstFolderObject() { TypeCode = kInstFolderObject; }

void TKvXInstFolderObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstFolderObject*>(source)) Folder = s->Folder;
}

bool TKvXInstFolderObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomObject::IsEqual(other) && static_cast<const TKvXInstFolderObject*>(other)->Folder == Folder;
}

void TKvXInstFolderObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    ExpandPath(Folder);
}

void TKvXInstFolderObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Folder = ReadStr(stream);
}

void TKvXInstFolderObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, Folder);
}

bool TKvXInstFolderObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (Folder.empty() || !ForceDirs(Folder)) {
        ErrorObject.SetError(keFolderNotCreated, 0, Folder, false);
        return false;
    }
    if (CreateUndo) {
        auto undo = NewUndoRecord<TKvXInstDelFolderObject>();
        undo->Folder = Folder;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelFolderObject::TKvXInstDelFolderObject() { TypeCode = kInstDelFolderObject; }

bool TKvXInstDelFolderObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    return !Folder.empty() && ::rmdir(Folder.c_str()) == 0;
}

// ---- one file ----

void TKvXInstCustomFileObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCustomFileObject*>(source)) FileName = s->FileName;
}

bool TKvXInstCustomFileObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomObject::IsEqual(other) &&
           static_cast<const TKvXInstCustomFileObject*>(other)->FileName == FileName;
}

void TKvXInstCustomFileObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    ExpandPath(FileName);
}

void TKvXInstCustomFileObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    FileName = ReadStr(stream);
}

void TKvXInstCustomFileObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, FileName);
}

void TKvXInstCustomFileObject::MakeDeleteFileUndo(std::unique_ptr<TKvXInstCustomObject>& undoRecord) const
{
    if (!CreateUndo) return;
    auto undo = NewUndoRecord<TKvXInstDelFileObject>();
    undo->FileName = FileName;
    undoRecord = std::move(undo);
}

TKvXInstFileObject::TKvXInstFileObject() { TypeCode = kInstFileObject; }

void TKvXInstFileObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFileObject::Assign(source);
    const auto* s = dynamic_cast<const TKvXInstFileObject*>(source);
    if (!s || s == this) return;
    FileVersion = s->FileVersion;
    PayloadIndex = s->PayloadIndex;
    Size = s->Size;
    Date = s->Date;
    OverwriteMode = s->OverwriteMode;
    SourceFile = s->SourceFile;
    Container = s->Container;
    PayloadStream.Clear();
    PayloadStream.WriteBuffer(s->PayloadStream.Memory(), static_cast<int64_t>(s->PayloadStream.DataString().size()));
    PayloadStream.SetPosition(0);
}

bool TKvXInstFileObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFileObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstFileObject*>(other);
    return o->FileVersion == FileVersion && o->PayloadIndex == PayloadIndex && o->Size == Size &&
           SameDouble(o->Date, Date) && o->OverwriteMode == OverwriteMode;
}

void TKvXInstFileObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFileObject::ReadFields(version, stream);
    FileVersion = ReadStr(stream);
    PayloadIndex = ReadI32(stream);
    Size = ReadI32(stream);
    Date = ReadDouble(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstFileObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFileObject::WriteFields(version, stream);
    WriteStr(stream, FileVersion);
    WriteI32(stream, PayloadIndex);
    WriteI32(stream, Size);
    WriteDouble(stream, Date);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (!OverwriteDecision(OverwriteMode, FileName, FileVersion, Date)) {
        Skipped = true;
        return false;
    }
    bool ok = false;
    try {
        const TKvXResCustomRDObject* table = Container ? Container->Tables().FindTable(kPayloadTable) : nullptr;
        if (table && PayloadIndex >= 0 && !FileName.empty() && FileName.back() != '/') {
            TKvXResEntry entry;
            table->GetEntry(static_cast<uint32_t>(PayloadIndex), entry);
            ok = SaveFileThroughTemp(FileName, 0644, [&](TStream& out) {
                auto* file = dynamic_cast<TFileStream*>(&out);
                if (!file || !Container->ExtractEntry(kPayloadKind, entry, out)) return false;
                if (::fchmod(file->Handle(), PayloadMode(file->Handle())) != 0) return false;
                if (Date > 0) (void)SetFileDosDate(file->Handle(), Date);  // a date that cannot be set is kept
                return true;
            });
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        ErrorObject.SetError(keFileNotCreated, 0, FileName, false);
        return false;
    }
    MakeDeleteFileUndo(undoRecord);
    return true;
}

TKvXInstTextFileObject::TKvXInstTextFileObject() { TypeCode = kInstTextFileObject; }

void TKvXInstTextFileObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFileObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstTextFileObject*>(source)) {
        TextKey = s->TextKey;
        OverwriteMode = s->OverwriteMode;
        Content = s->Content;
    }
}

bool TKvXInstTextFileObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFileObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstTextFileObject*>(other);
    return o->TextKey == TextKey && o->OverwriteMode == OverwriteMode && o->Content == Content;
}

void TKvXInstTextFileObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFileObject::ReadFields(version, stream);
    TextKey = ReadStr(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstTextFileObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFileObject::WriteFields(version, stream);
    WriteStr(stream, TextKey);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstTextFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (!OverwriteDecision(OverwriteMode, FileName, std::string(), 0)) {
        Skipped = true;
        return false;
    }
    std::string error;
    if (FileName.empty() || FileName.back() == '/' ||
        !platform::WriteFileAtomic(FileName, Content, ModeOrDefault(FileName, 0644), error)) {
        ErrorObject.SetError(keFileNotCreated, 0, FileName, false);
        return false;
    }
    MakeDeleteFileUndo(undoRecord);
    return true;
}

TKvXInstCopyFileObject::TKvXInstCopyFileObject() { TypeCode = kInstCopyFileObject; }

void TKvXInstCopyFileObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFileObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCopyFileObject*>(source)) {
        Source = s->Source;
        OverwriteMode = s->OverwriteMode;
    }
}

bool TKvXInstCopyFileObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFileObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstCopyFileObject*>(other);
    return o->Source == Source && o->OverwriteMode == OverwriteMode;
}

void TKvXInstCopyFileObject::ExpandMacros()
{
    TKvXInstCustomFileObject::ExpandMacros();
    ExpandPath(Source);
}

void TKvXInstCopyFileObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFileObject::ReadFields(version, stream);
    Source = ReadStr(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstCopyFileObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFileObject::WriteFields(version, stream);
    WriteStr(stream, Source);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstCopyFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    const TStep step = CopyOneFile(OverwriteMode, Source, FileName);
    Skipped = step == TStep::Skipped;
    if (step != TStep::Done) return false;
    MakeDeleteFileUndo(undoRecord);
    return true;
}

TKvXInstDelFileObject::TKvXInstDelFileObject() { TypeCode = kInstDelFileObject; }

bool TKvXInstDelFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    return DeleteOneFile(FileName);
}

TKvXInstRenameFileObject::TKvXInstRenameFileObject() { TypeCode = kInstRenameFileObject; }

void TKvXInstRenameFileObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFileObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstRenameFileObject*>(source)) {
        Source = s->Source;
        OverwriteMode = s->OverwriteMode;
    }
}

bool TKvXInstRenameFileObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFileObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstRenameFileObject*>(other);
    return o->Source == Source && o->OverwriteMode == OverwriteMode;
}

void TKvXInstRenameFileObject::ExpandMacros()
{
    TKvXInstCustomFileObject::ExpandMacros();
    ExpandPath(Source);
}

void TKvXInstRenameFileObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFileObject::ReadFields(version, stream);
    Source = ReadStr(stream);
    OverwriteMode = ReadU8(stream);
}

void TKvXInstRenameFileObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFileObject::WriteFields(version, stream);
    WriteStr(stream, Source);
    WriteU8(stream, OverwriteMode);
}

bool TKvXInstRenameFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    const TStep step = RenameOneFile(OverwriteMode, Source, FileName);
    Skipped = step == TStep::Skipped;
    return step == TStep::Done;
}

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
