// The ads rules: eligibility by dates, types, show days and versions; the rotation's choice;
// pruning after a load; the ad state round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XObjectComponent.h"
#include "foundation/XStreams.h"
#include "ui/XAdItem.h"
#include "ui/XAdvIni.h"
#include "ui/XAdvLoad.h"

namespace {

// Every test sets this day number as Today, and the cases add or subtract whole days from it to
// get yesterday and tomorrow.
constexpr TDateTime kToday = 46005;  // 14.12.2025

class AdsRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Today = kToday;
        FlashAvailable = false;
        SetAdsProgramVersion("5.0.0.0");
        collection_ = AddCollection(adv_, "ads", false);
    }
    void TearDown() override { SetAdsProgramVersion(""); }

    // Appends an image ad to the collection. With media false, JpegData stays empty, so HasMedia
    // is false and the rotation skips the ad.
    TXAdItem* Add(const std::string& name, uint32_t type, bool media = true)
    {
        auto* ad = static_cast<TXAdItem*>(collection_->Add());
        ad->Name = name;
        ad->AdType = type;
        ad->AdFormat = afImage;
        if (media) ad->JpegData.WriteString("jpeg");
        return ad;
    }
    // Returns the chosen ad's name, or "nil" when nothing is chosen; with updates set it uses the
    // update rotation.
    std::string Next(bool updates = false)
    {
        TXAdItem* ad = updates ? SelectNextUpdateAd(*collection_) : SelectNextAd(*collection_);
        return ad ? ad->Name : std::string("nil");
    }

    TXAdv adv_;
    TXAdCollection* collection_ = nullptr;
};

// One row of the table; the field order is the order of the values in each row.
struct TEligibleCase {
    const char* Why;
    uint32_t Type;
    TDateTime Start, Expires;
    uint32_t Format;
    TDateTime FirstShow;
    uint32_t ShowDay;
    const char* Version;
    bool Eligible;
};

TEST_F(AdsRulesTest, EligibilityTable)
{
    // Start today+0.9 with Expires today+0.1 is still eligible, so the dates count by whole days.
    // With FlashAvailable false, format 1 with a picture is eligible but format 2 is not.
    // FirstShow -1 is a click: types 2, 8 and 5 drop out, type 3 stays. ShowDay 3 allows a first
    // show up to 3 days ago but not 4, for types 2 and 9 but not type 0. Type 4 needs a version
    // above 5.0.0.0.
    const TEligibleCase cases[] = {
        {"open dates", 0, 0, 0, 0, 0, 0, "", true},
        {"start and expiry today, late in the day", 0, kToday + 0.9, kToday + 0.1, 0, 0, 0, "", true},
        {"starts tomorrow", 0, kToday + 1, 0, 0, 0, 0, "", false},
        {"expired yesterday", 0, 0, kToday - 1, 0, 0, 0, "", false},
        {"Flash movie with a picture", 0, 0, 0, 1, 0, 0, "", true},
        {"special media", 0, 0, 0, 2, 0, 0, "", false},
        {"type 2 clicked", 2, 0, 0, 0, -1, 0, "", false},
        {"type 8 clicked", 8, 0, 0, 0, -1, 0, "", false},
        {"type 3 clicked stays", 3, 0, 0, 0, -1, 0, "", true},
        {"type 7 never shown", 7, 0, 0, 0, 0, 0, "6.0", true},
        {"type 7 shown once", 7, 0, 0, 0, kToday, 0, "6.0", false},
        {"type 10 shown once", 10, 0, 0, 0, kToday - 3, 0, "", false},
        {"show days left", 2, 0, 0, 0, kToday - 3, 3, "", true},
        {"show days over", 2, 0, 0, 0, kToday - 4, 3, "", false},
        {"show days over type 9", 9, 0, 0, 0, kToday - 4, 3, "", false},
        {"show days do not limit type 0", 0, 0, 0, 0, kToday - 40, 3, "", true},
        {"type 4 newer version", 4, 0, 0, 0, 0, 0, "5.0.0.1", true},
        {"type 4 same version", 4, 0, 0, 0, 0, 0, "5.0.0.0", false},
        {"type 6 older version", 6, 0, 0, 0, 0, 0, "4.9", false},
        {"type 5 clicked", 5, 0, 0, 0, -1, 0, "9.0", false},
    };
    for (const auto& c : cases) {
        // A new ad for each row, so no field carries over from the case before.
        TXAdItem ad;
        ad.AdType = c.Type;
        ad.Start = c.Start;
        ad.Expires = c.Expires;
        ad.AdFormat = c.Format;
        ad.FirstShow = c.FirstShow;
        ad.ShowDay = c.ShowDay;
        ad.Version = c.Version;
        EXPECT_EQ(IsEligible(ad), c.Eligible) << c.Why;
    }
}

// HasMedia needs JpegData; a BPosRect with a positive width also requires BJpegData.
TEST_F(AdsRulesTest, MediaNeedTheLargePictureOnlyWithALargeView)
{
    TXAdItem ad;
    ad.AdFormat = afImage;
    EXPECT_FALSE(HasMedia(ad));
    ad.JpegData.WriteString("x");
    EXPECT_TRUE(HasMedia(ad));
    ad.BPosRect = "0,0,300,120";
    EXPECT_FALSE(HasMedia(ad));
    ad.BJpegData.WriteString("y");
    EXPECT_TRUE(HasMedia(ad));
    ad.BPosRect = "10,10,5,120";  // negative width: no large view
    ad.BJpegData.Clear();
    EXPECT_TRUE(HasMedia(ad));
}

