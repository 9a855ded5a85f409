// The working folder's logic without a window: the portable-mode marker, the registry value
// and the folder test.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/SaveTemp.h"
#include "tests/ui/AppWizardFixture.h"
#include "ui/XDataFolder.h"

namespace {

using qbtest::WizardFolders;

using CardModeTest = WizardFolders;

TEST_F(CardModeTest, MarkerContentsDecidePortableMode)
{
    struct Case {
        const char* Name;
        std::optional<std::string> Content;
        bool Portable;
    };
    // Only a positive whole number under a CardMode key counts as portable. Surrounding blanks, a
    // section header and a different case of the key are accepted; 0, -1, text, a missing key, an
    // empty file and no file all are not.
    const Case cases[] = {
        {"zero", "CardMode=0\r\n", false},
        {"not a number", "CardMode=yes\r\n", false},
        {"no key", "Mode=1\r\nCard=1\r\n", false},
        {"blanks around 2", "[Card]\nCardMode= 2 \n", true},
        {"one", "CardMode=1", true},
        {"name in other case", "cardmode=1\n", true},
        {"negative", "CardMode=-1\n", false},
        {"empty file", "", false},
        {"no file", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from no marker file; cases without content leave it absent.
        std::remove(CardFile().c_str());
        if (c.Content) WriteText(CardFile(), *c.Content);
        // The flag is first set to the opposite answer, so the later check proves IsCardMode
        // stored its result.
        CardModeActive = !c.Portable;
        EXPECT_EQ(IsCardMode(), c.Portable);
        EXPECT_EQ(CardModeActive, c.Portable);
    }
}

TEST_F(CardModeTest, AFolderNamedLikeTheMarkerIsNoMarker)
{
    // A directory at the marker's path is not read as a marker.
    ASSERT_TRUE(ForceDirs(CardFile()));
    EXPECT_FALSE(IsCardMode());
}

TEST_F(CardModeTest, SetCardModeWritesTheMarkerAndSaysWhetherItCould)
{
    ASSERT_TRUE(SetCardMode(CardFile(), true));
    EXPECT_TRUE(IsCardMode());
    ASSERT_TRUE(SetCardMode(CardFile(), false));
    EXPECT_FALSE(IsCardMode());
    std::ifstream in(CardFile(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Turning the mode off leaves the file with a zero value and a CRLF ending, not a deleted
    // file.
    EXPECT_EQ(text, "CardMode=0\r\n");
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CardFile()).parent_path()))
        EXPECT_FALSE(platform::IsSaveTempOf(e.path().filename().string(), "card.ini")) << "the temporary is renamed";

    // A target that cannot be written: false, nothing thrown.
    EXPECT_FALSE(SetCardMode(BelowAFile() + "card.ini", true));
}

using DataFolderTest = WizardFolders;

TEST_F(DataFolderTest, RegistryValueGetsATrailingDelimiter)
{
    // The stored folder has no trailing delimiter, and FindDataFolder adds "/".
    StoreFolder(Root() + "custom");
    TXDataFolder folder;
    folder.RegKey = qbtest::kRegKey;
    ASSERT_TRUE(folder.FindDataFolder());
    EXPECT_EQ(DataDir, Root() + "custom/");
    // Without IniExt the ini folder is the data folder itself.
    EXPECT_EQ(IniFileName, DataDir);
    EXPECT_TRUE(IsFolderWritable(DataDir));
}

TEST_F(DataFolderTest, ExtensionsNameSubFolders)
{
    TXDataFolder folder;
    folder.RegKey = qbtest::kRegKey;
    folder.DataExt = "data";
    folder.IniExt = "ini";
    ASSERT_TRUE(folder.FindDataFolder());
    // DataExt names a subfolder of the default folder, and IniExt a subfolder of that. The ini
    // folder is created, and the resulting data folder is stored.
    EXPECT_EQ(DataDir, DefaultDataDir + "data/");
    EXPECT_EQ(IniFileName, DataDir + "ini/");
    EXPECT_TRUE(FileOrDirExists(IniFileName));
    EXPECT_EQ(StoredFolder(), DataDir);
}

TEST_F(DataFolderTest, ReadOnlyFolderOnlyWhenAllowed)
{
    // Tests run as root, so permissions cannot make a folder read-only: /proc refuses new
    // files to everyone, and nothing can be created below a regular file.
    struct Case {
        const char* Name;
        std::string Folder;
        bool Allow;
        bool Usable;
        bool ReadOnly;
    };
    // /proc/self is usable only when read-only folders are allowed, and then it reports as
    // read-only. A path below a file is never usable. Dangling links named like probe files do not
    // stop the write test.
    const Case cases[] = {
        {"proc, not allowed", "/proc/self/", false, false, false},
        {"proc, allowed", "/proc/self/", true, true, true},
        {"below a file, allowed", BelowAFile(), true, false, false},
        {"writable, allowed", Root() + "fine/", true, true, false},
        {"dangling links of probe names, not allowed", Root() + "planted/", false, true, false},
    };
    std::filesystem::create_directories(Root() + "planted");
    // Each link points into a folder that does not exist.
    for (const char* name : {"tmp.tmp", "tmp1.tmp", "tmp2.tmp", "kvtmp.tmp"})
        std::filesystem::create_symlink(Root() + "gone/" + name, Root() + "planted/" + name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFolder(c.Folder);
        TXDataFolder folder;
        folder.RegKey = qbtest::kRegKey;
        folder.AllowReadOnly = c.Allow;
        // The error is cleared so the code read after FindDataFolder comes from this case alone.
        XError.Clear();
        EXPECT_EQ(folder.FindDataFolder(), c.Usable);
        EXPECT_EQ(folder.ReadOnlyFolder(), c.ReadOnly);
        EXPECT_EQ(DataDir, c.Usable ? c.Folder : "");
        EXPECT_EQ(IniFileName, c.Usable ? c.Folder : "");
        // A folder that cannot be used reports xeWrite and leaves DataDir and IniFileName empty.
        EXPECT_EQ(XError.GetCode(), c.Usable ? 0 : xeWrite);
        EXPECT_EQ(StoredFolder(), c.Folder) << "a failed test leaves the stored value alone";
    }
}

TEST_F(DataFolderTest, PortableModeUsesTheProgramFolderAndNeverTheRegistry)
{
    StoreFolder(Root() + "elsewhere/");
    const std::string before = StoreState();
    WriteText(CardFile(), "CardMode=1\r\n");
    TXDataFolder folder;
    folder.RegKey = qbtest::kRegKey;
    folder.DataExt = "Data";
    ASSERT_TRUE(folder.FindDataFolder());
    // In portable mode the data folder sits under the program folder, even though a different
    // folder is stored.
    EXPECT_EQ(DataDir, ProgramFolderOverride + "Data/");
    WriteDataFolder(folder.RegKey);
    EXPECT_EQ(StoredDataFolder(folder.RegKey), "");
    // Writing the data folder in portable mode stores nothing and leaves the stored state exactly
    // as it was.
    EXPECT_EQ(StoreState(), before);
}

}  // namespace
