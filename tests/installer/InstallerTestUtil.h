// Test support for the setup data, logs and runs: record bytes written out from the layouts,
// a fixture with a fresh QUELLBOX_ROOT and the installer's globals reset, and files carrying
// a version.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/KvXInst.h"
#include "installer/KvXMacros.h"
#include "shared/KvMessages.h"
#include "shared/KvShellUtils.h"
#include "shared/KvSysUtils.h"
#include "support/TempRoot.h"

namespace insttest {

inline std::string LeN(uint64_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string Le32(int64_t v) { return LeN(static_cast<uint64_t>(v), 4); }
inline std::string Le64(uint64_t v) { return LeN(v, 8); }
inline std::string LStr(const std::string& s) { return Le64(s.size()) + s; }
inline std::string Byte(int v) { return std::string(1, static_cast<char>(v)); }

// Writes a file (creating its folders) holding a what-string of that version, or the bytes.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
inline void WriteVersioned(const std::string& path, const std::string& version)
{
    WriteFile(path, "ELF...@(#)quellbox " + version + "\n...");
}
// The whole file at once (the installed programs are tens of megabytes: read as a block, not
// a character at a time); empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// A fresh QUELLBOX_ROOT with the program-files folder created (so it is writable), and the
// run-wide state of the installer back at its start values.
class InstallerTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitKvSysUtils();
        InitKvShellUtils();
        std::filesystem::create_directories(kv::ProgramFilesDir);
        ResetState();
    }
    void TearDown() override
    {
        ResetState();
        InitKvSysUtils();
        InitKvShellUtils();
    }
    static void ResetState()
    {
        kvinst::InitMacros();
        kvinst::OldVersion = TKvVersion{};
        kvinst::CurrentLanguageId = 0;
        kvinst::SelectedComponents.reset();
        kvinst::CreateDesktopShortcut = false;
        kvinst::IsAdministratorAtStart = false;
        ErrorObject.ClearError();
    }

    qbtest::TempRoot root;
};

}  // namespace insttest
