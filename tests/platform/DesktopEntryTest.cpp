// Desktop entries in UTF-8 with the string escapes desktops read (\s, \n, \t, \r, \\): the
// system's texts (Windows-1252) with accents, the euro sign, blanks, tabs and line breaks
// are converted and escaped, read back unchanged, and every file passes desktop-file-validate
// without a warning; file names that are not UTF-8 are refused.
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Autostart.h"
#include "platform/MimeApps.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"
#include "support/DesktopValidate.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

// Binary mode keeps every byte, so the UTF-8 and the escapes are compared exactly as written.
std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DesktopEntry, TextsAreUtf8EscapedAndValid)
{
    // desktop-file-validate is an outside tool; without it the test skips rather than fails.
    if (!qbtest::HaveDesktopValidator()) GTEST_SKIP() << "desktop-file-validate is needed (scripts/install-deps.sh)";
    qbtest::TempRoot root;
    struct Case {
        const char* name;
        std::string text;      // Windows-1252
        std::string utf8;      // what a reader gets back
        std::string written;   // as the line holds it
    };
    // Each text is converted and escaped. A backslash is doubled, a leading blank becomes \s, and
    // CR, LF and tab become \r, \n and \t. A byte with no Windows-1252 character becomes the UTF-8
    // replacement character.
    const std::vector<Case> cases = {
        {"accent", "Caf\xE9 Quellbox", "Caf\xC3\xA9 Quellbox", "Caf\xC3\xA9 Quellbox"},
        {"euro and quotes", "\x80 5 \x93gratis\x94", "\xE2\x82\xAC 5 \xE2\x80\x9Cgratis\xE2\x80\x9D",
         "\xE2\x82\xAC 5 \xE2\x80\x9Cgratis\xE2\x80\x9D"},
        {"German", "Spam-Filter f\xFCr Gro\xDF und Klein", "Spam-Filter f\xC3\xBCr Gro\xC3\x9F und Klein",
         "Spam-Filter f\xC3\xBCr Gro\xC3\x9F und Klein"},
        {"backslash", "a\\b", "a\\b", "a\\\\b"},
        {"leading blank", " indented", " indented", "\\sindented"},
        {"line break and tab", "one\r\ntwo\tthree", "one\r\ntwo\tthree", "one\\r\\ntwo\\tthree"},
        {"undefined byte", "x\x81y", "x\xEF\xBF\xBDy", "x\xEF\xBF\xBDy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDesktopEntry entry;
        entry.Name = "Quellbox " + c.text;
        entry.Comment = "Keeps spam out: " + c.text;
        // Program and Path are already in UTF-8, as file names are, and must come back unchanged
        // rather than converted again.
        entry.Program = "/opt/Caf\xC3\xA9 Programs/quellbox";  // a file name as the file system holds it
        entry.Arguments = {"/a", "100%"};
        entry.Path = "/opt/Caf\xC3\xA9 Programs/";
        // The extra X- key carries the bare case text, so its line shows the escaping with nothing
        // else around it.
        entry.Extra = {{"Categories", "Network;Email;"}, {"X-Korvane-Note", c.text}};
        const std::string file = root.Path() + "entry.desktop";
        std::string error;
        ASSERT_TRUE(WriteDesktopEntry(file, entry, 0644, error)) << error;
        const std::string text = ReadAll(file);
        // Searching with the newline, key and equals sign before the value and a newline after it
        // proves that the value fills the whole line.
        EXPECT_NE(text.find("\nX-Korvane-Note=" + c.written + "\n"), std::string::npos) << text;
        std::string value;
        // DesktopEntryValue undoes the escapes, so the value must equal the UTF-8 form, not the
        // written one.
        ASSERT_TRUE(DesktopEntryValue(text, "Name", value));
        EXPECT_EQ(value, "Quellbox " + c.utf8);
        ASSERT_TRUE(DesktopEntryValue(text, "X-Korvane-Note", value));
        EXPECT_EQ(value, c.utf8);
        ASSERT_TRUE(DesktopEntryValue(text, "Exec", value));
        std::vector<std::string> argv;
        // ParseDesktopExec splits Exec back into program and arguments. The quoted path returns as
        // one item with its blanks, and 100% returns with a single percent sign.
        ASSERT_TRUE(ParseDesktopExec(value, argv));
        EXPECT_EQ(argv, (std::vector<std::string>{entry.Program, "/a", "100%"}));
        bool ok = false;
        // An empty validator output means no warning, and ok tells whether the validator accepted
        // the file.
        EXPECT_EQ(qbtest::ValidateDesktopFile(file, ok), "");
        EXPECT_TRUE(ok);
    }
}

TEST(DesktopEntry, FileNamesThatAreNotUtf8OrHoldControlsAreRefused)
{
    struct Case {
        const char* name;
        TDesktopEntry entry;
    };
    // Starts from a valid entry and applies one change, so each case holds a single defect and the
    // refusal must come from it.
    auto with = [](auto change) {
        TDesktopEntry e;
        e.Name = "Quellbox";
        e.Program = "/opt/q/quellbox";
        change(e);
        return e;
    };
    const std::vector<Case> cases = {
        {"program not UTF-8", with([](TDesktopEntry& e) { e.Program = "/opt/Caf\xE9/quellbox"; })},
        {"argument not UTF-8", with([](TDesktopEntry& e) { e.Arguments = {"\xE9t\xE9"}; })},
        {"folder not UTF-8", with([](TDesktopEntry& e) { e.Path = "/opt/\xFF/"; })},
        {"icon not UTF-8", with([](TDesktopEntry& e) { e.Icon = "/opt/\xC3/q.svg"; })},
        {"line break in an argument", with([](TDesktopEntry& e) { e.Arguments = {"a\nb"}; })},
        {"other control in a text", with([](TDesktopEntry& e) { e.Comment = "a\x01" "b"; })},
        {"no program", with([](TDesktopEntry& e) { e.Program.clear(); })},
    };
    for (const Case& c : cases) {
        std::string text, error;
        // DesktopEntryText only builds the text, and each refusal must also give a reason.
        EXPECT_FALSE(DesktopEntryText(c.entry, text, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(DesktopEntry, AnAutostartEntryWithAnAccentedNameIsValidAndRemovedAgain)
{
    if (!qbtest::HaveDesktopValidator()) GTEST_SKIP() << "desktop-file-validate is needed (scripts/install-deps.sh)";
    qbtest::TempRoot root;
    std::string error;
    // The name is a system text in Windows-1252, whose bytes are not UTF-8 as they stand.
    const std::string name = "Quellbox f\xFCr Caf\xE9";
    ASSERT_TRUE(WriteAutostartEntry(name, "/opt/q/quellbox", {"/a"}, error)) << error;
    const std::string file = AutostartEntryFile(name);
    bool ok = false;
    EXPECT_EQ(qbtest::ValidateDesktopFile(file, ok), "");
    EXPECT_TRUE(ok);
    // Removal by the same unconverted name must find the file and delete it.
    EXPECT_TRUE(RemoveAutostartEntry(name, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
