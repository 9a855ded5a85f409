// The active set of spam filters built from the marks of the filter windows, and SpFilters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/qbFilterSets.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStreams.h"
#include "mail/qbEngineTexts.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"

namespace {

// Each test gets a fresh filter base, saving to Filters.ini in its own temporary folder, and a
// marks state built on that base. SetUp creates the base first because the state is constructed
// from the filters pointer.
class FilterSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base is created with owner as its owner argument, and the fixture never deletes
        // filters itself.
        filters = CreateFilters(&owner);
        // Saves write to the global FiltersFileName, so pointing it below root keeps every test's
        // file apart.
        FiltersFileName = root.Path() + "Filters.ini";
        state = std::make_unique<TqbFilterMarksState>(filters);
    }
    void TearDown() override
    {
        // Tests replace the global dialog hook and can leave FiltersModified set. Resetting both
        // here keeps one test from leaking them into the next.
        XMessageDialog = HeadlessMessageDialog;
        FiltersModified = false;
    }

    // The default priority is SpamFilterPriority, so sorting keeps the collection order unless a
    // test changes it. For example, id 7 gets the name "prebuilt 7".
    TKvXSkinTFilterBase* addPrebuilt(int32_t id, int32_t priority = SpamFilterPriority, bool alwaysDelete = false)
    {
        auto* f = new TKvXSkinTFilterBase();
        f->FilterID = id;
        f->FilterPriority = priority;
        f->AlwaysDelete = alwaysDelete;
        f->FilterName = "prebuilt " + std::to_string(id);
        filters->PrebuiltFilters()->Add(f);
        return f;
    }
    // Only complex filters with active set reach the active set on load, as the "off" filter in
    // LoadedSetBeforeSortingAndAfter shows.
    TKvXSkinTCustomFilterBase* addComplex(const std::string& name, bool active, int32_t priority = SpamFilterPriority)
    {
        auto* f = new TKvXSkinTCustomFilterBase();
        f->FilterName = name;
        f->FilterActive = active;
        f->FilterPriority = priority;
        f->AlwaysDelete = false;
        filters->CustomFilters()->Add(f);
        return f;
    }
    // The index points into the built-in spam list; it is not a filter id.
    TKvXSkinTFilterBase* spam(int index) const { return filters->BuiltinSpamFilters(index); }
    std::vector<TKvXSkinTFilterBase*> active() const { return filters->ActiveSpamFilters()->ToVector(); }
    // Reads every box row from 0 to qbSimpleFilterCount - 1, so that a whole-table compare shows
    // exactly which boxes differ.
    std::vector<bool> simpleMarks() const
    {
        std::vector<bool> v;
        for (int row = 0; row < qbSimpleFilterCount; ++row) v.push_back(state->SimpleTicked(row));
        return v;
    }
    TqbFilterIni& ini() const { return *filters->FilterIni(); }

    qbtest::TempRoot root;
    TComponent owner;
    TqbFilters* filters = nullptr;
    std::unique_ptr<TqbFilterMarksState> state;
};

// For each table row, the Normal index holds the row's FilterID without AlwaysDelete, and
// FindBuiltinFilter returns that same filter. An Aggressive index of 0 or more holds the same id
// with AlwaysDelete.
TEST(SimpleFilterTable, RowsNameTheBuiltinPairsOfTheirId)
{
    TComponent owner;
    TqbFilters filters(&owner);
    for (const TqbSimpleFilterRow& row : SimpleFilterRows) {
        SCOPED_TRACE(row.CheckBoxName);
        const TKvXSkinTFilterBase* normal = filters.BuiltinSpamFilters(row.Normal);
        EXPECT_EQ(normal->FilterID, row.FilterID);
        EXPECT_FALSE(normal->AlwaysDelete);
        EXPECT_EQ(filters.FindBuiltinFilter(row.FilterID), normal);
        if (row.Aggressive >= 0) {
            EXPECT_EQ(filters.BuiltinSpamFilters(row.Aggressive)->FilterID, row.FilterID);
            EXPECT_TRUE(filters.BuiltinSpamFilters(row.Aggressive)->AlwaysDelete);
        }
    }
    // The size filter and the friend lists are found by the filter base but have no box.
    for (int32_t id : {0, -100, -1, -8, -110, 5}) EXPECT_EQ(SimpleFilterRowOf(id), -1) << id;
    // The size filter sits at qbSizeFilterIndex with id -100, which the loop above shows maps to
    // no row.
    EXPECT_EQ(filters.BuiltinSpamFilters(qbSizeFilterIndex)->FilterID, -100);
}

