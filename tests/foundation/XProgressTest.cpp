/*
 * Tests TXProgress, which reports one position from 0 to 1000 through callbacks, and its tree of
 * TXProgressItem objects. Each item maps its own position, counted out of Max, onto a slice of the
 * component's units given by Start and Range. BeginRange and BeginStep open a child over part of
 * the parent, and Done moves the parent to the child's end and makes the parent current again. The
 * free Progress* helpers wrap the item methods and accept null.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/XProgress.h"

namespace {

// A progress component whose events are recorded in order.
class ProgressFixture : public ::testing::Test {
protected:
    // Handlers record each event in firing order, and the position handler checks that the
    // component passes itself as sender.
    void SetUp() override
    {
        p.OnPositionChanged = [this](TObject* sender, int32_t pos) {
            EXPECT_EQ(sender, &p);
            positions.push_back(pos);
            events.push_back("pos " + std::to_string(pos));
        };
        p.OnCaptionChanged = [this](TObject*, const std::string& t) { events.push_back("caption " + t); };
        p.OnStyleChanged = [this](TObject*, int32_t s) { events.push_back("style " + std::to_string(s)); };
        p.OnFinish = [this](TObject*) { events.push_back("finish"); };
    }
    // -1 means no position event has fired yet.
    int32_t Last() const { return positions.empty() ? -1 : positions.back(); }

    TXProgress p;
    std::vector<int32_t> positions;
    std::vector<std::string> events;
};

TEST_F(ProgressFixture, StartAndFinishFireTheirEventsInOrder)
{
    p.SetStyle(3);
    events.clear();
    TXProgressItem* root = p.Start("Loading");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(p.Active());
    EXPECT_EQ(p.RootItem(), root);
    EXPECT_EQ(p.CurrentItem(), root);
    EXPECT_EQ(root->Start(), 0u);
    EXPECT_EQ(root->Range(), 1000u);
    EXPECT_EQ(events, (std::vector<std::string>{"caption Loading", "style 3", "pos 0"}));

    // A second Start with the same caption: the caption is cleared first, so it fires again;
    // an empty caption does not fire.
    events.clear();
    p.Start("Loading");
    p.Start("");
    EXPECT_EQ(events, (std::vector<std::string>{"caption Loading", "style 3", "pos 0", "style 3", "pos 0"}));

    events.clear();
    p.Finish();
    EXPECT_FALSE(p.Active());
    EXPECT_EQ(p.RootItem(), nullptr);
    EXPECT_EQ(p.CurrentItem(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"finish"}));
}

TEST_F(ProgressFixture, ComponentPositionOnlyRises)
{
    // A lower nonzero value is ignored and an equal one is silent, but 0 always reports, even when
    // the position is already 0.
    p.SetPosition(300);
    p.SetPosition(200);
    p.SetPosition(300);
    EXPECT_EQ(p.Position(), 300);
    p.SetPosition(0);
    EXPECT_EQ(p.Position(), 0);
    p.SetPosition(0);
    EXPECT_EQ(positions, (std::vector<int32_t>{300, 0, 0}));

    events.clear();
    p.SetCaption("a");
    p.SetCaption("a");
    EXPECT_EQ(events, (std::vector<std::string>{"caption a"}));
}

TEST_F(ProgressFixture, RangeFromTheStart)
{
    TXProgressItem* root = p.Start("");
    // The root's default Max is 100, so 50 of it is 500 units. The child at 50 of its own 100
    // reports 250, and Done reports 500 and moves the root to 50.
    TXProgressItem* child = ProgressBeginRange(root, 50);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(p.CurrentItem(), child);
    EXPECT_EQ(child->Start(), 0u);
    EXPECT_EQ(child->Range(), 500u);
    ProgressSetPosition(child, 50);
    EXPECT_EQ(Last(), 250);
    ProgressDone(child);
    EXPECT_EQ(Last(), 500);
    EXPECT_EQ(root->Position(), 50u);
    EXPECT_EQ(p.CurrentItem(), root);
}

TEST_F(ProgressFixture, RangeFromTheMiddle)
{
    TXProgressItem* root = p.Start("");
    // With the root at 50, the child starts at 500; 20 of the root's 100 is 200 units, ending at
    // 70.
    root->SetPosition(50);
    TXProgressItem* child = root->BeginRange(20);
    EXPECT_EQ(child->Start(), 500u);
    EXPECT_EQ(child->Range(), 200u);
    EXPECT_EQ(child->EndInParent(), 70u);
    child->Done();
    EXPECT_EQ(root->Position(), 70u);
    EXPECT_EQ(Last(), 700);
}

TEST_F(ProgressFixture, TypicalOperationRisesToTheEnd)
{
    TXProgressItem* root = p.Start("");
    // Four steps of 250 units each; the three StepIt calls inside a step fill it, and Done lands
    // on its end.
    ProgressSetTotal(root, 4);
    for (int i = 0; i < 4; ++i) {
        TXProgressItem* step = ProgressBeginStep(root);
        ProgressSetTotal(step, 3);
        for (int k = 0; k < 3; ++k) ProgressStepIt(step);
        ProgressDone(step);
        EXPECT_EQ(Last(), 250 * (i + 1));
    }
    ProgressDone(root);
    EXPECT_EQ(p.Position(), 1000);
    EXPECT_EQ(p.CurrentItem(), nullptr);
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]) << i;
}

TEST_F(ProgressFixture, OpenChildIsEndedAndReused)
{
    TXProgressItem* root = p.Start("");
    // A second BeginRange while a child is open ends that child first, moving the root to 30. The
    // same object is reused from Start 300, keeping Max 10 and sitting at 10. Setting it to 5
    // reports 300 + 150 = 450.
    TXProgressItem* first = root->BeginRange(30);
    first->SetTotal(10);
    first->SetPosition(5);
    TXProgressItem* second = root->BeginRange(30);
    EXPECT_EQ(second, first);         // the same object, reused
    EXPECT_EQ(root->Position(), 30u);  // moved to the old child's end
    EXPECT_EQ(second->Start(), 300u);
    EXPECT_EQ(second->Range(), 300u);
    EXPECT_EQ(second->Max(), 10u);  // keeps its Max and starts at it
    EXPECT_EQ(second->Position(), 10u);
    EXPECT_EQ(Last(), 300);
    second->SetPosition(5);
    EXPECT_EQ(Last(), 450);
}

TEST_F(ProgressFixture, ChildNeverReachesPastTheParentsEnd)
{
    TXProgressItem* root = p.Start("");
    root->SetPosition(50);
    // From 50, a range of 80 would end at 130; it is clipped to the parent's end at 100, so the
    // range is 500. Once the root is full, BeginStep gets range 0.
    TXProgressItem* child = root->BeginRange(80);
    EXPECT_EQ(child->EndInParent(), 100u);
    EXPECT_EQ(child->Range(), 500u);
    child->Done();
    EXPECT_EQ(Last(), 1000);
    root->SetPosition(100);
    TXProgressItem* step = root->BeginStep();
    EXPECT_EQ(step->Range(), 0u);
    step->Done();
    EXPECT_LE(p.Position(), 1000);
}

TEST_F(ProgressFixture, RoundingTiesGoToEven)
{
    TXProgressItem* root = p.Start("");
    // A total of 400 gives each step 2.5 units, rounded to 2. Position 1 gives 2.5, reported as 2,
    // and position 3 gives 7.5, reported as 8: ties round to the even number.
    root->SetTotal(400);
    TXProgressItem* step = root->BeginStep();
    EXPECT_EQ(step->Range(), 2u);  // 1000 / 400 = 2.5
    root->SetPosition(1);
    EXPECT_EQ(Last(), 2);  // 2.5
    root->SetPosition(3);
    EXPECT_EQ(Last(), 8);  // 7.5
}

TEST_F(ProgressFixture, TotalsMaxAndPercent)
{
    TXProgressItem* root = p.Start("");
    root->SetPosition(60);
    // A total or Max of 0 falls back to Max 100.
    root->SetTotal(0);
    root->SetMax(0);
    EXPECT_EQ(root->Max(), 100u);
    EXPECT_EQ(root->Position(), 60u);

    root->SetMax(40);  // clamps without a report
    EXPECT_EQ(root->Position(), 40u);
    EXPECT_EQ(Last(), 600);
    // Unlike SetMax, SetTotal reports after clamping: 30 of 30 is full, 1000.
    root->SetTotal(30);
    EXPECT_EQ(root->Position(), 30u);
    EXPECT_EQ(Last(), 1000);

    TXProgress q;
    TXProgressItem* r = q.Start("");
    r->SetTotal(3);
    // 50 percent of 3 is 1.5, which rounds to 2; positions above Max are clamped to Max.
    r->SetPercent(50);  // 1.5 -> 2
    EXPECT_EQ(r->Position(), 2u);
    r->SetPosition(99);
    EXPECT_EQ(r->Position(), 3u);
}

TEST_F(ProgressFixture, AddToMaxKeepsTheFractionAndNeverReachesZero)
{
    TXProgressItem* root = p.Start("");
    root->SetPosition(50);
    const int32_t before = Last();
    // The position is scaled with Max so the reported fraction stays put: 50/100 becomes 100/200.
    root->AddToMax(100);
    EXPECT_EQ(root->Max(), 200u);
    EXPECT_EQ(root->Position(), 100u);
    EXPECT_EQ(p.Position(), before);

    root->AddToMax(0);
    EXPECT_EQ(root->Max(), 200u);

    root->AddToMax(-200);  // would leave Max at 0
    EXPECT_EQ(root->Max(), 1u);
    root->AddToMax(-5000);
    EXPECT_EQ(root->Max(), 1u);
    root->SetPosition(1);
    root->SetPercent(100);
    EXPECT_EQ(p.Position(), 1000);
}

// Exceptions of any type from the handlers are swallowed, and the position still advances: 10 and
// then 20 of 100 report 100 and 200.
TEST_F(ProgressFixture, HandlerExceptionsAreDropped)
{
    p.OnPositionChanged = [](TObject*, int32_t) { throw std::runtime_error("display gone"); };
    TXProgressItem* root = nullptr;
    EXPECT_NO_THROW(root = p.Start("x"));
    EXPECT_NO_THROW(root->SetPosition(10));
    EXPECT_EQ(p.Position(), 100);

    // Whatever a handler throws, not only the standard exceptions.
    p.OnPositionChanged = [](TObject*, int32_t) { throw 42; };
    p.OnCaptionChanged = [](TObject*, const std::string&) { throw "caption"; };
    p.OnFinish = [](TObject*) { throw 1.5; };
    EXPECT_NO_THROW(root = p.Start("y"));
    EXPECT_NO_THROW(root->SetPosition(20));
    EXPECT_EQ(p.Position(), 200);
    EXPECT_NO_THROW(p.Finish());
}

TEST(ProgressHelpers, NilItemsDoNothing)
{
    // Every helper does nothing on null, and the two that open children return null.
    EXPECT_EQ(ProgressBeginRange(nullptr, 50), nullptr);
    EXPECT_EQ(ProgressBeginStep(nullptr), nullptr);
    ProgressSetTotal(nullptr, 5);
    ProgressSetPosition(nullptr, 5);
    ProgressAddToMax(nullptr, 5);
    ProgressStepIt(nullptr);
    ProgressSetPercent(nullptr, 5);
    ProgressDone(nullptr);
}

TEST(ProgressHelpers, ItemWithoutOwnerCountsSilently)
{
    // With no owning component, the item counts without reporting. StepIt gives 1, the opened
    // step's Done gives 2, and the item's own Done moves it to Max, 10.
    TXProgressItem item;
    item.SetTotal(10);
    item.StepIt();
    TXProgressItem* step = item.BeginStep();
    step->Done();
    EXPECT_EQ(item.Position(), 2u);
    item.Done();
    EXPECT_EQ(item.Position(), 10u);
}

}  // namespace
