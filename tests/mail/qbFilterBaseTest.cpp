// Filters as objects: creation, Assign, Reset, the document stamps, the published order,
// and the term editing of the built-in word-list triples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/qbFilterBase.h"
#include "qbFilterSamples.h"

namespace {

// Returns the terms of the first node as a vector. The filter must already have a node.
std::vector<std::string> termsOf(const TKvXSkinTFilterBase& f)
{
    return f.Data()->GetItem(0)->TextList()->ToVector();
}

// The published property names, in the order the class reports them.
std::vector<std::string> publishedNames(const TClassInfo& c)
{
    std::vector<std::string> r;
    for (const TPropInfo* p : c.Properties()) r.push_back(p->Name);
    return r;
}

// A built-in word-list triple: friend, normal spam, always-delete spam, each with one node.
struct Triple {
    // The three filters of one word-list triple.
    TKvXSkinTFilterBase fr, sp, ad;
    Triple()
    {
        // Each filter gets one node, so AddWords has a term list to edit.
        for (TKvXSkinTFilterBase* f : {&fr, &sp, &ad}) f->Data()->Add();
        // Each filter points at the other two through SiblingFilters.
        fr.SiblingFilters[0] = &ad;
        fr.SiblingFilters[1] = &sp;
        sp.SiblingFilters[0] = &ad;
        sp.SiblingFilters[1] = &fr;
        ad.SiblingFilters[0] = &sp;
        ad.SiblingFilters[1] = &fr;
    }
};

TEST(FilterTermsTest, AddWordsMovesTheTermWithinItsTriple)
{
    Triple t;
    // "Casino" goes to sp and then "casino" to ad. The move shows that terms match across the
    // triple regardless of case.
    t.sp.AddWords("x\r\nCasino");
    t.ad.AddWords("y\r\ncasino");
    EXPECT_EQ(termsOf(t.sp), (std::vector<std::string>{"x"}));
    EXPECT_EQ(termsOf(t.ad), (std::vector<std::string>{"casino", "y"}));
    // Adding "X" to the friend filter takes "x" out of sp but leaves ad unchanged.
    t.fr.AddWords("X");
    EXPECT_EQ(termsOf(t.fr), (std::vector<std::string>{"X"}));
    EXPECT_TRUE(termsOf(t.sp).empty());
    EXPECT_EQ(termsOf(t.ad), (std::vector<std::string>{"casino", "y"}));
}

TEST(FilterTermsTest, AddWordsKeepsTheListSortedAndSkipsBlankLines)
{
    Triple t;
    // "B" is dropped as a duplicate of "b", blank and space-only lines are skipped, and the result
    // is sorted.
    t.sp.AddWords("b\r\n\r\na\r\n  \r\nB\r\n");
    EXPECT_EQ(termsOf(t.sp), (std::vector<std::string>{"a", "b"}));
    // Empty input to either call changes nothing.
    t.sp.AddWords("");
    t.sp.RemoveWords("");
    EXPECT_EQ(termsOf(t.sp), (std::vector<std::string>{"a", "b"}));
    // Removal matches regardless of case, also splits on a bare LF, and ignores unknown terms.
    t.sp.RemoveWords("A\nzzz");
    EXPECT_EQ(termsOf(t.sp), (std::vector<std::string>{"b"}));

    TKvXSkinTFilterBase noRules;  // nothing to edit, nothing fails
    noRules.AddWords("a");
    noRules.RemoveWords("a");
    EXPECT_EQ(noRules.Data()->Count(), 0);
}

TEST(FilterTermsTest, AddWordsToAFilterWithoutNodesLeavesTheSiblingsAlone)
{
    // The term cannot be added here, so taking it out of the siblings would lose it.
    Triple t;
    t.ad.AddWords("casino");
    // sp now has no nodes, so it cannot take the term.
    t.sp.Data()->Clear();
    t.sp.AddWords("casino");
    EXPECT_EQ(t.sp.Data()->Count(), 0);
    EXPECT_EQ(termsOf(t.ad), (std::vector<std::string>{"casino"}));
}

TEST(FilterObjectTest, AssignCopiesRulesAndSettings)
{
    Triple t;
    TKvXSkinTCustomFilterBase src;
    qbtest::BuildSampleComplexFilter(src);
    src.SiblingFilters[0] = &t.sp;
    // NextRule is set here to check that Assign does not copy it.
    src.Data()->GetItem(0)->NextRule = 9;

    TKvXSkinTCustomFilterBase dst;
    // dst starts with three nodes, which Assign replaces with src's rules.
    dst.Data()->Add();
    dst.Data()->Add();
    dst.Data()->Add();
    dst.Assign(&src);
    qbtest::ExpectSameFilter(src, dst);
    // The sibling pointers are copied as they are, including the null one.
    EXPECT_EQ(dst.SiblingFilters[0], &t.sp);
    EXPECT_EQ(dst.SiblingFilters[1], nullptr);
    EXPECT_EQ(dst.Data()->GetItem(0)->NextRule, -1);  // run-time only

    TKvXSkinTFilterBase plain;  // a plain filter takes the base part from a custom one
    plain.Assign(&src);
    EXPECT_EQ(plain.FilterName, src.FilterName);
    EXPECT_TRUE(plain.AlwaysDelete);
    dst.FilterActive = false;
    dst.Assign(&plain);  // and a custom one keeps its own switches from a plain one
    EXPECT_FALSE(dst.FilterActive);
    // The body-line need comes from the rules copied through plain.
    EXPECT_EQ(dst.BodyLinesNeeded(), 10);
}

TEST(FilterObjectTest, ResetAndStamps)
{
    TKvXSkinTFilterBase f;
    f.FilterName = "n";
    f.FilterID = 3;
    f.AlwaysDelete = true;
    f.Data()->Add();
    // Reset clears the name, the id and the switches, and sets the priority back to 1.
    f.Reset();
    EXPECT_EQ(f.FilterName, "");
    EXPECT_EQ(f.FilterID, 0);
    EXPECT_EQ(f.FilterPriority, 1);
    EXPECT_FALSE(f.AlwaysDelete);
    EXPECT_EQ(f.Data()->Count(), 1);  // the rules stay
    // BeforeSave stamps the document type and version that the saved text carries.
    f.BeforeSave();
    EXPECT_EQ(f.DocType, "Korvane Quellbox Filter");
    EXPECT_EQ(f.DocVer, 1);

    TKvXSkinTCustomFilterBase c;
    c.Data()->Add();
    // A complex filter's Reset also sets its own switches to their defaults.
    c.Reset();
    EXPECT_FALSE(c.FilterActive);
    EXPECT_TRUE(c.SpamFilter);
    EXPECT_TRUE(c.AnyRuleSatisfied);
    EXPECT_EQ(c.Data()->Count(), 0);  // a complex filter's rules go
    c.BeforeSave();
    EXPECT_EQ(c.DocType, "Korvane Quellbox Custom Filter");
    EXPECT_EQ(c.DocVer, 1);
}

TEST(FilterObjectTest, PublishedInStoredOrderAndRegistered)
{
    // Rule nodes publish their properties in this stored order.
    const std::vector<std::string> node{"Name", "ActionID", "TFAction", "YesAction", "NoAction", "YesNext",
                                        "NoNext", "Bytes", "BodyLines", "AndTerms", "TextList"};
    EXPECT_EQ(publishedNames(TKvXBTFilterItem::StaticClass()), node);
    const std::vector<std::string> custom = publishedNames(TKvXSkinTCustomFilterBase::StaticClass());
    // The last 12 properties of the complex filter class are checked, so the base part and its own
    // switches stay in stored order.
    const std::vector<std::string> tail(custom.end() - 12, custom.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"DocType", "DocVer", "FilterID", "FilterPriority", "FilterName",
                                              "FilterDescription", "Data", "FilterActive", "SpamFilter",
                                              "AnyRuleSatisfied", "DoubleCheckFriends", "AlwaysDelete"}));
    // Each class must be registered and creatable by name, so that it can be built from object
    // text.
    for (const char* name : {"TKvXSkinTFilterBase", "TKvXSkinTCustomFilterBase", "TKvXBTFilterItem"}) {
        const TClassInfo* c = FindClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->CanCreate()) << name;
    }
}

TEST(FilterObjectTest, NewNodeDefaults)
{
    TKvXSkinTFilterBase f;
    // A new node starts with no action, leaves the message on both outcomes, and has NextRule -1.
    TKvXBTFilterItem* n = f.Data()->Add();
    EXPECT_EQ(n->ActionID, 0);
    EXPECT_EQ(n->TFAction(), faNone);
    EXPECT_EQ(n->YesAction, raLeave);
    EXPECT_EQ(n->NoAction, raLeave);
    EXPECT_EQ(n->YesNext, 0);
    EXPECT_EQ(n->NoNext, 0);
    EXPECT_EQ(n->Bytes, 0);
    EXPECT_EQ(n->BodyLines(), 0);
    EXPECT_FALSE(n->AndTerms);
    EXPECT_EQ(n->NextRule, -1);
    n->TextList()->Add("b");
    n->TextList()->Add("B");
    n->TextList()->Add("a");
    // The text list keeps itself sorted and drops "B" as a duplicate of "b", whatever the
    // insertion order.
    EXPECT_EQ(n->TextList()->Text(), "a\r\nb\r\n");
}

}  // namespace
