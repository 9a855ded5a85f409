/*
 * Reads and writes the installer's language files as KvFX containers holding a header record, a
 * word table and binary items. LoadLanguage opens the container, bounds the entry count by the
 * tables, and hands off to ReadEntries, which checks the container type, reads the header and then
 * the words and items. SaveLanguage writes the same three parts in that order. Fail and the entry
 * helpers raise EKvError after recording a code in ErrorObject, and every public routine catches
 * it and answers false.
 */
#include "installer/KvlgStream.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "foundation/XLECursor.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStreams.h"
#include "foundation/XSysUtils.h"
#include "shared/KvClasses.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"

namespace kvinst {

namespace {

// Records code and text in ErrorObject and raises EKvError, which LoadLanguage and
// SaveLanguage catch.
[[noreturn]] void Fail(int32_t code, const std::string& what)
{
    ErrorObject.SetError(code, 0, what, true);
    throw EKvError();  // not reached: SetError raised
}

void ExtractEntry(TKvXResStream& c, int64_t index, TMemoryStream& dest)
{
    // Cleared first so a partial earlier entry never mixes with this one; the position is reset
    // afterwards because the reader starts where extraction left off.
    dest.Clear();
    if (!c.ExtractByIndex(index, dest)) Fail(keEntryNotRead, "language file: entry " + std::to_string(index) + " cannot be extracted");
    dest.SetPosition(0);
}

void AddEntry(TKvXResStream& c, int32_t kind, TMemoryStream& source, const std::string& what)
{
    if (!c.AddStreamEntry(kind, source)) Fail(keEntryNotWritten, "language file: " + what + " cannot be written");
}

// Steps after the container is open: header, then (unless headerOnly) words and items.
bool ReadEntries(TKvXResStream& c, int64_t count, TKvXLanguage& language, int32_t kind, bool headerOnly,
                 int32_t version)
{
    if (c.Header().Type != kLanguageFileType)
        Fail(keDamagedContainer, "container of type " + std::to_string(c.Header().Type) + " is no language file");
    TMemoryStream entry;
    ExtractEntry(c, 0, entry);
    if (!ReadLanguageHeader(language.Header, entry)) Fail(keEntryNotRead, "language file: header record cut short");
    // For example, kind 1 and version 3 match only a header with Kind 1 and Version 3, while kind
    // 0 and version 0 accept any header. The words and items are still read when this is false.
    const bool result = (language.Header.Kind == kind && language.Header.Version == version) || (kind == 0 && version == 0);
    if (headerOnly) return result;

    ExtractEntry(c, 1, entry);
    language.ClearAndLoadWords(entry, true);
    // Entries 0 and 1 are the header and the word table, so count - 2 is the number of binary
    // items. For example, 4098 entries give 4096 items, which is still allowed.
    if (count - 2 > LanguageItemLimit)
        Fail(keEntryNotRead, "language file: more than " + std::to_string(LanguageItemLimit) + " binary items");
    for (int64_t i = 2; i < count; ++i) {
        ExtractEntry(c, i, entry);
        try {
            language.LoadBinItem(entry, true);
        } catch (const std::exception&) {
            Fail(keEntryNotRead, "language file: entry " + std::to_string(i) + " is no binary item");
        }
    }
    return result;
}

}  // namespace

int64_t IndexedEntryCount(const TKvXResStream& c)
{
    int64_t inTables = 0;
    for (int i = 0; i < c.Tables().Count(); ++i) inTables += c.Tables().Items(i).GetCount();
    // For example, a header claiming 10 entries over tables that index 7 gives 7, so the
    // extraction loop never asks for an index the tables lack.
    return std::min(c.Header().EntryCount, inTables);
}

bool ReadLanguageHeader(TKvXLanguageHeader& header, TStream& stream)
{
    try {
        // The record is read into a copy of header, so FileName and Reserved, which are not
        // stored, keep their values. Header is only overwritten after every field has been read.
        TKvXLanguageHeader h;
        h.Assign(&header);
        char fixed[12];
        // A stream shorter than 12 bytes throws here and the result is false.
        stream.ReadBuffer(fixed, sizeof fixed);
        TLEReader r(fixed, sizeof fixed);
        h.LangID = r.I32();
        h.Kind = r.I32();
        h.Version = r.I32();
        for (std::string& s : h.Strings) s = ReadLString(stream);
        header.Assign(&h);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteLanguageHeader(const TKvXLanguageHeader& header, TStream& stream)
{
    try {
        TLEWriter w;
        w.I32(header.LangID);
        w.I32(header.Kind);
        w.I32(header.Version);
        stream.WriteString(w.Data());
        for (const std::string& s : header.Strings) WriteLString(stream, s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadLanguage(TKvXLanguage& language, TStream& stream, int32_t kind, bool headerOnly, int32_t version)
{
    language.Clear();
    TKvXResStream c;
    c.EntrySizeLimit = LanguageEntryLimit;
    // An unopenable container or one with fewer than 2 entries returns false before any
    // ErrorObject code is set.
    if (!c.OpenStream(kvrRead, 0, &stream)) return false;
    const int64_t count = IndexedEntryCount(c);
    if (count < 2) return false;
    bool result = false;
    try {
        result = ReadEntries(c, count, language, kind, headerOnly, version);
    } catch (const EKvError&) {
        return false;
    } catch (const std::exception& e) {
        ErrorObject.SetError(keEntryNotRead, 0, std::string("language file: ") + e.what(), false);
        return false;
    }
    // Only a full read into CurrentLanguage re-texts the program. A header-only probe or a foreign
    // language object never does.
    if (result && !headerOnly && &language == &CurrentLanguage) UpdateLanguage();
    return result;
}

bool LoadLanguageFromFile(TKvXLanguage& language, const std::string& fileName, int32_t kind, bool headerOnly,
                          int32_t version)
{
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    } catch (const std::exception&) {
        return false;
    }
    const bool result = LoadLanguage(language, *file, kind, headerOnly, version);
    // FileName is set even when loading failed.
    language.Header.FileName = fileName;
    return result;
}

bool LoadLanguageFile(const std::string& fileName, int32_t kind, int32_t version)
{
    if (!IsFile(fileName)) return false;
    TKvXLanguage language;
    if (!LoadLanguageFromFile(language, fileName, kind, false, version)) return false;
    language.Header.FileName = fileName;
    CurrentLanguage.Assign(&language);
    return true;
}

bool SaveLanguage(const TKvXLanguage& language, TStream& stream)
{
    TKvXResStream c;
    try {
        if (!c.OpenStream(kvrCreate | kvrWrite, 0, &stream)) return false;
        // The header's Kind and Version become the container's Id2 and Id3, cast to unsigned, so a
        // reader can check them from the container header alone.
        c.SetHeader(kLanguageFileType, static_cast<uint32_t>(language.Header.Kind),
                    static_cast<uint32_t>(language.Header.Version), 0, 0, language.Header.LanguageName());
        if (!c.BeginWrite()) return false;
        TMemoryStream m;
        if (!WriteLanguageHeader(language.Header, m)) Fail(keEntryNotWritten, "language file: header record cannot be written");
        AddEntry(c, kLanguageHeaderKind, m, "the header record");
        m.Clear();
        language.SaveWords(m);
        AddEntry(c, kLanguageWordsKind, m, "the word table");
        for (int i = 0; i < language.Bins.Count(); ++i) {
            m.Clear();
            language.Bins.GetItem(i)->WriteToStream(m);
            AddEntry(c, kLanguageItemKind, m, "binary item \"" + language.Bins.GetItem(i)->Name + "\"");
        }
        if (!c.EndWrite()) return false;
        c.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveLanguageFile(const TKvXLanguage& language, const std::string& fileName)
{
    // The file is written through a temporary file with mode 0644, and the lambda's false aborts
    // the replacement.
    return SaveFileThroughTemp(fileName, 0644, [&](TStream& s) { return SaveLanguage(language, s); });
}

std::string InstalledLanguageFileName(int32_t langID) { return LanguageFileNameIn("<kvui>", langID); }

std::string LanguageFileNameIn(const std::string& folder, int32_t langID)
{
    // For example, langID 0x409 gives "0409", then "03" for the installer language version, then
    // "st.lg", which makes "040903st.lg" after the folder.
    return folder + SafeFormat("%.4x%.2x", static_cast<uint32_t>(langID), kInstallerLanguageVersion) + "st.lg";
}

}  // namespace kvinst
