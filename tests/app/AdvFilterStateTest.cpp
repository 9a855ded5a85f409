// The complex filter editor's graph logic: editor states to rule nodes and priorities, the
// built filters judging messages, loading a filter back, descriptions and learning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/qbAdvFilterState.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"

namespace {

// Each test runs with the built-in English language switched in, and the description text compared
// in DescriptionOfEachMode is written in English; TearDown clears the global Lg so no language
// carries over into the next test.
class AdvFilterState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp stops the test before its body runs if the language stream cannot be
        // added or selected.
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
    }
    void TearDown() override { Lg.Clear(); }

    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
};

// One expected node: test, answers and links, and/or, body lines, terms.
struct NodeRow {
    // The node's test kind; a list of a "does not contain" kind, such as elHeaderDCo, is expected
    // to appear here as the matching Not kind.
    TqbFilterAction Test;
    TqbResultAction Yes;
    // Index of the node to jump to when YesAction is raNext; the cases use -1 whenever the answer
    // is raDelete or raLeave.
    int32_t YesNext;
    TqbResultAction No;
    int32_t NoNext;
    bool AndTerms = false;
    // Zero stands for the whole body; the BodyWholeMessage case expects 0 once BodyChk is off.
    int32_t BodyLines = 0;
    // Size threshold in bytes, which is the editor's KB times 1024, for example 10 KB gives 10240.
    int32_t Bytes = 0;
};

struct GraphCase {
    const char* Name;
    TqbAdvFilterState State;
    std::vector<NodeRow> Nodes;
    // Expected FilterPriority of the built filter.
    int32_t Priority;
};

// Builds a state named "test filter", which the first test checks for, with rows only in the given
// lists; all other fields keep the TqbAdvFilterState defaults.
TqbAdvFilterState Editor(int rules, std::vector<std::pair<TqbEditorList, std::vector<std::string>>> lists)
{
    TqbAdvFilterState s;
    s.Name = "test filter";
    s.Rules = rules;
    for (auto& [list, rows] : lists) s.Lists[list].Rows = rows;
    return s;
}