// One load scenario: the SpFilters text, the DeleteSize50 switch, and the box rows and prebuilt
// rows expected to be ticked.
struct LoadCase {
    const char* name;
    const char* spFilters;
    bool deleteSize50;
    std::vector<int> simpleRows;   // ticked boxes
    std::vector<int> prebuiltRows;  // ticked prebuilt rows (filters 7 and 9)
};

TEST_F(FilterSets, LoadTicksBoxesAndRowsByTheFieldsOfSpFilters)
{
    addPrebuilt(7);
    addPrebuilt(9);
    // An id counts only when a comma follows it, so "-103,-106" ticks row 2 alone. Blanks before a
    // number are skipped. In "9,-109,42,7,", 9 and 7 tick prebuilt rows 1 and 0, -109 ticks box 8,
    // and 42 matches nothing.
    const std::vector<LoadCase> cases = {
        {"default", DefaultSpFilters, false, {0, 1, 3, 4, 6, 7}, {}},
        {"empty", "", false, {}, {}},
        {"last id without comma is not read", "-103,-106", false, {2}, {}},
        {"size id and junk activate nothing", "-100,abc,0,-1,,", false, {}, {}},
        {"size filter by DeleteSize50 alone", "", true, {}, {}},
        {"prebuilt ids; unknown ones ignored", "9,-109,42,7,", false, {8}, {0, 1}},
        {"blanks before a number", " -104, 9,", false, {3}, {1}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ini().SpFilters = c.spFilters;
        ini().DeleteSize50 = c.deleteSize50;
        // Stale marks from before are cleared.
        for (int row = 0; row < qbSimpleFilterCount; ++row) state->SetSimpleTicked(row, true);
        LoadFilterSets(*filters, state->Marks());

        std::vector<bool> expected(qbSimpleFilterCount, false);
        for (int row : c.simpleRows) expected[static_cast<size_t>(row)] = true;
        EXPECT_EQ(simpleMarks(), expected);
        ASSERT_EQ(state->PrebuiltCount(), 2);
        std::vector<bool> expectedRows(2, false);
        for (int row : c.prebuiltRows) expectedRows[static_cast<size_t>(row)] = true;
        EXPECT_EQ((std::vector<bool>{state->PrebuiltTicked(0), state->PrebuiltTicked(1)}), expectedRows);

        // A ticked row with an Aggressive partner adds two filters, and any other row adds one.
        // For example, two rows, one of them paired, give 3 filters. Each prebuilt row adds 1, and
        // DeleteSize50 adds the size filter.
        size_t size = 0;
        for (int row : c.simpleRows) size += SimpleFilterRows[static_cast<size_t>(row)].Aggressive >= 0 ? 2 : 1;
        size += c.prebuiltRows.size() + (c.deleteSize50 ? 1 : 0);
        EXPECT_EQ(active().size(), size);
        const std::vector<TKvXSkinTFilterBase*> set = active();
        // The size filter is present exactly when DeleteSize50 is set, whatever SpFilters says;
        // "-100" in the text adds nothing.
        EXPECT_EQ(std::find(set.begin(), set.end(), spam(qbSizeFilterIndex)) != set.end(), c.deleteSize50);
        // Loading alone must leave the base unmodified.
        EXPECT_FALSE(FiltersModified);
    }
}

TEST_F(FilterSets, LoadedSetBeforeSortingAndAfter)
{
    // Equal priorities and no always-delete filter: the sort keeps the order of collection,
    // which is size filter, simple rows in field order, prebuilt rows, complex filters.
    TKvXSkinTFilterBase* p = addPrebuilt(3);
    TKvXSkinTCustomFilterBase* c1 = addComplex("one", true);
    addComplex("off", false);
    TKvXSkinTCustomFilterBase* c2 = addComplex("two", true);
    ini().SpFilters = "-109,3,-103,";
    ini().DeleteSize50 = true;
    LoadFilterSets(*filters, state->Marks());
    EXPECT_EQ(active(), (std::vector<TKvXSkinTFilterBase*>{spam(0), spam(15), spam(5), p, c1, c2}));

    // With pairs, always-delete filters come first, then ascending priority.
    p->FilterPriority = 2;
    c1->FilterPriority = 20;
    c2->AlwaysDelete = true;
    c2->FilterPriority = 30;
    ini().SpFilters = "-101,3,";
    LoadFilterSets(*filters, state->Marks());
    EXPECT_EQ(active(), (std::vector<TKvXSkinTFilterBase*>{spam(2), c2, spam(0), p, spam(1), c1}));
}

TEST_F(FilterSets, LoadSetsTheSizeLimitAndTheStoredSwitches)
{
    TKvXSkinTFilterBase* stored = addPrebuilt(7);
    TKvXSkinTFilterBase* unstored = addPrebuilt(8);
    unstored->DoubleCheckFriends = true;
    TqbFilterIniItem* item = ini().PrebuiltFiltersIni()->Add();
    item->FilterID = 7;
    item->DoubleCheckFriends = true;
    item->AlwaysDelete = true;
    // A second entry for id 7. The expectations below hold only because the first entry's switches
    // are the ones applied.
    TqbFilterIniItem* later = ini().PrebuiltFiltersIni()->Add();  // only the first entry counts
    later->FilterID = 7;
    ini().DeleteSize50 = true;

    // Each limit is kb * 1024: 50 gives 51200, and 2097151 gives 2147482624, which still fits.
    // 2097152 would reach 2^31, so it is held at 2147483647. A negative value gives 0.
    const std::vector<std::pair<int32_t, int32_t>> limits = {
        {50, 51200}, {1, 1024}, {0, 0}, {2097151, 2147482624}, {2097152, 2147483647}, {-5, 0}};
    for (const auto& [kb, bytes] : limits) {
        ini().DeleteSizeKB = kb;
        LoadFilterSets(*filters, state->Marks());
        // The limit lives in the first data item of the size filter spam(0).
        EXPECT_EQ(spam(0)->Data()->GetItem(0)->Bytes, bytes) << kb;
    }
    EXPECT_TRUE(stored->DoubleCheckFriends);
    EXPECT_TRUE(stored->AlwaysDelete);
    EXPECT_TRUE(unstored->DoubleCheckFriends);  // no entry: keeps what it was read with
    EXPECT_FALSE(unstored->AlwaysDelete);
}

TEST_F(FilterSets, SaveWritesSpFiltersFromTheMarksAndSavesTheFilterBase)
{
    addPrebuilt(7);
    addPrebuilt(9);
    TKvXSkinTCustomFilterBase* c = addComplex("on", true);
    // No prebuilt filter has id 12, so the save drops it.
    ini().SpFilters = "9,-104,7,12,";  // 12 is no longer installed
    LoadFilterSets(*filters, state->Marks());
    // After the load, prebuilt rows 0 and 1 (ids 7 and 9) and box 3 (-104) are ticked. The test
    // then adds boxes 8 and 0 and unticks id 9.
    state->SetSimpleTicked(8, true);
    state->SetSimpleTicked(0, true);
    state->SetPrebuiltTicked(1, false);
    ini().DeleteSize50 = false;

    ASSERT_TRUE(SaveFilterSets(*filters, state->Marks()));
    // Prebuilt rows in list order first, then the boxes in table order; 12 dropped.
    EXPECT_EQ(ini().SpFilters, "7,-101,-104,-109,");
    // Save rebuilds the active set from the new marks. With DeleteSize50 off, spam(0) is absent; c
    // stays because it is active.
    EXPECT_EQ(active(), (std::vector<TKvXSkinTFilterBase*>{spam(2), spam(7), spam(6), spam(1), spam(15),
                                                           filters->PrebuiltFilters()->GetItem(0), c}));
    EXPECT_TRUE(std::filesystem::exists(FiltersFileName));

    // The saved file loads back to the same marks.
    TComponent other;
    // A separate base reads the written file back, proving that SpFilters reached disk.
    TqbFilters reread(&other);
    ASSERT_TRUE(reread.LoadFilterBase(FiltersFileName, nullptr));
    EXPECT_EQ(reread.FilterIni()->SpFilters, "7,-101,-104,-109,");
}

TEST_F(FilterSets, SwitchesRoundTripThroughPrebuiltFiltersIni)
{
    TKvXSkinTFilterBase* f = addPrebuilt(7);
    addPrebuilt(9);
    LoadFilterSets(*filters, state->Marks());
    // Switches changed after the load are written to PrebuiltFiltersIni on save.
    f->DoubleCheckFriends = true;
    f->AlwaysDelete = true;
    ASSERT_TRUE(SaveFilterSets(*filters, state->Marks()));

    // Both switches are cleared in memory first, so the true values checked below can only come
    // from the file.
    f->DoubleCheckFriends = false;
    f->AlwaysDelete = false;
    TComponent other;
    TqbFilters reread(&other);
    ASSERT_TRUE(reread.LoadFilterBase(FiltersFileName, nullptr));
    // The reread ini is copied into the fixture's base, so the next load applies the stored entry
    // for id 7.
    ini().Assign(reread.FilterIni());
    LoadFilterSets(*filters, state->Marks());
    EXPECT_TRUE(f->DoubleCheckFriends);
    EXPECT_TRUE(f->AlwaysDelete);
}

TEST_F(FilterSets, FailedSaveAsksRetryOrCancelAndCancelKeepsTheChange)
{
    // The folder "missing" does not exist, so the save fails and the retry dialog runs.
    FiltersFileName = root.Path() + "missing/Filters.ini";
    // Loads a single word for the save-failure key. Its %s receives the file name, which a later
    // check looks for in the dialog text.
    TMemoryStream words(std::string(qbkey::AccountsSaveFailed) + "=" + BaseEncode("Unable to save %s", 36) + "\r\n");
    Lg.Clear();
    Lg.LoadWords(words, true);
    std::vector<std::string> asked;
    int retries = 1;
    // Checks for the warning icon and a default button of Retry. The hook answers Retry while
    // retries is above 0 and Cancel after that, so with retries at 1 the box appears twice.
    XMessageDialog = [&](const std::string& text, const std::string&, int32_t icon, int32_t defaultIndex,
                         const TXMsgBoxButtons& buttons) -> int32_t {
        asked.push_back(text);
        EXPECT_EQ(icon, miWarning);
        EXPECT_EQ(defaultIndex, 0);
        EXPECT_EQ(buttons[static_cast<size_t>(defaultIndex)].ModalResult, mrRetry);
        return retries-- > 0 ? mrRetry : mrCancel;
    };
    state->SetSimpleTicked(2, true);
    EXPECT_FALSE(SaveFilterSets(*filters, state->Marks()));
    ASSERT_EQ(asked.size(), 2u);  // asked again after Retry
    EXPECT_NE(asked[0].find("Filters.ini"), std::string::npos);
    // After Cancel the base stays marked modified, so the unsaved change is not forgotten.
    EXPECT_TRUE(FiltersModified);
    EXPECT_EQ(ini().SpFilters, "-103,");  // the change stays in memory

    // Once the folder exists a Retry succeeds.
    std::filesystem::create_directories(root.Path() + "missing");
    retries = 1;
    asked.clear();
    // The folder already exists at this point, so the hook only has to answer Retry if it is
    // asked.
    XMessageDialog = [&](const std::string&, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) -> int32_t {
        std::filesystem::create_directories(root.Path() + "missing");
        return mrRetry;
    };
    // Saves to FiltersFileName with the same asking, and must now succeed.
    EXPECT_TRUE(SaveFiltersAsking());
    EXPECT_TRUE(std::filesystem::exists(FiltersFileName));
    // Clears the loaded word so later tests start with no language.
    Lg.Clear();
}

TEST_F(FilterSets, MissingSetsCountAsEmpty)
{
    addPrebuilt(7);
    ini().SpFilters = "7,-105,";
    // With empty marks, the ids in SpFilters still select the -105 pair spam(9) and spam(8), while
    // prebuilt 7 is left out.
    LoadFilterSets(*filters, TqbFilterMarks{});
    EXPECT_EQ(active(), (std::vector<TKvXSkinTFilterBase*>{spam(9), spam(8)}));
    // Saving from empty marks writes an empty SpFilters and leaves the active set empty.
    ASSERT_TRUE(SaveFilterSets(*filters, TqbFilterMarks{}));
    EXPECT_EQ(ini().SpFilters, "");
    EXPECT_TRUE(active().empty());
}

}  // namespace
