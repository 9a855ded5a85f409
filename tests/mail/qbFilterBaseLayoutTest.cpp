// The record layouts of the filter base and filter log files (group text, record kinds, entry
// counts and types), the settings stored at their defaults, and records of "Filters.ini"
// that name a class other than a complex filter.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/XQStream.h"
#include "mail/qbFilterFiler.h"
#include "mail/qbFilterLogFiler.h"
#include "mail/qbFilters.h"
#include "mail/qbWordList.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

// One expected record: kind and the type of each entry.
struct RecordLayout {
    // The kind expected in the record body.
    uint32_t kind;
    // The Type of each entry, in entry order.
    std::vector<int32_t> types;
};

// Opens the file with the filer's own container and checks one group. It must have no group text,
// exactly the expected number of records, and the given kind and entry types for each record.
void expectGroup(const std::string& fileName, const TXRStreamFiler& filer, const std::string& group,
                 const std::vector<RecordLayout>& records)
{
    SCOPED_TRACE(group);
    std::unique_ptr<TXRStream> c = filer.NewContainer();
    ASSERT_TRUE(c->OpenFile(xrmRead, fileName, 0, nullptr, DefaultRaise));
    const TXRGroupObject* g = c->Groups().FindByName(group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Body.DataSize, 0u);  // no group text
    // The expected size is cast to int to compare with Records.Count().
    ASSERT_EQ(g->Records.Count(), static_cast<int>(records.size()));
    for (size_t r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(r);
        const TXRHeaderObject* record = g->Records.Record(static_cast<int>(r));
        EXPECT_EQ(record->Body.Kind, records[r].kind);
        std::vector<int32_t> types;
        for (const TXREntry& e : record->Entries) types.push_back(e.Type);
        EXPECT_EQ(types, records[r].types);
    }
    c->Close();
}

class FilterBaseLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root.Path() + "program/");
        // The filter base lies directly in the root, next to the "program/" folder scanned for
        // prebuilt filters.
        fileName = root.Path() + "Filters.ini";
    }
    std::unique_ptr<TqbFilters> makeFilters()
    {
        auto f = std::make_unique<TqbFilters>();
        f->PrebuiltFiltersFolder = root.Path() + "program/";
        return f;
    }

    qbtest::TempRoot root;
    std::string fileName;
};

}  // namespace

TEST_F(FilterBaseLayout, RecordsOfTheFilterBaseAndTheFilterLog)
{
    auto filters = makeFilters();
    for (int i = 0; i < 2; ++i) {
        // Two complex filters with only their names set still give one record each.
        auto* f = new TKvXSkinTCustomFilterBase();
        f->SetName("Complex" + std::to_string(i));
        f->FilterName = "Complex " + std::to_string(i);
        filters->CustomFilters()->Add(f);
    }
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));
    TqbFilterFiler filer;
    // "Custom Filter" holds one settings record with a single object entry, then one
    // text-plus-component record per complex filter, all of kind 2000.
    expectGroup(fileName, filer, "Custom Filter",
                {{2000, {etObject}}, {2000, {etText, etComponent}}, {2000, {etText, etComponent}}});
    // There are 18 word-list records, each with three text entries.
    expectGroup(fileName, filer, "Default Filter", std::vector<RecordLayout>(18, {2000, {etText, etText, etText}}));

    const std::string logName = root.Path() + "Filters.log";
    TqbFilterLogCollection log;
    log.Add()->Filter = "f";
    TqbFilterLogFiler logFiler;
    logFiler.Attach(&log);
    ASSERT_TRUE(logFiler.SaveToFile(logName, nullptr, DefaultRaise));
    // The log holds one object header record, then one text-plus-collection-item record per entry,
    // all of kind 2001.
    expectGroup(logName, logFiler, "Filter Log", {{2001, {etObject}}, {2001, {etText, etCollectionItem}}});
}

