/*
 * Carries four kinds of script object through one cycle. Assign copies the fields, IsEqual
 * compares them, and ExpandMacros fills in macros. ReadFields and WriteFields put each object's
 * own fields after the base class's part in one fixed order. Execute always calls BeginExecute
 * first and then acts: it starts a program with an argument vector, leaves a system setting
 * untouched, writes a profile entry, or resolves a window message to a number and sends or posts
 * it. No Execute here fills its undo record.
 */
#include "installer/KvXInstProgramObjects.h"

#include <optional>

#include "foundation/XStrUtils.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTypes.h"
#include "platform/ProfileFile.h"
#include "platform/Shell.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowMessages.h"
#include "shared/KvString.h"
#include "shared/KvWindows.h"

QB_IMPLEMENT_CLASS(TKvXInstExecuteObject, TKvXInstCustomFileObject)
QB_IMPLEMENT_CLASS(TKvXInstSysParametersObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstSysProfilesObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstMessageObject, TKvXInstCustomObject)

namespace {

// An empty text is no string at all: the profile calls then delete.
std::optional<std::string> OrNone(const std::string& s) { return s.empty() ? std::nullopt : std::optional(s); }

}  // namespace

// ---- execute ----

TKvXInstExecuteObject::TKvXInstExecuteObject() { TypeCode = kInstExecuteObject; }

// The base part is copied from any source, but the execute fields only from another execute
// object, so assigning another kind of object leaves them as they were.
void TKvXInstExecuteObject::Assign(const TPersistent* source)
{
    TKvXInstCustomFileObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstExecuteObject*>(source)) {
        Parameters = s->Parameters;
        WorkDir = s->WorkDir;
        Minimized = s->Minimized;
    }
}

// Once the base comparison has held, the static_cast takes other as an execute object; the three
// own fields must then match as well.
bool TKvXInstExecuteObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomFileObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstExecuteObject*>(other);
    return o->Parameters == Parameters && o->WorkDir == WorkDir && o->Minimized == Minimized;
}

void TKvXInstExecuteObject::ExpandMacros()
{
    TKvXInstCustomFileObject::ExpandMacros();
    ExpandText(Parameters);
    ExpandPath(WorkDir);
}

// The reading order must stay that of WriteFields: Parameters, WorkDir, then one byte for
// Minimized, right after the base part. Any other order misreads every stored record.
void TKvXInstExecuteObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomFileObject::ReadFields(version, stream);
    Parameters = ReadStr(stream);
    WorkDir = ReadStr(stream);
    Minimized = ReadBool(stream);
}

void TKvXInstExecuteObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomFileObject::WriteFields(version, stream);
    WriteStr(stream, Parameters);
    WriteStr(stream, WorkDir);
    WriteBool(stream, Minimized);
}

bool TKvXInstExecuteObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    platform::TProcessStart start;
    // The name is trimmed and unquoted before the empty check, so a FileName of only blanks gives
    // false without starting anything.
    start.Program = Unquote(Trim(FileName));
    if (start.Program.empty()) return false;
    start.Arguments = platform::SplitArgumentText(Parameters);
    // Without WorkDir the program runs in its own folder, without the trailing backslash: for
    // C:\App\setup.exe that is C:\App.
    start.Folder = WorkDir.empty() ? RemoveBackslash(kvinst::FolderOf(start.Program)) : WorkDir;
    int exitCode = 0;
    std::string error;
    // Only RunProgram's answer is returned; exitCode and error stay local, so the program's exit
    // code never makes the step fail.
    return platform::RunProgram(start, exitCode, error);
}

// ---- system parameters ----

TKvXInstSysParametersObject::TKvXInstSysParametersObject() { TypeCode = kInstSysParametersObject; }

void TKvXInstSysParametersObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstSysParametersObject*>(source)) {
        Mode = s->Mode;
        Action = s->Action;
        Param = s->Param;
    }
}

bool TKvXInstSysParametersObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstSysParametersObject*>(other);
    return o->Mode == Mode && o->Action == Action && o->Param == Param;
}

void TKvXInstSysParametersObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Mode = ReadU8(stream);
    Action = ReadI32(stream);
    Param = ReadI32(stream);
}

void TKvXInstSysParametersObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteU8(stream, Mode);
    WriteI32(stream, Action);
    WriteI32(stream, Param);
}

// Only BeginExecute runs, so Mode, Action and Param are stored and compared but never acted on,
// and the step always succeeds.
bool TKvXInstSysParametersObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    return true;
}

// ---- profiles ----

TKvXInstSysProfilesObject::TKvXInstSysProfilesObject() { TypeCode = kInstSysProfilesObject; }

// Returns right after the base copy when source is another kind of object or this object itself,
// so a self-assignment copies no string onto itself.
void TKvXInstSysProfilesObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    const auto* s = dynamic_cast<const TKvXInstSysProfilesObject*>(source);
    if (!s || s == this) return;
    Kind = s->Kind;
    Section = s->Section;
    Key = s->Key;
    Value = s->Value;
    ProfileFile = s->ProfileFile;
}

bool TKvXInstSysProfilesObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstSysProfilesObject*>(other);
    return o->Kind == Kind && o->Section == Section && o->Key == Key && o->Value == Value &&
           o->ProfileFile == ProfileFile;
}

