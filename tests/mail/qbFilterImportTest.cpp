// Importing filters: a version-4 complex filter file and another filter base file, both made
// by our own writers, merged into a filter base with the clash question answered by script.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "mail/qbImportQuestions.h"
#include "mail/qbMailLog.h"
#include "qbImportTestUtil.h"
#include "support/TempRoot.h"

namespace {

using Strings = std::vector<std::string>;

// A complex filter with one header rule ("Subject contains" any of the terms) and no owner.
std::unique_ptr<TKvXSkinTCustomFilterBase> complexFilter(const std::string& name, const Strings& terms)
{
    auto f = std::make_unique<TKvXSkinTCustomFilterBase>();
    f->FilterName = name;
    f->FilterDescription = "about " + name;
    f->FilterActive = true;
    TKvXBTFilterItem* rule = f->Data()->Add();
    rule->ActionID = 0;
    rule->SetTFAction(faSubjectContain);
    rule->YesAction = raDelete;
    rule->NoAction = raLeave;
    rule->TextList()->AddStrings(terms);
    return f;
}

Strings termsOf(const TKvXSkinTFilterBase* f) { return f->Data()->GetItem(0)->TextList()->ToVector(); }

class FilterImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the base's prebuilt-filter folder at the test's temporary root. The "Offers"
        // filter added next, with the single term "old", sits at index 0, so every clash in these
        // tests targets it.
        filters.PrebuiltFiltersFolder = root.Path();
        // An existing complex filter named "Offers".
        filters.CustomFilters()->Add(complexFilter("Offers", {"old"}).release());
    }
    // Saves one filter to a file under the root and returns the path. The path is returned even if
    // saving fails; the failed EXPECT is recorded and the test goes on.
    std::string saveCfl(const TKvXSkinTCustomFilterBase& f, const std::string& name)
    {
        // Path() is joined by plain concatenation, so it must end in a separator.
        const std::string file = root.Path() + name;
        // SaveToFile is not const, so the const reference is cast away to call it.
        EXPECT_TRUE(const_cast<TKvXSkinTCustomFilterBase&>(f).SaveToFile(file, false));
        return file;
    }
    Strings customNames() const
    {
        // Names are collected in list order, so a clash answered No shows up as a repeated name.
        Strings names;
        for (int i = 0; i < filters.CustomFilters()->Count(); ++i)
            names.push_back(filters.CustomFilters()->GetItem(i)->FilterName);
        return names;
    }

    // root is declared before filters, so the folder exists before the base is built and outlives
    // it.
    qbtest::TempRoot root;
    qbtest::TImportTexts texts;
    // Hands out the clash answers from Answers one per question, in order, and records every
    // message shown in Shown.
    qbtest::TScriptedDialogs dialogs;
    TqbFilters filters;
};

