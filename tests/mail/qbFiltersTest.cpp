// The filter base in memory: the built-in filters, the lookups, the order of the active spam
// filters and the modified flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "mail/qbFilters.h"

namespace {

// One row per built-in filter: its id, the test of its single rule, its word-list file (null for
// none), its always-delete switch and its priority.
struct Expected {
    int32_t id;
    TqbFilterAction test;
    const char* list;
    bool alwaysDelete;
    int32_t priority;
};

// Six friend filters; the ids -3 and -6 are not used.
const Expected kFriends[] = {
    {-1, faFromIs, "frfrom.dat", false, 0},   {-2, faFromContain, "frfromc.dat", false, 0},
    {-4, faMailIs, "frmail.dat", false, 0},   {-5, faMailContain, "frmailc.dat", false, 0},
    {-7, faSubjectIs, "frsubj.dat", false, 0}, {-8, faSubjectContain, "frsubjc.dat", false, 0},
};

// Sixteen spam filters. Most lists come as a normal list plus an always-delete list sharing its
// id. -100 is the size test with priority 1, and -103, -106 and -109 test for an empty field and
// have no list.
const Expected kSpam[] = {
    {-100, faSizeGreater, nullptr, false, 1},         {-101, faFromIs, "spfrom.dat", false, 10},
    {-101, faFromIs, "spdfrom.dat", true, 10},        {-102, faFromContain, "spfromc.dat", false, 10},
    {-102, faFromContain, "spdfromc.dat", true, 10},  {-103, faFromEmpty, nullptr, false, 10},
    {-104, faMailIs, "spmail.dat", false, 10},        {-104, faMailIs, "spdmail.dat", true, 10},
    {-105, faMailContain, "spmailc.dat", false, 10},  {-105, faMailContain, "spdmailc.dat", true, 10},
    {-106, faMailEmpty, nullptr, false, 10},          {-107, faSubjectIs, "spsubj.dat", false, 10},
    {-107, faSubjectIs, "spdsubj.dat", true, 10},     {-108, faSubjectContain, "spsubjc.dat", false, 10},
    {-108, faSubjectContain, "spdsubjc.dat", true, 10}, {-109, faSubjectEmpty, nullptr, false, 10},
};

// Checks a built-in against its row. It expects one rule with ActionID 0 and yes/no actions of
// leave/delete for friends or delete/leave for spam. It also expects an empty sorted term list,
// Bytes of 51200 (50 × 1024) only for the size test, and a description equal to the name.
void checkBuiltin(const TKvXSkinTFilterBase* f, const Expected& e, bool isFriend, const std::string& name,
                  const char* tableList)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(f->Name(), name);
    EXPECT_EQ(f->FilterID, e.id);
    EXPECT_EQ(f->FilterPriority, e.priority);
    EXPECT_EQ(f->AlwaysDelete, e.alwaysDelete);
    EXPECT_FALSE(f->DoubleCheckFriends);
    // Either side may be null, so both become strings, with null read as empty, before the
    // comparison.
    EXPECT_EQ(tableList ? std::string(tableList) : "", e.list ? std::string(e.list) : "");
    ASSERT_EQ(f->Data()->Count(), 1);
    const TKvXBTFilterItem* rule = f->Data()->GetItem(0);
    EXPECT_EQ(rule->ActionID, 0);
    EXPECT_EQ(rule->TFAction(), e.test);
    EXPECT_EQ(rule->YesAction, isFriend ? raLeave : raDelete);
    EXPECT_EQ(rule->NoAction, isFriend ? raDelete : raLeave);
    EXPECT_EQ(rule->Bytes, e.test == faSizeGreater ? 51200 : 0);
    EXPECT_EQ(rule->TextList()->Count(), 0);
    EXPECT_TRUE(rule->TextList()->Sorted());
    EXPECT_EQ(f->FilterDescription, f->FilterName);
}

}  // namespace

