// Reading term list files (word lists, text, addresses; UTF-8 or Windows-1252) and writing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/qbTermFiles.h"
#include "foundation/XStringList.h"
#include "mail/qbWordList.h"
#include "support/TestServers.h"

namespace {

using qbtest::ReadFile;
using qbtest::WriteFile;

std::string wordListBytes(const std::vector<std::string>& words)
{
    TKvXSkinTWordList list;
    list.SetName("qwl");
    list.WordList()->AddStrings(words);
    TMemoryStream stream;
    EXPECT_TRUE(list.SaveToStream(stream, false));
    return stream.DataString();
}

TEST(TermFiles, KindFollowsTheExtensionWhateverItsCase)
{
    EXPECT_EQ(TermFileKindOf("a/terms.qwl"), TqbTermFileKind::tfWordList);
    EXPECT_EQ(TermFileKindOf("TERMS.QWL"), TqbTermFileKind::tfWordList);
    EXPECT_EQ(TermFileKindOf(".Qwl"), TqbTermFileKind::tfWordList);
    for (const char* name : {"terms.txt", "terms.csv", "qwl", "terms.qwl.txt", "termsqwl", ""})
        EXPECT_EQ(TermFileKindOf(name), TqbTermFileKind::tfText) << name;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    TqbTermFileKind kind;
    bool splitWords;
    std::vector<std::string> terms;  // in the sorted list's order
};

TEST(TermFiles, ReadTable)
{
    const std::vector<ReadCase> cases = {
        {"CR LF lines", "pear\r\napple\r\n", TqbTermFileKind::tfText, false, {"apple", "pear"}},
        {"LF lines, duplicate ignoring case", "pear\nApple\napple", TqbTermFileKind::tfText, false, {"Apple", "pear"}},
        {"Windows-1252 passes unchanged", "Z\xFCrich\r\n", TqbTermFileKind::tfText, false, {"Z\xFCrich"}},
        {"UTF-8 without mark", "Z\xC3\xBCrich\r\n\xE2\x82\xAC 5\r\n", TqbTermFileKind::tfText, false,
         {"Z\xFCrich", "\x80 5"}},
        {"UTF-8 with mark", "\xEF\xBB\xBFplain\r\nna\xC3\xAFve\r\n", TqbTermFileKind::tfText, false,
         {"na\xEFve", "plain"}},
        {"mark on ASCII", "\xEF\xBB\xBF" "abc\r\n", TqbTermFileKind::tfText, false, {"abc"}},
        {"character outside the code page", "\xE4\xB8\xAD\r\n", TqbTermFileKind::tfText, false, {"?"}},
        {"addresses of lines", "Ann, <ann@example.org>\r\nno address here\r\nbob@x.net;Bob\r\n",
         TqbTermFileKind::tfText, true, {"ann@example.org", "bob@x.net"}},
        {"empty file", "", TqbTermFileKind::tfText, false, {}},
        {"word list", wordListBytes({"zeta", "alpha", "Alpha"}), TqbTermFileKind::tfWordList, false,
         {"alpha", "zeta"}},
        {"word list, addresses not split", wordListBytes({"Ann <a@b.c>"}), TqbTermFileKind::tfWordList, true,
         {"Ann <a@b.c>"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list(true, TDuplicates::dupIgnore);
        list.Add("stale");
        ASSERT_TRUE(ReadTermsFromBytes(c.bytes, c.kind, c.splitWords, list));
        EXPECT_EQ(list.ToVector(), c.terms);
    }
}

TEST(TermFiles, DamagedWordListReadsNothing)
{
    for (const std::string& bytes : {std::string("not object text\r\n"), std::string(), std::string("object qwl")}) {
        TStringList list(true, TDuplicates::dupIgnore);
        list.Add("stale");
        EXPECT_FALSE(ReadTermsFromBytes(bytes, TqbTermFileKind::tfWordList, false, list));
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(TermFiles, FilesReadByExtensionAndWrittenAsCrLfLines)
{
    qbtest::TempRoot root;
    const std::string qwl = root.Path() + "Terms.QWL";
    WriteFile(qwl, wordListBytes({"one", "two"}));
    TStringList list(true, TDuplicates::dupIgnore);
    ASSERT_TRUE(ReadTermFile(qwl, false, list));
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"one", "two"}));

    const std::string txt = root.Path() + "out.txt";
    ASSERT_TRUE(WriteTermFile(txt, list));
    EXPECT_EQ(ReadFile(txt), "one\r\ntwo\r\n");
    TStringList back(true, TDuplicates::dupIgnore);
    ASSERT_TRUE(ReadTermFile(txt, false, back));
    EXPECT_TRUE(back.Equals(list));

    // An empty list gives an empty file, replacing the old one.
    ASSERT_TRUE(WriteTermFile(txt, TStringList()));
    EXPECT_TRUE(std::filesystem::exists(txt));
    EXPECT_EQ(ReadFile(txt), "");

    // A missing file reads nothing and fails.
    list.Add("stale");
    EXPECT_FALSE(ReadTermFile(root.Path() + "none.txt", false, list));
    EXPECT_EQ(list.Count(), 0);
    WriteFile(root.Path() + "bad.qwl", "garbage");
    EXPECT_FALSE(ReadTermFile(root.Path() + "bad.qwl", false, list));
}

TEST(TermFiles, ExportIntoAMissingFolderFailsAndLeavesNoFile)
{
    qbtest::TempRoot root;
    TStringList list;
    list.Add("term");
    EXPECT_FALSE(WriteTermFile(root.Path() + "missing/out.txt", list));
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "missing"));

    // A failed write over an existing file keeps it whole and leaves no temporary file.
    const std::string kept = root.Path() + "kept.txt";
    WriteFile(kept, "old\r\n");
    std::filesystem::permissions(root.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool written = WriteTermFile(kept, list);  // root may write anyway
    std::filesystem::permissions(root.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(kept), written ? "term\r\n" : "old\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(root.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
