// Learning from messages without windows: the Mark Message choices read into a message's
// record and restored from it, the record applied to the built-in lists and complex filters
// (every direction, aggressive or not, complex or not, saved to the file), removing a term a
// built-in list acted on from every list of its id, and the new subject words.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/qbAdvFilterState.h"
#include "app/qbLearn.h"
#include "foundation/XComponent.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"

using Words = std::vector<std::string>;

namespace {

class Learn : public ::testing::Test {
protected:
    void SetUp() override
    {
        filters = CreateFilters(&owner);
        FiltersFileName = root.Path() + "Filters.ini";
        item.SetMFrom("Cheap Pills");
        item.SetEmail("pills@spam.example");
        item.SetMSubject("Buy cheap pills now");
    }
    void TearDown() override { FiltersModified = false; }

    static Words TermsOf(const TKvXSkinTFilterBase* f) { return f->Data()->GetItem(0)->TextList()->ToVector(); }
    Words Spam(int index) const { return TermsOf(filters->BuiltinSpamFilters(index)); }
    Words Friend(int index) const { return TermsOf(filters->BuiltinFriendFilters(index)); }
    // The same list read back from the saved file.
    Words Saved(bool spam, int index)
    {
        TComponent other;
        TqbFilters reloaded(&other);
        EXPECT_TRUE(reloaded.LoadFilterBase(FiltersFileName, nullptr));
        return TermsOf(spam ? reloaded.BuiltinSpamFilters(index) : reloaded.BuiltinFriendFilters(index));
    }
    TKvXSkinTCustomFilterBase* AddComplex(const std::string& name)
    {
        TqbAdvFilterState state;
        state.Name = name;
        state.Lists[elBodyCo].Rows = {"unsubscribe"};
        auto* f = new TKvXSkinTCustomFilterBase();
        BuildFilter(state, *f);
        filters->CustomFilters()->Add(f);
        return f;
    }
    // A choice with the name "is", the address "contains" and two subject phrases.
    TqbMarkChoices Choice() const
    {
        TqbMarkChoices c;
        c.NameChecked = true;
        c.NameText = "Cheap Pills";
        c.MailChecked = true;
        c.MailContains = true;
        c.MailText = "spam.example";
        c.SubjectChecked = true;
        c.SubjectContains = true;
        c.Phrases = {"cheap", "  ", "pills now"};
        return c;
    }

