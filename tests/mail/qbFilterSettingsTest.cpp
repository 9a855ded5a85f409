// The filter settings (defaults, active-ids text), the filter hit log and the word-list file.
#include <gtest/gtest.h>

#include "foundation/XObjectText.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterLog.h"
#include "mail/qbMailLog.h"
#include "mail/qbWordList.h"

// A new TqbFilterIni holds the active spam and friend ids as comma-terminated text, a 50 KB size
// limit whose switch is off, and three empty lists. The lists are checked before anything is added
// to them.
TEST(FilterIni, StartsWithTheDefaults)
{
    TqbFilterIni ini;
    EXPECT_EQ(ini.SpFilters, "-101,-102,-104,-105,-107,-108,");
    EXPECT_EQ(ini.FrFilters, "-1,-2,-4,-5,-7,-8,");
    EXPECT_FALSE(ini.DeleteSize50);
    EXPECT_EQ(ini.DeleteSizeKB, 50);
    EXPECT_EQ(ini.PrebuiltFiltersIni()->Count(), 0);
    EXPECT_EQ(ini.FrPassword()->Count(), 0);
    EXPECT_EQ(ini.IgnoredWords()->Count(), 0);

    // The passwords and ignored words are sorted lists that ignore duplicates (any case).
    ini.FrPassword()->Add("secret");
    // This differs from "secret" only in case, so it is dropped. The count of 2 and "alpha" at
    // index 0 show both the case-blind duplicate check and the sorting.
    ini.FrPassword()->Add("SECRET");
    ini.FrPassword()->Add("alpha");
    ASSERT_EQ(ini.FrPassword()->Count(), 2);
    EXPECT_EQ(ini.FrPassword()->Get(0), "alpha");
}

// ActiveFilterIds reads only fields that a comma closes, and a field that is not a whole 32-bit
// number gives 0; for example " 7,12x," gives 7 and then 0. ActiveFilterIdsText writes every id
// followed by a comma, so the two functions round-trip.
TEST(FilterIni, ActiveIdsText)
{
    struct Case {
        const char* text;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {"-101,-102,-104,-105,-107,-108,", {-101, -102, -104, -105, -107, -108}},
        {"", {}},
        {"-101", {}},              // a last field without "," is not read
        {"-101,-102", {-101}},     // two ids, one comma: only the first
        {"abc,-5,", {0, -5}},      // not a number: 0, which names no filter
        {",,", {0, 0}},
        {" 7,12x,", {7, 0}},
        {"99999999999,", {0}},     // out of range
    };
    // The streamed text names the input of any failing case.
    for (const Case& c : cases) EXPECT_EQ(ActiveFilterIds(c.text), c.ids) << c.text;
    EXPECT_EQ(ActiveFilterIdsText({-1, 5, 0}), "-1,5,0,");
    EXPECT_EQ(ActiveFilterIdsText({}), "");
    EXPECT_EQ(ActiveFilterIds(ActiveFilterIdsText({3, -4})), (std::vector<int32_t>{3, -4}));
}

// TqbFilterIniItem::Assign copies only FilterID, DoubleCheckFriends and AlwaysDelete and keeps the
// target's Name. TqbFilterIni::Assign copies the prebuilt list, the id text, the size and the word
// lists.
TEST(FilterIni, ItemAssignCopiesTheSwitches)
{
    TqbFilterIniCollection a, b;
    TqbFilterIniItem* src = a.Add();
    src->Name = "kept";
    src->FilterID = 17;
    src->DoubleCheckFriends = true;
    src->AlwaysDelete = true;
    TqbFilterIniItem* dst = b.Add();
    dst->Name = "own";
    dst->Assign(src);
    EXPECT_EQ(dst->FilterID, 17);
    EXPECT_TRUE(dst->DoubleCheckFriends);
    EXPECT_TRUE(dst->AlwaysDelete);
    EXPECT_EQ(dst->Name, "own");  // only the three switches

    TqbFilterIni ini, copy;
    ini.PrebuiltFiltersIni()->AddFrom(&a);
    // An empty id text must be copied too, replacing the copy's default list.
    ini.SpFilters.clear();
    ini.DeleteSizeKB = 200;
    ini.IgnoredWords()->Add("the");
    copy.Assign(&ini);
    EXPECT_EQ(copy.PrebuiltFiltersIni()->Count(), 1);
    EXPECT_EQ(copy.SpFilters, "");
    EXPECT_EQ(copy.DeleteSizeKB, 200);
    // Text() ends every entry with CR LF, so a single word comes back with one line break after
    // it.
    EXPECT_EQ(copy.IgnoredWords()->Text(), "the\r\n");
}

