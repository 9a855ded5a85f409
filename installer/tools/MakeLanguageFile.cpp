// kvlgmake: writes an installer language file from a word table source (Windows-1252 lines
// "key=value", "#13#10" for line breaks inside a value) and binary item files. The build uses
// it for the built-in English; translators can use it for the languages of a package.
//
//   kvlgmake --out FILE --words FILE [--id N] [--kind N] [--version N] [--name TEXT]
//            [--author TEXT] [--item NAME TYPE FILE]...
// Kind and Version default to 1 and 3 (the installer's languages), the id to the table's
// LangID and the name to its LangName. Exit status 0 on success, 1 with a message otherwise.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "installer/KvlgStream.h"
#include "platform/PlatformFiles.h"
#include "shared/KvMessages.h"

namespace {

int Usage(const std::string& why)
{
    std::fprintf(stderr, "kvlgmake: %s\nusage: kvlgmake --out FILE --words FILE [--id N] [--kind N] [--version N] "
                         "[--name TEXT] [--author TEXT] [--item NAME TYPE FILE]...\n",
                 why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::LetWritesFailBeyondTheFileSizeLimit();
    std::string out;
    std::string words;
    TKvXLanguage language;
    language.Header.Kind = kvinst::kInstallerLanguageKind;
    language.Header.Version = kvinst::kInstallerLanguageVersion;
    bool idGiven = false;
    bool nameGiven = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view a = argv[i];
            auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(std::string(a) + " needs a value");
                return argv[++i];
            };
            if (a == "--out") {
                out = next();
            } else if (a == "--words") {
                words = next();
            } else if (a == "--id") {
                language.Header.LangID = std::stoi(next(), nullptr, 0);
                idGiven = true;
            } else if (a == "--kind") {
                language.Header.Kind = std::stoi(next());
            } else if (a == "--version") {
                language.Header.Version = std::stoi(next());
            } else if (a == "--name") {
                language.Header.Strings[0] = next();
                nameGiven = true;
            } else if (a == "--author") {
                language.Header.Strings[2] = next();
            } else if (a == "--item") {
                auto* item = new TKvXBinItem();
                language.Bins.Add(item);
                item->Name = next();
                item->ItemType = next();
                item->Data.LoadFromFile(next());
            } else {
                return Usage("unknown argument " + std::string(a));
            }
        }
        if (out.empty() || words.empty()) return Usage("--out and --words are needed");
        TMemoryStream table;
        table.LoadFromFile(words);
        language.LoadWords(table, true);
    } catch (const std::exception& e) {
        return Usage(e.what());
    }
    if (!idGiven) language.Header.LangID = language.GetLangID();
    if (!nameGiven) language.Header.Strings[0] = language.GetLangName();
    if (language.Header.LangID < 0 || language.Header.Strings[0].empty())
        return Usage(words + ": the table names no LangID or LangName");
    ErrorObject.ClearError();
    if (!kvinst::SaveLanguageFile(language, out)) {
        // The file's own failure carries the system's reason; an entry's, the library's text.
        const std::string reason = !XErrorReason().empty() ? XErrorReason() : ErrorObject.Message;
        std::fprintf(stderr, "kvlgmake: %s cannot be written: %s\n", out.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
