/*
 * Runs the registry steps of an install script. The common base reads, writes, copies and compares
 * Root, Mode and Key, and the value base adds ValueName. Before acting, the creating objects
 * replace Root with EffectiveRoot, which depends on kvinst::IsAdministratorAtStart. They list the
 * keys missing on the way to Key, note those they made in the shared MadeKeys list, and hand back
 * a delete record naming the root actually used. The delete objects map Root the same way on each
 * run but leave the stored Root as read.
 */
#include "installer/KvXInstRegObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/XStrUtils.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstTypes.h"
#include "platform/Registry.h"
#include "shared/KvMessages.h"
#include "shared/KvString.h"

QB_IMPLEMENT_CLASS(TKvXInstCustomRegObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstRegKeyObject, TKvXInstCustomRegObject)
QB_IMPLEMENT_CLASS(TKvXInstDelRegKeyObject, TKvXInstCustomRegObject)
QB_IMPLEMENT_CLASS(TKvXInstCustomRegValObject, TKvXInstCustomRegObject)
QB_IMPLEMENT_CLASS(TKvXInstRegValObject, TKvXInstCustomRegValObject)
QB_IMPLEMENT_CLASS(TKvXInstDelRegValObject, TKvXInstCustomRegValObject)

namespace {

// The numbers a value's Kind byte holds; they are stored in records, so no number may change.
enum : uint8_t {
    kKindBool = 0,
    kKindString = 1,
    kKindVersion = 2,
    kKindNumber = 3,
    kKindWhole = 4,
    kKindFraction = 5,
    kKindVersion2 = 6,
};

// A cursor on the root, or false for a handle that is no root.
bool OpenRoot(platform::TRegistry& reg, uint32_t root) { return reg.SetRootKey(root); }

// The keys of the path to key (itself included) that do not exist, outermost first.
std::vector<std::string> MissingKeys(platform::TRegistry& reg, const std::string& key)
{
    // Walks Key part by part on backslashes, building each longer path and testing it. For
    // Software\A\B with only Software present, the result is Software\A, then Software\A\B. Empty
    // parts from a leading, doubled or trailing backslash are skipped, so an empty Key gives an
    // empty list.
    std::vector<std::string> missing;
    std::string path;
    size_t at = 0;
    // The <= lets the last part, which has no backslash after it, be read: find then gives npos,
    // end becomes key.size(), and at = size + 1 ends the loop.
    while (at <= key.size()) {
        const size_t end = std::min(key.find('\\', at), key.size());
        const std::string part = key.substr(at, end - at);
        if (!part.empty()) {
            path += (path.empty() ? "" : "\\") + part;
            if (!reg.KeyExists("\\" + path)) missing.push_back(path);
        }
        at = end + 1;
    }
    return missing;
}

void NoteMadeKeys(uint32_t root, const std::vector<std::string>& keys, size_t count)
{
    for (size_t i = 0; i < count && i < keys.size(); ++i) kvinst::MadeKeys().push_back({root, keys[i]});
}

}  // namespace

// Takes the bit pattern of v and lays it out lowest byte first, whatever the host's byte order:
// 1.0, with bits 0x3FF0000000000000, gives 00 00 00 00 00 00 F0 3F.
std::string DoubleValueBytes(double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(u >> (8 * i));
    return bytes;
}

// The version kinds split at the first dot and add IntToFraction of the part after it to the whole
// number before it, so "3.7" gives 3 + IntToFraction(7). A text with no dot, such as "3", gives 0,
// and any part that is no number counts as 0.
double RegValueDouble(uint8_t kind, const std::string& data)
{
    switch (kind) {
        case kKindVersion:
        case kKindVersion2: {
            const size_t dot = data.find('.');
            if (dot == std::string::npos) return 0;
            return StrToIntDef(data.substr(0, dot), 0) + IntToFraction(StrToIntDef(data.substr(dot + 1), 0));
        }
        case kKindWhole: return StrToIntDef(data, 0);
        case kKindFraction: return IntToFraction(StrToIntDef(data, 0));
        default: return 0;
    }
}