namespace {

// Sets the three fields that CountHit keys its entries on.
void setOutcome(TqbMailLogItem& m, const std::string& filter, TqbFilterAction action, const std::string& term)
{
    m.Filter = filter;
    m.FilterAction = action;
    m.FilterTerm = term;
}

}  // namespace

// CountHit looks for the entry whose filter name, test and term all equal the message's, case
// included. It adds one to that entry's FilterCount and returns it, or else appends a new entry
// counted once. Entries stay in the order they were first hit.
TEST(FilterLog, CountHitCountsPerFilterTestAndExactTerm)
{
    TqbFilterLogCollection log;
    TqbMailLogCollection messages;
    TqbMailLogItem* m = messages.Add();

    setOutcome(*m, "Spam subjects", faSubjectContain, "viagra");
    TqbFilterLogItem* first = log.CountHit(*m);
    EXPECT_EQ(first->FilterCount, 1u);
    EXPECT_EQ(log.CountHit(*m), first);
    EXPECT_EQ(first->FilterCount, 2u);

    // The same filter and test with a term that differs only in case is another entry; so
    // is another test or another filter.
    setOutcome(*m, "Spam subjects", faSubjectContain, "VIAGRA");
    EXPECT_NE(log.CountHit(*m), first);
    setOutcome(*m, "Spam subjects", faSubjectIs, "viagra");
    log.CountHit(*m);
    setOutcome(*m, "spam subjects", faSubjectContain, "viagra");
    log.CountHit(*m);
    ASSERT_EQ(log.Count(), 4);
    EXPECT_EQ(log.GetItem(1)->FilterTerm, "VIAGRA");
    EXPECT_EQ(log.GetItem(1)->FilterCount, 1u);
    EXPECT_EQ(log.GetItem(2)->FilterAction, faSubjectIs);

    // The count stops at its largest value instead of wrapping to 0.
    first->FilterCount = 0xFFFFFFFFu;
    setOutcome(*m, "Spam subjects", faSubjectContain, "viagra");
    log.CountHit(*m);
    EXPECT_EQ(first->FilterCount, 0xFFFFFFFFu);
}

// A new entry starts with empty strings, faNone and a count of 0. Unlike TqbFilterIniItem::Assign,
// this Assign copies every field, Name included.
TEST(FilterLog, ItemStartsClearAndAssignCopiesAll)
{
    TqbFilterLogCollection log;
    TqbFilterLogItem* a = log.Add();
    EXPECT_EQ(a->Filter, "");
    EXPECT_EQ(a->FilterAction, faNone);
    EXPECT_EQ(a->FilterTerm, "");
    EXPECT_EQ(a->FilterCount, 0u);
    a->Name = "n";
    a->Filter = "f";
    a->FilterAction = faBodyContain;
    a->FilterTerm = "t";
    a->FilterCount = 9;
    TqbFilterLogItem* b = log.Add();
    b->Assign(a);
    EXPECT_EQ(b->Name, "n");
    EXPECT_EQ(b->Filter, "f");
    EXPECT_EQ(b->FilterAction, faBodyContain);
    EXPECT_EQ(b->FilterTerm, "t");
    EXPECT_EQ(b->FilterCount, 9u);
}

// ComponentToString writes the list as object text, with its words as a bracketed Strings
// property. StringToComponent reads that into another instance and gives the words back in the
// order they were added, unsorted, with the apostrophe intact.
TEST(WordList, KeepsItsOrderThroughObjectText)
{
    TKvXSkinTWordList list;
    list.SetName("Words");
    list.WordList()->Add("zeta");
    list.WordList()->Add("alpha");
    list.WordList()->Add("it's");
    std::string text;
    ComponentToString(list, text);
    EXPECT_NE(text.find("WordList.Strings = ("), std::string::npos);

    TKvXSkinTWordList back;
    back.SetName("Other");
    StringToComponent(text, &back);
    EXPECT_EQ(back.WordList()->Text(), "zeta\r\nalpha\r\nit's\r\n");
}