// ProfileFile goes through path expansion, while Section, Key and Value are expanded as text, so a
// macro in Value becomes part of the written entry.
void TKvXInstSysProfilesObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    ExpandText(Section);
    ExpandText(Key);
    ExpandText(Value);
    ExpandPath(ProfileFile);
}

void TKvXInstSysProfilesObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Kind = ReadU8(stream);
    Section = ReadStr(stream);
    Key = ReadStr(stream);
    Value = ReadStr(stream);
    ProfileFile = ReadStr(stream);
}

void TKvXInstSysProfilesObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteU8(stream, Kind);
    WriteStr(stream, Section);
    WriteStr(stream, Key);
    WriteStr(stream, Value);
    WriteStr(stream, ProfileFile);
}

bool TKvXInstSysProfilesObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    // An empty Section answers false before any file name is built or anything is written.
    if (Section.empty()) return false;
    // A file without a folder lies in the Windows folder, as the profile functions place it.
    const std::string file =
        ProfileFile.find('/') == std::string::npos && !ProfileFile.empty() ? platform::WindowsFolder() + ProfileFile
                                                                           : ProfileFile;
    std::string error;
    // Kinds 0 and 2 replace a whole section and so need a non-empty Value. Kinds 1 and 3 pass an
    // empty Key or Value as no string, which makes the call delete. Kinds 2 and 3 also need a
    // file: an empty ProfileFile answers false, and a name with no '/' such as app.ini is joined
    // to the Windows folder. The error text is dropped.
    switch (Kind) {
        case 0: return !Value.empty() && platform::WriteProfileSection(Section, Value, error);
        case 1: return platform::WriteProfileString(Section, OrNone(Key), OrNone(Value), error);
        case 2: return !Value.empty() && !file.empty() && platform::WritePrivateProfileSection(Section, Value, file, error);
        case 3: return !file.empty() && platform::WritePrivateProfileString(Section, OrNone(Key), OrNone(Value), file, error);
        default: return false;
    }
}

// ---- window messages ----

TKvXInstMessageObject::TKvXInstMessageObject() { TypeCode = kInstMessageObject; }

void TKvXInstMessageObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    const auto* s = dynamic_cast<const TKvXInstMessageObject*>(source);
    if (!s || s == this) return;
    ClassName = s->ClassName;
    WindowTitle = s->WindowTitle;
    MessageName = s->MessageName;
    Msg = s->Msg;
    Timeout = s->Timeout;
    WParam = s->WParam;
    LParam = s->LParam;
    Mode = s->Mode;
    Broadcast = s->Broadcast;
}

bool TKvXInstMessageObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstMessageObject*>(other);
    return o->ClassName == ClassName && o->WindowTitle == WindowTitle && o->MessageName == MessageName &&
           o->Msg == Msg && o->Timeout == Timeout && o->WParam == WParam && o->LParam == LParam && o->Mode == Mode &&
           o->Broadcast == Broadcast;
}

// Msg and WParam are stored as signed 32-bit numbers and cast back here, which keeps every bit:
// 4294967295 is written as -1 and read back as 4294967295.
void TKvXInstMessageObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    ClassName = ReadStr(stream);
    WindowTitle = ReadStr(stream);
    MessageName = ReadStr(stream);
    Msg = static_cast<uint32_t>(ReadI32(stream));
    Timeout = ReadI32(stream);
    WParam = static_cast<uint32_t>(ReadI32(stream));
    LParam = ReadI32(stream);
    Mode = ReadU8(stream);
    Broadcast = ReadBool(stream);
}

void TKvXInstMessageObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, ClassName);
    WriteStr(stream, WindowTitle);
    WriteStr(stream, MessageName);
    WriteI32(stream, static_cast<int32_t>(Msg));
    WriteI32(stream, Timeout);
    WriteI32(stream, static_cast<int32_t>(WParam));
    WriteI32(stream, LParam);
    WriteU8(stream, Mode);
    WriteBool(stream, Broadcast);
}

bool TKvXInstMessageObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    // A non-empty MessageName wins over Msg and is registered to get its number. An id of 0, from
    // Msg 0 without a name or from a registration that gives 0, answers false and sends nothing.
    const uint32_t id = MessageName.empty() ? Msg : platform::RegisterWindowMessage(MessageName);
    if (id == 0) return false;
    // A broadcast reaches every window of this user: no class and no title to match.
    const std::string cls = Broadcast ? std::string() : ClassName;
    const std::string title = Broadcast ? std::string() : WindowTitle;
    // The send and post results are discarded, and a Mode other than 0, 1 or 2 sends nothing, yet
    // the step still answers true.
    switch (Mode) {
        case 0: (void)SendToWindows(cls, title, id, WParam, LParam); break;
        // Only Mode 1 passes Timeout, in milliseconds, together with SMTO_NORMAL; the other modes
        // ignore it.
        case 1: (void)SendToWindowsTimeout(cls, title, id, WParam, LParam, SMTO_NORMAL, Timeout); break;
        case 2: (void)PostToWindows(cls, title, id, WParam, LParam); break;
        default: break;
    }
    return true;
}