// The order is fallback (type 1), a, an ad without media, then b (type 3). The rotation skips type
// 1 and ads without media, and ActiveName follows the chosen ad.
TEST_F(AdsRulesTest, RotationWrapsAndFallsBack)
{
    Add("fallback", 1);
    Add("a", 0);
    Add("nomedia", 0, false);
    Add("b", 3);
    EXPECT_EQ(Next(), "a");
    EXPECT_EQ(collection_->ActiveName, "a");
    EXPECT_EQ(Next(), "b");
    EXPECT_EQ(Next(), "a");  // wraps past the fallback and the ad without media

    // With a expired, b is the only eligible ad, and it is chosen again each time.
    collection_->FindAd("a")->Expires = kToday - 1;
    EXPECT_EQ(Next(), "b");  // the active ad again, the only one left
    EXPECT_EQ(Next(), "b");
    // b now starts in two days, so no normal ad is left: the type-1 fallback is returned, but
    // ActiveName still holds b.
    collection_->FindAd("b")->Start = kToday + 2;
    EXPECT_EQ(Next(), "fallback");
    EXPECT_EQ(collection_->ActiveName, "b");  // the fallback does not become active
    collection_->FindAd("fallback")->JpegData.Clear();
    // A fallback without a picture is not chosen either, so nothing is.
    EXPECT_EQ(Next(), "nil");
}

TEST_F(AdsRulesTest, UpdateRotationPrefersAnnouncements)
{
    Add("a", 0);
    Add("v1", 5)->Version = "6.0";
    Add("b", 0);
    Add("v2", 7)->Version = "6.0";
    EXPECT_EQ(Next(true), "v1");
    EXPECT_EQ(Next(true), "v2");
    EXPECT_EQ(Next(true), "v1");
    // v1's version is now older and v2 has been shown, so no announcement is left; the normal
    // rotation then continues after v1, at b.
    collection_->FindAd("v1")->Version = "1.0";
    collection_->FindAd("v2")->FirstShow = kToday;
    EXPECT_EQ(Next(true), "b");  // none left: the normal rotation after v1
}

// PruneAds deletes the expired type-0 ad and the type-4 ad with an older version. It keeps the
// clicked type-2 ad, with its picture emptied but FirstShow still -1.
TEST_F(AdsRulesTest, PruningDeletesOrEmpties)
{
    Add("gone0", 0)->Expires = kToday - 1;
    Add("gone4", 4)->Version = "1.0";
    Add("kept2", 2)->FirstShow = -1;
    auto* shown = Add("shown", 0);
    shown->AdFormat = afFlash;
    shown->BJpegData.WriteString("large");
    shown->SpecialData.WriteString("movie");
    shown->BSpecialData.WriteString("large movie");
    PruneAds(adv_);
    // Of the four ads, only kept2 and shown remain.
    ASSERT_EQ(collection_->Count(), 2);
    const TXAdItem* kept = collection_->FindAd("kept2");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->JpegData.DataString().size(), 0u);
    EXPECT_EQ(kept->FirstShow, -1);
    // Without Flash a format-1 ad shows its picture: only the pictures stay.
    EXPECT_EQ(shown->JpegData.DataString(), "jpeg");
    EXPECT_EQ(shown->BJpegData.DataString(), "large");
    EXPECT_EQ(shown->SpecialData.Size(), 0);
    EXPECT_EQ(shown->BSpecialData.Size(), 0);
}

TEST_F(AdsRulesTest, StateRoundTripThroughTheSettingsText)
{
    Add("a", 2)->FirstShow = kToday - 2;
    Add("b", 7)->FirstShow = kToday;
    collection_->ActiveName = "b";
    TXAdvIni state;
    // SaveAdState copies ActiveName and each ad's FirstShow into state, which is then written as
    // settings text, checked for the key adsActiveName and read back.
    ASSERT_TRUE(SaveAdState(&state, adv_));
    TMemoryStream text;
    ASSERT_TRUE(SaveWrappedObject(&state, text, false));
    EXPECT_NE(text.DataString().find("adsActiveName"), std::string::npos) << text.DataString();
    text.SetPosition(0);
    TXAdvIni read;
    ASSERT_TRUE(LoadWrappedObject(read, text, false)) << text.DataString();
    EXPECT_EQ(read.ads()->ActiveName, "b");
    ASSERT_EQ(read.ads()->Count(), 2);

    TXAdv other;
    TXAdCollection* c = AddCollection(other, "ads", false);
    // The other adv holds b, a and a new ad in a different order, plus another collection.
    // LoadAdState matches ads by name, not by position; the new ad keeps 0, and the other
    // collection, which has no state, does not stop the load.
    for (const char* name : {"b", "a", "new"}) static_cast<TXAdItem*>(c->Add())->Name = name;
    AddCollection(other, "elsewhere", false);
    ASSERT_TRUE(LoadAdState(&read, other));
    EXPECT_EQ(c->ActiveName, "b");
    EXPECT_EQ(c->FindAd("a")->FirstShow, kToday - 2);
    EXPECT_EQ(c->FindAd("b")->FirstShow, kToday);
    EXPECT_EQ(c->FindAd("new")->FirstShow, 0);
}

TEST_F(AdsRulesTest, CollectionsByNameAndUniqueNames)
{
    // Without the unique flag, an existing name gives nullptr; with it, the name gets the next
    // free number: ads1, then ads2. FindCollection compares names exactly, case included.
    EXPECT_EQ(AddCollection(adv_, "ads", false), nullptr);
    TXAdCollection* second = AddCollection(adv_, "ads", true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name(), "ads1");
    EXPECT_EQ(AddCollection(adv_, "ads", true)->Name(), "ads2");
    EXPECT_EQ(FindCollection(adv_, "ads1"), second);
    EXPECT_EQ(FindCollection(adv_, "ADS1"), nullptr);  // exact names
}

}  // namespace
