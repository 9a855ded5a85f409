/*
 * Reads and writes term files as string lists. ReadTermFile loads the raw bytes and passes them to
 * ReadTermsFromBytes, which chooses by extension. A ".qwl" word list is parsed as an object
 * stream, and anything else becomes Windows-1252 text lines, optionally cut down to e-mail
 * addresses. Read failures are reported through XError with the file name.
 */
#include "app/qbTermFiles.h"

#include <exception>
#include <memory>

#include "foundation/Win1252.h"
#include "foundation/XEmailAddresses.h"
#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "foundation/XTextIO.h"
#include "mail/qbWordList.h"
#include "net/Charset.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Pure ASCII needs no conversion, so only text with a byte of 0x80 or more is tested as UTF-8.
bool hasHighBytes(std::string_view bytes)
{
    for (unsigned char c : bytes) {
        if (c >= 0x80) return true;
    }
    return false;
}

// Appends every line of source to list in one step.
void addAll(const TStrings& source, TStrings& list)
{
    list.AddStrings(source.ToVector());
}

}  // namespace

TqbTermFileKind TermFileKindOf(const std::string& fileName)
{
    constexpr std::string_view ext = ".qwl";
    // A name shorter than the extension is text. For example, "a.QWL" ends in ".QWL", which
    // matches when case is ignored.
    if (fileName.size() < ext.size()) return TqbTermFileKind::tfText;
    const std::string_view tail = std::string_view(fileName).substr(fileName.size() - ext.size());
    return AnsiSameText(tail, ext) ? TqbTermFileKind::tfWordList : TqbTermFileKind::tfText;
}

std::string TermTextToWin1252(std::string_view bytes)
{
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) return Utf8ToWin1252(bytes.substr(Utf8Mark.size()));
    // Without a byte-order mark, text is converted only when it is valid UTF-8; any other high
    // bytes are returned unchanged.
    if (hasHighBytes(bytes) && IsValidUtf8(bytes)) return Utf8ToWin1252(bytes);
    return std::string(bytes);
}

bool ReadTermsFromBytes(std::string_view bytes, TqbTermFileKind kind, bool splitWords, TStrings& list)
{
    // Cleared first, so a word list that fails to load leaves the list empty.
    list.Clear();
    if (kind == TqbTermFileKind::tfWordList) {
        auto words = std::make_unique<TKvXSkinTWordList>();
        words->SetName("qwl");
        TMemoryStream stream{std::string(bytes)};
        if (!words->LoadFromStream(stream)) return false;
        addAll(*words->WordList(), list);
        return true;
    }
    TStringList lines;
    lines.SetText(TermTextToWin1252(bytes));
    // lines is both the source and the target of the extraction.
    if (splitWords) ExtractEmailAddresses(lines, lines);
    addAll(lines, list);
    return true;
}

bool ReadTermFile(const std::string& fileName, bool splitWords, TStrings& list)
{
    list.Clear();
    std::string bytes;
    try {
        LoadTextFromFile(fileName, bytes);
    } catch (const std::exception&) {
        XError.SetError(xeRead, 0, fileName, DefaultRaise);
        return false;
    }
    if (ReadTermsFromBytes(bytes, TermFileKindOf(fileName), splitWords, list)) return true;
    XError.SetError(xeRead, 0, fileName, DefaultRaise);
    return false;
}

bool WriteTermFile(const std::string& fileName, const TStrings& list)
{
    // Writes the list's whole text in one call and answers SafeWriteFile's result.
    return SafeWriteFile(fileName, list.Text());
}
