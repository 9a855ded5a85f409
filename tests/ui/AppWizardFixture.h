// Shared setting of the application wizard tests: a fresh QUELLBOX_ROOT (so the registry
// store and the application-data folder are the test's own), a program folder for
// "card.ini" inside it, and the wizard's process-wide values reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "platform/Registry.h"
#include "support/TempRoot.h"
#include "ui/XDataFolder.h"

namespace qbtest {

inline constexpr const char* kRegKey = "Korvane\\Quellbox\\";
inline constexpr const char* kRegPath = "\\Software\\Korvane\\Quellbox";

class WizardFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        ProgramFolderOverride = root_.Path() + "prog/";
        ASSERT_TRUE(ForceDirs(ProgramFolderOverride));
        DefaultDataDir = root_.Path() + "appdata/Korvane/Quellbox/";
        XError.Clear();
    }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ProgramFolderOverride.clear();
        DefaultDataDir.clear();
        DataDir.clear();
        IniFileName.clear();
        CardModeActive = false;
    }

    std::string Root() const { return root_.Path(); }
    std::string CardFile() const { return ProgramFolderOverride + "card.ini"; }
    static void WriteText(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A path that cannot become a folder: it lies below a regular file.
    std::string BelowAFile()
    {
        WriteText(Root() + "plain", "x");
        return Root() + "plain/data/";
    }

    // The stored "DataFolder", or "<none>".
    static std::string StoredFolder()
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        std::string value;
        if (!reg.OpenKeyReadOnly(kRegPath) || !reg.ReadString("DataFolder", value)) return "<none>";
        return value;
    }
    static void StoreFolder(const std::string& value)
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kRegPath, true));
        ASSERT_TRUE(reg.WriteString("DataFolder", value));
    }
    // The registry store's bytes and change time, to show that nothing touched it.
    static std::string StoreState()
    {
        const std::string file = platform::TRegistry::StoreFileName();
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return "<no store>";
        return bytes + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "#" +
               std::to_string(st.st_ino);
    }

private:
    TempRoot root_;
};

}  // namespace qbtest
