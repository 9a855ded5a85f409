/*
 * Reads and writes settings components as object text. On reading, text starting with "object" is
 * taken as is, and anything else goes through ReadBlockText. LoadFromFile reads the whole file
 * into memory, and LoadFromStream rewrites the text's first line so that it streams into this very
 * instance. SaveToFile streams the component to text, passes it through WriteIniObjectText
 * (compressed on request) and writes the bytes with SafeWriteFile. The registry pair instead maps
 * published property paths to string values under a key of the current user. The component methods
 * catch exceptions and return false.
 */
#include "foundation/XIni.h"

#include <algorithm>
#include <cerrno>

#include "foundation/XAppUtils.h"
#include "foundation/XBlocks.h"
#include "foundation/XErrors.h"
#include "foundation/XObjectText.h"
#include "foundation/XPropPath.h"
#include "foundation/XStringList.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFiles.h"
#include "platform/Registry.h"

QB_IMPLEMENT_CLASS(TXCustomIni, TComponent)
QB_IMPLEMENT_CLASS_PUBLISHED(TXIni, TXCustomIni)

namespace {
// The level handed to CopyBlockAll when compress is true; without compression 0 is passed instead.
constexpr uint8_t DefaultZLevel = 2;
// No settings object comes near this; a larger text is damaged or hostile.
constexpr int64_t MaxObjectTextSize = 64 << 20;

// The lines of text (ended by CR LF, CR or LF) joined again with CR LF after each, the
// first one replaced by first.
std::string replaceFirstLine(const std::string& text, const std::string& first)
{
    // Example: "object A: TB\nX = 1\n" with first "object C" gives "object C\r\nX = 1\r\n": the LF
    // at 12 ends the replaced line, "X = 1" is copied, and the LF at 18 adds the last CR LF.
    std::string out = first;
    out.reserve(text.size() + first.size() + 2);
    size_t p = text.find_first_of("\r\n");
    // A text without any break is all one line, so it becomes first plus CR LF and its own content
    // is dropped.
    if (p == std::string::npos) return out + "\r\n";
    while (p < text.size()) {
        // A CR LF pair counts as one break, a lone CR or LF as one too, and each break yields
        // exactly one CR LF, so empty lines survive.
        if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
        ++p;  // past the line break
        out += "\r\n";
        if (p >= text.size()) break;
        const size_t e = std::min(text.find_first_of("\r\n", p), text.size());
        out.append(text, p, e - p);
        p = e;
    }
    // A last line that had no break of its own gets its CR LF here.
    if (out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}
}  // namespace

bool ReadIniObjectText(TStream& stream, std::string& text)
{
    text.clear();
    // Rewinds before the probe and again after it, so both branches read from the start whatever
    // position the caller left.
    stream.SetPosition(0);
    char head[6] = {};
    const int64_t got = stream.Read(head, 6);
    stream.SetPosition(0);
    if (got == 6 && std::string(head, 6) == "object") {
        if (stream.Size() > MaxObjectTextSize) {
            XError.SetError(xeRead, 0, "Settings text too large", DefaultRaise);
            return false;
        }
        text.resize(static_cast<size_t>(stream.Size()));
        // Shrinks text to what the read actually returned when that is less than Size.
        text.resize(static_cast<size_t>(stream.Read(text.data(), static_cast<int64_t>(text.size()))));
        return true;
    }
    // Bounded by the stream's size and the same limit. On failure text is cleared so a caller
    // never sees a partly read text.
    if (!ReadBlockText(stream, text, true, DefaultRaise, nullptr, stream.Size(), 0, MaxObjectTextSize)) {
        text.clear();
        return false;
    }
    return true;
}

bool WriteIniObjectText(TStream& source, TStream& dest, bool compress)
{
    int64_t stored = 0;
    return CopyBlockAll(dest, stored, DefaultRaise, nullptr, compress ? DefaultZLevel : 0, source);
}

bool LoadPropertiesFromRegistry(TPersistent& obj, const std::string& key)
{
    // Only the current user's key is used; a key that does not open gives false without touching
    // obj.
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return false;
    std::vector<std::string> names;
    reg.GetValueNames(names);
    // Every value name is taken as a property path. The result of each set is not checked, and the
    // call returns true once the key opened.
    for (const std::string& name : names) SetPropertyPathValue(&obj, name, RegReadStringDef(reg, name, std::string()));
    return true;
}

bool SavePropertiesToRegistry(const TPersistent& obj, const std::string& key)
{
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    // The second argument lets the key be created when absent. Only properties whose path value
    // could be read are written.
    if (!reg.OpenKey(key, true)) return false;
    TStringList names;
    GetPublishedPropertyNames(obj, names);
    for (int i = 0; i < names.Count(); ++i) {
        std::string value;
        if (GetPropertyPathValue(const_cast<TPersistent*>(&obj), names.Get(i), value))
            reg.WriteString(names.Get(i), value);
    }
    return true;
}

bool TXCustomIni::LoadFromStream(TStream& stream)
{
    try {
        std::string text;
        // An empty text counts as failure, not as a settings object with no properties.
        if (!ReadIniObjectText(stream, text) || text.empty()) return false;
        // The file loads into this instance whatever name and class its first line gives.
        const std::string first = "object " + (Name().empty() ? ClassName() : Name() + ": " + ClassName());
        StringToComponent(replaceFirstLine(text, first), this);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXCustomIni::SaveToStream(TStream& stream, bool compress)
{
    try {
        // Inside the try, so an exception from BeforeSave also ends in false.
        BeforeSave();
        TMemoryStream text;
        ComponentToTextStream(*this, text);
        return WriteIniObjectText(text, stream, compress);
    } catch (const std::exception&) {
        return false;
    }
}

bool TXCustomIni::LoadFromRegistry(const std::string& key) { return LoadPropertiesFromRegistry(*this, key); }

bool TXCustomIni::SaveToRegistry(const std::string& key) { return SavePropertiesToRegistry(*this, key); }

bool TXCustomIni::LoadFromFile(const std::string& fileName)
{
    // Runs before the existence check, so a missing or unreadable file leaves the object as Reset
    // made it, not with earlier values.
    Reset();
    try {
        // Only a file that is not there loads as missing; any other answer of the check is
        // left to the open, so a check the system refuses never makes a file unreadable.
        if (!platform::MayAccess(fileName, platform::kMayExist) && (errno == ENOENT || errno == ENOTDIR)) return false;
        TMemoryStream bytes;
        bytes.LoadFromFile(fileName);
        return LoadFromStream(bytes);
    } catch (const std::exception&) {
        return false;
    }
}

bool TXCustomIni::SaveToFile(const std::string& fileName, bool compress)
{
    try {
        TMemoryStream bytes;
        if (!SaveToStream(bytes, compress)) return false;
        // The whole text is built in memory first, so a failed stream returns before the file is
        // touched.
        return SafeWriteFile(fileName, bytes.DataString());
    } catch (const std::exception&) {
        return false;
    }
}

void TXIni::Publish(TPublisher<TXIni>& p)
{
    p.String("DocType", &TXIni::DocType);
    p.Integer("DocVer", &TXIni::DocVer);
}

bool SafeWriteFile(const std::string& fileName, const std::string& data, unsigned permissions)
{
    std::string error;
    int err = 0;
    // On failure the platform's error number becomes the parameter of code 14, recorded without
    // raising.
    if (platform::WriteFileAtomic(fileName, data, permissions, error, &err)) return true;
    XError.SetError(xeWrite, err, fileName, false);
    return false;
}