    qbtest::TempRoot root;
    TComponent owner;
    TqbFilters* filters = nullptr;
    TqbMailLogItem item;
};

TEST_F(Learn, OkRecordsOnlyTickedTestsWithTextAndKeepsTheTerms)
{
    TqbMarkFilterOptions& r = *item.MarkOptions();
    StoreMarkChoices(Choice(), true, r);
    EXPECT_TRUE(r.AnyChecked);
    EXPECT_TRUE(r.AsSpam);
    EXPECT_EQ(r.NameAction, faFromIs);
    EXPECT_EQ(r.MailAction, faMailContain);
    EXPECT_EQ(r.SubjectAction, faSubjectContain);
    EXPECT_EQ(r.SubjectTerm, "cheap\r\npills now");  // the blank phrase is no term

    // A ticked box with an empty text sets no test but keeps the (empty) term; an unticked
    // box keeps nothing.
    TqbMarkChoices c;
    c.NameChecked = true;
    c.MailText = "kept@nowhere";
    c.SubjectChecked = true;
    c.SubjectContains = true;
    c.Phrases = {" ", ""};
    c.UseComplex = true;  // without a filter selected
    StoreMarkChoices(c, false, r);
    EXPECT_FALSE(r.AnyChecked);
    EXPECT_EQ(r.NameAction, faNone);
    EXPECT_EQ(r.MailTerm, "");
    EXPECT_EQ(r.SubjectAction, faNone);
    EXPECT_EQ(r.ComplexFilter(), nullptr);
}

TEST_F(Learn, TheWindowStartsFromTheMessageOrRestoresTheChoiceOfItsDirection)
{
    TqbMarkChoices c;
    EXPECT_FALSE(InitialMarkChoices(item, true, c));
    EXPECT_EQ(c.NameText, "Cheap Pills");
    EXPECT_EQ(c.MailText, "pills@spam.example");
    EXPECT_EQ(c.SubjectText, "Buy cheap pills now");
    EXPECT_FALSE(c.NameChecked || c.MailChecked || c.SubjectChecked || c.SubjectContains || c.UseComplex);

    TKvXSkinTCustomFilterBase* complex = AddComplex("Pharmacy");
    TqbMarkChoices spam = Choice();
    spam.UseComplex = true;
    spam.ComplexFilter = complex;
    StoreMarkChoices(spam, true, *item.MarkOptions());

    // The other direction starts from the message.
    EXPECT_FALSE(InitialMarkChoices(item, false, c));
    EXPECT_EQ(c.MailText, "pills@spam.example");
    // The same direction gets the choice back, the phrases exactly as chosen.
    ASSERT_TRUE(InitialMarkChoices(item, true, c));
    EXPECT_TRUE(c.NameChecked);
    EXPECT_FALSE(c.NameContains);
    EXPECT_TRUE(c.MailContains);
    EXPECT_EQ(c.MailText, "spam.example");
    EXPECT_TRUE(c.SubjectContains);
    EXPECT_EQ(c.Phrases, (Words{"cheap", "pills now"}));
    EXPECT_EQ(c.ComplexFilter, complex);

    // The chosen filter deleted meanwhile: the choice comes back without a filter.
    filters->CustomFilters()->Delete(filters->CustomFilters()->IndexOf(complex));
    ASSERT_TRUE(InitialMarkChoices(item, true, c));
    EXPECT_TRUE(c.UseComplex);
    EXPECT_EQ(c.ComplexFilter, nullptr);
}

// The window shows an encoded subject decoded; taken unchanged it is learned as stored, so
// the term catches the message it came from; an edited or phrase subject is learned as typed.
TEST_F(Learn, AnEncodedSubjectIsShownDecodedAndLearnedAsStored)
{
    const std::string raw = "=?UTF-8?Q?Caf=C3=A9_pills?=";
    item.SetMSubject(raw);
    TqbMarkChoices c;
    EXPECT_FALSE(InitialMarkChoices(item, true, c));
    EXPECT_EQ(c.SubjectText, "Caf\xe9 pills");

    c.SubjectChecked = true;
    KeepStoredSubject(item, c);
    EXPECT_EQ(c.SubjectText, raw);
    StoreMarkChoices(c, true, *item.MarkOptions());
    EXPECT_EQ(item.MarkOptions()->SubjectTerm, raw);
    // Shown again: the stored term reads decoded.
    ASSERT_TRUE(InitialMarkChoices(item, true, c));
    EXPECT_EQ(c.SubjectText, "Caf\xe9 pills");

    c.SubjectText = "Caf\xe9";
    KeepStoredSubject(item, c);
    EXPECT_EQ(c.SubjectText, "Caf\xe9");
    c.SubjectText = "Caf\xe9 pills";
    c.SubjectContains = true;
    KeepStoredSubject(item, c);
    EXPECT_EQ(c.SubjectText, "Caf\xe9 pills");
}

// Direction x always-delete x complex: each term lands in its list, leaves the other lists
// of its test and reaches the file.
TEST_F(Learn, ApplyPutsEachTermIntoItsListOnly)
{
    struct Case {
        bool Spam;
        bool AlwaysDelete;
        bool UseComplex;
        // Indexes of the lists that must hold the name term, the address term, the subject
        // phrases (-1: none; friend lists when not Spam).
        int NameList, MailList, SubjectList;
    };
    const Case cases[] = {
        {false, false, false, 0, 3, 5},
        {false, true, false, 0, 3, 5},   // always-delete means nothing for friends
        {false, false, true, 0, 3, 5},   // nor a complex choice
        {true, false, false, 1, 8, 13},
        {true, true, false, 2, 9, 14},
        {true, false, true, -1, -1, -1},
        {true, true, true, -1, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "spam " << k.Spam << " always " << k.AlwaysDelete << " complex " << k.UseComplex);
        SetUp();
        ::remove(FiltersFileName.c_str());
        // Every term starts in each list of its triple, so the sibling removal shows.
        const std::pair<int, Words> seeds[] = {{0, {"Cheap Pills"}}, {3, {"spam.example"}}, {5, {"cheap", "pills now"}}};
        for (const auto& [triple, words] : seeds) {
            const TqbSiblingTriple& t = BuiltinSiblingTriples[triple];
            for (TKvXSkinTFilterBase* f : {filters->BuiltinFriendFilters(t.Friend), filters->BuiltinSpamFilters(t.Spam),
                                           filters->BuiltinSpamFilters(t.AlwaysDeleteSpam)})
                f->Data()->GetItem(0)->TextList()->AddStrings(words);
        }
        TKvXSkinTCustomFilterBase* complex = AddComplex("Pharmacy");
        TqbMarkChoices c = Choice();
        c.AlwaysDelete = k.AlwaysDelete;
        c.UseComplex = k.UseComplex;
        c.ComplexFilter = complex;
        TqbMarkFilterOptions& r = *item.MarkOptions();
        StoreMarkChoices(c, k.Spam, r);
        r.MarkedAsSpam = k.Spam;
        EXPECT_TRUE(ApplyLearn(*filters, r));
        EXPECT_TRUE(FiltersModified);
        EXPECT_TRUE(SaveFiltersIfModified());

        if (k.NameList < 0) {
            TqbAdvFilterState state;
            LoadFilter(*complex, state);
            EXPECT_EQ(state.Lists[elNameIs].Rows, Words{"Cheap Pills"});
            EXPECT_EQ(state.Lists[elEmailCo].Rows, Words{"spam.example"});
            EXPECT_EQ(state.Lists[elSubjectCo].Rows, (Words{"cheap", "pills now"}));
            EXPECT_EQ(state.Lists[elBodyCo].Rows, Words{"unsubscribe"});
            // The built-in lists are left as they were.
            EXPECT_EQ(Spam(1), Words{"Cheap Pills"});
            EXPECT_EQ(Friend(0), Words{"Cheap Pills"});
            continue;
        }
        const int triples[3] = {0, 3, 5};
        const int lists[3] = {k.NameList, k.MailList, k.SubjectList};
        const Words expected[3] = {{"Cheap Pills"}, {"spam.example"}, {"cheap", "pills now"}};
        for (int i = 0; i < 3; ++i) {
            const TqbSiblingTriple& t = BuiltinSiblingTriples[triples[i]];
            for (auto [spam, index] : {std::pair{false, t.Friend}, std::pair{true, t.Spam}, std::pair{true, t.AlwaysDeleteSpam}}) {
                const bool target = spam == k.Spam && index == lists[i];
                EXPECT_EQ(spam ? Spam(index) : Friend(index), target ? expected[i] : Words{}) << spam << " " << index;
                EXPECT_EQ(Saved(spam, index), target ? expected[i] : Words{}) << "saved " << spam << " " << index;
            }
        }
    }
}

TEST_F(Learn, ApplyDoesNothingForOtherDirectionsOrAGoneComplexFilter)
{
    TqbMarkFilterOptions& r = *item.MarkOptions();
    StoreMarkChoices(Choice(), true, r);
    r.MarkedAsSpam = false;  // the row was marked friendly since
    EXPECT_TRUE(ApplyLearn(*filters, r));
    for (int i = 0; i < qbBuiltinSpamCount; ++i)
        if (filters->BuiltinSpamFilters(i)->Data()->GetItem(0)->TextList()) { EXPECT_EQ(Spam(i), Words{}) << i; }
    for (int i = 0; i < qbBuiltinFriendCount; ++i) EXPECT_EQ(Friend(i), Words{}) << i;

    TKvXSkinTCustomFilterBase* complex = AddComplex("Gone");
    TqbMarkChoices c = Choice();
    c.UseComplex = true;
    c.ComplexFilter = complex;
    StoreMarkChoices(c, true, r);
    r.MarkedAsSpam = true;
    filters->CustomFilters()->Delete(filters->CustomFilters()->IndexOf(complex));
    EXPECT_EQ(r.ComplexFilter(), nullptr);
    EXPECT_TRUE(ApplyLearn(*filters, r));
    EXPECT_EQ(Spam(1), Words{});
    EXPECT_EQ(Spam(13), Words{});

    // Nothing chosen: the filter base stays unmodified.
    FiltersModified = false;
    r.Clear();
    EXPECT_FALSE(ApplyLearn(*filters, r));
    EXPECT_FALSE(FiltersModified);
}

TEST_F(Learn, RemovingAFilteredTermTakesItFromEveryListOfItsId)
{
    struct Case {
        int32_t Id;
        std::vector<std::pair<bool, int>> Lists;  // (spam, index) holding the term
    };
    const Case cases[] = {
        {-108, {{true, 13}, {true, 14}}},  // normal and aggressive share the id
        {-101, {{true, 1}, {true, 2}}},
        {-5, {{false, 3}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Id);
        for (auto [spam, index] : k.Lists) {
            TKvXSkinTFilterBase* f = spam ? filters->BuiltinSpamFilters(index) : filters->BuiltinFriendFilters(index);
            f->Data()->GetItem(0)->TextList()->Add("Viagra");
            f->Data()->GetItem(0)->TextList()->Add("keep");
        }
        EXPECT_TRUE(RemoveFilteredTerm(*filters, k.Id, "VIAGRA"));
        for (auto [spam, index] : k.Lists) EXPECT_EQ(spam ? Spam(index) : Friend(index), Words{"keep"});
    }
    // Lists without terms and unknown ids cannot give up a term.
    EXPECT_FALSE(RemoveFilteredTerm(*filters, -103, "x"));
    EXPECT_FALSE(RemoveFilteredTerm(*filters, 12, "x"));
    EXPECT_EQ(Spam(1), Words{"keep"});
}

TEST(LearnWords, NewSubjectWordsTable)
{
    struct Case {
        const char* Name;
        Words Known;
        Words Subjects;
        Words Expected;
    };
    const Case cases[] = {
        {"each word once", {}, {"cheap pills", "pills"}, {"cheap", "pills"}},
        {"one letter never", {}, {"a b cd", "x"}, {"cd"}},
        {"known in any case", {"PILLS", "Cheap"}, {"cheap pills now"}, {"now"}},
        {"first spelling, sorted without case", {}, {"Zeta alpha", "ALPHA beta"}, {"alpha", "beta", "Zeta"}},
        {"only blanks split", {}, {"win!\tnow  free,stuff "}, {"free,stuff", "win!\tnow"}},
        {"accents fold", {"\xC9T\xC9"}, {"\xE9t\xE9 ok"}, {"ok"}},
        {"nothing new", {"spam"}, {"spam", ""}, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(NewSubjectWords(k.Known, k.Subjects), k.Expected) << k.Name;
}

TEST_F(Learn, KnownWordsAreTheSubjectContainsListsAndTheIgnoredWords)
{
    filters->BuiltinSpamFilters(13)->AddWords("normal");
    filters->BuiltinSpamFilters(14)->AddWords("aggressive");
    filters->BuiltinFriendFilters(5)->AddWords("friendly");
    filters->BuiltinSpamFilters(11)->AddWords("subjectis");  // not a "contains" list
    filters->FilterIni()->IgnoredWords()->Add("ignored");
    TqbMailLogCollection log;
    for (const char* s : {"Normal aggressive FRIENDLY ignored", "subjectis fresh"}) log.Add()->SetMSubject(s);
    EXPECT_EQ(CollectNewWords(*filters, log), (Words{"fresh", "subjectis"}));
}

}  // namespace
