/*
 * Checks how language files are written and read. LanguageBytes builds a file from an LgSample;
 * the tests read back its container layout and then load it as a full TXLgProject with TXLgFiler
 * or as a TXLgHeader alone with TXLgHeaderFiler. They also check refusal when the application or
 * container is wrong, the size bounds on words and items, and how word lines are counted. Before
 * each load the helpers set AppID and AppVer on the target, because the filer compares them with
 * the file's own header.
 */
#include "foundation/XLanguageFiler.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/LanguageTestUtil.h"
#include "foundation/XFilerIO.h"
#include "foundation/XQStream.h"

namespace {

using qbtest::LanguageBytes;
using qbtest::LgSample;

// Reads bytes into a project or header with the filer class, for the application given.
bool Load(const std::string& bytes, TXLgHeader& into, const TClassInfo& filer, uint32_t appId, uint32_t appVer)
{
    // The target's AppID and AppVer are the values the file must match. The refusal test sets them
    // differently from the file on purpose.
    into.AppID = appId;
    into.AppVer = appVer;
    TMemoryStream s(bytes);
    return LoadObjectFromStream(s, filer, &into, nullptr, DefaultRaise);
}

bool LoadProject(const std::string& bytes, TXLgProject& p, uint32_t appId = LgQuellboxAppID,
                 uint32_t appVer = LgQuellboxAppVer)
{
    return Load(bytes, p, TXLgFiler::StaticClass(), appId, appVer);
}

bool LoadHeader(const std::string& bytes, TXLgHeader& h, uint32_t appId = LgQuellboxAppID,
                uint32_t appVer = LgQuellboxAppVer)
{
    return Load(bytes, h, TXLgHeaderFiler::StaticClass(), appId, appVer);
}

// Expected layout for two items: a container header of kind 100 for app 2000 version 500, then one
// "Language" group. Its record 0 holds the project's object text and the word data. Each item then
// has its own record with an empty text entry, an item entry and the item's data, which makes 1 +
// 2 = 3 records.
TEST(XLanguageFiler, WritesTheLanguageLayout)
{
    LgSample sample;
    sample.Items = {{"and", "BM..."}, {"help", "{\\rtf1 x}"}};
    TMemoryStream bytes(LanguageBytes(sample));
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmRead, &bytes, 0, nullptr, DefaultRaise));
    EXPECT_EQ(c.Header().Kind, 100u);
    EXPECT_EQ(c.Header().AppID, 2000u);
    EXPECT_EQ(c.Header().AppVersion, 500u);
    EXPECT_EQ(c.Header().Name, "Language");
    ASSERT_EQ(c.Groups().Count(), 1);
    const TXRGroupObject* g = c.Groups().Group(0);
    EXPECT_EQ(g->Name(), "Language");
    ASSERT_EQ(g->Records.Count(), 3);
    const TXRHeaderObject* header = g->Records.Record(0);
    EXPECT_EQ(header->Body.Kind, 4u);
    ASSERT_EQ(header->Count(), 2);
    EXPECT_EQ(header->Entries[0].Type, etObject);
    EXPECT_EQ(header->Entries[1].Type, etData);
    for (int r = 1; r < 3; ++r) {
        const TXRHeaderObject* item = g->Records.Record(r);
        EXPECT_EQ(item->Body.Kind, 4u);
        ASSERT_EQ(item->Count(), 3);
        EXPECT_EQ(item->Entries[0].Type, etText);
        EXPECT_EQ(item->Entries[0].Size, 0u);
        EXPECT_EQ(item->Entries[1].Type, etCollectionItem);
        EXPECT_EQ(item->Entries[2].Type, etData);
    }
    std::string text;
    // ReadEntryString takes the group, the record and the entry index. Entry 0 of record 0 is the
    // object text, with the class name followed by lines of the form "Obj.Property = value".
    ASSERT_TRUE(c.ReadEntryString("Language", 0, 0, text, nullptr, DefaultRaise));
    EXPECT_NE(text.find("ObjClassName = 'TXLgProject'"), std::string::npos) << text;
    EXPECT_NE(text.find("Obj.LgID = 7"), std::string::npos) << text;
    ASSERT_TRUE(c.ReadEntryString("Language", 0, 1, text, nullptr, DefaultRaise));
    EXPECT_EQ(text, sample.Words);
    ASSERT_TRUE(c.ReadEntryString("Language", 1, 1, text, nullptr, DefaultRaise));
    EXPECT_NE(text.find("Obj.Name = 'and'"), std::string::npos) << text;
    // The format comes from LanguageBytes, not from the data: item "and" is written as 'rtf'
    // although its bytes begin with "BM".
    EXPECT_NE(text.find("Obj.Format = 'rtf'"), std::string::npos) << text;
    ASSERT_TRUE(c.ReadEntryString("Language", 2, 2, text, nullptr, DefaultRaise));
    EXPECT_EQ(text, "{\\rtf1 x}");
}