// The same table drives both the build test and the load-then-build round trip, so each case must
// survive LoadFilter as well.
std::vector<GraphCase> GraphCases()
{
    std::vector<GraphCase> cases;
    // In "any rule" mode a hit deletes at once and a miss moves on, or leaves the message at the
    // last node.
    cases.push_back({"AnyRuleOneSubjectContains", Editor(rbAnyRule, {{elSubjectCo, {"cheap"}}}),
                     {{faSubjectContain, raDelete, -1, raLeave, -1}}, HeaderOnlyPriority});
    // In "all rules" mode a hit moves to the next group and a miss leaves the message; only the
    // last node's hit deletes.
    cases.push_back({"AllRulesNameIsThenSubject", Editor(rbAllRules, {{elNameIs, {"John"}}, {elSubjectCo, {"pills"}}}),
                     {{faFromIs, raNext, 1, raLeave, -1}, {faSubjectContain, raDelete, -1, raLeave, -1}},
                     HeaderOnlyPriority});
    // Is and Contains on the same field form one group of alternatives: a FromIs hit jumps past
    // FromContain to node 2, and a miss tries node 1 instead of leaving.
    cases.push_back({"AllRulesNameIsAndContainsAreAlternatives",
                     Editor(rbAllRules, {{elNameIs, {"John"}}, {elNameCo, {"oh"}}, {elSubjectCo, {"pills"}}}),
                     {{faFromIs, raNext, 2, raNext, 1},
                      {faFromContain, raNext, 2, raLeave, -1},
                      {faSubjectContain, raDelete, -1, raLeave, -1}},
                     HeaderOnlyPriority});
    // When the alternatives make up the last group, their hits delete directly and only the final
    // miss leaves.
    cases.push_back({"AllRulesOnlySubjectIsAndContains",
                     Editor(rbAllRules, {{elSubjectIs, {"Hello"}}, {elSubjectCo, {"pills"}}}),
                     {{faSubjectIs, raDelete, -1, raNext, 1}, {faSubjectContain, raDelete, -1, raLeave, -1}},
                     HeaderOnlyPriority});
    {
        TqbAdvFilterState s = Editor(rbAnyRule, {{elBodyCo, {"unsubscribe"}}});
        s.BodyChk = true;
        s.BodyLines = 20;
        // BodyChk with 20 lines puts 20 into the node and raises the priority to
        // BodyLinesPriorityBase plus 20.
        cases.push_back({"BodyFirstTwentyLines", s, {{faBodyContain, raDelete, -1, raLeave, -1, false, 20}},
                         BodyLinesPriorityBase + 20});
        // s is copied into each case, so turning BodyChk off here does not change the case pushed
        // just before.
        s.BodyChk = false;
        cases.push_back({"BodyWholeMessage", s, {{faBodyContain, raDelete, -1, raLeave, -1, false, 0}},
                         WholeMessagePriority});
    }
    {
        TqbAdvFilterState s = Editor(rbAnyRule, {});
        s.SizeBox = sbLarger;
        s.KB = 0;
        // A size box of zero KB builds no node, and priority 1 with no nodes also means an empty
        // description.
        cases.push_back({"LargerThanZeroKilobytesBuildsNothing", s, {}, 1});
    }
    // Rows holding only spaces or a tab give no terms, so the list builds no node at all.
    cases.push_back({"RowsOfBlanksAreNoTerms", Editor(rbAnyRule, {{elSubjectCo, {"", "   ", "\t"}}}), {}, 1});
    {
        TqbAdvFilterState s =
            Editor(rbAnyRule, {{elNameCo, {"a", "b"}}, {elNameIs, {"x"}}, {elHeaderDCo, {"X-Mailer"}}});
        // Only the Contains list carries AndTerms into its node; the FromIs node below still
        // expects false.
        s.Lists[elNameCo].AndTerms = true;
        s.Lists[elNameIs].AndTerms = true;  // an Is list has no and/or choice
        s.SizeBox = sbSmaller;
        s.KB = 10;
        // The size node comes first, then the lists in table order; since nothing follows the
        // header node, its miss leaves.
        cases.push_back({"AnyRuleSizeFirstThenListsInTableOrder", s,
                         {{faSizeLess, raDelete, -1, raNext, 1, false, 0, 10240},
                          {faFromIs, raDelete, -1, raNext, 2},
                          {faFromContain, raDelete, -1, raNext, 3, true},
                          {faHeaderNotContain, raDelete, -1, raLeave, -1}},
                         HeaderOnlyPriority});
    }
    {
        TqbAdvFilterState s = Editor(rbAllRules, {{elNameDCo, {"friend"}},
                                                  {elEmailIs, {"a@b.c"}},
                                                  {elEmailDCo, {"@home"}},
                                                  {elBodyCo, {"viagra"}}});
        s.SizeBox = sbLarger;
        s.KB = 100;
        s.BodyChk = true;
        s.BodyLines = 5;
        // The name "does not contain" list stands alone as a group, while email Is and DCo are
        // alternatives: a MailIs hit jumps to the body node 4, and a miss tries node 3.
        cases.push_back({"AllRulesFiveGroups", s,
                         {{faSizeGreater, raNext, 1, raLeave, -1, false, 0, 102400},
                          {faFromNotContain, raNext, 2, raLeave, -1},
                          {faMailIs, raNext, 4, raNext, 3},
                          {faMailNotContain, raNext, 4, raLeave, -1},
                          {faBodyContain, raDelete, -1, raLeave, -1, false, 5}},
                         BodyLinesPriorityBase + 5});
    }
    {
        TqbAdvFilterState s = Editor(rbAllRules, {{elSubjectCo, {"x"}}, {elReturnPathIs, {"<>"}}, {elReturnPathCo, {"bounce"}}});
        cases.push_back({"AllRulesLastGroupAlternativesDelete", s,
                         {{faSubjectContain, raNext, 1, raLeave, -1},
                          {faReturnPathIs, raDelete, -1, raNext, 2},
                          {faReturnPathContain, raDelete, -1, raLeave, -1}},
                         HeaderOnlyPriority});
    }
    {
        TqbAdvFilterState s = Editor(rbAnyRule, {{elBodyDCo, {"x"}}});
        s.BodyChk = true;
        // The built node and the priority both use qbEditorMaxLines, which keeps the priority
        // below the whole-message value.
        s.BodyLines = 500000000;  // beyond the range: the priority stays below the whole message
        cases.push_back({"BodyLinesKeptInRange", s, {{faBodyNotContain, raDelete, -1, raLeave, -1, false, qbEditorMaxLines}},
                         BodyLinesPriorityBase + qbEditorMaxLines});
    }
    return cases;
}

