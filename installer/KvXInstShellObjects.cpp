/*
 * Implements the install objects for program groups, shell links and settings-file properties.
 * Each Execute calls BeginExecute, resolves its path, acts, and on success with CreateUndo set
 * returns an undo record of the matching delete class for the created item. Group and link names
 * are resolved through PathBelow, which keeps them below the special folder, while settings files
 * are checked with PathsUsable. The three delete objects never return undo records and succeed
 * when their target is already gone. The read and write methods call the parent first, so each
 * class's fields follow its parent's in the stream.
 */
#include "installer/KvXInstShellObjects.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "foundation/XErrors.h"
#include "foundation/XShellUtils.h"
#include "foundation/XSysUtils.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTypes.h"
#include "platform/DesktopEntry.h"
#include "platform/FileSystem.h"
#include "shared/KvClasses.h"
#include "shared/KvMessages.h"
#include "shared/KvShellUtils.h"

QB_IMPLEMENT_CLASS(TKvXInstCustomGroupObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstGroupObject, TKvXInstCustomGroupObject)
QB_IMPLEMENT_CLASS(TKvXInstDelGroupObject, TKvXInstGroupObject)
QB_IMPLEMENT_CLASS(TKvXInstIconObject, TKvXInstCustomGroupObject)
QB_IMPLEMENT_CLASS(TKvXInstDelIconObject, TKvXInstCustomGroupObject)
QB_IMPLEMENT_CLASS(TKvXInstCustomXIniObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstXIniObject, TKvXInstCustomXIniObject)
QB_IMPLEMENT_CLASS(TKvXInstDelXIniObject, TKvXInstCustomXIniObject)

namespace {

// Settings files are written compressed, as the program writes them.
constexpr bool kCompressSettings = true;

// A name below a folder with "\" read as "/": true when its parts hold at least one name and
// none is "." or "..".
bool PlainNames(const std::string& below)
{
    // Empty parts, as in "Prog//App/", are skipped rather than rejected. An empty string or "/"
    // alone has no named part and gives false, and "Prog/./x" gives false because of its "." part.
    bool anyName = false;
    for (size_t start = 0; start < below.size();) {
        // When no further slash exists, find returns npos, which is clamped to the size so the
        // last part runs to the end of the string.
        const size_t slash = std::min(below.find('/', start), below.size());
        const std::string part = below.substr(start, slash - start);
        if (part == "." || part == "..") return false;
        anyName = anyName || !part.empty();
        start = slash + 1;
    }
    return anyName;
}

std::string WithSlashes(std::string name)
{
    // Only backslashes are turned into slashes; every other character stays as it is.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

bool IsUsableGroupName(const std::string& name)
{
    const std::string below = WithSlashes(name);
    // A drive is a letter followed by ':' in the first two places, as in "c:/x" or "C:Prog". The
    // cast to unsigned char keeps bytes above 127 valid input for isalpha.
    const bool drive = below.size() >= 2 && below[1] == ':' && std::isalpha(static_cast<unsigned char>(below[0]));
    // For example, "Programs\..\x" becomes "Programs/../x" and is rejected because of its ".."
    // part.
    return !below.empty() && below.front() != '/' && !drive && PlainNames(below);
}

kvinst::TKvPathFit GroupPathFit(const std::string& name, const std::string& folder)
{
    // The folder gets a backslash appended while the name keeps slashes, so FolderPathFit receives
    // mixed separators.
    return kvinst::FolderPathFit(IncludeBackslash(folder) + WithSlashes(name));
}

// ---- special folders ----

void TKvXInstCustomGroupObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    // Only SpecialFolder is handled at this level; the parent copies the common fields.
    if (const auto* s = dynamic_cast<const TKvXInstCustomGroupObject*>(source)) SpecialFolder = s->SpecialFolder;
}

bool TKvXInstCustomGroupObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomObject::IsEqual(other) &&
           static_cast<const TKvXInstCustomGroupObject*>(other)->SpecialFolder == SpecialFolder;
}

void TKvXInstCustomGroupObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    SpecialFolder = ReadI32(stream);
}

void TKvXInstCustomGroupObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteI32(stream, SpecialFolder);
}

