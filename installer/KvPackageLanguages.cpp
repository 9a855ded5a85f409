/*
 * Parses the setup role's command line and collects the installer languages stored in a package's
 * container. ParseSetupCommandLine yields the offset and path that ReadPackageLanguages takes; it
 * then opens the container there, loads qualifying entries into the list, and moves the offset
 * past the container.
 */
#include "installer/KvPackageLanguages.h"

#include <memory>

#include "foundation/XStrUtils.h"
#include "installer/KvlgStream.h"
#include "shared/KvRStream.h"
#include "shared/KvString.h"

namespace kvinst {

bool ParseSetupCommandLine(const std::vector<std::string>& args, TKvSetupCommandLine& line)
{
    if (args.size() < 3 || args[0] != "-setup") return false;
    if (args[1].rfind("-s:", 0) != 0 || args[2].rfind("-f:", 0) != 0) return false;
    // A rest that is not a number gives 0, e.g. "-s:abc" → 0, "-s:1200" → 1200.
    line.Offset = StrToIntDef(args[1].substr(3), 0);
    std::string path = args[2].substr(3);
    // Only a matching pair is stripped: "\"a b\"" becomes "a b", while a lone quote stays.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    line.PackagePath = path;
    return true;
}

int ReadPackageLanguages(const std::string& packagePath, int64_t& offset, TKvXLanguageList& languages)
{
    TKvXResStream c;
    c.EntrySizeLimit = LanguageEntryLimit;
    if (!c.OpenFile(kvrRead, offset, packagePath)) return 0;
    const int64_t base = offset;
    int added = 0;
    for (int64_t i = 0; i < IndexedEntryCount(c) && added < PackageLanguageLimit; ++i) {
        if (c.GetEntryKind(i) != kPackageLanguageKind) continue;
        TMemoryStream entry;
        if (!c.ExtractByIndex(i, entry)) continue;
        auto language = std::make_unique<TKvXLanguage>();
        if (!LoadLanguage(*language, entry, kInstallerLanguageKind, false, kInstallerLanguageVersion)) continue;
        // A refused language is freed here by the unique_ptr when the loop goes on.
        if (languages.AddLanguage(language.get()) < 0) continue;
        language.release();  // the list's now
        ++added;
    }
    // Only reached once the container opened; e.g. base 1200 and total size 5000 give 6200.
    offset = base + c.GetTotalSize();
    c.Close();
    return added;
}

}  // namespace kvinst