// The count is asserted first so that GetItem is never called past the end; terms are not compared
// here.
void ExpectNodes(const TKvXSkinTFilterBase& f, const std::vector<NodeRow>& nodes)
{
    ASSERT_EQ(f.Data()->Count(), static_cast<int>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        const TKvXBTFilterItem& n = *f.Data()->GetItem(static_cast<int>(i));
        EXPECT_EQ(n.ActionID, static_cast<int32_t>(i));
        EXPECT_EQ(n.TFAction(), nodes[i].Test);
        EXPECT_EQ(n.YesAction, nodes[i].Yes);
        EXPECT_EQ(n.YesNext, nodes[i].YesNext);
        EXPECT_EQ(n.NoAction, nodes[i].No);
        EXPECT_EQ(n.NoNext, nodes[i].NoNext);
        EXPECT_EQ(n.AndTerms, nodes[i].AndTerms);
        EXPECT_EQ(n.BodyLines(), nodes[i].BodyLines);
        EXPECT_EQ(n.Bytes, nodes[i].Bytes);
    }
}

// The nodes of two filters are the same, terms included.
void ExpectSameNodes(const TKvXSkinTFilterBase& a, const TKvXSkinTFilterBase& b)
{
    // Asserting equal counts keeps the loop from reading past the end of b.
    ASSERT_EQ(a.Data()->Count(), b.Data()->Count());
    for (int i = 0; i < a.Data()->Count(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        const TKvXBTFilterItem& x = *a.Data()->GetItem(i);
        const TKvXBTFilterItem& y = *b.Data()->GetItem(i);
        EXPECT_EQ(x.ActionID, y.ActionID);
        EXPECT_EQ(x.TFAction(), y.TFAction());
        EXPECT_EQ(x.YesAction, y.YesAction);
        EXPECT_EQ(x.YesNext, y.YesNext);
        EXPECT_EQ(x.NoAction, y.NoAction);
        EXPECT_EQ(x.NoNext, y.NoNext);
        EXPECT_EQ(x.AndTerms, y.AndTerms);
        EXPECT_EQ(x.BodyLines(), y.BodyLines());
        EXPECT_EQ(x.Bytes, y.Bytes);
        EXPECT_EQ(x.TextList()->ToVector(), y.TextList()->ToVector());
    }
}

}  // namespace

TEST_F(AdvFilterState, EditorStatesBuildTheirNodesAndPriority)
{
    for (const GraphCase& c : GraphCases()) {
        SCOPED_TRACE(c.Name);
        TKvXSkinTCustomFilterBase f;
        BuildFilter(c.State, f);
        ExpectNodes(f, c.Nodes);
        EXPECT_EQ(f.FilterPriority, c.Priority);
        EXPECT_EQ(f.FilterName, "test filter");
        EXPECT_EQ(f.AnyRuleSatisfied, c.State.Rules == rbAnyRule);
        // A description is expected exactly when at least one node was built.
        EXPECT_EQ(f.FilterDescription.empty(), c.Nodes.empty());
    }
}

