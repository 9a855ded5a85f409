// The ads panel off screen: rotation timer, pauses, the large view on mouse enter and leave,
// clicks, and pictures of the panel for review.
#include "ui/XAdvPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

#include <climits>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "support/Screens.h"

namespace {

using adstest::AddAd;
using adstest::Jpeg;

class AdvPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Today = 46005;
        FlashAvailable = false;
        // The global OpenAdLink is saved before it is swapped, so TearDown can restore it. The
        // replacement lambda captures this, and left in place it would push into the vector of a
        // destroyed fixture.
        savedOpen_ = OpenAdLink;
        OpenAdLink = [this](const std::string& url) {
            opened_.push_back(url);
            return true;
        };
        collection_ = AddCollection(adv_, "ads", false);
        // The third argument is the ad's type. "a" is type 0 and "b" is type 2, and the click test
        // shows that a clicked type-2 ad leaves the rotation.
        TXAdItem* a = AddAd(*collection_, "a", 0, Jpeg(240, 65, 0x3366CC));
        // A ShowSec of 0 gives the 60000 ms rotation interval, as the RotationInterval table
        // shows.
        a->ShowSec = 0;
        a->JpegLink = "https://example.org/offer";
        a->Hint = "<b>Spring</b> offer";
        // BPosRect and BJpegData give "a" a 300x120 large form. With the 1-pixel border the large
        // panel becomes 302x122.
        a->BPosRect = "0,0,300,120";
        a->BJpegData.WriteString(Jpeg(300, 120, 0xCC6633));
        TXAdItem* b = AddAd(*collection_, "b", 2, Jpeg(240, 65, 0x33AA55));
        b->ShowSec = 15;
        // A file path rather than a web link: the click test expects a click on "b" to open
        // nothing.
        b->JpegLink = "/usr/bin/xterm";

        panel_.CollectionName = "ads";
        panel_.AutoRotate = true;
        // A 240x65 ad plus a 1-pixel border on each side gives the normal panel size of 242x67.
        panel_.SetAdvWidth(240);
        panel_.SetAdvHeight(65);
        panel_.SetBorderWidth(1);
        panel_.SetBorderColor(0x000000);
        panel_.SetColor(0xFFFFFF);
        panel_.OnAdClicked = [this](TXAdvPanel*, TXAdItem* ad) { clicked_.push_back(ad->Name); };
    }
    void TearDown() override { OpenAdLink = savedOpen_; }

    // Sends a synthetic enter event straight to the image view, so large mode can be tested
    // without a real mouse or a shown window.
    void Enter()
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(panel_.ImageView(), &e);
    }
    void Leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(panel_.ImageView(), &e);
    }

    TXAdv adv_;
    TXAdCollection* collection_ = nullptr;
    TXAdvPanel panel_;
    std::function<bool(const std::string&)> savedOpen_;
    std::vector<std::string> opened_, clicked_;
};

