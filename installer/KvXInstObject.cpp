/*
 * Implements the part every install-script object shares: copying and comparing the common fields,
 * expanding Text, building new objects by class, and reading and writing the common record in
 * little-endian byte order. LoadFromStream and SaveToStream only wrap the virtual ReadFields and
 * WriteFields in a try block. Descendants extend those by calling the base first, so the common
 * fields always come before the class fields. Clone combines NewInstObject with Assign, and the
 * Execute of a class starts with BeginExecute and then checks its paths with PathsUsable before it
 * acts.
 */
#include "installer/KvXInstObject.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>

#include "installer/KvXInstFileUtils.h"
#include "installer/KvXMacros.h"
#include "shared/KvClasses.h"
#include "shared/KvMessages.h"

QB_IMPLEMENT_CLASS(TKvXInstCustomObject, TPersistent)
QB_IMPLEMENT_CLASS(TKvXInstObjectList, TObjectList)

namespace {

// The stored conditions: a set of 0..255.
constexpr int kConditionBytes = 32;
// Format versions up to this one carry no LogIndex byte.
constexpr int32_t kVersionWithoutLogIndex = 3000;

// Compares the four version parts one by one; IsEqual uses it for the run-time version range.
bool SameVersion(const TKvVersion& a, const TKvVersion& b)
{
    return a.Major == b.Major && a.Minor == b.Minor && a.Release == b.Release && a.Build == b.Build;
}

}  // namespace

void TKvXInstCustomObject::Assign(const TPersistent* source)
{
    const auto* s = dynamic_cast<const TKvXInstCustomObject*>(source);
    // A source outside this hierarchy, or the object itself, changes nothing. TypeCode is copied
    // as well, so the copy takes the source's code even where its own constructor set another.
    if (!s || s == this) return;
    TypeCode = s->TypeCode;
    LogIndex = s->LogIndex;
    ErrorMode = s->ErrorMode;
    Stage = s->Stage;
    Language = s->Language;
    Component = s->Component;
    UninstallOnly = s->UninstallOnly;
    CreateUndo = s->CreateUndo;
    Conditions = s->Conditions;
    Text = s->Text;
    VersionFrom = s->VersionFrom;
    VersionTo = s->VersionTo;
}

bool TKvXInstCustomObject::IsEqual(const TKvXInstCustomObject* other) const
{
    // Class identity is tested by the address of the class info, so a descendant never equals its
    // base even when the fields match. The descendants' static_cast depends on this check passing
    // first.
    return other && &other->ClassType() == &ClassType() && other->TypeCode == TypeCode &&
           other->LogIndex == LogIndex && other->ErrorMode == ErrorMode && other->Stage == Stage &&
           other->Language == Language && other->Component == Component &&
           other->UninstallOnly == UninstallOnly && other->CreateUndo == CreateUndo &&
           other->Conditions == Conditions && other->Text == Text && SameVersion(other->VersionFrom, VersionFrom) &&
           SameVersion(other->VersionTo, VersionTo);
}

void TKvXInstCustomObject::ExpandMacros() { ExpandText(Text); }