std::string TKvXInstCustomGroupObject::PathBelow(const std::string& name) const
{
    // An unknown special-folder id gives an empty folder, and the whole result is then empty.
    const std::string folder = GetSpecialFolder(SpecialFolder);
    if (folder.empty()) return std::string();
    std::string below = WithSlashes(name);
    // Leading separators are stripped here rather than rejected. A name made only of slashes
    // erases to empty, which PlainNames then refuses.
    below.erase(0, below.find_first_not_of('/'));
    // The name is appended directly to the folder text, with no separator added between them.
    return PlainNames(below) ? folder + below : std::string();
}

TKvXInstGroupObject::TKvXInstGroupObject() { TypeCode = kInstGroupObject; }

void TKvXInstGroupObject::Assign(const TPersistent* source)
{
    TKvXInstCustomGroupObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstGroupObject*>(source)) GroupName = s->GroupName;
}

bool TKvXInstGroupObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomGroupObject::IsEqual(other) &&
           static_cast<const TKvXInstGroupObject*>(other)->GroupName == GroupName;
}

void TKvXInstGroupObject::ExpandMacros()
{
    TKvXInstCustomGroupObject::ExpandMacros();
    ExpandText(GroupName);
}

void TKvXInstGroupObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomGroupObject::ReadFields(version, stream);
    GroupName = ReadStr(stream);
}

void TKvXInstGroupObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomGroupObject::WriteFields(version, stream);
    WriteStr(stream, GroupName);
}

bool TKvXInstGroupObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    const std::string folder = PathBelow(GroupName);
    // A group that was there before (one picked from the list, even an empty one) is not the
    // install's to remove.
    const bool there = !folder.empty() && kvinst::IsRealFolder(RemoveBackslash(folder));
    int reason = 0;
    // An empty folder means PathBelow refused the name, so the error reports GroupName, since
    // there is no path to report.
    if (folder.empty() || !kvinst::MakeFolders(folder, CreateUndo, &reason)) {
        ErrorObject.SetError(keFolderNotCreated, reason, folder.empty() ? GroupName : folder, false);
        return false;
    }
    // Only a folder that this call created gets an undo record, so a folder that was already there
    // is left in place on undo.
    if (CreateUndo && !there) {
        auto undo = NewUndoRecord<TKvXInstDelFolderObject>();
        undo->Folder = folder;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelGroupObject::TKvXInstDelGroupObject() { TypeCode = kInstDelGroupObject; }

bool TKvXInstDelGroupObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    const std::string folder = PathBelow(GroupName);
    if (folder.empty()) {
        ErrorObject.SetError(keFolderNotCreated, 0, GroupName, false);
        return false;
    }
    // A folder that does not exist counts as already removed.
    if (!kvinst::IsRealFolder(RemoveBackslash(folder))) return true;
    // The result of RemoveEmptyFolder becomes the object's result.
    return platform::RemoveEmptyFolder(folder);
}

// ---- shell links ----

TKvXInstIconObject::TKvXInstIconObject() { TypeCode = kInstIconObject; }

void TKvXInstIconObject::Assign(const TPersistent* source)
{
    TKvXInstCustomGroupObject::Assign(source);
    const auto* s = dynamic_cast<const TKvXInstIconObject*>(source);
    // The parent's fields are copied first; the link fields are skipped when the source is of
    // another class or is this same object.
    if (!s || s == this) return;
    IconIndex = s->IconIndex;
    DesktopShortcut = s->DesktopShortcut;
    LinkName = s->LinkName;
    Description = s->Description;
    Target = s->Target;
    Arguments = s->Arguments;
    WorkDir = s->WorkDir;
}

bool TKvXInstIconObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomGroupObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstIconObject*>(other);
    return o->IconIndex == IconIndex && o->DesktopShortcut == DesktopShortcut && o->LinkName == LinkName &&
           o->Description == Description && o->Target == Target && o->Arguments == Arguments && o->WorkDir == WorkDir;
}

void TKvXInstIconObject::ExpandMacros()
{
    TKvXInstCustomGroupObject::ExpandMacros();
    ExpandText(LinkName);
    ExpandPath(Target);
    ExpandText(Arguments);
    ExpandPath(WorkDir);
}

void TKvXInstIconObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomGroupObject::ReadFields(version, stream);
    IconIndex = ReadI32(stream);
    DesktopShortcut = ReadBool(stream);
    LinkName = ReadStr(stream);
    Description = ReadStr(stream);
    Target = ReadStr(stream);
    Arguments = ReadStr(stream);
    WorkDir = ReadStr(stream);
}

void TKvXInstIconObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomGroupObject::WriteFields(version, stream);
    WriteI32(stream, IconIndex);
    WriteBool(stream, DesktopShortcut);
    WriteStr(stream, LinkName);
    WriteStr(stream, Description);
    WriteStr(stream, Target);
    WriteStr(stream, Arguments);
    WriteStr(stream, WorkDir);
}

bool TKvXInstIconObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    // A skipped desktop shortcut counts as success and produces no undo record.
    if (DesktopShortcut && !kvinst::CreateDesktopShortcut) return true;  // the user did not want it
    const std::string link = PathBelow(LinkName);
    // The file name is derived even when the link is empty; in that case it is not used, because
    // the error reports LinkName instead.
    const std::string file = platform::ShellLinkFileName(link);
    XError.Clear();  // the link's own reason, not an earlier step's
    try {
        // Throwing sends an unusable link name through the same error path as a failed write.
        if (link.empty()) throw EFCreateError(LinkName);
        // The special folder itself always exists where links are kept; a fresh desktop may
        // not have made it yet.
        (void)kvinst::MakeFolders(GetSpecialFolder(SpecialFolder), CreateUndo);
        // The uninstaller is no mail program: its link stays out of the desktop's categories.
        const bool uninstaller = !kvinst::MacroLogExe.empty() && Unquote(Target) == kvinst::MacroLogExe;
        if (uninstaller)
            kv::CreateShellLink(link, Description, Target, Arguments, WorkDir, std::string(), IconIndex, std::string());
        else
            kv::CreateShellLink(link, Description, Target, Arguments, WorkDir, std::string(), IconIndex);
    } catch (const std::exception&) {
        // The system's reason of a write that it refused goes with the link's failure.
        const int reason = XErrorReasonCode();
        // The error names the resolved link file when there is one, and otherwise the raw
        // LinkName.
        ErrorObject.SetError(keFileNotCreated, reason, link.empty() ? LinkName : file, false);
        return false;
    }
    // The undo record names the file actually written, which may differ from the link name in its
    // extension.
    if (CreateUndo) {
        auto undo = NewUndoRecord<TKvXInstDelFileObject>();
        undo->FileName = file;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelIconObject::TKvXInstDelIconObject() { TypeCode = kInstDelIconObject; }

void TKvXInstDelIconObject::Assign(const TPersistent* source)
{
    TKvXInstCustomGroupObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstDelIconObject*>(source)) LinkName = s->LinkName;
}

bool TKvXInstDelIconObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomGroupObject::IsEqual(other) &&
           static_cast<const TKvXInstDelIconObject*>(other)->LinkName == LinkName;
}

void TKvXInstDelIconObject::ExpandMacros()
{
    TKvXInstCustomGroupObject::ExpandMacros();
    ExpandText(LinkName);
}

void TKvXInstDelIconObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomGroupObject::ReadFields(version, stream);
    LinkName = ReadStr(stream);
}

void TKvXInstDelIconObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomGroupObject::WriteFields(version, stream);
    WriteStr(stream, LinkName);
}

bool TKvXInstDelIconObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    const std::string file = platform::ShellLinkFileName(PathBelow(LinkName));
    // An empty file name is reported with the raw LinkName and code 0.
    if (file.empty()) {
        ErrorObject.SetError(keFileNotCreated, 0, LinkName, false);
        return false;
    }
    // A link that is already absent counts as removed.
    if (!kvinst::FileEntryExists(file)) return true;
    return platform::RemoveFile(file);
}

// ---- settings files ----

void TKvXInstCustomXIniObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    const auto* s = dynamic_cast<const TKvXInstCustomXIniObject*>(source);
    // Like the link object, this returns early for a source of another class and for assignment to
    // itself.
    if (!s || s == this) return;
    FileName = s->FileName;
    ObjectName = s->ObjectName;
    ClassName = s->ClassName;
    PropertyName = s->PropertyName;
}

bool TKvXInstCustomXIniObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstCustomXIniObject*>(other);
    return o->FileName == FileName && o->ObjectName == ObjectName && o->ClassName == ClassName &&
           o->PropertyName == PropertyName;
}

void TKvXInstCustomXIniObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    // ObjectName and ClassName are not expanded, only FileName and PropertyName.
    ExpandPath(FileName);
    ExpandText(PropertyName);
}

void TKvXInstCustomXIniObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    FileName = ReadStr(stream);
    ObjectName = ReadStr(stream);
    ClassName = ReadStr(stream);
    PropertyName = ReadStr(stream);
}

void TKvXInstCustomXIniObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, FileName);
    WriteStr(stream, ObjectName);
    WriteStr(stream, ClassName);
    WriteStr(stream, PropertyName);
}

TKvXInstXIniObject::TKvXInstXIniObject() { TypeCode = kInstXIniObject; }

void TKvXInstXIniObject::Assign(const TPersistent* source)
{
    TKvXInstCustomXIniObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstXIniObject*>(source)) {
        Value = s->Value;
        Mode = s->Mode;
    }
}

bool TKvXInstXIniObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomXIniObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstXIniObject*>(other);
    return o->Value == Value && o->Mode == Mode;
}

void TKvXInstXIniObject::ExpandMacros()
{
    TKvXInstCustomXIniObject::ExpandMacros();
    ExpandText(Value);
}

void TKvXInstXIniObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomXIniObject::ReadFields(version, stream);
    Value = ReadStr(stream);
    Mode = ReadU8(stream);
}

void TKvXInstXIniObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomXIniObject::WriteFields(version, stream);
    WriteStr(stream, Value);
    WriteU8(stream, Mode);
}

bool TKvXInstXIniObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    // An empty PropertyName fails here before any file is touched.
    if (!PathsUsable(keFileNotCreated, {&FileName}) || PropertyName.empty()) return false;
    // Both names must be given. Without them, an existing file skips the header check and a
    // missing file is not created.
    const bool named = !ObjectName.empty() && !ClassName.empty();
    const std::string header = "object " + ObjectName + ": " + ClassName;
    std::string text;
    bool ok = false;
    try {
        if (kvinst::FileEntryExists(FileName)) {
            text = ReadObjectTextFile(FileName);
            if (named) {
                // The header is searched anywhere in the text, not only on the first line. Mode 1
                // is passed on as the flag that keeps an existing value.
                text = text.find(header) != std::string::npos
                           ? SetObjectTextProperty(text, PropertyName, Value, Mode == 1)
                           : std::string();  // another object's file: leave it alone
            }
        } else if (named) {
            // For example, ObjectName "Opts", ClassName "TOpts", PropertyName "Lang" and Value
            // "en" give "object Opts: TOpts", then "  Lang = en", then "end", with CRLF between
            // the lines.
            text = header + "\r\n  " + PropertyName + " = " + Value + "\r\nend";
        }
        // Empty text gives false without writing anything; this happens for another object's file,
        // for a missing file without names, and for a file that reads as empty.
        ok = !text.empty() && WriteObjectTextFile(text, FileName, kCompressSettings);
    } catch (const std::exception&) {
        // Any exception from reading or writing the file turns into a false result.
        ok = false;
    }
    // The undo record copies only the names, not Value, so undoing removes the property whatever
    // value it held.
    if (ok && CreateUndo) {
        auto undo = NewUndoRecord<TKvXInstDelXIniObject>();
        undo->FileName = FileName;
        undo->ObjectName = ObjectName;
        undo->ClassName = ClassName;
        undo->PropertyName = PropertyName;
        undoRecord = std::move(undo);
    }
    return ok;
}

TKvXInstDelXIniObject::TKvXInstDelXIniObject() { TypeCode = kInstDelXIniObject; }

bool TKvXInstDelXIniObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    if (!PathsUsable(keFileNotCreated, {&FileName})) return false;
    // An empty PropertyName or a missing file leaves nothing to remove, so the result is true.
    if (PropertyName.empty() || !kvinst::FileEntryExists(FileName)) return true;
    try {
        const std::string text = ReadObjectTextFile(FileName);
        // A file that reads as empty is left unwritten, and the result is true.
        if (text.empty()) return true;
        const std::string changed = RemoveObjectTextProperty(text, PropertyName);
        // An empty result from RemoveObjectTextProperty leaves the file unwritten and counts as
        // success.
        if (changed.empty()) return true;
        return WriteObjectTextFile(changed, FileName, kCompressSettings);
    } catch (const std::exception&) {
        // Any exception from reading or writing gives false, with no error code recorded.
        return false;
    }
}
