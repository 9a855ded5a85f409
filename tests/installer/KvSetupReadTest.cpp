// Reading a setup package for the setup role: the command line, the languages, the setup data
// behind them at the offset, the refusals with their messages, and what a usable setup sets
// up (macros, the search for an earlier version, the package kept open).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/KvData.h"
#include "installer/KvSetupRead.h"
#include "installer/KvXUndo.h"
#include "installer/SetupPackageUtil.h"

using namespace insttest;
using namespace kvinst;

namespace {

// Fixture for reading setup packages into TKvSetupPackage; each test writes its packages under the
// base fixture's root folder.
class SetupReadTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        data = std::make_unique<TData>();  // English texts
    }
    // Resets the fixture's TData and the global CurrentLanguage, so a language set while one test
    // reads a package is not seen by the next test.
    void TearDown() override
    {
        data.reset();
        CurrentLanguage.Clear();
        InstallerTest::TearDown();
    }
    // Builds the arguments in the only order the parser accepts. The path goes in as given, so
    // callers add quotes when they want them.
    std::vector<std::string> Args(const std::string& path, const std::string& offset = "0")
    {
        return {"-setup", "-s:" + offset, "-f:" + path};
    }
    // Writes the built-in English language file into root and returns its path, for use as a
    // package's language file.
    std::string EnglishFile()
    {
        const std::string f = root.Path() + "english.lg";
        WriteFile(f, BuiltinEnglishLanguageFile());
        return f;
    }
    std::unique_ptr<TData> data;
};

}  // namespace

// Each malformed argument list must give InvalidParameters with exactly one message, and no
// package stream may be kept.
TEST_F(SetupReadTest, WrongCommandLinesAreRefusedWithTheirMessage)
{
    const TestPackage p = MakeTestPackage(root.Path(), "setup.pkg");
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"-setup"},
        {"-setup", "-s:0"},
        {"-SETUP", "-s:0", "-f:" + p.Path},
        {"-setup", "-f:" + p.Path, "-s:0"},
        {"setup", "-s:0", "-f:" + p.Path},
    };
    for (const auto& args : wrong) {
        MessageRecorder shown;
        TKvSetupPackage package;
        EXPECT_EQ(ReadSetupPackage(args, package), TKvSetupReadResult::InvalidParameters) << args.size();
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, "Setup initialization parameters are incorrect!");
        EXPECT_EQ(shown.Shown[0].Caption, "Error Starting Setup");
        EXPECT_EQ(shown.Shown[0].Icon, 32513);
        EXPECT_EQ(shown.Shown[0].Buttons.size(), 1u);
        EXPECT_FALSE(package.PackageStream);
    }
}

TEST_F(SetupReadTest, ReadsLanguagesAndSetupDataAtTheOffset)
{
    // The package carries the English file as its only language, which comes back with LangID 9.
    const TestPackage p = MakeTestPackage(root.Path(), "setup.pkg", {}, {}, {EnglishFile()});
    // The package behind 1000 bytes of something else (the launcher's own program).
    const std::string glued = root.Path() + "glued.bin";
    // 1000 filler bytes followed by the whole package, so the package starts at byte 1000 of
    // glued.
    WriteFile(glued, std::string(1000, 'x') + ReadFile(p.Path));
    // Three runs: offset 0, the non-numeric "zero" (read as 0), and the glued file at 1000.
    for (const auto& [path, offset] : {std::pair{p.Path, std::string("0")}, std::pair{p.Path, std::string("zero")},
                                       std::pair{glued, std::string("1000")}}) {
        MessageRecorder shown;
        TKvSetupPackage package;
        // The path is quoted; the parser strips the quotes, so PackagePath equals the bare path.
        EXPECT_EQ(ReadSetupPackage(Args("\"" + path + "\"", offset), package), TKvSetupReadResult::Ready) << offset;
        EXPECT_TRUE(shown.Shown.empty());
        EXPECT_EQ(package.PackagePath, path);
        ASSERT_EQ(package.Languages.Count(), 1);
        EXPECT_EQ(package.Languages.GetItem(0)->GetLangID(), 9);
        // BaseOffset is the launcher offset plus the setup data's place in the package. For the
        // glued file that is 1000 + p.SetupOffset.
        EXPECT_EQ(package.SetupData.BaseOffset, (offset == "1000" ? 1000 : 0) + p.SetupOffset);
        EXPECT_EQ(package.SetupData.Version, 3002);
        EXPECT_EQ(package.SetupData.UndoVersion, 3000);
        EXPECT_GT(package.SetupData.Objects.Count(), 0);
        ASSERT_TRUE(package.PackageStream);
        // The kept stream covers the whole file, including the 1000 filler bytes of glued.
        EXPECT_EQ(package.PackageStream->Size(), static_cast<int64_t>(ReadFile(path).size()));
        // The install macros of the setup: "<install>" is its default folder.
        EXPECT_EQ(MacroInstall, kv::ProgramFilesDir + "Korvane/Quellbox/");
        EXPECT_EQ(MacroGroup, "Korvane Quellbox");
    }
}