bool TKvXInstCustomObject::LoadFromStream(int32_t version, TStream& stream)
{
    // Any std::exception from a reader, such as the stream ending early, turns into false.
    try {
        ReadFields(version, stream);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXInstCustomObject::SaveToStream(int32_t version, TStream& stream) const
{
    try {
        WriteFields(version, stream);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TKvXInstCustomObject::ReadFields(int32_t version, TStream& stream)
{
    // The byte is read only for versions above 3000: version 3000 reads no byte and sets LogIndex
    // to 0, while version 3001 reads it first. Getting this wrong shifts every later field by one
    // byte.
    LogIndex = version > kVersionWithoutLogIndex ? ReadU8(stream) : 0;
    ErrorMode = ReadU8(stream);
    Stage = ReadU8(stream);
    Language = ReadI32(stream);
    Component = ReadU8(stream);
    UninstallOnly = ReadBool(stream);
    CreateUndo = ReadBool(stream);
    // All 32 bytes are consumed so that Text starts at the right offset, even though only the
    // first two are kept.
    std::array<uint8_t, kConditionBytes> set{};
    stream.ReadBuffer(set.data(), kConditionBytes);
    // For example, bytes 0x05 and 0x02 give 0x0205, which holds icAlways, icFolderHasNoVersion and
    // the extra bit 9.
    Conditions = TKvXInstConditions::FromBits(static_cast<uint16_t>(set[0] | (set[1] << 8)));
    Text = ReadStr(stream);
}

void TKvXInstCustomObject::WriteFields(int32_t version, TStream& stream) const
{
    // Must use the same test as ReadFields, or the reader and writer disagree about every
    // following byte.
    if (version > kVersionWithoutLogIndex) WriteU8(stream, LogIndex);
    WriteU8(stream, ErrorMode);
    WriteU8(stream, Stage);
    WriteI32(stream, Language);
    WriteU8(stream, Component);
    WriteBool(stream, UninstallOnly);
    WriteBool(stream, CreateUndo);
    // Zero-filled, so bytes 2 to 31 are always written as zeros.
    std::array<uint8_t, kConditionBytes> set{};
    // Continuing the example, 0x0205 is written back as 0x05, 0x00.
    const uint16_t bits = Conditions.ElementBits();
    set[0] = static_cast<uint8_t>(bits);
    set[1] = static_cast<uint8_t>(bits >> 8);
    stream.WriteBuffer(set.data(), kConditionBytes);
    WriteStr(stream, Text);
}

bool TKvXInstCustomObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    return true;
}

void TKvXInstCustomObject::BeginExecute()
{
    ErrorObject.ClearError();
    Skipped = false;
}

bool TKvXInstCustomObject::PathsUsable(int32_t code, std::initializer_list<const std::string*> paths) const
{
    for (const std::string* path : paths) {
        if (kvinst::IsAbsolutePath(*path)) continue;
        // An empty path is reported as two quote characters, so the message still shows which path
        // was refused.
        ErrorObject.SetError(code, 0, path->empty() ? std::string("\"\"") : *path, false);
        return false;
    }
    return true;
}

void InitUndoRecord(TKvXInstCustomObject& undo, const TKvXInstCustomObject& maker)
{
    undo.ErrorMode = 0;
    undo.UninstallOnly = true;
    undo.Conditions = TKvXInstConditions{icAlways};
    undo.Text.clear();
    undo.Stage = maker.Stage;
    undo.Language = maker.Language;
    undo.Component = maker.Component;
}

std::string TKvXInstCustomObject::GetDisplayText() const { return std::string(); }

std::unique_ptr<TKvXInstCustomObject> TKvXInstCustomObject::Clone() const
{
    // When the class cannot be created, Clone returns nullptr rather than an object that was never
    // assigned.
    std::unique_ptr<TKvXInstCustomObject> copy = NewInstObject(ClassType());
    if (copy) copy->Assign(this);
    return copy;
}

std::unique_ptr<TKvXInstCustomObject> NewInstObject(const TClassInfo& cls)
{
    if (!cls.CanCreate()) return nullptr;
    // made owns the object while the cast is tested, so a created object of a class outside this
    // hierarchy is deleted on the early return.
    std::unique_ptr<TObject> made(cls.Create());
    auto* object = dynamic_cast<TKvXInstCustomObject*>(made.get());
    if (!object) return nullptr;
    made.release();
    return std::unique_ptr<TKvXInstCustomObject>(object);
}

uint8_t TKvXInstCustomObject::ReadU8(TStream& stream)
{
    uint8_t v = 0;
    stream.ReadBuffer(&v, 1);
    return v;
}

bool TKvXInstCustomObject::ReadBool(TStream& stream) { return ReadU8(stream) != 0; }

int32_t TKvXInstCustomObject::ReadI32(TStream& stream)
{
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    // The bytes are assembled in uint32_t so that shifting into the top byte is well defined; four
    // 0xFF bytes give -1.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

std::string TKvXInstCustomObject::ReadStr(TStream& stream) { return ReadLString(stream); }

double TKvXInstCustomObject::ReadDouble(TStream& stream)
{
    uint8_t b[8];
    stream.ReadBuffer(b, 8);
    uint64_t u = 0;
    // The loop runs from byte 7 down to byte 0, so byte 0 ends up as the lowest byte; memcpy then
    // takes the bits unchanged as a double.
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void TKvXInstCustomObject::WriteDouble(TStream& stream, double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    stream.WriteBuffer(b, 8);
}

// The NaN case is needed because NaN never compares equal to itself.
bool TKvXInstCustomObject::SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void TKvXInstCustomObject::WriteU8(TStream& stream, uint8_t v) { stream.WriteBuffer(&v, 1); }

void TKvXInstCustomObject::WriteBool(TStream& stream, bool v) { WriteU8(stream, v ? 1 : 0); }

void TKvXInstCustomObject::WriteI32(TStream& stream, int32_t v)
{
    // For example, -1 becomes four 0xFF bytes, the exact inverse of ReadI32.
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    stream.WriteBuffer(b, 4);
}

void TKvXInstCustomObject::WriteStr(TStream& stream, const std::string& s) { WriteLString(stream, s); }

void TKvXInstCustomObject::ExpandPath(std::string& field) { field = kvinst::ExpandMacroPath(field); }

void TKvXInstCustomObject::ExpandText(std::string& field) { field = kvinst::ExpandMacros(field); }

TKvXInstCustomObject* TKvXInstObjectList::Items(int index) const
{
    // A member that is not an install-script object comes back as nullptr.
    return dynamic_cast<TKvXInstCustomObject*>(TObjectList::Items(index));
}
