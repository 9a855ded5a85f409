/*
 * Parses the readable language source into entries and items and turns each entry into a
 * word-table line, with id texts base-36 encoded. MakeLanguageStream then writes those lines,
 * together with the items' file bytes, into a language container through TXLgFiler.
 * BuiltinEnglishStream runs that path once over the compiled-in english.txt and its files and
 * keeps the result in a static stream that is never freed.
 */
#include "foundation/XLanguageBuiltin.h"

#include <memory>
#include <unordered_set>

#include "foundation/Win1252.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguageFiler.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"

// The files of foundation/lang, compiled in by the build (XLanguageFiles.cpp, generated).
struct TXLgEmbeddedFile {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};
extern const TXLgEmbeddedFile XLgEmbeddedFiles[];
extern const size_t XLgEmbeddedFileCount;

namespace {

constexpr int kIdBase = 36;
constexpr std::string_view kLineBreak = "#13#10";

// Splits on runs of spaces and tabs and drops empty pieces, so "@item  a\tb" gives "@item", "a",
// "b".
std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

void parseItem(std::string_view line, int number, const std::string& where, TXLgSource& source)
{
    const std::vector<std::string> words = splitWords(line);
    // words[0] is "@item" itself, so four words mean name, format and file; a fifth word must be
    // exactly "translate", and any other count is an error.
    const bool translate = words.size() == 5 && words[4] == "translate";
    if (words.size() != 4 && !translate) {
        source.Errors.push_back(where + "@item takes a name, a format, a file and optionally \"translate\"");
        return;
    }
    // Item names are compared ignoring case; the first of a duplicated pair is kept and the second
    // is reported.
    for (const TXLgSourceItem& item : source.Items) {
        if (AnsiSameText(item.Name, words[1])) {
            source.Errors.push_back(where + "item \"" + words[1] + "\" is given twice");
            return;
        }
    }
    source.Items.push_back({words[1], words[2], words[3], translate, number});
}

}  // namespace

bool IsTranslationId(std::string_view key)
{
    if (key.size() != 12 || key[0] != 'y') return false;
    for (char c : key.substr(1)) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

TXLgSource ParseLanguageSource(std::string_view text, std::string_view sourceName)
{
    TXLgSource source;
    // Keys are stored upper-cased, so duplicates that differ only in case are caught; the first
    // entry wins.
    std::unordered_set<std::string> keys;
    bool commentAbove = false;
    int number = 0;
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines[i];
        // number is 1-based and advances for every line of the list, blank and comment lines
        // included, so error texts point at the source line.
        ++number;
        const std::string where = std::string(sourceName) + ":" + std::to_string(number) + ": ";
        const bool comment = !line.empty() && line[0] == '#';
        if (line.empty() || comment) {
            // A blank line clears commentAbove, so a comment counts only when it sits directly
            // above the entry.
            commentAbove = comment;
            continue;
        }
        if (line.substr(0, 6) == "@item ") {
            parseItem(line, number, where, source);
        } else if (line[0] == '@') {
            source.Errors.push_back(where + "unknown directive");
        } else if (const size_t eq = line.find('='); eq == std::string_view::npos || eq == 0) {
            source.Errors.push_back(where + "not a key=text line");
        } else {
            TXLgSourceEntry entry{std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)), number,
                                  commentAbove};
            // Only keys starting with 'y' must be ids: "yes=..." fails because it is not twelve
            // characters, while "LangID=..." passes as a plain key.
            if (entry.Key[0] == 'y' && !IsTranslationId(entry.Key))
                source.Errors.push_back(where + "\"" + entry.Key + "\" is no translation id");
            else if (!keys.insert(AnsiUpperCase(entry.Key)).second)
                source.Errors.push_back(where + "\"" + entry.Key + "\" is given twice");
            else
                source.Entries.push_back(std::move(entry));
        }
        // Reset after every non-blank, non-comment line, directives and rejected lines included,
        // so a comment covers only the next line.
        commentAbove = false;
    }
    return source;
}

std::string LanguageWordLine(const TXLgSourceEntry& entry)
{
    if (!IsTranslationId(entry.Key)) return entry.Key + "=" + entry.Text;
    // For an id, "#13#10" becomes CR LF before encoding, so the stored value decodes straight to a
    // line break; plain keys keep "#13#10", and TXW converts it when it loads them.
    return entry.Key + "=" + BaseEncode(ReplaceText(kLineBreak, "\r\n", entry.Text, true), kIdBase);
}

bool MakeLanguageStream(const TXLgSource& source, const TXLgHeader& header, const TXLgFileLoader& files,
                        TStream& stream)
{
    TXLgProject project;
    project.Name = header.Name;
    project.Assign(&header);
    project.FileName.clear();
    project.Stream = nullptr;
    std::string words;
    // Each entry becomes one CR LF-terminated line, in source order.
    for (const TXLgSourceEntry& entry : source.Entries) words += LanguageWordLine(entry) + "\r\n";
    project.WordsStream().WriteString(words);
    for (const TXLgSourceItem& item : source.Items) {
        // An empty loader is treated the same as a file the loader cannot supply.
        std::optional<std::string> bytes = files ? files(item.File) : std::nullopt;
        if (!bytes) {
            // The first missing item file stops the build with stream untouched, because the
            // truncation comes only after all items are gathered.
            XError.SetError(xeFileMissing, 0, item.File, DefaultRaise);
            return false;
        }
        TMemoryStream data(std::move(*bytes));
        project.Items().AddItem(item.Name, item.Format, data, item.AllowTranslate);
    }
    stream.SetSize(0);
    TXLgFiler filer;
    filer.Attach(&project);
    return filer.SaveToStream(stream, nullptr, DefaultRaise);
}

std::optional<std::string_view> BuiltinLanguageFile(std::string_view name)
{
    // Linear search with an exact, case-sensitive name match over the generated table.
    for (size_t i = 0; i < XLgEmbeddedFileCount; ++i) {
        const TXLgEmbeddedFile& f = XLgEmbeddedFiles[i];
        if (name == f.Name) return std::string_view(reinterpret_cast<const char*>(f.Data), f.Size);
    }
    return std::nullopt;
}

TMemoryStream& BuiltinEnglishStream()
{
    static TMemoryStream* stream = [] {
        auto* s = new TMemoryStream();
        const std::optional<std::string_view> text = BuiltinLanguageFile("english.txt");
        // A missing english.txt is parsed as empty text, which yields a language without words or
        // items.
        const TXLgSource source = ParseLanguageSource(text ? *text : std::string_view(), "english.txt");
        TXLgHeader header;
        header.Name = "English";
        header.LgID = DefaultLgID;
        header.AppID = LgQuellboxAppID;
        header.AppVer = LgQuellboxAppVer;
        auto files = [](const std::string& file) -> std::optional<std::string> {
            const std::optional<std::string_view> bytes = BuiltinLanguageFile(file);
            return bytes ? std::optional<std::string>(std::string(*bytes)) : std::nullopt;
        };
        MakeLanguageStream(source, header, files, *s);
        // Rewinds so the first reader starts at the container's beginning; every caller shares
        // this one stream and its position.
        s->SetPosition(0);
        return s;
    }();
    return *stream;
}