TEST(XLanguageFiler, ReadsBackHeaderWordsAndItems)
{
    LgSample sample;
    // The item bytes include NUL and 0xFF, so the data must pass through the filer untouched by
    // any text handling.
    sample.Items = {{"and", std::string("BM\0\x01\xff", 5)}, {"help", "{\\rtf1 Hilfe}"}};
    TXLgProject p;
    ASSERT_TRUE(LoadProject(LanguageBytes(sample), p)) << XError.GetMessage();
    EXPECT_EQ(p.Name, "Deutsch");
    EXPECT_EQ(p.LgID, 7);
    EXPECT_EQ(p.Author, "Tester");
    EXPECT_EQ(p.WordsStream().DataString(), sample.Words);
    ASSERT_EQ(p.Items().Count(), 2);
    EXPECT_EQ(p.Items().Items(0)->Name, "and");
    EXPECT_EQ(p.Items().Items(0)->Data().DataString(), sample.Items[0].second);
    EXPECT_EQ(p.Items().Items(1)->Name, "help");
    EXPECT_EQ(p.Items().Items(1)->Format, "rtf");
}

// The header filer fills only the header fields. When it is given a whole project, the words and
// items that were there before stay as they were.
TEST(XLanguageFiler, TheHeaderFilerReadsOnlyTheHeader)
{
    TXLgHeader h;
    ASSERT_TRUE(LoadHeader(LanguageBytes(LgSample()), h));
    EXPECT_EQ(h.Name, "Deutsch");
    EXPECT_EQ(h.LgID, 7);
    EXPECT_EQ(h.Author, "Tester");
    // A header-only filer on a whole project leaves the words and items alone.
    TXLgProject p;
    p.WordsStream().WriteString("untouched");
    ASSERT_TRUE(LoadHeader(LanguageBytes(LgSample()), p));
    EXPECT_EQ(p.WordsStream().DataString(), "untouched");
    EXPECT_EQ(p.Items().Count(), 0);
}

