/*
 * Tests two parts of the setup launcher: how ParseSetupCommandLine splits the "-setup -s:<offset>
 * -f:<path>" arguments, and how ReadPackageLanguages takes the language files out of the container
 * that starts at a given offset of a package file. LanguageFile builds the saved bytes of one
 * language in memory. AppendContainer writes a resource container of raw entries at a stream's
 * end. The package test stacks a language container and a setup-data container behind stub bytes.
 * It expects only the usable language entries back, in container order, with the offset moved to
 * the next container.
 */
#include "installer/KvPackageLanguages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/XStreams.h"
#include "installer/KvlgStream.h"
#include "shared/KvRStream.h"
#include "support/TempRoot.h"

using namespace kvinst;

namespace {

// Returns the bytes SaveLanguage writes for a language with the given ID and version, whose words
// set both LangName and CapCancel to name. It uses EXPECT_TRUE because gtest's ASSERT_* can only
// be used in functions returning void.
std::string LanguageFile(int32_t id, const std::string& name, int32_t version = 3)
{
    TKvXLanguage l;
    l.Header.LangID = id;
    l.Header.Kind = 1;
    l.Header.Version = version;
    l.Header.Strings[0] = name;
    TMemoryStream words("LangID=" + std::to_string(id) + "\r\nLangName=" + name + "\r\nCapCancel=" + name + "\r\n");
    l.LoadWords(words, true);
    TMemoryStream out;
    EXPECT_TRUE(SaveLanguage(l, out));
    return out.DataString();
}

// A container at the stream's end holding the entries (raw kinds as given).
void AppendContainer(TMemoryStream& s, uint32_t type, uint32_t id2, const std::vector<std::pair<int32_t, std::string>>& entries)
{
    TKvXResStream c;
    // Opens the writer at the current end of s, so the container lands behind whatever s already
    // holds. A failing ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(c.OpenStream(kvrCreate | kvrWrite, s.Size(), &s));
    c.SetHeader(type, id2, 0, 0, 0, "test");
    ASSERT_TRUE(c.BeginWrite());
    for (const auto& [kind, bytes] : entries) {
        TMemoryStream src(bytes);
        // Each entry's kind is written exactly as given, including negative kinds.
        ASSERT_TRUE(c.AddStreamEntry(kind, src));
    }
    ASSERT_TRUE(c.EndWrite());
}

}  // namespace

// For every case where parsing succeeds: a non-numeric or empty -s: value gives offset 0, an extra
// trailing argument is ignored, and only one pair of surrounding quotes is stripped. A capitalised
// switch, swapped switches, a missing -f: or no arguments all fail.
TEST(KvSetupCommandLine, Forms)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int64_t offset;
        const char* path;
    } cases[] = {
        {{"-setup", "-s:1234", "-f:/tmp/p.pkg"}, true, 1234, "/tmp/p.pkg"},
        {{"-setup", "-s:0", "-f:\"/tmp/with blank.pkg\""}, true, 0, "/tmp/with blank.pkg"},
        {{"-setup", "-s:abc", "-f:/p"}, true, 0, "/p"},
        {{"-setup", "-s:", "-f:/p", "extra"}, true, 0, "/p"},
        {{"-setup", "-s:12", "-f:\"\"x\"\""}, true, 12, "\"x\""},  // one pair only
        {{"-SETUP", "-s:1", "-f:/p"}, false, 0, ""},
        {{"-setup", "-f:/p", "-s:1"}, false, 0, ""},
        {{"-setup", "-s:1"}, false, 0, ""},
        {{}, false, 0, ""},
    };
    // The last argument labels a failing case. Parsed fields are only checked when parsing is
    // meant to succeed.
    for (const Case& c : cases) {
        TKvSetupCommandLine line;
        EXPECT_EQ(ParseSetupCommandLine(c.args, line), c.ok) << (c.args.empty() ? "" : c.args.back());
        if (!c.ok) continue;
        EXPECT_EQ(line.Offset, c.offset);
        EXPECT_EQ(line.PackagePath, c.path);
    }
}

TEST(KvPackageLanguages, TheLanguagesOfThePackageInOrder)
{
    qbtest::TempRoot root;
    TMemoryStream pkg(std::string("launcher stub bytes"));
    pkg.Seek(0, TSeekOrigin::soEnd);
    // The container starts right after the 19 stub bytes, so offset is 19.
    const int64_t offset = pkg.Size();
    // Only the first and third entries qualify. Kind 5 is not a language kind, "no language file"
    // does not load, version 4 is refused, kind -23 is not a language entry, and the second LangID
    // 7 repeats Deutsch.
    AppendContainer(pkg, 1, 0,
                    {{23, LanguageFile(7, "Deutsch")},
                     {5, "something else"},
                     {23, LanguageFile(9, "English")},
                     {23, "no language file"},
                     {23, LanguageFile(12, "Fran\xE7" "ais", 4)},  // another version: refused
                     {-23, LanguageFile(10, "Espa\xF1ol")},       // compressed kind: not a language entry
                     {23, LanguageFile(7, "Deutsch again")}});   // same LangID: refused
    // Where the second container begins: the value the reader must write back into at.
    const int64_t dataOffset = pkg.Size();
    AppendContainer(pkg, 101, 101, {{-900, "header"}});
    const std::string file = root.Path() + "quellbox.pkg";
    pkg.SaveToFile(file);

    TKvXLanguageList languages(true);
    int64_t at = offset;
    // The call returns how many languages it read and advances at past the whole language
    // container.
    EXPECT_EQ(ReadPackageLanguages(file, at, languages), 2);
    EXPECT_EQ(at, dataOffset);
    ASSERT_EQ(languages.Count(), 2);
    EXPECT_EQ(languages.GetItem(0)->GetLangName(), "Deutsch");
    EXPECT_EQ(languages.GetItem(1)->GetLangName(), "English");
    EXPECT_EQ(languages.GetItem(1)->GetWord("CapCancel"), "English");

    // No container at the offset: nothing read, the offset stays.
    TKvXLanguageList none(true);
    // Offset 3 lies inside the stub bytes, where no container header can be read.
    int64_t wrong = 3;
    EXPECT_EQ(ReadPackageLanguages(file, wrong, none), 0);
    EXPECT_EQ(wrong, 3);
    // A missing file also reads nothing. none stays empty across both failed calls.
    int64_t missing = 0;
    EXPECT_EQ(ReadPackageLanguages(root.Path() + "missing.pkg", missing, none), 0);
    EXPECT_EQ(none.Count(), 0);
}