// The names number the filters from 1 in table order, and each list name comes from the matching
// BuiltinFriendTable or BuiltinSpamTable row.
TEST(Filters, BuiltinsFollowTheTable)
{
    TqbFilters filters;
    for (int i = 0; i < qbBuiltinFriendCount; ++i)
        checkBuiltin(filters.BuiltinFriendFilters(i), kFriends[i], true, "CustomFrFilterBase" + std::to_string(i + 1),
                     BuiltinFriendTable[i].WordListName);
    for (int i = 0; i < qbBuiltinSpamCount; ++i)
        checkBuiltin(filters.BuiltinSpamFilters(i), kSpam[i], false, "CustomFilterBase" + std::to_string(i + 1),
                     BuiltinSpamTable[i].WordListName);
    // A normal list and its always-delete variant share the id and the caption.
    for (int i : {1, 3, 6, 8, 11, 13}) {
        EXPECT_EQ(filters.BuiltinSpamFilters(i)->FilterID, filters.BuiltinSpamFilters(i + 1)->FilterID);
        EXPECT_EQ(filters.BuiltinSpamFilters(i)->FilterName, filters.BuiltinSpamFilters(i + 1)->FilterName);
    }
}

TEST(Filters, NamesFollowTheLanguage)
{
    TqbFilters filters;
    // Replaces the loaded language with two entries whose values are encoded with BaseEncode in
    // base 36. Passing true to LoadWords notifies listeners, so built-ins already made rename
    // themselves, name and description alike. The first entry names friend filter 4 and the second
    // names spam filter 0.
    auto load = [](const std::string& subjectIs, const std::string& sizeText) {
        TMemoryStream words("yctovltfztdd=" + BaseEncode(subjectIs, 36) + "\r\nycdzvgntotun=" +
                            BaseEncode(sizeText, 36) + "\r\n");
        Lg.Clear();
        Lg.LoadWords(words, true);  // tells the listeners
    };
    load("Subject is", "Larger than");
    EXPECT_EQ(filters.BuiltinFriendFilters(4)->FilterName, "Subject is");
    EXPECT_EQ(filters.BuiltinFriendFilters(4)->FilterDescription, "Subject is");
    EXPECT_EQ(filters.BuiltinSpamFilters(0)->FilterName, "Larger than");
    load("Betreff ist", "Gr\xF6\xDF" "er als");
    EXPECT_EQ(filters.BuiltinFriendFilters(4)->FilterName, "Betreff ist");
    EXPECT_EQ(filters.BuiltinSpamFilters(0)->FilterDescription, "Gr\xF6\xDF" "er als");
    // A filter base made while a language is loaded takes its names at once.
    TqbFilters later;
    EXPECT_EQ(later.BuiltinFriendFilters(4)->FilterName, "Betreff ist");
    // Lg is global, so clearing it keeps this language out of later tests.
    Lg.Clear();
}

// Each friend list and its normal and always-delete spam lists point at each other through
// SiblingFilters. Slot 0 holds the always-delete list for the other two, and the normal list for
// the always-delete one. Slot 1 holds the friend list for both spam lists, and the normal list for
// the friend list.
TEST(Filters, SiblingTriplesReferToEachOther)
{
    TqbFilters filters;
    const int triples[6][3] = {{0, 1, 2}, {1, 3, 4}, {2, 6, 7}, {3, 8, 9}, {4, 11, 12}, {5, 13, 14}};
    for (const auto& t : triples) {
        TKvXSkinTFilterBase* fr = filters.BuiltinFriendFilters(t[0]);
        TKvXSkinTFilterBase* sp = filters.BuiltinSpamFilters(t[1]);
        TKvXSkinTFilterBase* ad = filters.BuiltinSpamFilters(t[2]);
        EXPECT_EQ(fr->SiblingFilters[0], ad);
        EXPECT_EQ(fr->SiblingFilters[1], sp);
        EXPECT_EQ(sp->SiblingFilters[0], ad);
        EXPECT_EQ(sp->SiblingFilters[1], fr);
        EXPECT_EQ(ad->SiblingFilters[0], sp);
        EXPECT_EQ(ad->SiblingFilters[1], fr);
    }
    // The size test and the three empty-field tests have no siblings.
    for (int i : {0, 5, 10, 15}) {
        EXPECT_EQ(filters.BuiltinSpamFilters(i)->SiblingFilters[0], nullptr);
        EXPECT_EQ(filters.BuiltinSpamFilters(i)->SiblingFilters[1], nullptr);
    }
    // A term added to the friend list leaves both spam lists of its triple.
    filters.BuiltinSpamFilters(1)->AddWords("bob");
    filters.BuiltinSpamFilters(2)->AddWords("bob");
    // The friend term differs from the spam terms in case, so removal from the sibling lists
    // ignores case.
    filters.BuiltinFriendFilters(0)->AddWords("Bob");
    EXPECT_EQ(filters.BuiltinSpamFilters(1)->Data()->GetItem(0)->TextList()->Count(), 0);
    EXPECT_EQ(filters.BuiltinSpamFilters(2)->Data()->GetItem(0)->TextList()->Count(), 0);
}

