/*
 * Implements the two data-only script objects. Each constructor stamps its TypeCode and a Stage,
 * which the setup data's Distribute uses to file the object. Assign, IsEqual, ReadFields and
 * WriteFields each handle the base part first and then the class's own fields. ReadFields and
 * WriteFields take the fields in the same order, so a record written by WriteFields reads back
 * through ReadFields.
 */
#include "installer/KvXInstTextObjects.h"

#include "installer/KvXInstTypes.h"

QB_IMPLEMENT_CLASS(TKvXInstTextObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstComponentObject, TKvXInstCustomObject)

namespace {
// These stage numbers must equal the ones KvXInstall.cpp switches on in Distribute: 1 files an
// object into Texts and 2 into Components.
constexpr uint8_t kStageText = 1;
constexpr uint8_t kStageComponent = 2;
}  // namespace

TKvXInstTextObject::TKvXInstTextObject()
{
    TypeCode = kInstTextObject;
    Stage = kStageText;
}

void TKvXInstTextObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    // When source is of another class, only the base part is copied, and Value and Key keep their
    // values.
    if (const auto* s = dynamic_cast<const TKvXInstTextObject*>(source)) {
        Value = s->Value;
        Key = s->Key;
    }
}

bool TKvXInstTextObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    // The unchecked cast needs other to be a text object whenever the base comparison passes.
    const auto* o = static_cast<const TKvXInstTextObject*>(other);
    return o->Value == Value && o->Key == Key;
}

void TKvXInstTextObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Value = ReadStr(stream);
    Key = ReadStr(stream);
}

void TKvXInstTextObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, Value);
    WriteStr(stream, Key);
}

TKvXInstComponentObject::TKvXInstComponentObject()
{
    TypeCode = kInstComponentObject;
    Stage = kStageComponent;
}

void TKvXInstComponentObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    // As with the text object, a source of another class copies only the base part, and the four
    // component fields stay as they were.
    if (const auto* s = dynamic_cast<const TKvXInstComponentObject*>(source)) {
        Name = s->Name;
        Description = s->Description;
        Fixed = s->Fixed;
        Index = s->Index;
    }
}

bool TKvXInstComponentObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstComponentObject*>(other);
    return o->Name == Name && o->Description == Description && o->Fixed == Fixed && o->Index == Index;
}

void TKvXInstComponentObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    Name = ReadStr(stream);
    Description = ReadStr(stream);
    Fixed = ReadBool(stream);
    // Index is a single byte, so component numbers range from 0 to 255.
    Index = ReadU8(stream);
}

void TKvXInstComponentObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, Name);
    WriteStr(stream, Description);
    WriteBool(stream, Fixed);
    WriteU8(stream, Index);
}