// Loading a built filter back into editor state and building again must reproduce the nodes,
// terms, priority, description and mode of the first build.
TEST_F(AdvFilterState, LoadThenBuildGivesBackTheSameNodes)
{
    for (const GraphCase& c : GraphCases()) {
        SCOPED_TRACE(c.Name);
        TKvXSkinTCustomFilterBase first;
        BuildFilter(c.State, first);
        TqbAdvFilterState loaded;
        LoadFilter(first, loaded);
        TKvXSkinTCustomFilterBase second;
        BuildFilter(loaded, second);
        ExpectSameNodes(first, second);
        EXPECT_EQ(second.FilterPriority, first.FilterPriority);
        EXPECT_EQ(second.FilterDescription, first.FilterDescription);
        EXPECT_EQ(second.AnyRuleSatisfied, first.AnyRuleSatisfied);
    }
}

TEST_F(AdvFilterState, TermsAreSortedWithoutDuplicatesAndBlankRowsLeftOut)
{
    // "Cheap" sorts after "a b", so the order ignores case; "PILLS" is dropped as a duplicate of
    // "pills", and the blank rows are dropped.
    TqbAdvFilterState s = Editor(rbAnyRule, {{elSubjectCo, {"pills", " ", "Cheap", "PILLS", "", "a b"}}});
    TKvXSkinTCustomFilterBase f;
    BuildFilter(s, f);
    ASSERT_EQ(f.Data()->Count(), 1);
    EXPECT_EQ(f.Data()->GetItem(0)->TextList()->ToVector(), (std::vector<std::string>{"a b", "Cheap", "pills"}));
}

// BuildFilter leaves FilterActive as it was, marks the filter as a spam filter and resets FilterID
// from 55 to 0.
TEST_F(AdvFilterState, BuildingKeepsWhetherTheFilterIsSwitchedOn)
{
    TqbAdvFilterState s = Editor(rbAnyRule, {{elSubjectCo, {"x"}}});
    for (bool active : {false, true}) {
        TKvXSkinTCustomFilterBase f;
        f.FilterActive = active;
        f.FilterID = 55;
        BuildFilter(s, f);
        EXPECT_EQ(f.FilterActive, active);
        EXPECT_TRUE(f.SpamFilter);
        EXPECT_EQ(f.FilterID, 0);
    }
}

namespace {

struct MessageRow {
    const char* From;
    const char* Subject;
    // Expected MatchFilter result when the lists are joined by any rule or by all rules.
    bool AnyRule;   // claimed with "any rule"
    bool AllRules;  // claimed with "all rules"
};

// Every test message has the same address and a size of 2000 bytes, so only the sender name and
// the subject vary.
std::unique_ptr<TqbMailLogItem> Message(const char* from, const char* subject)
{
    auto m = std::make_unique<TqbMailLogItem>();
    m->SetMFrom(from);
    m->SetMSubject(subject);
    m->SetEmail("someone@example.com");
    m->MBytes = 2000;
    return m;
}

}  // namespace

TEST_F(AdvFilterState, BuiltFiltersJudgeMessagesAsTheirModeSays)
{
    // Sender name is "John Doe" or contains "spam"; subject contains "pills"; subject does
    // not contain "newsletter". All rules: one list of each group must hold.
    const std::vector<MessageRow> rows = {
        {"John Doe", "cheap pills", true, true},
        {"spammer", "PILLS here", true, true},
        {"Mary", "pills", true, false},
        {"John Doe", "hello newsletter", true, false},
        {"Mary", "the newsletter", false, false},
        {"john doe", "newsletter pills", true, true},  // the subject group: pills holds
        {"Johnny", "newsletter", false, false},
    };
    // The same four lists are built in both modes, so any difference between the columns comes
    // from the mode alone.
    for (int rules : {rbAnyRule, rbAllRules}) {
        TqbAdvFilterState s = Editor(rules, {{elNameIs, {"John Doe"}},
                                             {elNameCo, {"spam"}},
                                             {elSubjectCo, {"pills"}},
                                             {elSubjectDCo, {"newsletter"}}});
        TKvXSkinTCustomFilterBase f;
        BuildFilter(s, f);
        for (const MessageRow& r : rows) {
            SCOPED_TRACE(std::string(rules == rbAnyRule ? "any: " : "all: ") + r.From + " / " + r.Subject);
            auto m = Message(r.From, r.Subject);
            EXPECT_EQ(m->MatchFilter(&f, false), rules == rbAnyRule ? r.AnyRule : r.AllRules);
        }
    }
}