// Ids that no built-in has, -3 and 0 here, give null.
TEST(Filters, FindBuiltinFilter)
{
    TqbFilters filters;
    EXPECT_EQ(filters.FindBuiltinFilter(-104), filters.BuiltinSpamFilters(6));  // the normal list, not 7
    EXPECT_EQ(filters.FindBuiltinFilter(-108), filters.BuiltinSpamFilters(13));
    EXPECT_EQ(filters.FindBuiltinFilter(-100), filters.BuiltinSpamFilters(0));
    EXPECT_EQ(filters.FindBuiltinFilter(-1), filters.BuiltinFriendFilters(0));
    EXPECT_EQ(filters.FindBuiltinFilter(-8), filters.BuiltinFriendFilters(5));
    EXPECT_EQ(filters.FindBuiltinFilter(-3), nullptr);
    EXPECT_EQ(filters.FindBuiltinFilter(0), nullptr);
}

// IndexOfCustomFilter compares FilterName with case included and returns the index of the match,
// or -1 when there is none. CustomFilters takes over each new filter.
TEST(Filters, IndexOfCustomFilterMatchesTheNameExactly)
{
    TqbFilters filters;
    for (const char* name : {"Ads", "News", "ads"}) {
        auto* f = new TKvXSkinTCustomFilterBase();
        f->FilterName = name;
        filters.CustomFilters()->Add(f);
    }
    EXPECT_EQ(filters.IndexOfCustomFilter("ads"), 2);
    EXPECT_EQ(filters.IndexOfCustomFilter("Ads"), 0);
    EXPECT_EQ(filters.IndexOfCustomFilter("NEWS"), -1);
}

namespace {

// A filter of the active set with a priority, an always-delete switch and a tag to follow it.
TKvXSkinTFilterBase* addActive(TqbFilters& filters, int32_t priority, bool alwaysDelete, int tag)
{
    auto* f = new TKvXSkinTCustomFilterBase();
    f->FilterPriority = priority;
    f->AlwaysDelete = alwaysDelete;
    // FilterID serves only as the tag that activeTags reads back after sorting.
    f->FilterID = tag;
    filters.CustomFilters()->Add(f);
    // The filter goes into both lists, but only the custom list owns it.
    filters.ActiveSpamFilters()->Add(f);
    return f;
}

std::vector<int32_t> activeTags(const TqbFilters& filters)
{
    std::vector<int32_t> tags;
    for (int i = 0; i < filters.ActiveSpamFilters()->Count(); ++i)
        tags.push_back(filters.ActiveSpamFilters()->GetItem(i)->FilterID);
    return tags;
}

}  // namespace

// Tag 3 comes first as the one always-delete filter, and the other two follow by ascending
// priority, 5 before 10.
TEST(Filters, SortActiveSpamFiltersOnTheExample)
{
    TqbFilters filters;
    addActive(filters, 10, false, 1);
    addActive(filters, 5, false, 2);
    addActive(filters, 10, true, 3);
    filters.SortActiveSpamFilters();
    EXPECT_EQ(activeTags(filters), (std::vector<int32_t>{3, 2, 1}));
    // The active set does not own its filters: they are still the custom filters'.
    EXPECT_EQ(filters.CustomFilters()->Count(), 3);
}