TEST(XLanguageFiler, RefusesLanguagesOfAnotherApplicationOrContainer)
{
    struct Case {
        const char* name;
        uint32_t fileAppId, fileAppVer, readAppId, readAppVer;
    };
    // The version must match exactly: a file of version 400 is refused by a reader of version 500,
    // just as a file of another application is.
    const Case cases[] = {
        {"other application", 2001, 500, 2000, 500},
        {"other version", 2000, 400, 2000, 500},
        {"read as another application", 2000, 500, 3000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LgSample s;
        s.AppID = c.fileAppId;
        s.AppVer = c.fileAppVer;
        TXLgHeader h;
        EXPECT_FALSE(LoadHeader(LanguageBytes(s), h, c.readAppId, c.readAppVer));
        // The header load reports xeWrongKind. The project load below is only required to fail.
        EXPECT_EQ(XError.GetCode(), xeWrongKind);
        TXLgProject p;
        EXPECT_FALSE(LoadProject(LanguageBytes(s), p, c.readAppId, c.readAppVer));
    }

    // Another kind of container (a filer without a file header), and one without the group.
    TXLgProject source;
    qbtest::FillProject(source, LgSample());
    TXRStreamFiler plain;
    TMemoryStream other;
    // TXRStreamFiler writes a container without the file header a language file carries, so the
    // header filer refuses it.
    ASSERT_TRUE(plain.SaveToStream(other, nullptr, DefaultRaise));
    TXLgHeader h;
    EXPECT_FALSE(LoadHeader(other.DataString(), h));

    TXLgFiler noGroup;
    noGroup.Attach(&source);
    // Renaming group 0 gives a file whose layout is otherwise correct but that has no "Language"
    // group. Reading it fails with xeRead rather than xeWrongKind.
    noGroup.Groups.Group(0)->Name = "Other";
    TMemoryStream empty;
    ASSERT_TRUE(noGroup.SaveToStream(empty, nullptr, DefaultRaise));
    EXPECT_FALSE(LoadHeader(empty.DataString(), h));
    EXPECT_EQ(XError.GetCode(), xeRead);
}

// Each case goes one past a bound. A full load must fail with some non-zero error code. The header
// alone still loads when the word or byte bounds are broken, but not when there are too many
// items, so the item count is checked even on a header-only read.
TEST(XLanguageFiler, LanguagesOverTheBoundsDoNotRead)
{
    struct Case {
        const char* name;
        LgSample sample;
        bool headerReads;  // the header alone is within every bound
    };
    std::vector<Case> cases;
    {
        LgSample s;
        s.Words = std::string(static_cast<size_t>(LgMaxWordsBytes) + 1, 'a');
        cases.push_back({"word table over 8 MiB", s, true});
    }
    {
        LgSample s;
        s.Words.clear();
        // The loop runs from 0 to LgMaxWordLines inclusive, which writes LgMaxWordLines + 1 lines.
        for (int i = 0; i <= LgMaxWordLines; ++i) s.Words += "a\n";
        cases.push_back({"word table over 100,000 lines", s, true});
    }
    {
        LgSample s;
        s.Items = {{"big", std::string(static_cast<size_t>(LgMaxItemBytes) + 1, 'x')}};
        cases.push_back({"item over 16 MiB", s, true});
    }
    {
        LgSample s;
        s.Items.clear();
        for (int i = 0; i <= LgMaxItems; ++i) s.Items.push_back({"i" + std::to_string(i), "b"});
        cases.push_back({"over 1,000 items", s, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = LanguageBytes(c.sample);
        ASSERT_FALSE(bytes.empty());
        TXLgProject p;
        EXPECT_FALSE(LoadProject(bytes, p));
        EXPECT_NE(XError.GetCode(), 0);
        TXLgHeader h;
        EXPECT_EQ(LoadHeader(bytes, h), c.headerReads);
    }

    // Exactly at the bounds still reads.
    LgSample s;
    s.Words.clear();
    // Exactly LgMaxWordLines lines: each CR LF ends a single line, so the count equals the bound
    // and does not exceed it.
    for (int i = 0; i < LgMaxWordLines; ++i) s.Words += "a\r\n";
    TXLgProject p;
    EXPECT_TRUE(LoadProject(LanguageBytes(s), p)) << XError.GetMessage();
}

TEST(XLanguageFiler, CountsWordLinesAsTheWordTableSplitsThem)
{
    // CR LF, a lone CR and a lone LF each end one line, and a last line without a break still
    // counts. Trace "a\rb\nc\r\n\r\n": a, b, c and one empty line make 4. "\n\n" gives two empty
    // lines.
    const std::pair<const char*, int64_t> cases[] = {
        {"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\nb", 2}, {"a\rb\nc\r\n\r\n", 4}, {"\n\n", 2},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(CountWordLines(text), lines) << text;
}

}  // namespace