// In all-rules mode, size larger than 2 KB is one group and the subject lists are the other; the
// Contains list needs both "cheap" and "pills", while the Is term is the alternative.
TEST_F(AdvFilterState, AllTermsAndSizeAndSubjectIsClaimAsBuilt)
{
    TqbAdvFilterState s = Editor(rbAllRules, {{elSubjectIs, {"Hello"}}, {elSubjectCo, {"cheap", "pills"}}});
    s.Lists[elSubjectCo].AndTerms = true;
    s.SizeBox = sbLarger;
    s.KB = 2;
    TKvXSkinTCustomFilterBase f;
    BuildFilter(s, f);
    struct Row {
        const char* Subject;
        int32_t Bytes;
        bool Claimed;
    } rows[] = {
        {"hello", 5000, true},            // equals the Is term
        {"cheap pills", 5000, true},      // both terms
        {"cheap stuff", 5000, false},     // one term of two
        {"hello", 2048, false},           // not larger than 2 KB
        {"pills are cheap", 2049, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Subject);
        auto m = Message("x", r.Subject);
        m->MBytes = r.Bytes;
        EXPECT_EQ(m->MatchFilter(&f, false), r.Claimed);
    }
}

// The blank subject row builds no node, so only the sender-name test is left, and "Mary Smith"
// fails it.
TEST_F(AdvFilterState, BlankRowsDoNotMakeAFilterClaimEveryMessage)
{
    TqbAdvFilterState s = Editor(rbAnyRule, {{elSubjectCo, {" "}}, {elNameIs, {"nobody"}}});
    TKvXSkinTCustomFilterBase f;
    BuildFilter(s, f);
    auto m = Message("Mary Smith", "a subject with blanks");
    EXPECT_FALSE(m->MatchFilter(&f, false));
}

// LoadFilter turns 51200 bytes into 50 KB, a false AnyRuleSatisfied into rbAllRules, and a
// non-zero line count into a checked body box.
TEST_F(AdvFilterState, LoadShowsKilobytesBodyLinesAndSwitches)
{
    TKvXSkinTCustomFilterBase f;
    f.FilterName = "big";
    f.AnyRuleSatisfied = false;
    f.DoubleCheckFriends = true;
    f.AlwaysDelete = true;
    TKvXBTFilterItem* size = f.Data()->Add();
    size->SetTFAction(faSizeGreater);
    size->Bytes = 51200;
    TKvXBTFilterItem* body = f.Data()->Add();
    body->SetTFAction(faBodyContain);
    body->SetBodyLines(7);
    body->TextList()->Add("x");
    body->AndTerms = true;
    TqbAdvFilterState s;
    LoadFilter(f, s);
    EXPECT_EQ(s.Name, "big");
    EXPECT_EQ(s.Rules, rbAllRules);
    EXPECT_TRUE(s.DoubleCheck);
    EXPECT_TRUE(s.AlwaysDelete);
    EXPECT_EQ(s.SizeBox, sbLarger);
    EXPECT_EQ(s.KB, 50);
    EXPECT_TRUE(s.BodyChk);
    EXPECT_EQ(s.BodyLines, 7);
    EXPECT_EQ(s.Lists[elBodyCo].Rows, std::vector<std::string>{"x"});
    EXPECT_TRUE(s.Lists[elBodyCo].AndTerms);

    // Zero body lines loads as an unchecked box, and the line count falls back to the editor
    // default rather than 0.
    body->SetBodyLines(0);
    LoadFilter(f, s);
    EXPECT_FALSE(s.BodyChk);
    EXPECT_EQ(s.BodyLines, qbEditorDefaultLines);
}

