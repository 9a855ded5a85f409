// kvpack: writes the setup package of Quellbox.
//   kvpack <package> <version> <quellbox> [<file shipped beside it> ...]
//          [--sound <file>] [--language <language file>] [--default-language <id>]
//          [--readme <file>] [--license <file>]
// Options may repeat (--sound, --language) and come in any order after the three first
// arguments. The build runs it (see installer/packer/CMakeLists.txt); the package is what
// KVUINST3 installs.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/XStrUtils.h"
#include "foundation/XTextIO.h"
#include "installer/KvXPacker.h"
#include "platform/PlatformFiles.h"

namespace {

// The texts of the wizard's pages are small; anything larger is no text of ours.
constexpr int64_t kMaxTextFileSize = 4 * 1024 * 1024;

int Usage()
{
    std::fprintf(stderr, "usage: kvpack <package> <version> <quellbox> [files...] [--sound <file>] "
                         "[--language <file>] [--default-language <id>] [--readme <file>] [--license <file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::LetWritesFailBeyondTheFileSizeLimit();
    if (argc < 4) return Usage();
    std::vector<std::string> besides, sounds, languages;
    std::string readme, license;
    int32_t defaultLanguage = -1;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            besides.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--sound") {
            sounds.push_back(value);
        } else if (arg == "--language") {
            languages.push_back(value);
        } else if (arg == "--default-language") {
            defaultLanguage = StrToIntDef(value, -1);
            if (defaultLanguage < 0) return Usage();
        } else if (arg == "--readme") {
            readme = value;
        } else if (arg == "--license") {
            license = value;
        } else {
            return Usage();
        }
    }
    TKvXPackDescription description = QuellboxPackage(argv[2], argv[3], besides, sounds);
    description.LanguageFiles = languages;
    if (defaultLanguage >= 0) description.DefaultLanguage = defaultLanguage;
    try {
        if (!readme.empty()) LoadTextFromFile(readme, description.Readme, kMaxTextFileSize);
        if (!license.empty()) LoadTextFromFile(license, description.License, kMaxTextFileSize);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvpack: %s\n", e.what());
        return 1;
    }
    int64_t offset = 0;
    std::string error;
    if (!WriteQuellboxPackage(argv[1], description, offset, error)) {
        std::fprintf(stderr, "kvpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("kvpack: %s (setup data at offset %lld)\n", argv[1], static_cast<long long>(offset));
    return 0;
}