// ---- common ----

uint32_t TKvXInstCustomRegObject::EffectiveRoot(uint32_t root)
{
    // Only HKEY_LOCAL_MACHINE is mapped, and only when the run did not start with administrator
    // rights; every other root passes unchanged.
    return !kvinst::IsAdministratorAtStart && root == platform::HKEY_LOCAL_MACHINE ? platform::HKEY_CURRENT_USER
                                                                                   : root;
}

void TKvXInstCustomRegObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCustomRegObject*>(source)) {
        Root = s->Root;
        Mode = s->Mode;
        Key = s->Key;
    }
}

bool TKvXInstCustomRegObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstCustomRegObject*>(other);
    return o->Root == Root && o->Mode == Mode && o->Key == Key;
}

void TKvXInstCustomRegObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    ExpandText(Key);
}

void TKvXInstCustomRegObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Root = static_cast<uint32_t>(ReadI32(stream));
    Mode = ReadU8(stream);
    Key = ReadStr(stream);
}

void TKvXInstCustomRegObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteI32(stream, static_cast<int32_t>(Root));
    WriteU8(stream, Mode);
    WriteStr(stream, Key);
}

bool TKvXInstCustomRegObject::KeyIsBlank() const { return Trim(Key).empty(); }

// ---- keys ----

TKvXInstRegKeyObject::TKvXInstRegKeyObject() { TypeCode = kInstRegKeyObject; }

bool TKvXInstRegKeyObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (KeyIsBlank()) return false;
    // Root is replaced before anything is opened, so MadeKeys and the undo record both name the
    // root actually written.
    Root = EffectiveRoot(Root);
    platform::TRegistry reg;
    if (!OpenRoot(reg, Root)) return false;
    const bool existed = reg.KeyExists(Key);
    const std::vector<std::string> missing = CreateUndo ? MissingKeys(reg, Key) : std::vector<std::string>();
    if (!reg.CreateKey(Key)) return false;
    // The key itself, when it was missing, is the last: its own record removes it.
    NoteMadeKeys(Root, missing, existed ? missing.size() : missing.size() - std::min<size_t>(missing.size(), 1));
    if (CreateUndo && !existed) {
        auto undo = NewUndoRecord<TKvXInstDelRegKeyObject>();
        undo->Root = Root;
        undo->Mode = Mode;
        undo->Key = Key;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelRegKeyObject::TKvXInstDelRegKeyObject() { TypeCode = kInstDelRegKeyObject; }

bool TKvXInstDelRegKeyObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    if (KeyIsBlank()) return false;
    platform::TRegistry reg;
    if (!OpenRoot(reg, EffectiveRoot(Root))) return false;
    // With the keep-filled tag, a second, read-only cursor looks first. A key that cannot be
    // opened counts as gone. A key whose value names cannot be read, or that has any value or
    // sub-key, counts as kept. Both cases answer true without deleting.
    if (Text.find(kInstKeepFilledTag) != std::string::npos) {
        platform::TRegistry look;
        if (!OpenRoot(look, EffectiveRoot(Root)) || !look.OpenKeyReadOnly(Key)) return true;  // gone
        std::vector<std::string> values;
        if (!look.GetValueNames(values) || !values.empty() || look.HasSubKeys()) return true;  // kept
    }
    return reg.DeleteKey(Key);
}

// ---- values ----

void TKvXInstCustomRegValObject::Assign(const TPersistent* source)
{
    TKvXInstCustomRegObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstCustomRegValObject*>(source)) ValueName = s->ValueName;
}

bool TKvXInstCustomRegValObject::IsEqual(const TKvXInstCustomObject* other) const
{
    return TKvXInstCustomRegObject::IsEqual(other) &&
           static_cast<const TKvXInstCustomRegValObject*>(other)->ValueName == ValueName;
}

void TKvXInstCustomRegValObject::ExpandMacros()
{
    TKvXInstCustomRegObject::ExpandMacros();
    ExpandText(ValueName);
}

void TKvXInstCustomRegValObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomRegObject::ReadFields(version, stream);
    ValueName = ReadStr(stream);
}

void TKvXInstCustomRegValObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomRegObject::WriteFields(version, stream);
    WriteStr(stream, ValueName);
}

TKvXInstRegValObject::TKvXInstRegValObject() { TypeCode = kInstRegValObject; }

void TKvXInstRegValObject::Assign(const TPersistent* source)
{
    TKvXInstCustomRegValObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstRegValObject*>(source)) {
        Data = s->Data;
        Kind = s->Kind;
    }
}

bool TKvXInstRegValObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomRegValObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstRegValObject*>(other);
    return o->Data == Data && o->Kind == Kind;
}

void TKvXInstRegValObject::ExpandMacros()
{
    TKvXInstCustomRegValObject::ExpandMacros();
    ExpandText(Data);
}

void TKvXInstRegValObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomRegValObject::ReadFields(version, stream);
    Data = ReadStr(stream);
    Kind = ReadU8(stream);
}

void TKvXInstRegValObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomRegValObject::WriteFields(version, stream);
    WriteStr(stream, Data);
    WriteU8(stream, Kind);
}

bool TKvXInstRegValObject::Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord)
{
    BeginExecute();
    if (KeyIsBlank()) return false;
    Root = EffectiveRoot(Root);
    platform::TRegistry reg;
    if (!OpenRoot(reg, Root)) return false;
    const std::vector<std::string> missing = CreateUndo ? MissingKeys(reg, Key) : std::vector<std::string>();
    // The missing list is taken before OpenKey creates the path. Every key made, Key included, is
    // then noted, because the undo record deletes only the value.
    if (!reg.OpenKey(Key, true)) return false;
    NoteMadeKeys(Root, missing, missing.size());
    // Mode 1 keeps an existing value: Skipped is set and the answer is false, with no write and no
    // undo record.
    if (Mode == 1 && reg.ValueExists(ValueName)) {
        Skipped = true;  // kept as it is
        return false;
    }
    bool written = true;
    switch (Kind) {
        case kKindBool: written = reg.WriteInteger(ValueName, StrToBool(Data) ? 1 : 0); break;
        case kKindString: written = reg.WriteString(ValueName, Data); break;
        case kKindNumber: written = reg.WriteInteger(ValueName, StrToIntDef(Data, 0)); break;
        case kKindVersion:
        case kKindWhole:
        case kKindFraction:
        case kKindVersion2: written = reg.WriteBinaryData(ValueName, DoubleValueBytes(RegValueDouble(Kind, Data))); break;
        default: break;  // kinds the installer does not know write nothing
    }
    // written stays true for an unknown kind, so such a value also gets a delete record.
    if (!written) {
        // The store refused the write.
        ErrorObject.SetError(keScriptObjectFailed, 0, GetDisplayText(), false);
        return false;
    }
    if (CreateUndo) {
        auto undo = NewUndoRecord<TKvXInstDelRegValObject>();
        undo->Root = Root;
        undo->Key = Key;
        undo->ValueName = ValueName;
        // The delete record carries the mapped Root, so the delete acts on the root the value was
        // written to.
        undo->Mode = 0;
        undoRecord = std::move(undo);
    }
    return true;
}

TKvXInstDelRegValObject::TKvXInstDelRegValObject() { TypeCode = kInstDelRegValObject; }

bool TKvXInstDelRegValObject::Execute(std::unique_ptr<TKvXInstCustomObject>& /*undoRecord*/)
{
    BeginExecute();
    if (KeyIsBlank()) return false;
    platform::TRegistry reg;
    // A root or key that cannot be opened leaves nothing to delete, so the step succeeds;
    // otherwise DeleteValue's answer is returned.
    if (!OpenRoot(reg, EffectiveRoot(Root)) || !reg.OpenKey(Key, false)) return true;
    return reg.DeleteValue(ValueName);
}

std::vector<kvinst::TKvMadeKey>& kvinst::MadeKeys()
{
    // A function-local static, made on the first call and shared by every caller; nothing here
    // clears it.
    static std::vector<TKvMadeKey> made;
    return made;
}
