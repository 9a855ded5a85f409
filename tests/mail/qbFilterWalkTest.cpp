// The walks over a filter's rule graph (MatchFilter, MatchHeaders), FindRule and the body
// need of a filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"

namespace {

// One rule node to build. A next link of -1 points nowhere, and the terms and body lines have
// defaults so that a brace list can stop after the actions or the links.
struct NodeSpec {
    int32_t id;
    TqbFilterAction test;
    TqbResultAction yes;
    TqbResultAction no;
    int32_t yesNext = -1;
    int32_t noNext = -1;
    std::vector<std::string> terms = {};
    int32_t bodyLines = 0;
};

// The test and the body lines go through their setters, since the owning filter's body need
// follows them (see KeptCurrentThroughChanges).
TKvXBTFilterItem* addNode(TKvXSkinTFilterBase& filter, const NodeSpec& s)
{
    TKvXBTFilterItem* n = filter.Data()->Add();
    n->ActionID = s.id;
    n->SetTFAction(s.test);
    n->YesAction = s.yes;
    n->NoAction = s.no;
    n->YesNext = s.yesNext;
    n->NoNext = s.noNext;
    n->SetBodyLines(s.bodyLines);
    for (const auto& t : s.terms) n->TextList()->Add(t);
    return n;
}

// FilterTerm starts as "earlier" so that each test can see whether a walk overwrote or kept the
// recorded term.
struct WalkFixture : ::testing::Test {
    TKvXSkinTFilterBase filter;
    TqbMailLogCollection messages;
    TqbMailLogItem* msg = messages.Add();
    WalkFixture()
    {
        msg->SetMFrom("Spammer");
        msg->SetMSubject("Buy now");
        msg->FilterTerm = "earlier";
    }
};

// With no nodes, MatchFilter returns false and resets FilterAction to faNone but keeps FilterTerm.
// MatchHeaders gives raNext, and a null filter gives false.
TEST_F(WalkFixture, FilterWithoutRulesNeverClaims)
{
    msg->FilterAction = faSubjectIs;
    EXPECT_FALSE(msg->MatchFilter(&filter, true));
    EXPECT_EQ(msg->FilterAction, faNone);
    EXPECT_EQ(msg->FilterTerm, "earlier");  // left as it was
    EXPECT_EQ(msg->MatchHeaders(&filter), raNext);
    EXPECT_FALSE(msg->MatchFilter(nullptr, true));
}

// Node 0 fails because "Spammer" holds no "x", so its NoNext leads to node 1. There "BUY" matches
// "Buy now" ignoring case, and the node deletes. The recorded test and term are node 1's, with the
// term as written in its list, and MatchHeaders records them again after the term is cleared.
TEST_F(WalkFixture, ChainDeletesAndRecordsTheLastTest)
{
    // Any-rule chain: from contains "x" or subject contains "buy".
    addNode(filter, {0, faFromContain, raDelete, raNext, -1, 1, {"x"}});
    addNode(filter, {1, faSubjectContain, raDelete, raLeave, -1, -1, {"BUY"}});
    EXPECT_TRUE(msg->MatchFilter(&filter, false));
    EXPECT_EQ(msg->FilterAction, faSubjectContain);
    EXPECT_EQ(msg->FilterTerm, "BUY");
    msg->FilterTerm.clear();
    EXPECT_EQ(msg->MatchHeaders(&filter), raDelete);
    EXPECT_EQ(msg->FilterAction, faSubjectContain);
    EXPECT_EQ(msg->FilterTerm, "BUY");
}

TEST_F(WalkFixture, LeaveIsRecordedOnlyWhenAsked)
{
    // FromIs matches "Spammer" ignoring case, and the yes action is raLeave. MatchFilter returns
    // false either way, but it records the test and term only when its second argument is true.
    addNode(filter, {0, faFromIs, raLeave, raDelete, -1, -1, {"spammer"}});  // a friend-style node
    EXPECT_FALSE(msg->MatchFilter(&filter, false));
    EXPECT_EQ(msg->FilterAction, faNone);
    EXPECT_EQ(msg->FilterTerm, "earlier");
    EXPECT_FALSE(msg->MatchFilter(&filter, true));
    EXPECT_EQ(msg->FilterAction, faFromIs);
    EXPECT_EQ(msg->FilterTerm, "spammer");
    EXPECT_EQ(msg->MatchHeaders(&filter), raLeave);  // a header walk's leave records nothing
    EXPECT_EQ(msg->FilterAction, faNone);
}

// The walk starts at ActionID 0. With no such node it claims nothing and, unlike the empty filter,
// clears FilterTerm as well as FilterAction.
TEST_F(WalkFixture, NoEntryNodeAndMissingNextLink)
{
    addNode(filter, {1, faSubjectContain, raDelete, raDelete, -1, -1, {"buy"}});
    EXPECT_FALSE(msg->MatchFilter(&filter, true));  // no ActionID 0
    EXPECT_EQ(msg->FilterAction, faNone);
    EXPECT_EQ(msg->FilterTerm, "");
    EXPECT_EQ(msg->MatchHeaders(&filter), raNext);

    // Node 0 now matches and follows YesNext to id 5, which no node has. The evaluated node's test
    // and term stay recorded, MatchFilter returns false, and MatchHeaders treats the dead end as
    // raLeave.
    filter.Data()->GetItem(0)->ActionID = 0;
    filter.Data()->GetItem(0)->YesAction = raNext;
    filter.Data()->GetItem(0)->YesNext = 5;  // names no node
    EXPECT_FALSE(msg->MatchFilter(&filter, true));
    EXPECT_EQ(msg->FilterAction, faSubjectContain);
    EXPECT_EQ(msg->FilterTerm, "buy");
    EXPECT_EQ(msg->MatchHeaders(&filter), raLeave);
}

// Node 0 matches "spam" in "Spammer" and moves on to node 1, a body test. MatchHeaders stops there
// with raNext and records no test, leaving the decision to the full walk.
TEST_F(WalkFixture, HeaderWalkStopsBeforeABodyTest)
{
    addNode(filter, {0, faFromContain, raNext, raLeave, 1, -1, {"spam"}});
    addNode(filter, {1, faBodyContain, raDelete, raLeave, -1, -1, {"x"}});
    EXPECT_EQ(msg->MatchHeaders(&filter), raNext);
    EXPECT_EQ(msg->FilterAction, faNone);
    EXPECT_EQ(filter.Data()->GetItem(1)->NextRule, -1);  // never evaluated

    TKvXSkinTFilterBase bodyFirst;
    // An entry node that is itself a body test stops the header walk before any test is run.
    addNode(bodyFirst, {0, faBodyNotContain, raDelete, raLeave});
    EXPECT_EQ(msg->MatchHeaders(&bodyFirst), raNext);
    EXPECT_EQ(msg->FilterAction, faNone);
    EXPECT_TRUE(msg->MatchFilter(&bodyFirst, false));  // the empty text holds NotContain
}

// Both nodes go on whatever their result and link to each other. The walk ends unclaimed with the
// last evaluated test recorded, and MatchHeaders gives raLeave.
TEST_F(WalkFixture, CycleOfNextLinksEndsAsLeave)
{
    addNode(filter, {0, faFromContain, raNext, raNext, 1, 1, {"spam"}});
    addNode(filter, {1, faSubjectContain, raNext, raNext, 0, 0, {"buy"}});
    EXPECT_FALSE(msg->MatchFilter(&filter, true));
    EXPECT_EQ(msg->FilterAction, faSubjectContain);  // the last node evaluated
    EXPECT_EQ(msg->MatchHeaders(&filter), raLeave);

    TKvXSkinTFilterBase self;  // a node linking to itself
    addNode(self, {0, faSizeLess, raNext, raNext, 0, 0});
    EXPECT_FALSE(msg->MatchFilter(&self, false));
    EXPECT_EQ(msg->MatchHeaders(&self), raLeave);
}

TEST_F(WalkFixture, FailedFetchDoesNotLetABodyRuleClaim)
{
    // Deletes unless the body mentions the newsletter: a failed fetch must not delete.
    addNode(filter, {0, faBodyNotContain, raDelete, raLeave, -1, -1, {"newsletter"}});
    // While the text is unfetched, the body test must not count as lacking the term. Once the flag
    // clears, the empty body lacks "newsletter" and the rule deletes.
    msg->TextFetchFailed = true;
    EXPECT_FALSE(msg->MatchFilter(&filter, false));
    msg->TextFetchFailed = false;
    EXPECT_TRUE(msg->MatchFilter(&filter, false));
}

// FindRule returns the first node in list order whose ActionID equals the id, or null. Id 1 gives
// index 2, not its duplicate at index 3, and -1 gives null even though index 4 holds it.
TEST(FindRuleTest, IndexShortcutThenScan)
{
    TKvXSkinTFilterBase f;
    addNode(f, {0, faNone, raLeave, raLeave});
    addNode(f, {5, faNone, raLeave, raLeave});   // index 1
    addNode(f, {1, faNone, raLeave, raLeave});   // index 2
    addNode(f, {1, faNone, raLeave, raLeave});   // index 3, a second id 1
    addNode(f, {-1, faNone, raLeave, raLeave});  // index 4
    EXPECT_EQ(f.FindRule(0), f.Data()->GetItem(0));
    EXPECT_EQ(f.FindRule(1), f.Data()->GetItem(2));  // index 1 holds id 5: the first id 1
    EXPECT_EQ(f.FindRule(5), f.Data()->GetItem(1));
    EXPECT_EQ(f.FindRule(-1), nullptr);
    EXPECT_EQ(f.FindRule(-4), nullptr);
    EXPECT_EQ(f.FindRule(2), nullptr);
    EXPECT_EQ(f.FindRule(99), nullptr);
    f.Data()->GetItem(3)->ActionID = 3;
    EXPECT_EQ(f.FindRule(3), f.Data()->GetItem(3));
}

// HasBodyRules is true when any node tests the body. BodyLinesNeeded is -1 without such a node, 0
// when any body node asks for 0 lines, and otherwise the largest count; for example {5, 0, 3}
// gives 0, while {3, 5} and {5, 3} both give 5.
TEST(BodyNeedTest, FollowsTheNodes)
{
    struct Row {
        std::vector<int32_t> bodyLines;  // one body node per entry
        bool has;
        int32_t need;
    } rows[] = {
        {{}, false, -1}, {{5, 0, 3}, true, 0}, {{3, 5}, true, 5}, {{5, 3}, true, 5}, {{0}, true, 0}, {{2}, true, 2},
    };
    for (const Row& r : rows) {
        TKvXSkinTFilterBase f;
        addNode(f, {0, faSubjectContain, raLeave, raLeave});
        // No link reaches the body nodes, so the need comes from the whole node list, not from the
        // walk.
        for (int32_t lines : r.bodyLines) addNode(f, {1, faBodyContain, raLeave, raLeave, -1, -1, {}, lines});
        EXPECT_EQ(f.HasBodyRules(), r.has);
        EXPECT_EQ(f.BodyLinesNeeded(), r.need);
    }
}

// The need stays current: a test or line change made through the setters, Assign, deleting a node
// and clearing the list all update it.
TEST(BodyNeedTest, KeptCurrentThroughChanges)
{
    TKvXSkinTFilterBase f;
    EXPECT_EQ(f.BodyLinesNeeded(), -1);
    TKvXBTFilterItem* n = addNode(f, {0, faSubjectContain, raLeave, raLeave});
    EXPECT_FALSE(f.HasBodyRules());
    n->SetTFAction(faBodyNotContain);
    EXPECT_TRUE(f.HasBodyRules());
    EXPECT_EQ(f.BodyLinesNeeded(), 0);
    n->SetBodyLines(12);
    EXPECT_EQ(f.BodyLinesNeeded(), 12);

    TKvXSkinTFilterBase copy;
    copy.Assign(&f);
    EXPECT_TRUE(copy.HasBodyRules());
    EXPECT_EQ(copy.BodyLinesNeeded(), 12);
    f.Reset();  // the rules stay, so does their need
    EXPECT_EQ(f.BodyLinesNeeded(), 12);

    f.Data()->Delete(0);
    EXPECT_FALSE(f.HasBodyRules());
    EXPECT_EQ(f.BodyLinesNeeded(), -1);
    copy.Data()->Clear();
    EXPECT_EQ(copy.BodyLinesNeeded(), -1);
}

}  // namespace
