/*
 * Checks the built-in English language against its source in foundation/lang: it parses
 * english.txt, checks every entry, and compares the built-in stream, loaded as a project, line by
 * line and item by item. It also scans the program's sources for translation ids that have no
 * English text. BuiltinProject and BuiltinTable are each built once per process from
 * function-local statics and are never freed, so every test shares them. BuiltinTable is filled
 * from BuiltinProject's word stream, so the table holds exactly the bytes the program ships.
 */
#include "foundation/XLanguageBuiltin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "foundation/XDigitCodec.h"
#include "foundation/XFilerIO.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageFiler.h"
#include "foundation/XStrUtils.h"

namespace fs = std::filesystem;

namespace {

// Root of the source tree. The lang folder and the scan for translation ids both start from here,
// so the tests read the files in the tree and not installed copies.
const fs::path kSourceDir = QB_SOURCE_DIR;
const fs::path kLangDir = kSourceDir / "foundation" / "lang";

// Reads the file in binary mode, so CR LF pairs, NUL bytes and bitmap data come back unchanged for
// byte-exact comparison. A file that cannot be opened yields an empty string and does not throw.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TXLgSource EnglishSource()
{
    // The second argument is the name that parse errors begin with, as in "english.txt:3: not a
    // key=text line".
    return ParseLanguageSource(ReadFile(kLangDir / "english.txt"), "english.txt");
}

// The built-in English language read back as a project.
TXLgProject& BuiltinProject()
{
    // The lambda runs only on the first call. The project is set to this application's AppID and
    // AppVer before loading, because the filer refuses a language whose header names another
    // application or version.
    static TXLgProject* project = [] {
        auto* p = new TXLgProject();
        p->AppID = LgQuellboxAppID;
        p->AppVer = LgQuellboxAppVer;
        LoadObjectFromStream(BuiltinEnglishStream(), TXLgFiler::StaticClass(), p, nullptr, DefaultRaise);
        return p;
    }();
    return *project;
}

// The built-in English language as a table to look texts up in.
const TXLg& BuiltinTable()
{
    static TXLg* table = [] {
        auto* t = new TXLg();
        // The true argument makes LoadWords read from the start of the stream, as the line-break
        // test in XLanguageTest shows.
        TMemoryStream words(BuiltinProject().WordsStream().DataString());
        t->LoadWords(words, true);
        return t;
    }();
    return *table;
}

std::vector<std::string> Lines(const std::string& text)
{
    // TStringList::SetText splits the text into one string per line, so expected and loaded word
    // lines can be compared element by element.
    TStringList l;
    l.SetText(text);
    std::vector<std::string> lines;
    for (int i = 0; i < l.Count(); ++i) lines.push_back(l[i]);
    return lines;
}

// Every entry needs a role comment and non-empty text, with no byte below 0x20 and no DEL. Line
// breaks inside a text must therefore be written as #13#10 escapes, as the plain entries further
// down are.
TEST(XLanguageBuiltin, TheSourceIsWellFormed)
{
    const TXLgSource source = EnglishSource();
    // Each parse error becomes its own failure, so all faults in english.txt are listed, not just
    // the first.
    for (const std::string& e : source.Errors) ADD_FAILURE() << e;
    ASSERT_FALSE(source.Entries.empty());
    for (const TXLgSourceEntry& e : source.Entries) {
        EXPECT_TRUE(e.HasComment) << "english.txt:" << e.Line << ": " << e.Key << " has no comment naming its role";
        EXPECT_FALSE(e.Text.empty()) << "english.txt:" << e.Line << ": " << e.Key << " has no text";
        for (unsigned char c : e.Text)
            EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "english.txt:" << e.Line << ": " << e.Key << " holds a control byte";
    }
}

TEST(XLanguageBuiltin, ParserReportsFaults)
{
    const TXLgSource s = ParseLanguageSource(
        "# ok\nyctextoneabc=One\nno equals sign\n=empty key\nyShort=x\nycaaaaaaaaaaaa=x\nYCTEXTONEABC=again\n"
        "@item a bmp\n@unknown\n# item\n@item a bmp a.bmp translate\n@item A txt b.txt\nCapYes=Yes\n",
        "t");
    EXPECT_EQ(s.Entries.size(), 2u);
    EXPECT_TRUE(s.Entries[0].HasComment);
    EXPECT_FALSE(s.Entries[1].HasComment);
    ASSERT_EQ(s.Items.size(), 1u);
    EXPECT_TRUE(s.Items[0].AllowTranslate);
    const std::vector<std::string> expected = {
        "t:3: not a key=text line",
        "t:4: not a key=text line",
        "t:5: \"yShort\" is no translation id",
        "t:6: \"ycaaaaaaaaaaaa\" is no translation id",
        "t:7: \"YCTEXTONEABC\" is given twice",
        "t:8: @item takes a name, a format, a file and optionally \"translate\"",
        "t:9: unknown directive",
        "t:12: item \"A\" is given twice",
    };
    EXPECT_EQ(s.Errors, expected);
    // A translation id is "y" followed by eleven lower-case letters. One capital letter, or any
    // other first letter, fails.
    EXPECT_TRUE(IsTranslationId("yabcdefghijk"));
    EXPECT_FALSE(IsTranslationId("yabcdefghijK"));
    EXPECT_FALSE(IsTranslationId("xabcdefghijk"));
}

TEST(XLanguageBuiltin, IdsAreStoredEncodedAndPlainKeysAsTheyStand)
{
    // A plain key keeps its text exactly as written, #13#10 escapes included.
    EXPECT_EQ(LanguageWordLine({"CapYes", "Yes#13#10", 1, true}), "CapYes=Yes#13#10");
    const std::string line = LanguageWordLine({"ycabcdefghij", "Line#13#10two", 1, true});
    // For an id, the escapes become CR LF first and the result is then base-36 encoded. So
    // "Line#13#10two" is stored as the encoding of "Line\r\ntwo".
    EXPECT_EQ(line, "ycabcdefghij=" + BaseEncode("Line\r\ntwo", 36));
    TXLg table;
    TMemoryStream words(line + "\r\nMsgX=a#13#10b\r\n");
    // Loading reverses both forms: the id line is decoded, and the plain line's #13#10 turns into
    // CR LF.
    table.LoadWords(words, true);
    EXPECT_EQ(table.Cap("ycabcdefghij"), "Line\r\ntwo");
    EXPECT_EQ(table.Msg("MsgX"), "a\r\nb");
}

TEST(XLanguageBuiltin, TheStreamHoldsHeaderEveryLineAndEveryItem)
{
    TXLgProject& p = BuiltinProject();
    EXPECT_EQ(p.Name, "English");
    // The loaded header must be English with language id 9, while AppID and AppVer must still hold
    // the values set before loading (2000 and 500).
    EXPECT_EQ(p.LgID, 9);
    EXPECT_EQ(p.AppID, 2000u);
    EXPECT_EQ(p.AppVer, 500u);

    const TXLgSource source = EnglishSource();
    std::vector<std::string> expected;
    for (const TXLgSourceEntry& e : source.Entries) expected.push_back(LanguageWordLine(e));
    // The word stream must hold exactly LanguageWordLine of each source entry, in source order,
    // with nothing added or dropped.
    EXPECT_EQ(Lines(p.WordsStream().DataString()), expected);

    // Items must match the source's @item lines in count and order, and each item's data must
    // equal the bytes of its file.
    ASSERT_EQ(p.Items().Count(), static_cast<int>(source.Items.size()));
    for (size_t i = 0; i < source.Items.size(); ++i) {
        const TXB* item = p.Items().Items(static_cast<int>(i));
        EXPECT_EQ(item->Name, source.Items[i].Name);
        EXPECT_EQ(item->Format, source.Items[i].Format);
        EXPECT_EQ(item->Data().DataString(), ReadFile(kLangDir / source.Items[i].File)) << item->Name;
    }
    std::set<std::string> names;
    // Names are joined with their format, so the required set checks the name and the format
    // together.
    for (const TXLgSourceItem& item : source.Items) names.insert(item.Name + "." + item.Format);
    const std::set<std::string> required = {"and.bmp",  "or.bmp",      "help.rtf",   "wlhelp.rtf",
                                            "tips.rtf", "header.txt", "message.txt", "footer.txt"};
    for (const std::string& r : required) EXPECT_TRUE(names.count(r)) << r;

    // The auto-reply header carries both placeholders; the bitmaps are bitmaps.
    const std::string header = ReadFile(kLangDir / "header.txt");
    EXPECT_NE(header.find("<!--EMAIL-->"), std::string::npos);
    EXPECT_NE(header.find("<!--SUBJECT-->"), std::string::npos);
    // Bitmap files begin with the "BM" signature and RTF documents with "{\rtf1", so these
    // prefixes check that each file has the right type.
    EXPECT_EQ(ReadFile(kLangDir / "and.bmp").substr(0, 2), "BM");
    EXPECT_EQ(ReadFile(kLangDir / "or.bmp").substr(0, 2), "BM");
    for (const char* rtf : {"help.rtf", "wlhelp.rtf", "tips.rtf"})
        EXPECT_EQ(ReadFile(kLangDir / rtf).substr(0, 6), "{\\rtf1") << rtf;
}

TEST(XLanguageBuiltin, HoldsThePlainEntriesVerbatim)
{
    // The stream keeps these plain texts verbatim, #13#10 escapes included, while lookups through
    // the table return CR LF in their place.
    const std::map<std::string, std::string> plain = {
        {"CapAppend", "Append"},
        {"CapCancel", "Cancel"},
        {"CapClose", "Close"},
        {"CapContinue", "Continue"},
        {"CapError", "Error"},
        {"CapExit", "Exit"},
        {"CapHelp", "Help"},
        {"CapIgnore", "Ignore"},
        {"CapNo", "No"},
        {"CapOK", "OK"},
        {"CapOverwrite", "Overwrite"},
        {"CapRename", "Rename"},
        {"CapReplace", "Replace"},
        {"CapResume", "Resume"},
        {"CapRetry", "Retry"},
        {"CapSaveAs", "Save As"},
        {"CapYes", "Yes"},
        {"FmtRTFFiles", "Rich text files"},
        {"LangID", "$0009"},
        {"LangName", "English"},
        {"MsgDiskFull", "Disk may be full or write protected!"},
        {"MsgErrorNoDefaultBrowser", "Unable to connect to %s#13#10Default web browser not found!"},
        {"MsgErrorNoDefaultMail", "Unable to send mail to %s#13#10Default mail program not found!"},
        {"MsgUnableLowResources",
         "Not enough system resources!#13#10To free up system resources, quit any programs that you are not using."},
        {"MsgUnableSave", "Unable to save %s"},
        {"TxtDoNotShowMessageAgain", "Do not show this message again"},
    };
    const std::vector<std::string> lines = Lines(BuiltinProject().WordsStream().DataString());
    for (const auto& [key, value] : plain)
        EXPECT_NE(std::find(lines.begin(), lines.end(), key + "=" + value), lines.end()) << key;
    const TXLg& lg = BuiltinTable();
    // "LangID=$0009" is read as hexadecimal, which gives 9.
    EXPECT_EQ(lg.GetLangID(), 9);
    EXPECT_EQ(lg.Msg("MsgErrorNoDefaultMail"), "Unable to send mail to %s\r\nDefault mail program not found!");
}

// Every translation id a source file of the program names ("y" and eleven lower-case letters
// between double quotes) has an English text. Folders of the program are found as they are
// added; tests, benchmarks, fuzz targets and build folders are not the program.
TEST(XLanguageBuiltin, EveryIdTheSourcesNameHasAnEnglishText)
{
    // These folder names are skipped at any depth, as are names beginning with "build" (for
    // example "build-debug") and names beginning with a dot.
    const std::set<std::string> skipped = {"tests", "fuzz", "bench", ".git", ".ci", "scripts"};
    // The quotes are part of the pattern, so only string literals that are exactly an id match.
    // Capture group 1 is the id without its quotes.
    const std::regex id("\"(y[a-z]{11})\"");
    std::map<std::string, std::string> found;  // id -> where first seen
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // disable_recursion_pending stops the iterator from descending into this directory,
            // which skips the whole subtree.
            if (skipped.count(name) || name.rfind("build", 0) == 0 || name[0] == '.') it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".ui") continue;
        ++files;
        const std::string text = ReadFile(it->path());
        // emplace keeps the first file an id was seen in. Later files that name the same id do not
        // replace it.
        for (auto m = std::sregex_iterator(text.begin(), text.end(), id); m != std::sregex_iterator(); ++m)
            found.emplace((*m)[1].str(), fs::relative(it->path(), kSourceDir).string());
    }
    // Requiring more than 100 files makes the test fail if the scan reads the wrong root, instead
    // of passing with nothing checked.
    EXPECT_GT(files, 100u);
    EXPECT_FALSE(found.empty());
    const TXLg& lg = BuiltinTable();
    for (const auto& [key, where] : found)
        EXPECT_FALSE(lg.Cap(key).empty()) << key << " (named in " << where << ") has no English text in english.txt";
}

}  // namespace