TEST(Filters, SortActiveSpamFiltersPutsAlwaysDeleteFirstThenPriority)
{
    // A fixed seed keeps the 20 random rounds the same on every run. Each round has 1 to 30
    // filters with priorities drawn from six values up to 99999999, and about one in three filters
    // is always-delete.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        TqbFilters filters;
        const int n = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < n; ++i) {
            const int32_t priority = std::vector<int32_t>{0, 1, 10, 77777777, 80000003, 99999999}[random() % 6];
            addActive(filters, priority, random() % 3 == 0, i);
        }
        filters.SortActiveSpamFilters();
        ASSERT_EQ(filters.ActiveSpamFilters()->Count(), n);
        // Each neighbouring pair must put always-delete first and, within the same switch, the
        // lower priority first. The order of equal filters is not checked.
        for (int i = 0; i + 1 < n; ++i) {
            const TKvXSkinTFilterBase* a = filters.ActiveSpamFilters()->GetItem(i);
            const TKvXSkinTFilterBase* b = filters.ActiveSpamFilters()->GetItem(i + 1);
            EXPECT_GE(a->AlwaysDelete, b->AlwaysDelete);
            if (a->AlwaysDelete == b->AlwaysDelete) {
                EXPECT_LE(a->FilterPriority, b->FilterPriority);
            }
        }
    }
}

TEST(Filters, FreedFilterLeavesTheActiveSets)
{
    TqbFilters filters;
    TKvXSkinTFilterBase* f = addActive(filters, 10, false, 1);
    filters.ActiveFriendFilters()->Add(f);
    // Both active sets must drop the filter too, so neither keeps a pointer to the freed object.
    filters.CustomFilters()->Remove(f);  // the owning list frees it
    EXPECT_EQ(filters.ActiveSpamFilters()->Count(), 0);
    EXPECT_EQ(filters.ActiveFriendFilters()->Count(), 0);
}

// AddAutoAcceptedSender adds the address to the friend mail-is list, sets the global
// FiltersModified and returns true. A case-only duplicate or an empty address returns false and
// leaves both the list and the flag unchanged.
TEST(Filters, AutoAcceptedSenderMarksTheBaseModified)
{
    TqbFilters filters;
    // FiltersModified is global, so it is cleared first to see only this call's effect.
    FiltersModified = false;
    filters.BuiltinSpamFilters(6)->AddWords("bob@example.org");
    EXPECT_TRUE(filters.AddAutoAcceptedSender("bob@example.org"));
    EXPECT_TRUE(FiltersModified);
    TStringList* friends = filters.BuiltinFriendFilters(qbFriendMailIsIndex)->Data()->GetItem(0)->TextList();
    EXPECT_EQ(friends->Text(), "bob@example.org\r\n");
    // The sibling spam lists are left alone here.
    EXPECT_EQ(filters.BuiltinSpamFilters(6)->Data()->GetItem(0)->TextList()->Count(), 1);

    FiltersModified = false;
    EXPECT_FALSE(filters.AddAutoAcceptedSender("BOB@example.org"));
    EXPECT_FALSE(filters.AddAutoAcceptedSender(""));
    EXPECT_FALSE(FiltersModified);
    EXPECT_EQ(friends->Count(), 1);
}

// CreateFilters stores the new base in the global Filters, clears FiltersModified and sets the
// owner. Deleting the base resets Filters to null.
TEST(Filters, GlobalFilterBaseIsClearedWhenFreed)
{
    TComponent owner;
    FiltersModified = true;
    TqbFilters* made = CreateFilters(&owner);
    EXPECT_EQ(Filters, made);
    EXPECT_FALSE(FiltersModified);
    EXPECT_EQ(made->Owner(), &owner);
    delete made;
    EXPECT_EQ(Filters, nullptr);
    // Without a filter base nothing is written and nothing fails.
    FiltersModified = true;
    // With no base, SaveFiltersIfModified returns true even though the flag is set.
    EXPECT_TRUE(SaveFiltersIfModified());
    // Reset so the global flag does not leak into other tests.
    FiltersModified = false;
}
