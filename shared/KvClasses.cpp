/*
 * Implements length fields, object-text edits and the object-text file writer. Length fields use
 * an 8-byte little-endian writer and a reader that checks the count against the bytes left in the
 * stream. An object-text edit splits the text into a string list, changes the one line
 * FindPropertyLine finds and joins the list again. The file writer saves through a temporary file
 * that takes the old file's mode.
 */
#include "shared/KvClasses.h"

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "foundation/XLECursor.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "platform/FileSystem.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TKvStoredStream, TComponent)

namespace {

constexpr const char* kStreamReadError = "Stream read error";

void WriteLength(TStream& stream, int64_t length)
{
    TLEWriter w;
    // A negative length is written as its two's-complement bit pattern, which ReadLength reads
    // back as a count of 0 or less, that is, empty.
    w.U64(static_cast<uint64_t>(length));
    stream.WriteString(w.Data());
}

// Reads a length field and checks that so many bytes follow; 0 for a length of 0 or less.
int64_t ReadLength(TStream& stream)
{
    char raw[8];
    if (stream.Read(raw, 8) != 8) throw EReadError(kStreamReadError);
    TLEReader r(raw, sizeof raw);
    const auto length = static_cast<int64_t>(r.U64());
    if (length <= 0) return 0;
    const int64_t left = stream.Size() - stream.Position();
    // The check runs before the caller allocates, so a damaged count cannot make it reserve more
    // than the stream still holds.
    if (left < 0 || length > left) throw EReadError(kStreamReadError);
    return length;
}

// The index of the first line whose part before the first "=", trimmed, is name (ignoring
// case); -1 when none.
int FindPropertyLine(const TStringList& lines, const std::string& name)
{
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (AnsiSameText(Trim(std::string_view(line).substr(0, eq)), name)) return i;
    }
    return -1;
}

}  // namespace

void TKvStoredStream::Publish(TPublisher<TKvStoredStream>& p) { p.Boolean("Compressed", &TKvStoredStream::Compressed); }

void TKvStoredStream::Assign(const TPersistent* source)
{
    // The self check matters: clearing bin_ first would erase the very bytes about to be copied.
    if (auto* src = dynamic_cast<const TKvStoredStream*>(source)) {
        if (src != this) {
            bin_.Clear();
            bin_.WriteString(src->bin_.DataString());
            bin_.SetPosition(0);
        }
        Compressed = src->Compressed;
    }
    TComponent::Assign(source);
}

void TKvStoredStream::DefineProperties(TDefinedProperties& props)
{
    TComponent::DefineProperties(props);
    DefineStoredBytes(props, bin_, Compressed);
}

void WriteLString(TStream& stream, const std::string& s)
{
    WriteLength(stream, static_cast<int64_t>(s.size()));
    if (!s.empty()) stream.WriteString(s);
}

std::string ReadLString(TStream& stream)
{
    const int64_t length = ReadLength(stream);
    std::string s(static_cast<size_t>(length), '\0');
    if (length > 0) stream.ReadBuffer(s.data(), length);
    return s;
}

void WriteLStream(TStream& dest, TStream& source)
{
    WriteLength(dest, source.Size());
    if (source.Size() > 0) dest.CopyFrom(source, 0);
}

void ReadLStream(TStream& source, TStream& dest)
{
    // dest is emptied before the length is read, so after an EReadError it is left empty rather
    // than holding old content.
    dest.SetSize(0);
    dest.SetPosition(0);
    const int64_t length = ReadLength(source);
    if (length > 0) dest.CopyFrom(source, length);
    dest.SetPosition(0);
}

std::string SetObjectTextProperty(const std::string& text, const std::string& name, const std::string& value,
                                  bool keepExisting)
{
    TStringList lines;
    lines.SetText(text);
    const int found = FindPropertyLine(lines, name);
    if (found >= 0) {
        // With keepExisting the text is returned as given, not rebuilt from the lines.
        if (keepExisting) return text;
        const std::string& line = lines[found];
        // Example: line "  Caption=Old" with value "New" becomes "  Caption= New", keeping the
        // name's spacing and case.
        lines.Put(found, line.substr(0, line.find('=')) + "= " + value);
    } else {
        // A missing property goes to index 1, after the object line; for an empty text min gives
        // 0, the only valid index.
        lines.Insert(std::min(1, lines.Count()), name + " = " + value);
    }
    return lines.Text();
}

std::string RemoveObjectTextProperty(const std::string& text, const std::string& name)
{
    TStringList lines;
    lines.SetText(text);
    const int found = FindPropertyLine(lines, name);
    if (found >= 0) lines.Delete(found);
    return lines.Text();
}

std::string ReadObjectText(TStream& stream)
{
    std::string text;
    if (!ReadIniObjectText(stream, text)) throw EReadError(XError.GetMessage());
    return text;
}

std::string ReadObjectTextFile(const std::string& fileName)
{
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        return ReadObjectText(file);
    } catch (const std::exception&) {
        // Any exception, from opening or from reading, yields an empty text, so callers cannot
        // tell a missing file from a damaged one.
        return std::string();
    }
}

bool WriteObjectText(const std::string& text, TStream& stream, bool compress)
{
    try {
        TMemoryStream source(text);
        return WriteIniObjectText(source, stream, compress);
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteObjectTextFile(const std::string& text, const std::string& fileName, bool compress)
{
    // A new file gets 0644 and an existing one lends its mode, while a folder at that name is
    // refused before anything is written.
    unsigned mode = 0644;
    platform::TFileStatus st;
    if (platform::FileStatus(fileName, st)) {
        if (st.Folder()) return false;
        mode = st.Mode;
    }
    return SaveFileThroughTemp(fileName, mode, [&](TStream& out) {
        // The mode of the old file exactly, whatever the umask says.
        if (auto* file = dynamic_cast<TFileStream*>(&out)) (void)platform::SetHandleMode(file->Handle(), mode);
        return WriteObjectText(text, out, compress);
    });
}