// The interval is ShowSec times 1000 ms, and 0 means 60000. 2147483 s gives 2147483000, which
// still fits an int. 2147484 s would be 2147484000, past INT_MAX (2147483647), so it is clamped,
// as is the largest uint32_t.
TEST(AdvPanelRotation, IntervalOfShowSeconds)
{
    const struct {
        uint32_t ShowSec;
        int Interval;
    } cases[] = {{0, 60000}, {1, 1000}, {2147483, 2147483000}, {2147484, INT_MAX}, {4294967295u, INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(RotationInterval(c.ShowSec), c.Interval) << c.ShowSec;
}

TEST_F(AdvPanelTest, RotationShowsTheAdsInTurnWithTheirIntervals)
{
    panel_.SetAdv(&adv_);
    // The first NextAd after SetAdv picks "a", the first ad in the collection.
    panel_.NextAd();
    EXPECT_EQ(panel_.CurrentAd().Name, "a");
    EXPECT_TRUE(panel_.RotationTimer().isActive());
    EXPECT_EQ(panel_.RotationTimer().interval(), 60000);
    EXPECT_EQ(panel_.size(), QSize(242, 67));
    EXPECT_TRUE(qbtest::SaveScreen(panel_, "AdvPanel", "normal"));

    panel_.NextAd();
    EXPECT_EQ(panel_.CurrentAd().Name, "b");
    EXPECT_EQ(panel_.RotationTimer().interval(), 15000);
    // The first show is written to the stored ad at once.
    EXPECT_NE(collection_->FindAd("b")->FirstShow, 0);

    // With AutoRotate off, NextAd still advances but leaves the timer stopped.
    panel_.AutoRotate = false;
    panel_.NextAd();
    EXPECT_FALSE(panel_.RotationTimer().isActive());
}

TEST_F(AdvPanelTest, PausesForSeveralReasons)
{
    panel_.SetAdv(&adv_);
    panel_.NextAd();
    panel_.Pause(AdvPauseUpdate);
    panel_.Pause(AdvPauseMouse);
    // 3 is the bits 1<<0 | 1<<1, so these two reasons are bits 0 and 1. The timer restarts only
    // once every recorded reason is resumed.
    EXPECT_EQ(panel_.PauseSet(), 3);
    panel_.Resume(AdvPauseMouse);
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    panel_.Resume(AdvPauseUpdate);
    EXPECT_TRUE(panel_.RotationTimer().isActive());

    // Reason 8 is not kept in the pause set. It stops the timer, PauseSet stays 0, and Resume(8)
    // restarts the timer at once.
    panel_.Pause(8);  // stops, but is not recorded
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    EXPECT_EQ(panel_.PauseSet(), 0);
    panel_.Resume(8);
    EXPECT_TRUE(panel_.RotationTimer().isActive());
}

// Without SetAdv there is no ad, so neither NextAd nor Resume starts the rotation timer.
TEST_F(AdvPanelTest, APanelWithoutAdvNeverStartsItsTimer)
{
    panel_.NextAd();
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    panel_.Pause(AdvPauseUpdate);
    panel_.Resume(AdvPauseUpdate);
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    EXPECT_TRUE(panel_.CurrentAd().Name.empty());
    panel_.show();
    EXPECT_TRUE(qbtest::SaveScreen(panel_, "AdvPanel", "empty"));
}

TEST_F(AdvPanelTest, TheMouseOverTheAdShowsItsLargeForm)
{
    panel_.SetAdv(&adv_);
    panel_.NextAd();
    Enter();
    EXPECT_TRUE(panel_.LargeMode());
    EXPECT_EQ(panel_.size(), QSize(302, 122));
    // In large mode the image view sits at (1,1), inside the 1-pixel border.
    EXPECT_EQ(panel_.ImageView()->geometry(), QRect(1, 1, 300, 120));
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    EXPECT_EQ(panel_.PauseSet(), 1 << AdvPauseMouse);
    EXPECT_EQ(panel_.ImageView()->Image1->Picture().size(), QSize(300, 120));
    // The hint's markup is escaped and wrapped in <qt>, so the tag shows as literal text instead
    // of making the text bold.
    EXPECT_EQ(panel_.ImageView()->Image1->toolTip().toStdString(), "<qt>&lt;b&gt;Spring&lt;/b&gt; offer</qt>");
    EXPECT_TRUE(qbtest::SaveScreen(panel_, "AdvPanel", "large"));
    // Leave restores the 242x67 size, clears the mouse pause and restarts the timer.
    Leave();
    EXPECT_FALSE(panel_.LargeMode());
    EXPECT_EQ(panel_.size(), QSize(242, 67));
    EXPECT_EQ(panel_.PauseSet(), 0);
    EXPECT_TRUE(panel_.RotationTimer().isActive());

    panel_.NextAd();  // "b" has no large form
    Enter();
    EXPECT_FALSE(panel_.LargeMode());
    Leave();
}

TEST_F(AdvPanelTest, ClicksOpenOnlyWebLinksAndRetireClickOnceAds)
{
    panel_.SetAdv(&adv_);
    panel_.NextAd();
    panel_.ImageView()->Image1Click();
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/offer"});
    panel_.NextAd();
    ASSERT_EQ(panel_.CurrentAd().Name, "b");
    panel_.ImageView()->Image1Click();
    // The path link of "b" is not opened, yet OnAdClicked still fires for both ads.
    EXPECT_EQ(opened_.size(), 1u);  // a path is never started
    EXPECT_EQ(clicked_, (std::vector<std::string>{"a", "b"}));
    // A clicked ad of type 2 leaves the rotation.
    EXPECT_EQ(collection_->FindAd("b")->FirstShow, -1.0);
    EXPECT_FALSE(IsEligible(*collection_->FindAd("b")));
    panel_.NextAd();
    EXPECT_EQ(panel_.CurrentAd().Name, "a");
    panel_.NextAd();
    EXPECT_EQ(panel_.CurrentAd().Name, "a");
}

// The panel must read each ad from the collection rather than keep its own copy. After the stored
// "a" gets a new link, moving to "b" and back shows the new link, and rotation leaves the stored
// link unchanged.
TEST_F(AdvPanelTest, RotationDoesNotWriteAnOldCopyOverReloadedAds)
{
    panel_.SetAdv(&adv_);
    panel_.NextAd();
    // The ads are loaded anew: the stored "a" now has another picture and link.
    TXAdItem* a = collection_->FindAd("a");
    a->JpegLink = "https://example.org/new";
    panel_.NextAd();
    panel_.NextAd();
    EXPECT_EQ(collection_->FindAd("a")->JpegLink, "https://example.org/new");
    EXPECT_EQ(panel_.CurrentAd().JpegLink, "https://example.org/new");
}

// The panel registers in the manager's Panels(). Destroying the TXAdv clears the panel's Adv() and
// stops its timer, and HideAd(true) then clears the current ad and hides the panel.
TEST_F(AdvPanelTest, HidingAndLosingTheManager)
{
    auto adv = std::make_unique<TXAdv>();
    AddAd(*AddCollection(*adv, "ads", false), "x", 0, Jpeg(240, 65, 0x808080));
    panel_.SetAdv(adv.get());
    ASSERT_EQ(adv->Panels().size(), 1u);
    panel_.NextAd();
    adv.reset();
    EXPECT_EQ(panel_.Adv(), nullptr);
    EXPECT_FALSE(panel_.RotationTimer().isActive());
    panel_.show();
    panel_.HideAd(true);
    EXPECT_TRUE(panel_.CurrentAd().Name.empty());
    EXPECT_FALSE(panel_.isVisible());
}

}  // namespace