TEST_F(FilterBaseLayout, SettingsAtTheirDefaultsReadBackUnchanged)
{
    auto saved = makeFilters();
    ASSERT_TRUE(saved->SaveFilterBase(fileName, nullptr));
    auto loaded = makeFilters();
    // Other values are set before the load, so the defaults seen afterwards must have been read
    // from the file.
    loaded->FilterIni()->SpFilters = "1,";
    loaded->FilterIni()->FrFilters = "2,";
    ASSERT_TRUE(loaded->LoadFilterBase(fileName, nullptr)) << XError.GetMessage();
    EXPECT_EQ(loaded->FilterIni()->SpFilters, DefaultSpFilters);
    EXPECT_EQ(loaded->FilterIni()->FrFilters, DefaultFrFilters);
    EXPECT_FALSE(loaded->FilterIni()->DeleteSize50);
    // The size rule's stored defaults are off and 50 KB.
    EXPECT_EQ(loaded->FilterIni()->DeleteSizeKB, 50);
}

TEST_F(FilterBaseLayout, ComplexFilterRecordsOfAnotherClassAreRefused)
{
    // Records whose object text names a component class other than a complex filter: the
    // list of complex filters must never hold them.
    auto written = makeFilters();
    // The custom list is given four components of different classes: a complex filter, a word
    // list, a plain filter and a whole filter set.
    auto* kept = new TKvXSkinTCustomFilterBase();
    kept->SetName("Kept");
    kept->FilterName = "kept";
    written->CustomFilters()->Add(kept);
    auto* words = new TKvXSkinTWordList();
    words->SetName("Words");
    written->CustomFilters()->Add(words);
    auto* plain = new TKvXSkinTFilterBase();
    plain->SetName("Plain");
    written->CustomFilters()->Add(plain);
    auto* base = new TqbFilters();
    base->SetName("Base");
    written->CustomFilters()->Add(base);
    // The save accepts all four, so the refusal comes only on load.
    ASSERT_TRUE(written->SaveFilterBase(fileName, nullptr));

    auto loaded = makeFilters();
    EXPECT_FALSE(loaded->LoadFilterBase(fileName, nullptr));
    // The load fails with code 13 and keeps only the record that built a complex filter.
    EXPECT_EQ(XError.GetCode(), 13);
    ASSERT_EQ(loaded->CustomFilters()->Count(), 1);
    EXPECT_NE(dynamic_cast<TKvXSkinTCustomFilterBase*>(loaded->CustomFilters()->Items(0)), nullptr);
    EXPECT_EQ(loaded->CustomFilters()->GetItem(0)->FilterName, "kept");
    // Name lookup works on the list as loaded, where "kept" is at index 0.
    EXPECT_EQ(loaded->IndexOfCustomFilter("kept"), 0);
}

TEST_F(FilterBaseLayout, FileWhoseHeaderDiffersInAnyFieldIsRefusedWithCode12)
{
    // Each case changes exactly one field of the filer's header before an otherwise normal filter
    // base is saved.
    struct Case {
        const char* what;
        void (*change)(TXRFileHeader&);
    };
    const Case cases[] = {
        {"kind", [](TXRFileHeader& h) { h.Kind = 8001; }},
        {"application", [](TXRFileHeader& h) { h.AppID = 2001; }},
        {"version", [](TXRFileHeader& h) { h.AppVersion = 501; }},
        {"flags", [](TXRFileHeader& h) { h.Flags = 1; }},
        {"name", [](TXRFileHeader& h) { h.Name = "filter"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = root.Path() + std::string(c.what) + ".ini";
        {
            TqbFilters source;
            TqbFilterFiler filer;
            // The header is changed before Attach and SaveToFile, so the altered header is what
            // gets written.
            c.change(filer.FileHeader);
            filer.Attach(&source);
            ASSERT_TRUE(filer.SaveToFile(other, nullptr, DefaultRaise));
        }
        auto filters = makeFilters();
        // Both the filter base load and a log filer refuse the file with code 12.
        EXPECT_FALSE(filters->LoadFilterBase(other, nullptr));
        EXPECT_EQ(XError.GetCode(), 12);
        TqbFilterLogCollection log;
        TqbFilterLogFiler logFiler;
        logFiler.Attach(&log);
        EXPECT_FALSE(logFiler.LoadFromFile(other, nullptr, DefaultRaise));
        EXPECT_EQ(XError.GetCode(), 12);
    }
}
