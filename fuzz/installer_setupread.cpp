// Reads arbitrary bytes as a setup package the way the setup role does: the first four bytes
// choose the offset (little-endian, may point anywhere, also before the start or past the
// end), the rest is the package file. Whatever it reads, a ready setup has setup data of
// format 3002 with objects and an open package. The special folders, registry and lock files
// live in a temporary root of this process, removed at its end. Seed inputs:
// tests/data/fuzz/installer_setupread/ (a package made by kvpack behind offset 0).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/KvSetupRead.h"
#include "shared/KvSysUtils.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

std::string fuzzRoot;

void RemoveRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(fuzzRoot, ec);
}

const std::string& PackageFile()
{
    static const std::string file = [] {
        fuzzRoot = (std::filesystem::temp_directory_path() / "qbfuzz-XXXXXX").string();
        if (!::mkdtemp(fuzzRoot.data())) __builtin_trap();
        ::setenv("QUELLBOX_ROOT", fuzzRoot.c_str(), 1);
        InitKvSysUtils();
        std::atexit(RemoveRoot);
        return fuzzRoot + "/package.pkg";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = PackageFile();
    int32_t offset = 0;
    if (size >= 4) {
        offset = static_cast<int32_t>(uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                                      uint32_t{data[3]} << 24);
        data += 4;
        size -= 4;
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    kvinst::TKvSetupPackage package;
    const auto result = kvinst::ReadSetupPackage({"-setup", "-s:" + std::to_string(offset), "-f:" + file}, package);
    if (result == kvinst::TKvSetupReadResult::Ready) {
        Check(package.SetupData.Version == 3002 && package.SetupData.Objects.Count() > 0);
        Check(package.PackageStream != nullptr);
    }
    return 0;
}
