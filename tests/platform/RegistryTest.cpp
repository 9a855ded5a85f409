/*
 * Tests a registry emulation kept in a per-user store file. TRegistry acts as a cursor holding a
 * root and an open key path, through which string, expand-string, integer and binary values are
 * written and read back. Names match without regard to case but keep their written case. Paths are
 * relative to the open key unless they start with a backslash, and reads never create the store.
 * Cursors see changes made by other cursors and by other processes, concurrent writers must not
 * lose values, and a store that fails to parse is moved aside on the next change.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/SpecialFolders.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

class RegistryTest : public ::testing::Test {
protected:
    // Each test gets its own TempRoot, and the tests expect the store to start absent.
    qbtest::TempRoot root;
};

TEST_F(RegistryTest, ValuesOfEveryKindRoundTripThroughTheFile)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        // The second argument allows missing keys to be created; the trailing backslash does not
        // appear in CurrentPath.
        ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\Quellbox\\", true)) << reg.LastError();
        EXPECT_EQ(reg.CurrentPath(), "Software\\Korvane\\Quellbox");
        // Bytes above 0x7f in a string must come back unchanged.
        EXPECT_TRUE(reg.WriteString("DataFolder", "/data/\xe9t\xe9/"));
        EXPECT_TRUE(reg.WriteExpandString("Expand", "%HOME%"));
        EXPECT_TRUE(reg.WriteInteger("LgID", -7));
        EXPECT_TRUE(reg.WriteBinaryData("Double", std::string("\0\x01\xff\x80\0\0\0\0", 8)));
        // The empty name addresses the key's default value.
        EXPECT_TRUE(reg.WriteString("", "default"));
    }
    TRegistry reg(HKEY_CURRENT_USER);
    // The read-only open uses a leading backslash and different letter case, yet must find the
    // same key.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\KORVANE\\quellbox"));
    std::string s;
    int32_t n = 0;
    ASSERT_TRUE(reg.ReadString("datafolder", s));
    EXPECT_EQ(s, "/data/\xe9t\xe9/");
    ASSERT_TRUE(reg.ReadString("Expand", s));
    EXPECT_EQ(s, "%HOME%");
    ASSERT_TRUE(reg.ReadInteger("LgID", n));
    EXPECT_EQ(n, -7);
    ASSERT_TRUE(reg.ReadBinaryData("Double", s));
    EXPECT_EQ(s, std::string("\0\x01\xff\x80\0\0\0\0", 8));
    ASSERT_TRUE(reg.ReadString("", s));
    EXPECT_EQ(s, "default");
    EXPECT_EQ(reg.GetDataType("LgID"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("Double"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataType("Expand"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.GetDataType("missing"), TRegDataType::rdUnknown);

    // Reading a value as another kind fails and says why.
    EXPECT_FALSE(reg.ReadInteger("DataFolder", n));
    EXPECT_FALSE(reg.LastError().empty());
    EXPECT_FALSE(reg.ReadString("LgID", s));
    EXPECT_FALSE(reg.ReadString("missing", s));

    std::vector<std::string> names;
    ASSERT_TRUE(reg.GetValueNames(names));
    // Value names come back in the order they were written, with their original case.
    EXPECT_EQ(names, (std::vector<std::string>{"DataFolder", "Expand", "LgID", "Double", ""}));
}

TEST_F(RegistryTest, StoreIsPrivateToTheUser)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\X", true));
    ASSERT_TRUE(reg.WriteString("Password", "secret"));
    struct stat st {};
    ASSERT_EQ(::stat(TRegistry::StoreFileName().c_str(), &st), 0);
    // The store file must be 0600 and its folder 0700, since values such as the one just written
    // must stay private to the user.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(RegistryFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(RegistryFolder())) {
        ++files;
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 2);  // the store and its lock
}

TEST_F(RegistryTest, ReadingCreatesNothing)
{
    TRegistry reg;
    // Every one of these calls fails on a fresh root, and none of them creates the registry
    // folder.
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Korvane"));
    EXPECT_FALSE(reg.OpenKey("Software\\Korvane", false));
    EXPECT_FALSE(reg.KeyExists("Software"));
    std::string s;
    EXPECT_FALSE(reg.ReadString("x", s));
    EXPECT_FALSE(std::filesystem::exists(RegistryFolder()));
}

TEST_F(RegistryTest, RelativeAndAbsolutePaths)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", true));
    // Without a leading backslash, the path is appended to the open key.
    ASSERT_TRUE(reg.OpenKey("Classes\\http", true));  // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Classes\\http");
    EXPECT_TRUE(reg.KeyExists("\\Software\\Classes"));
    EXPECT_FALSE(reg.KeyExists("Software"));  // relative: Software\Classes\http\Software
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_EQ(reg.CurrentPath(), "Software");
    // After CloseKey, relative paths start from the root again.
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("Software\\Classes\\http"));
}

TEST_F(RegistryTest, RootsAreSeparate)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Clients\\Mail", true));
    ASSERT_TRUE(reg.WriteString("", "Mailer"));
    TRegistry other(HKEY_CURRENT_USER);
    // A key written under one root is invisible from another root.
    EXPECT_FALSE(other.KeyExists("Software\\Clients"));
    ASSERT_TRUE(other.SetRootKey(HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(other.KeyExists("Software\\Clients\\Mail"));
    // An unsupported root value is refused, and the cursor keeps its previous root.
    EXPECT_FALSE(other.SetRootKey(0x80000003u));
    EXPECT_EQ(other.RootKey(), HKEY_LOCAL_MACHINE);
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesChanges)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\X", true));
    ASSERT_TRUE(reg.WriteString("a", "1"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\X"));
    // A key opened read-only refuses every change, even deleting itself by absolute path, and its
    // value stays as it was.
    EXPECT_FALSE(reg.WriteString("a", "2"));
    EXPECT_FALSE(reg.DeleteValue("a"));
    EXPECT_FALSE(reg.CreateKey("Sub"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\X"));
    std::string s;
    ASSERT_TRUE(reg.ReadString("a", s));
    EXPECT_EQ(s, "1");
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingBelow)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\Quellbox\\Deep\\Deeper", true));
    ASSERT_TRUE(reg.WriteString("v", "x"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Korvane\\Other", true));
    reg.CloseKey();
    // Deleting a key removes its whole subtree but not its siblings; a second delete fails because
    // the key is gone.
    ASSERT_TRUE(reg.DeleteKey("Software\\Korvane\\Quellbox"));
    EXPECT_FALSE(reg.KeyExists("Software\\Korvane\\Quellbox\\Deep"));
    EXPECT_TRUE(reg.KeyExists("Software\\Korvane\\Other"));
    EXPECT_FALSE(reg.DeleteKey("Software\\Korvane\\Quellbox"));
    EXPECT_FALSE(reg.DeleteKey(""));  // a root stays

    // The parent survives, with only the sibling left below it.
    ASSERT_TRUE(reg.OpenKey("Software\\Korvane", false));
    std::vector<std::string> keys;
    ASSERT_TRUE(reg.GetKeyNames(keys));
    EXPECT_EQ(keys, std::vector<std::string>{"Other"});
    EXPECT_TRUE(reg.HasSubKeys());
}

TEST_F(RegistryTest, OpenKeyDeletedByAnotherCursor)
{
    TRegistry a, b;
    ASSERT_TRUE(a.OpenKey("Software\\Gone", true));
    ASSERT_TRUE(b.DeleteKey("Software\\Gone"));
    // A write through a cursor whose key was deleted by another cursor fails instead of recreating
    // the key.
    EXPECT_FALSE(a.WriteString("v", "x"));
    EXPECT_FALSE(b.KeyExists("Software\\Gone")) << "a write must not bring a deleted key back";
}

TEST_F(RegistryTest, ValuesAndDeletion)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
    EXPECT_FALSE(reg.ValueExists("Korvane Quellbox"));
    ASSERT_TRUE(reg.WriteString("Korvane Quellbox", "\"/opt/q\" /a "));
    EXPECT_TRUE(reg.ValueExists("korvane quellbox"));
    ASSERT_TRUE(reg.DeleteValue("KORVANE QUELLBOX"));
    EXPECT_FALSE(reg.ValueExists("Korvane Quellbox"));
    EXPECT_FALSE(reg.DeleteValue("Korvane Quellbox"));
    // Data one byte over kRegMaxValueData is refused.
    EXPECT_FALSE(reg.WriteBinaryData("huge", std::string(kRegMaxValueData + 1, 'x')));
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideOnTheNextChange)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\X", true));
    }
    const std::string file = TRegistry::StoreFileName();
    std::ofstream(file, std::ios::trunc) << "QuellboxRegistry 1\nkey HKEY_CURRENT_USER \"unterminated\n";
    TRegistry reg;
    // Reading the damaged store fails and names the line in LastError. A read alone neither moves
    // the file nor sets StoreWarning.
    EXPECT_FALSE(reg.KeyExists("Software\\X"));
    EXPECT_NE(reg.LastError().find("line 2"), std::string::npos) << reg.LastError();
    EXPECT_TRUE(TRegistry::StoreWarning().empty());

    // The first change moves the damaged file aside under a registry.bad- prefix, sets
    // StoreWarning, and starts a new store.
    ASSERT_TRUE(reg.OpenKey("Software\\New", true)) << reg.LastError();
    EXPECT_FALSE(TRegistry::StoreWarning().empty());
    bool keptAside = false;
    for (const auto& e : std::filesystem::directory_iterator(RegistryFolder())) {
        if (e.path().filename().string().rfind("registry.bad-", 0) == 0) {
            keptAside = true;
            std::ifstream in(e.path());
            std::string first;
            std::getline(in, first);
            // The file kept aside holds the damaged content, recognized by its header line.
            EXPECT_EQ(first, "QuellboxRegistry 1");
        }
    }
    EXPECT_TRUE(keptAside);
    EXPECT_TRUE(reg.KeyExists("\\Software\\New"));
}

TEST_F(RegistryTest, ChangesOfAnotherWriterAreSeen)
{
    TRegistry a, b;
    ASSERT_TRUE(a.OpenKey("Software\\S", true));
    ASSERT_TRUE(b.OpenKey("Software\\S", false));
    // Each value a writes is read by b straight afterwards, so b must not serve a stale copy.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(a.WriteInteger("n", i));
        int32_t v = -1;
        ASSERT_TRUE(b.ReadInteger("n", v));
        EXPECT_EQ(v, i);
    }
    // A change made behind the store's back (a second process) is seen too.
    std::string text;
    {
        std::ifstream in(TRegistry::StoreFileName());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The store text is edited directly, assuming the integer is stored as "dword 4". Writing a
    // new file and renaming it over the store stands in for a replace made by another process.
    const size_t at = text.find("dword 4");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "dword 99");
    std::ofstream(TRegistry::StoreFileName() + ".new") << text;
    std::filesystem::rename(TRegistry::StoreFileName() + ".new", TRegistry::StoreFileName());
    int32_t v = -1;
    // b must return 99, so it reloads after the file changes under it.
    ASSERT_TRUE(b.ReadInteger("n", v));
    EXPECT_EQ(v, 99);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kCount = 60;
    std::vector<std::unique_ptr<qbtest::ChildProcess>> children;
    // Each child prints "ready" when set up, and closing its input starts both at once. The checks
    // below expect each child to write kCount values into Software\Shared and kCount into its own
    // key.
    for (const char* id : {"A", "B"}) {
        children.push_back(std::make_unique<qbtest::ChildProcess>(
            std::vector<std::string>{"--child", "registry-writer", id, std::to_string(kCount)}));
    }
    for (auto& c : children) ASSERT_EQ(c->ReadLine(), "ready");
    for (auto& c : children) c->CloseInput();  // go
    for (auto& c : children) EXPECT_EQ(c->Wait(), 0);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Shared"));
    std::vector<std::string> names;
    ASSERT_TRUE(reg.GetValueNames(names));
    // No value may be lost: 120 names under Software\Shared, and 60 under each writer's own key.
    EXPECT_EQ(names.size(), 2u * kCount);
    for (const char* id : {"A", "B"}) {
        for (int n = 0; n < kCount; ++n) {
            std::string s;
            EXPECT_TRUE(reg.ReadString(std::string(id) + "-" + std::to_string(n), s)) << id << n;
        }
        TRegistry own;
        ASSERT_TRUE(own.OpenKeyReadOnly(std::string("Software\\Own") + id));
        ASSERT_TRUE(own.GetValueNames(names));
        EXPECT_EQ(names.size(), size_t(kCount));
    }
}

}  // namespace