TEST_F(AdvFilterState, OddFiltersLoadAndRebuildWithoutFault)
{
    // Tests the editor does not show, two size nodes, a negative Bytes and links in a loop.
    TKvXSkinTCustomFilterBase f;
    f.FilterName = "imported";
    // Only the subject test has an editor list here; after loading, the sender and empty-from
    // tests leave no rows behind.
    const TqbFilterAction tests[] = {faSenderContain, faFromEmpty, faSizeLess, faSizeGreater, faSizeIs, faSubjectContain};
    for (TqbFilterAction t : tests) {
        TKvXBTFilterItem* n = f.Data()->Add();
        n->SetTFAction(t);
        n->ActionID = 0;  // every node claims the entry id
        n->YesAction = raNext;
        n->NoAction = raNext;
        n->YesNext = 0;
        n->NoNext = 0;
        n->TextList()->Add("term");
    }
    // Node 2 is the faSizeLess node and node 3 is the faSizeGreater node.
    f.Data()->GetItem(2)->Bytes = 3000;
    f.Data()->GetItem(3)->Bytes = -5000;
    auto m = Message("x", "term");
    EXPECT_FALSE(m->MatchFilter(&f, false));  // the loop is cut off

    TqbAdvFilterState s;
    LoadFilter(f, s);
    EXPECT_EQ(s.SizeBox, sbLarger);  // the later size node wins
    // The negative byte count comes out as 0 KB rather than a negative number.
    EXPECT_EQ(s.KB, 0);
    EXPECT_EQ(s.Lists[elSubjectCo].Rows, std::vector<std::string>{"term"});
    // Rebuilding with "larger than 0 KB" builds no size node, as in the LargerThanZero case, so
    // only the subject node remains and the message is now claimed.
    BuildFilter(s, f);
    ExpectNodes(f, {{faSubjectContain, raDelete, -1, raLeave, -1}});
    EXPECT_TRUE(m->MatchFilter(&f, false));

    // The huge faSizeLess node is appended after the subject node; LoadFilter clamps its KB to
    // qbEditorMaxKB.
    TKvXBTFilterItem* huge = f.Data()->Add();
    huge->SetTFAction(faSizeLess);
    huge->Bytes = 2147483647;
    LoadFilter(f, s);
    EXPECT_EQ(s.KB, qbEditorMaxKB);
    BuildFilter(s, f);
    // The rebuilt size node sits at index 0 again, since BuildFilter puts the size node first.
    EXPECT_EQ(f.Data()->GetItem(0)->Bytes, qbEditorMaxKB * 1024);
}

