/*
 * Implements the folder and single-file install-script objects. Each override of Assign, IsEqual,
 * ReadFields and WriteFields calls its base first and then handles its own fields, so a record
 * holds the base's fields before the class's own. Each Execute starts with BeginExecute and
 * PathsUsable, asks the overwrite decision where the object writes a file, then works on the file
 * system. The folder object and the file-writing objects leave a delete record as undo when
 * CreateUndo is set. Failures go to ErrorObject with the path; declined writes set Skipped.
 */
#include "installer/KvXInstFileObjects.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/XErrors.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStreams.h"
#include "foundation/XSysUtils.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstOverwrite.h"
#include "installer/KvXInstTypes.h"
#include "platform/FileSystem.h"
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

using namespace kvinst;

namespace {

constexpr const char* kPayloadTable = "files";
constexpr int32_t kPayloadKind = 4;  // payload entries are stored as kind -4

// Mode of an installed payload: programs (ELF or a script) may be started.
unsigned PayloadMode(int fd)
{
    char head[4] = {};
    // Reads at offset 0 of the file just written, whatever the handle's position.
    const int64_t n = platform::ReadHandleAt(fd, head, sizeof head, 0);
    if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return 0755;
    // Example: a file starting "#!/bin/sh" gets 0755. A one-byte file fails both tests and gets
    // 0644.
    if (n >= 2 && head[0] == '#' && head[1] == '!') return 0755;
    return 0644;
}

// The permission bits an existing regular file has, else def.
unsigned ModeOrDefault(const std::string& path, unsigned def)
{
    platform::TFileStatus st;
    // The owner-write bit is added, so an existing 0444 file is replaced as 0644. A missing or
    // non-regular path gives def.
    if (platform::FileStatus(path, st) && st.Regular()) return st.Mode | 0200;
    return def;
}

}  // namespace

// ---- folders ----

TKvXInstFolderObject::TKvXInstFolderObject() { TypeCode = kInstFolderObject; }

void TKvXInstFolderObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    // Folder is copied only from a folder-derived source; any other source leaves just the common
    // part assigned.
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
    if (!PathsUsable(keFolderNotCreated, {&Folder})) return false;
    int reason = 0;
    // The reason MakeFolders reports goes with the error.
    if (!MakeFolders(Folder, CreateUndo, &reason)) {
        ErrorObject.SetError(keFolderNotCreated, reason, Folder, false);
        return false;
    }
    // The undo record, when CreateUndo is set, removes the folder again.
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
    if (!PathsUsable(keFolderNotCreated, {&Folder})) return false;
    // An empty folder that is removed succeeds at once.
    if (RemoveReachedEmptyFolder(Folder)) return true;
    const bool keepFilled = Text.find(kInstKeepFilledTag) != std::string::npos;
    // errno is read straight after the failed removal, before any other call can change it. POSIX
    // rmdir reports a non-empty folder as ENOTEMPTY or EEXIST, and ENOENT means it is already
    // gone. Without the tag, every failed removal answers false.
    return keepFilled && (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT);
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
    // Guards self-assignment: clearing PayloadStream first would empty the stream being copied
    // from.
    if (!s || s == this) return;
    FileVersion = s->FileVersion;
    PayloadIndex = s->PayloadIndex;
    Size = s->Size;
    Date = s->Date;
    OverwriteMode = s->OverwriteMode;
    SourceFile = s->SourceFile;
    // Only the pointer is copied; the container stays owned elsewhere.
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
    if (!PathsUsable(keFileNotCreated, {&FileName})) return false;
    // A declined overwrite answers false with Skipped set and no error code.
    if (!OverwriteDecision(OverwriteMode, FileName, FileVersion, Date)) {
        Skipped = true;
        return false;
    }
    bool ok = false;
    bool damaged = false;  // the package cannot give the payload, wherever it were written
    int reason = 0;        // the system's error number of a save that it refused
    try {
        const TKvXResCustomRDObject* table = Container ? Container->Tables().FindTable(kPayloadTable) : nullptr;
        // Example: with a table of 3 entries, PayloadIndex 3 is damaged. Without a Container there
        // is neither table nor damage, so the file fails as not created with reason 0.
        damaged = Container && (!table || PayloadIndex < 0 || static_cast<uint32_t>(PayloadIndex) >= table->GetCount());
        // An empty name or a folder path is never written and falls through to the not-created
        // error.
        if (table && !damaged && !FileName.empty() && FileName.back() != '/') {
            TKvXResEntry entry;
            table->GetEntry(static_cast<uint32_t>(PayloadIndex), entry);
            // This save's own reason: a failure recorded before (another step's) would stay.
            XError.Clear();
            ok = SaveFileThroughTemp(FileName, 0644, [&](TStream& out) {
                // A file stream is required for the handle that mode and date are set on; any
                // other stream fails the save.
                auto* file = dynamic_cast<TFileStream*>(&out);
                if (!file || !Container->ExtractEntry(kPayloadKind, entry, out)) return false;
                // The mode is taken from the bytes just extracted.
                if (!platform::SetHandleMode(file->Handle(), PayloadMode(file->Handle()))) return false;
                if (Date > 0) (void)SetFileDosDate(file->Handle(), Date);  // a date that cannot be set is kept
                return true;
            });
            if (!ok) {
                // Taken before the payload is read again: that read clears XError.
                if (const int32_t code = XErrorReasonCode()) reason = code;
                // Not written: a payload that does not even read into memory is damaged.
                TMemoryStream check;
                // Extracting again into memory tells a damaged package apart from a file that
                // could not be written.
                damaged = !Container->ExtractEntry(kPayloadKind, entry, check);
            }
        }
    } catch (const std::exception&) {
        // An exception keeps whatever damage was already found.
        ok = false;
    }
    if (!ok) {
        // The system's reason of a save that it refused goes with the file's failure.
        ErrorObject.SetError(damaged ? keDamagedContainer : keFileNotCreated, damaged ? 0 : reason, FileName, false);
        return false;
    }
    // The undo record is made only after the file is in place.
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
    if (!PathsUsable(keFileNotCreated, {&FileName})) return false;
    // An empty version and a zero date are passed, so the decision has neither to compare.
    if (!OverwriteDecision(OverwriteMode, FileName, std::string(), 0)) {
        Skipped = true;
        return false;
    }
    std::string error;
    int err = 0;
    if (FileName.empty() || FileName.back() == '/' ||
        !platform::WriteFileAtomic(FileName, Content, ModeOrDefault(FileName, 0644), error, &err)) {
        ErrorObject.SetError(keFileNotCreated, err, FileName, false);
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
    if (!PathsUsable(keFileNotCreated, {&FileName, &Source})) return false;
    int err = 0;
    const TFileStep step = CopyFileWithDecision(OverwriteMode, Source, FileName, &err);
    // Set on every run, so a later run clears an earlier skip.
    Skipped = step == TFileStep::Skipped;
    // A copy the system refused is told with its reason (a full disk, a file-size limit).
    if (step == TFileStep::Failed && err != 0) ErrorObject.SetError(keFileNotCreated, err, FileName, false);
    // Skipped and failed both answer false; only a finished copy makes an undo record.
    if (step != TFileStep::Done) return false;
    MakeDeleteFileUndo(undoRecord);
    return true;
}

TKvXInstDelFileObject::TKvXInstDelFileObject() { TypeCode = kInstDelFileObject; }

bool TKvXInstDelFileObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    // No undo record is made.
    return PathsUsable(keFileNotCreated, {&FileName}) && DeleteReachedFile(FileName);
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
    if (!PathsUsable(keFileNotCreated, {&FileName, &Source})) return false;
    const TFileStep step = RenameFileWithDecision(OverwriteMode, Source, FileName);
    Skipped = step == TFileStep::Skipped;
    // Unlike the copy, a finished rename leaves no undo record.
    return step == TFileStep::Done;
}
