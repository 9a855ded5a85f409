// kvpack: writes the setup package of Quellbox.
//   kvpack <package> <version> <quellbox> <kvuinst3> [<file shipped beside them> ...]
//          [--language <language file> ...]
// The build runs it (see installer/CMakeLists.txt); the package is what KVUINST3 installs.
#include <cstdio>
#include <string>
#include <vector>

#include "installer/KvXInstall.h"
#include "installer/KvXPacker.h"
#include "platform/FileVersion.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kvpack <package> <version> <quellbox> <kvuinst3> [files...] "
                             "[--language <file> ...]\n");
        return 2;
    }
    std::vector<std::string> besides;
    std::vector<std::string> languages;
    bool inLanguages = false;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--language") {
            inLanguages = true;
        } else {
            (inLanguages ? languages : besides).push_back(arg);
        }
    }
    TKvXPackDescription description = QuellboxPackage(argv[2], argv[3], argv[4], besides);
    description.LanguageFiles = languages;
    TKvXInstall setup;
    QuellboxSetupData(setup, description);
    int64_t offset = 0;
    std::string error;
    if (!WriteSetupPackage(argv[1], description.LanguageFiles, setup, offset, error)) {
        std::fprintf(stderr, "kvpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("kvpack: %s (setup data at offset %lld)\n", argv[1], static_cast<long long>(offset));
    return 0;
}