TEST_F(AdvFilterState, DescriptionOfEachMode)
{
    // The Contains terms "b" and "a" are shown sorted in the description, each on its own line
    // under "all of:".
    TqbAdvFilterState any = Editor(rbAnyRule, {{elNameIs, {"John"}}, {elNameCo, {"b", "a"}}, {elSubjectCo, {"pills"}}, {elBodyCo, {"x"}}});
    any.Lists[elNameCo].AndTerms = true;
    any.DoubleCheck = true;
    any.SizeBox = sbLarger;
    any.KB = 100;
    any.BodyChk = true;
    any.BodyLines = 20;
    TKvXSkinTCustomFilterBase f;
    BuildFilter(any, f);
    // Groups are joined by OR in this mode, Is and Contains on one field are joined by "or", and
    // the friends line and the body-lines note are added.
    EXPECT_EQ(f.FilterDescription,
              "This filter also checks messages from friendly senders.\r\n"
              "\r\n"
              "Delete messages that meet these rules:\r\n"
              "\r\n"
              "   Message size is greater than 100 KB\r\n"
              "\r\nOR\r\n   Sender name is \"John\"\r\n"
              "   or Sender name contains all of: \r\n"
              "      \"a\"\r\n"
              "      \"b\"\r\n"
              "\r\nOR\r\n   Subject contains any of \"pills\"\r\n"
              "\r\nOR\r\n   Body contains any of \"x\"\r\n"
              "   Only the first 20 lines of the body are searched.\r\n");

    TqbAdvFilterState all = Editor(rbAllRules, {{elSubjectIs, {"Hi"}}, {elSubjectDCo, {"x"}}, {elToCo, {"me"}}});
    all.AlwaysDelete = true;
    // Building into the same filter replaces the earlier description; in all-rules mode the groups
    // are joined by AND.
    BuildFilter(all, f);
    EXPECT_EQ(f.FilterDescription,
              "Always delete, even when only marking spam\r\n"
              "\r\n"
              "Delete messages that meet these rules:\r\n"
              "\r\n"
              "   Subject is \"Hi\"\r\n"
              "   or Subject does not contain any of \"x\"\r\n"
              "\r\nAND\r\n   To contains any of \"me\"\r\n");
}

TEST_F(AdvFilterState, ClearedStateHasTheEditorDefaults)
{
    TqbAdvFilterState s = Editor(rbAllRules, {{elNameIs, {"x"}}});
    s.SizeBox = sbSmaller;
    s.KB = 7;
    s.Lists[elBodyCo].AndTerms = true;
    // Defaults: no name, any rule, no size box, 50 KB and 50 body lines with the box unchecked,
    // and every list empty with AndTerms off.
    ClearEditorState(s);
    EXPECT_EQ(s.Name, "");
    EXPECT_EQ(s.Rules, rbAnyRule);
    EXPECT_EQ(s.SizeBox, sbNone);
    EXPECT_EQ(s.KB, 50);
    EXPECT_EQ(s.BodyLines, 50);
    EXPECT_FALSE(s.BodyChk);
    for (const TqbEditorTermList& l : s.Lists) {
        EXPECT_TRUE(l.Rows.empty());
        EXPECT_FALSE(l.AndTerms);
    }
}

// The learned subject text is split at CRLF into two terms; faFromIs adds its own node, while the
// faSizeIs entry adds none.
TEST_F(AdvFilterState, LearnedTermsLeaveAnInactiveFilterInactiveAfterReading)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "Filters.ini";
    {
        TComponent owner;
        TqbFilters filters(&owner);
        auto* f = new TKvXSkinTCustomFilterBase();
        TqbAdvFilterState s = Editor(rbAnyRule, {{elSubjectCo, {"old"}}});
        BuildFilter(s, *f);
        f->FilterActive = false;
        filters.CustomFilters()->Add(f);
        AddTermsToComplexFilter(*f, {{faSubjectContain, "new one\r\nsecond"}, {faFromIs, "Spammer"}, {faSizeIs, "x"}});
        // Adding terms does not switch on a filter that was off, and the later load checks that
        // this also holds after saving.
        EXPECT_FALSE(f->FilterActive);
        ASSERT_TRUE(filters.SaveFilterBase(file, nullptr));
    }
    TComponent owner;
    TqbFilters filters(&owner);
    ASSERT_TRUE(filters.LoadFilterBase(file, nullptr));
    ASSERT_EQ(filters.CustomFilters()->Count(), 1);
    auto* f = dynamic_cast<TKvXSkinTCustomFilterBase*>(filters.CustomFilters()->GetItem(0));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->FilterActive);
    ASSERT_EQ(f->Data()->Count(), 2);
    // The new sender node comes before the subject node, and the subject node holds "old" merged
    // and sorted with the two learned terms.
    EXPECT_EQ(f->Data()->GetItem(0)->TFAction(), faFromIs);
    EXPECT_EQ(f->Data()->GetItem(1)->TextList()->ToVector(), (std::vector<std::string>{"new one", "old", "second"}));
}
