/*
 * Implements copying, comparison, macro expansion and the stream layout of the version search
 * objects, together with the range test Matches that both version searches use to accept a found
 * file. Every subclass method calls its parent's first and then handles its own fields, so the
 * registry search's fields follow the common search fields in the stream. ProgramPathFromCommand
 * pulls the program path out of a registry command string for the registry search.
 */
#include "installer/KvXInstSearchObjects.h"

#include "installer/KvXInstTypes.h"

QB_IMPLEMENT_CLASS(TKvXInstCustomSearchVersionObject, TKvXInstCustomObject)
QB_IMPLEMENT_CLASS(TKvXInstFolderSearchVersionObject, TKvXInstCustomSearchVersionObject)
QB_IMPLEMENT_CLASS(TKvXInstRegSearchVersionObject, TKvXInstCustomSearchVersionObject)

namespace {

constexpr uint8_t kStageSearch = 3;

// Major and minor compared as whole numbers; release and build left out.
int CompareMajorMinor(const TKvVersion& a, const TKvVersion& b)
{
    TKvVersion x{a.Major, a.Minor, 0, 0};
    TKvVersion y{b.Major, b.Minor, 0, 0};
    return CompareVersions(x, y);
}

}  // namespace

TKvXInstCustomSearchVersionObject::TKvXInstCustomSearchVersionObject() { Stage = kStageSearch; }

void TKvXInstCustomSearchVersionObject::Assign(const TPersistent* source)
{
    TKvXInstCustomObject::Assign(source);
    // When the source is of another class, only the common fields are copied.
    if (const auto* s = dynamic_cast<const TKvXInstCustomSearchVersionObject*>(source)) {
        FileName = s->FileName;
        MinVersion = s->MinVersion;
        MaxVersion = s->MaxVersion;
        SearchKind = s->SearchKind;
        CompareMode = s->CompareMode;
    }
}

bool TKvXInstCustomSearchVersionObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomObject::IsEqual(other)) return false;
    // The cast takes other to be a search object; it is reached only after the common fields have
    // compared equal.
    const auto* o = static_cast<const TKvXInstCustomSearchVersionObject*>(other);
    return o->FileName == FileName && o->MinVersion == MinVersion && o->MaxVersion == MaxVersion &&
           o->SearchKind == SearchKind && o->CompareMode == CompareMode;
}

void TKvXInstCustomSearchVersionObject::ExpandMacros()
{
    TKvXInstCustomObject::ExpandMacros();
    // Only FileName is expanded; MinVersion and MaxVersion are used exactly as read.
    ExpandPath(FileName);
}

bool TKvXInstCustomSearchVersionObject::Matches(const TKvVersion& file, bool forSearch) const
{
    // A CompareMode of 2 or more skips the range test entirely.
    if (CompareMode > 1) return forSearch;
    // The bounds are parsed anew on every call.
    const TKvVersion min = StrToKvVersion(MinVersion);
    const TKvVersion max = StrToKvVersion(MaxVersion);
    // Both bounds are inclusive: a file whose major.minor equals either bound passes this test.
    if (CompareMajorMinor(min, file) > 0 || CompareMajorMinor(file, max) > 0) return false;
    if (CompareMode == 1) return min.Build <= file.Build && file.Build <= max.Build;
    return true;
}

void TKvXInstCustomSearchVersionObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomObject::ReadFields(version, stream);
    FileName = ReadStr(stream);
    MinVersion = ReadStr(stream);
    MaxVersion = ReadStr(stream);
    // The reads must mirror WriteFields field for field; SearchKind and CompareMode are one byte
    // each.
    SearchKind = ReadU8(stream);
    CompareMode = ReadU8(stream);
}

void TKvXInstCustomSearchVersionObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomObject::WriteFields(version, stream);
    WriteStr(stream, FileName);
    WriteStr(stream, MinVersion);
    WriteStr(stream, MaxVersion);
    WriteU8(stream, SearchKind);
    WriteU8(stream, CompareMode);
}

TKvXInstFolderSearchVersionObject::TKvXInstFolderSearchVersionObject() { TypeCode = kInstFolderSearchVersionObject; }

TKvXInstRegSearchVersionObject::TKvXInstRegSearchVersionObject() { TypeCode = kInstRegSearchVersionObject; }

void TKvXInstRegSearchVersionObject::Assign(const TPersistent* source)
{
    TKvXInstCustomSearchVersionObject::Assign(source);
    if (const auto* s = dynamic_cast<const TKvXInstRegSearchVersionObject*>(source)) {
        Root = s->Root;
        Key = s->Key;
        ValueName = s->ValueName;
    }
}

bool TKvXInstRegSearchVersionObject::IsEqual(const TKvXInstCustomObject* other) const
{
    if (!TKvXInstCustomSearchVersionObject::IsEqual(other)) return false;
    const auto* o = static_cast<const TKvXInstRegSearchVersionObject*>(other);
    return o->Root == Root && o->Key == Key && o->ValueName == ValueName;
}

void TKvXInstRegSearchVersionObject::ExpandMacros()
{
    TKvXInstCustomSearchVersionObject::ExpandMacros();
    ExpandText(Key);
    ExpandText(ValueName);
}

void TKvXInstRegSearchVersionObject::ReadFields(int32_t version, TStream& stream)
{
    TKvXInstCustomSearchVersionObject::ReadFields(version, stream);
    // Root is stored as a signed 32-bit number and cast back, so the unsigned key value keeps its
    // bit pattern.
    Root = static_cast<uint32_t>(ReadI32(stream));
    Key = ReadStr(stream);
    ValueName = ReadStr(stream);
}

void TKvXInstRegSearchVersionObject::WriteFields(int32_t version, TStream& stream) const
{
    TKvXInstCustomSearchVersionObject::WriteFields(version, stream);
    WriteI32(stream, static_cast<int32_t>(Root));
    WriteStr(stream, Key);
    WriteStr(stream, ValueName);
}

std::string ProgramPathFromCommand(const std::string& value)
{
    // The markers are tried in this order, and the first one present wins even if a later marker
    // occurs earlier in the text. For example, 'x.exe -f"C:\A\b.exe" "y"' gives C:\A\b.exe.
    for (const char* marker : {"-f\"", "\"/UNINST=", " \""}) {
        if (value.find(marker) != std::string::npos) return Between(marker, "\"", value, 1, false);
    }
    // With no marker present, the first quoted span is taken; a bare path without any quotes
    // yields nothing.
    if (value.find('"') != std::string::npos) return Between("\"", "\"", value, 1, false);
    return std::string();
}