// Every case must give DataCorrupted and one error message ending in the package path.
TEST_F(SetupReadTest, UnusableSetupDataIsRefusedWithThePackagePath)
{
    const TestPackage good = MakeTestPackage(root.Path(), "good.pkg");
    const std::string bytes = ReadFile(good.Path);
    struct Case {
        const char* name;
        std::string content;  // empty: no file
        std::string offset = "0";
    };
    // A log in place of the setup data: format 3000.
    TMemoryStream logBytes;
    {
        // A saved uninstall log, later put where the setup data belongs.
        TKvXUndo log;
        log.DisplayName = "Quellbox";
        ASSERT_TRUE(log.SaveToStream(logBytes));
    }
    // The setup callback clears every object, giving otherwise valid setup data with no objects.
    const TestPackage noObjects = MakeTestPackage(root.Path(), "empty.pkg", {}, [](TKvXInstall& s) { s.Objects.Clear(); });
    std::string damaged = bytes;
    // XORs every 7th byte with 0x5A, starting 40 bytes into the setup data: bytes SetupOffset+40,
    // +47, +54 and so on to the end. The language container stays intact.
    for (size_t i = good.SetupOffset + 40; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const std::vector<Case> cases = {
        {"missing", ""},
        {"not a package", "just some text"},
        {"cut short", bytes.substr(0, static_cast<size_t>(good.SetupOffset) + 60)},
        {"damaged", damaged},
        {"no objects", ReadFile(noObjects.Path)},
        {"a log", bytes.substr(0, static_cast<size_t>(good.SetupOffset)) + logBytes.DataString()},
        {"offset past the end", bytes, "99999999"},
        {"negative offset", bytes, "-5"},
    };
    for (const Case& c : cases) {
        const std::string path = root.Path() + "case.pkg";
        // Removes the previous case's file, so the "missing" case finds no file. An empty content
        // writes nothing.
        std::filesystem::remove(path);
        if (!c.content.empty()) WriteFile(path, c.content);
        MessageRecorder shown;
        TKvSetupPackage package;
        EXPECT_EQ(ReadSetupPackage(Args(path, c.offset), package), TKvSetupReadResult::DataCorrupted) << c.name;
        ASSERT_EQ(shown.Shown.size(), 1u) << c.name;
        EXPECT_EQ(shown.Shown[0].Text, "Setup data file is corrupted " + path) << c.name;
        EXPECT_EQ(shown.Shown[0].Caption, "Error Starting Setup");
        EXPECT_EQ(shown.Shown[0].Icon, 32513);
    }
}

// With RequiresAdmin set, a non-administrator gets AdministratorNeeded and a warning naming the
// program, while an administrator reads normally with no message.
TEST_F(SetupReadTest, AdministratorRightsWhenTheSetupRequiresThem)
{
    struct Case {
        const char* name;
        std::string data;  // the data text
        std::string displayNames;
        std::string shownName;
    };
    // The shown name comes from the data text's <app name> tag when it has one. Otherwise it is
    // the first line of DisplayNames: "Quellbox 5" from "Quellbox 5\r\nOther".
    const std::vector<Case> cases = {
        {"app name", "<app name>Quellbox Pro</app name>", "Quellbox", "Quellbox Pro"},
        {"display name", "<inst folder><pf>Q</inst folder>", "Quellbox 5\r\nOther", "Quellbox 5"},
    };
    for (const Case& c : cases) {
        const TestPackage p = MakeTestPackage(root.Path(), "admin.pkg", {}, [&](TKvXInstall& s) {
            s.RequiresAdmin = true;
            s.DisplayNames = c.displayNames;
            // Walks backwards so Delete does not shift entries still to be visited. Every text
            // object keyed "data" goes before the case's own is added.
            for (int i = s.Objects.Count() - 1; i >= 0; --i)
                if (auto* t = dynamic_cast<TKvXInstTextObject*>(s.Objects.Items(i)); t && t->Key == "data") s.Objects.Delete(i);
            AddText(s, "data", c.data);
        });
        for (bool admin : {false, true}) {
            // The reader checks this global, so each run sets it first.
            IsAdministratorAtStart = admin;
            MessageRecorder shown;
            TKvSetupPackage package;
            const TKvSetupReadResult r = ReadSetupPackage(Args(p.Path), package);
            if (admin) {
                EXPECT_EQ(r, TKvSetupReadResult::Ready) << c.name;
                EXPECT_TRUE(shown.Shown.empty());
                continue;
            }
            EXPECT_EQ(r, TKvSetupReadResult::AdministratorNeeded) << c.name;
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(shown.Shown[0].Text, "You must have administrative privileges to install \r\n" + c.shownName);
            EXPECT_EQ(shown.Shown[0].Caption, "Warning");
            EXPECT_EQ(shown.Shown[0].Icon, 32515);
        }
    }
}

TEST_F(SetupReadTest, FindsTheEarlierVersion)
{
    const std::string old = root.Path() + "old/Quellbox/";
    WriteVersioned(old + "quellbox", "4.5.0.0");
    // The description callback replaces the package's searches with this single one.
    const TestPackage p = MakeTestPackage(root.Path(), "search.pkg", [&](TKvXPackDescription& d) {
        TKvXPackSearch search;
        search.FileName = old + "quellbox";
        search.MinVersion = "4.0.0.0";
        search.MaxVersion = "4.99.0.0";
        d.Searches = {search};
    });
    MessageRecorder shown;
    TKvSetupPackage package;
    ASSERT_EQ(ReadSetupPackage(Args(p.Path), package), TKvSetupReadResult::Ready);
    // MacroOld is the found file's folder, with its trailing slash.
    EXPECT_EQ(MacroOld, old);
    EXPECT_EQ(OldVersion.Major, 4u);
    EXPECT_EQ(OldVersion.Minor, 5u);
}