TEST_F(FilterImportTest, ComplexFilterFileAndEachAnswerToAClash)
{
    const std::string fresh = saveCfl(*complexFilter("Lottery", {"winner"}), "lottery.cfl");
    const std::string clash = saveCfl(*complexFilter("Offers", {"new", "newer"}), "offers.cfl");

    // A name that is not yet in the base raises no question, and the filter is appended after the
    // existing ones.
    filters.ImportCustomFilter(fresh);
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(customNames(), (Strings{"Offers", "Lottery"}));

    // One answer is used per clash import, in this order.
    dialogs.Answers = {mrCancel, mrYes, mrNo};
    filters.ImportCustomFilter(clash);  // Cancel: left out
    EXPECT_EQ(customNames(), (Strings{"Offers", "Lottery"}));
    // After Cancel, the existing filter at index 0 still holds its own term.
    EXPECT_EQ(termsOf(filters.CustomFilters()->GetItem(0)), (Strings{"old"}));
    filters.ImportCustomFilter(clash);  // Yes: the existing one takes the new settings
    EXPECT_EQ(customNames(), (Strings{"Offers", "Lottery"}));
    EXPECT_EQ(termsOf(filters.CustomFilters()->GetItem(0)), (Strings{"new", "newer"}));
    filters.ImportCustomFilter(clash);  // No: a second filter of that name
    EXPECT_EQ(customNames(), (Strings{"Offers", "Lottery", "Offers"}));

    // Each clash import asks exactly once, so three questions were shown.
    ASSERT_EQ(dialogs.Shown.size(), 3u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Replace the filter Offers?");
    EXPECT_EQ(dialogs.Shown[0].Icon, miQuestion);
}

TEST_F(FilterImportTest, ComplexFilterWithoutRulesOrUnreadable)
{
    auto empty = std::make_unique<TKvXSkinTCustomFilterBase>();
    empty->FilterName = "Nothing";
    // A filter with no rules is skipped silently: it is not added and no message is shown.
    filters.ImportCustomFilter(saveCfl(*empty, "empty.cfl"));
    EXPECT_EQ(customNames(), (Strings{"Offers"}));
    EXPECT_TRUE(dialogs.Shown.empty());

    const std::string broken = root.Path() + "broken.cfl";
    // The object text stops inside an open "Data = <", so reading it fails.
    std::ofstream(broken) << "object X: TKvXSkinTCustomFilterBase\r\n  Data = <\r\n";
    filters.ImportCustomFilter(broken);
    filters.ImportCustomFilter(root.Path() + "missing.cfl");
    EXPECT_EQ(customNames(), (Strings{"Offers"}));
    // The broken file and the missing file each produce one warning naming the file's path.
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Cannot import the filters of " + broken);
    EXPECT_EQ(dialogs.Shown[0].Icon, miWarning);
}

TEST_F(FilterImportTest, ImportedRulesAreReadyToJudge)
{
    // A body rule: the imported filter knows it needs 5 body lines.
    auto body = complexFilter("Body", {"cheap"});
    // Turning the rule into a body test on 5 lines lets the test check that the imported filter
    // works out its body need from the rules it loaded.
    body->Data()->GetItem(0)->SetTFAction(faBodyContain);
    body->Data()->GetItem(0)->SetBodyLines(5);
    // Rules that lead back to each other: judging still ends.
    auto cycle = complexFilter("Cycle", {"x"});
    TKvXBTFilterItem* first = cycle->Data()->GetItem(0);
    // Both branches of node 0 go to node 1, and node 1 sends both back to 0, which forms a cycle.
    first->YesAction = first->NoAction = raNext;
    first->YesNext = first->NoNext = 1;
    TKvXBTFilterItem* second = cycle->Data()->Add();
    second->ActionID = 1;
    second->SetTFAction(faSubjectContain);
    second->TextList()->Add("y");
    second->YesAction = second->NoAction = raNext;
    second->YesNext = second->NoNext = 0;

    filters.ImportCustomFilter(saveCfl(*body, "body.cfl"));
    filters.ImportCustomFilter(saveCfl(*cycle, "cycle.cfl"));
    ASSERT_EQ(customNames(), (Strings{"Offers", "Body", "Cycle"}));
    // Index 1, because "Offers" from SetUp stays at 0.
    TKvXSkinTFilterBase* imported = filters.CustomFilters()->GetItem(1);
    EXPECT_TRUE(imported->HasBodyRules());
    EXPECT_EQ(imported->BodyLinesNeeded(), 5);

    TqbMailLogCollection messages;
    TqbMailLogItem* m = messages.Add();
    m->SetMSubject("x y");
    // Even though the rules loop, judging returns: the filter does not match and the header result
    // is raLeave.
    EXPECT_FALSE(m->MatchFilter(filters.CustomFilters()->GetItem(2), true));
    EXPECT_EQ(m->MatchHeaders(filters.CustomFilters()->GetItem(2)), raLeave);
}

// ---------------------------------------------------------------------------------------

class FilterBaseImportTest : public FilterImportTest {
protected:
    // Another copy's filter base: two complex filters, terms in the word lists, passwords.
    std::string otherBase()
    {
        // A separate base, saved into an "other" subfolder, so its Filters.ini does not land in
        // the fixture's own root.
        TqbFilters other;
        other.PrebuiltFiltersFolder = root.Path();
        other.CustomFilters()->Add(complexFilter("Offers", {"imported"}).release());
        other.CustomFilters()->Add(complexFilter("Casino", {"jackpot"}).release());
        // Two addresses go in one AddWords call, separated by CR LF.
        other.BuiltinSpamFilters(6)->AddWords("both@example.net\r\nspam@example.net");  // spmail.dat
        other.BuiltinSpamFilters(7)->AddWords("always@example.net");                    // spdmail.dat
        other.BuiltinFriendFilters(2)->AddWords("friend@example.net");                  // frmail.dat
        // The same term in the spam and the friend list of one test: only a hand-made
        // file can hold that, since AddWords keeps a term in one list of its triple.
        other.BuiltinFriendFilters(2)->Data()->GetItem(0)->TextList()->Add("both@example.net");
        // "Sesame" differs only in case from the "SESAME" the test adds to the receiving base.
        other.FilterIni()->FrPassword()->AddStrings({"Sesame", "letmein"});
        other.FilterIni()->IgnoredWords()->AddStrings({"the", "and"});
        const std::string file = root.Path() + "other/Filters.ini";
        std::filesystem::create_directories(root.Path() + "other");
        EXPECT_TRUE(other.SaveFilterBase(file, nullptr));
        return file;
    }
};

TEST_F(FilterBaseImportTest, MergesFiltersWordListsAndPasswords)
{
    const std::string file = otherBase();
    // What this base holds already.
    filters.BuiltinFriendFilters(2)->AddWords("spam@example.net");  // the import moves it to spam
    filters.BuiltinSpamFilters(6)->AddWords("mine@example.net");
    filters.FilterIni()->FrPassword()->Add("SESAME");
    filters.FilterIni()->IgnoredWords()->Add("THE");

    // Only "Offers" clashes, since "Casino" is new, so a single answer is enough.
    dialogs.Answers = {mrNo};
    filters.ImportFilterBase(file, nullptr);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Replace the filter Offers?");
    // No keeps both filters; the imported filters follow the existing ones in file order.
    EXPECT_EQ(customNames(), (Strings{"Offers", "Offers", "Casino"}));
    EXPECT_EQ(termsOf(filters.CustomFilters()->GetItem(1)), (Strings{"imported"}));
    // The merged copy keeps the complex-filter class rather than becoming a plain filter.
    EXPECT_EQ(filters.CustomFilters()->GetItem(1)->ClassName(), "TKvXSkinTCustomFilterBase");

    // The expected lists show spam@ moved from the friend list to the spam list, while both@,
    // which sat in both imported lists, ends up only in the friend list.
    EXPECT_EQ(termsOf(filters.BuiltinSpamFilters(6)), (Strings{"mine@example.net", "spam@example.net"}));
    EXPECT_EQ(termsOf(filters.BuiltinSpamFilters(7)), (Strings{"always@example.net"}));
    EXPECT_EQ(termsOf(filters.BuiltinFriendFilters(2)), (Strings{"both@example.net", "friend@example.net"}));
    // A password or ignored word equal to an existing one apart from case is dropped, and the
    // existing spelling is kept. The order places letmein before SESAME.
    EXPECT_EQ(filters.FilterIni()->FrPassword()->ToVector(), (Strings{"letmein", "SESAME"}));
    EXPECT_EQ(filters.FilterIni()->IgnoredWords()->ToVector(), (Strings{"and", "THE"}));
}

TEST_F(FilterBaseImportTest, YesReplacesAndCancelSkips)
{
    const std::string file = otherBase();
    dialogs.Answers = {mrYes};
    filters.ImportFilterBase(file, nullptr);
    // Yes replaces "Offers" in place, so the count stays at two.
    EXPECT_EQ(customNames(), (Strings{"Offers", "Casino"}));
    EXPECT_EQ(termsOf(filters.CustomFilters()->GetItem(0)), (Strings{"imported"}));

    // Replacing the terms with "kept" shows whether the second import overwrites them.
    filters.CustomFilters()->GetItem(0)->Data()->GetItem(0)->TextList()->Clear();
    filters.CustomFilters()->GetItem(0)->Data()->GetItem(0)->TextList()->Add("kept");
    // Both filters clash now, so there are two Cancels. Counting the first import's question, that
    // makes three shown in all.
    dialogs.Answers = {mrCancel, mrCancel};
    filters.ImportFilterBase(file, nullptr);
    EXPECT_EQ(customNames(), (Strings{"Offers", "Casino"}));
    EXPECT_EQ(termsOf(filters.CustomFilters()->GetItem(0)), (Strings{"kept"}));
    EXPECT_EQ(dialogs.Shown.size(), 3u);
}

TEST_F(FilterBaseImportTest, UnreadableFileIsReportedAndNothingMerged)
{
    const std::string damaged = qbtest::DamagedCopy(otherBase(), root.Path(), "damaged.ini");
    const std::string garbage = qbtest::GarbageFile(root.Path(), "garbage.ini");
    // An accounts file is a container of another name.
    const std::string accountsFile = root.Path() + "Accounts.ini";
    TqbAccounts accounts;
    // A valid object-text file, but its container is an accounts list rather than a filter base.
    accounts.Items()->Add()->Name = "Home";
    ASSERT_TRUE(accounts.SaveToFile(accountsFile, nullptr));

    // Each bad file must give exactly one warning and merge nothing: no filter, word or password
    // may arrive even in part.
    for (const std::string& file : {damaged, garbage, accountsFile, root.Path() + "missing.ini"}) {
        // Clearing before each file makes the count cover only this import.
        dialogs.Shown.clear();
        filters.ImportFilterBase(file, nullptr);
        ASSERT_EQ(dialogs.Shown.size(), 1u) << file;
        EXPECT_EQ(dialogs.Shown[0].Text, "Cannot import the filters of " + file);
        EXPECT_EQ(customNames(), (Strings{"Offers"}));
        EXPECT_TRUE(termsOf(filters.BuiltinSpamFilters(6)).empty());
        EXPECT_EQ(filters.FilterIni()->FrPassword()->Count(), 0);
    }
}

}  // namespace
