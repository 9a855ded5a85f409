// The setup role's command line and the languages of a setup package.
//
// Command line: "-setup" (exactly), "-s:" + the decimal byte offset of the package's first
// container, "-f:" + the package path (one pair of surrounding double quotes removed); further
// arguments are ignored.
// Package: at the offset a KvFX container whose entries of kind exactly 23 (raw) are whole
// language files (KvlgStream.h); directly behind it lies the setup data. Other kinds are
// passed over.
// GUI thread (ErrorObject, through the language loader). Nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/KvXLang.h"

namespace kvinst {

inline constexpr int32_t kPackageLanguageKind = 23;
// The most languages one package may offer; further language entries are passed over.
inline constexpr int PackageLanguageLimit = 256;

struct TKvSetupCommandLine {
    int64_t Offset = 0;
    std::string PackagePath;
};

// args without the program's own name. False when the first three arguments are not the
// "-setup" form; a "-s:" whose rest is no number gives offset 0.
bool ParseSetupCommandLine(const std::vector<std::string>& args, TKvSetupCommandLine& line);

// Opens the package at offset and offers every kind-23 entry that loads as an installer
// language (kind 1, version 3) to languages, in entry order; a language that does not load,
// or whose LangID is listed already, is freed. When the container opens, offset moves behind
// it (to the setup data); otherwise it stays. The number of languages added; the list holds
// them (create it owning, or free them yourself).
int ReadPackageLanguages(const std::string& packagePath, int64_t& offset, TKvXLanguageList& languages);

}  // namespace kvinst
