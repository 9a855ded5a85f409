// The ads cache "qb.adv" and the built-in data: the container layout, the option value that
// keeps the two apart, the fallback to the built-in data and the safe save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "AdsFixture.h"
#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XRIndex.h"
#include "support/TempRoot.h"
#include "ui/XAdvFiler.h"
#include "ui/XAdvIni.h"
#include "ui/XAdvLoad.h"

namespace {

using adstest::AddAd;
using adstest::Jpeg;

// Each test starts from a fresh temporary root and an adv_ that holds one collection "ads" of
// width 300 with a single ad "spring", which carries a normal picture, a large picture with its
// rectangle, both kinds of special data, a hint and an update number. The data's cid and ping
// stamp are set, so their round trip can be checked.
class AdsCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FlashAvailable and the built-in option are globals; the option is reset again in
        // TearDown, so a test that turns it on cannot leak it into the next one.
        FlashAvailable = false;
        SetAdsBuiltinOption(false);
        file_ = root_.Path() + "qb.adv";
        TXAdCollection* c = AddCollection(adv_, "ads", false);
        c->AdsData().Width = 300;
        adv_.AdvData().cid = "adv-7";
        adv_.AdvData().Ping()->TimeStamp = 46000.5;
        TXAdItem* ad = AddAd(*c, "spring", 3, Jpeg(240, 65, 0x336699));
        ad->BPosRect = "0,0,300,120";
        ad->BJpegData.WriteString(Jpeg(300, 120, 0x993366));
        ad->SpecialData.WriteString("movie");
        ad->BSpecialData.WriteString("large movie");
        ad->Hint = "Spring";
        ad->Update = 4;
    }
    void TearDown() override { SetAdsBuiltinOption(false); }

    qbtest::TempRoot root_;
    std::string file_;
    TXAdv adv_;
};

TEST_F(AdsCacheTest, LayoutOfTheCacheFile)
{
    // The file is written first and then reopened as a bare container stream, so the layout is
    // checked apart from the ads loader.
    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr)) << XError.GetMessage();
    TFileStream file(file_, fmOpenRead);
    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &file, 0, nullptr, DefaultRaise)) << XError.GetMessage();
    EXPECT_EQ(r.Header().Kind, 900u);
    EXPECT_EQ(r.Header().AppID, 2000u);
    EXPECT_EQ(r.Header().AppVersion, 500u);
    EXPECT_EQ(r.Header().Flags, 0u);
    EXPECT_EQ(r.Header().Name, "Ads");
    // Two groups: "Data" first, then one group named after the collection.
    ASSERT_EQ(r.Groups().Count(), 2);
    EXPECT_EQ(r.Groups().Group(0)->Name(), "Data");
    EXPECT_EQ(r.Groups().Group(1)->Name(), "ads");
    const TXRGroupObject* data = r.Groups().Group(0);
    ASSERT_EQ(data->Records.Count(), 1);
    EXPECT_EQ(data->Records.Record(0)->Body.Kind, 900u);
    EXPECT_EQ(data->Records.Record(0)->Count(), 1);
    const TXRGroupObject* ads = r.Groups().Group(1);
    // The collection's group holds two records; the ad's record is the second, at index 1.
    ASSERT_EQ(ads->Records.Count(), 2);
    EXPECT_EQ(ads->Records.Record(0)->Count(), 1);
    const TXRHeaderObject* item = ads->Records.Record(1);
    EXPECT_EQ(item->Body.Kind, 900u);
    // The ad's record has six entries, whose type tags are checked in order.
    ASSERT_EQ(item->Count(), 6);
    const int32_t types[6] = {-1, -4, -1003, -1003, -2, -2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(item->Entries[i].Type, types[i]) << i;
    TMemoryStream media;
    // Record 1, entry 3 of group "ads" holds the bytes of the ad's large picture, BJpegData.
    ASSERT_TRUE(r.ReadEntry("ads", 1, 3, media, nullptr, DefaultRaise));
    EXPECT_EQ(media.DataString(), adv_.Collections().GetItem(0)->GetItem(0)->BJpegData.DataString());
}

TEST_F(AdsCacheTest, EverythingComesBackAndTheActiveLoadKeepsWhatIsShown)
{
    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
    TXAdv all;
    // LoadAllAdsFromFile reads every field, the special data included, so all that was saved must
    // come back.
    ASSERT_TRUE(LoadAllAdsFromFile(file_, all, nullptr)) << XError.GetMessage();
    TXAdCollection* c = FindCollection(all, "ads");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AdsData().Width, 300);
    EXPECT_EQ(all.AdvData().cid, "adv-7");
    EXPECT_DOUBLE_EQ(all.AdvData().Ping()->TimeStamp, 46000.5);
    ASSERT_EQ(c->Count(), 1);
    const TXAdItem* ad = c->GetItem(0);
    EXPECT_EQ(ad->Hint, "Spring");
    EXPECT_EQ(ad->Update, 4u);
    EXPECT_EQ(ad->SpecialData.DataString(), "movie");
    EXPECT_EQ(ad->BSpecialData.DataString(), "large movie");

    TXAdv shown;
    TXAdvIni state;
    // LoadActiveAdsFromFile reads only what is shown: the pictures match the full load, but both
    // kinds of special data stay empty.
    ASSERT_TRUE(LoadActiveAdsFromFile(file_, shown, &state, nullptr));
    const TXAdItem* s = FindCollection(shown, "ads")->GetItem(0);
    EXPECT_EQ(s->JpegData.DataString(), ad->JpegData.DataString());
    EXPECT_EQ(s->SpecialData.DataString().size(), 0u);  // not read, not shown
    EXPECT_EQ(s->BSpecialData.DataString().size(), 0u);
}

TEST_F(AdsCacheTest, BuiltinDataAndCacheAreNotTakenForEachOther)
{
    // Built-in data written as the cache file is refused, with error code 12.
    adstest::WriteFile(file_, BuiltinAdsData());
    TXAdv adv;
    EXPECT_FALSE(LoadActiveAdsFromFile(file_, adv, nullptr, nullptr));
    EXPECT_EQ(XError.GetCode(), 12);

    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
    TMemoryStream cacheAsBuiltin(adstest::ReadFile(file_));
    // With the built-in option set, the stream must be built-in data: the real cache's bytes are
    // refused, while BuiltinAdsData is read.
    SetAdsBuiltinOption(true);
    EXPECT_FALSE(LoadActiveAdsFromStream(cacheAsBuiltin, adv, nullptr, nullptr));
    TMemoryStream builtin(BuiltinAdsData());
    EXPECT_TRUE(LoadActiveAdsFromStream(builtin, adv, nullptr, nullptr)) << XError.GetMessage();
}

TEST_F(AdsCacheTest, ADamagedOrMissingCacheFallsBackToTheBuiltinData)
{
    // Three bad caches, in turn: an empty file, text that is no container, and no file at all
    // (nullptr removes it). In each case LoadAds still succeeds from the built-in stream, the
    // header template's Flags become AdvBuiltinOption, and the rotation finds a type-1 fallback
    // ad.
    for (const char* bytes : std::initializer_list<const char*>{"", "not a container at all", nullptr}) {
        if (bytes) adstest::WriteFile(file_, bytes);
        else std::remove(file_.c_str());
        TMemoryStream builtin(BuiltinAdsData());
        TXAdv adv;
        ASSERT_TRUE(LoadAds(builtin, file_, adv, nullptr, nullptr)) << XError.GetMessage();
        EXPECT_EQ(AdsFileHeaderTemplate().Flags, AdvBuiltinOption);
        TXAdCollection* c = FindCollection(adv, "ads");
        ASSERT_NE(c, nullptr);
        TXAdItem* fallback = SelectNextAd(*c);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->AdType, 1u);
    }
    // Once a real cache exists, LoadAds takes it: Flags return to 0 and "spring" is found.
    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
    TMemoryStream builtin(BuiltinAdsData());
    TXAdv adv;
    ASSERT_TRUE(LoadAds(builtin, file_, adv, nullptr, nullptr));
    EXPECT_EQ(AdsFileHeaderTemplate().Flags, 0u);
    EXPECT_NE(FindCollection(adv, "ads")->FindAd("spring"), nullptr);
}

TEST_F(AdsCacheTest, AFailedSaveLeavesTheOldFile)
{
    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
    const std::string old = adstest::ReadFile(file_);
    // A large picture and a file size limit below it: the write of the new file fails.
    TXAdItem* big = AddAd(*FindCollection(adv_, "ads"), "big", 0, "");
    // 2 << 20 gives 2,097,152 bytes of varying content, which is far above the limit set below.
    std::string noise(2 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    big->JpegData.WriteString(noise);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so a write past RLIMIT_FSIZE fails instead of ending the process; the
    // limit and the handler are both restored right after the save.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit is the old file's size plus 4096 bytes: enough room for a file like the old one,
    // but not for one that carries the 2 MiB picture.
    small.rlim_cur = old.size() + 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = SaveAdsFile(file_, adv_, nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    // The file is byte for byte the old one, so the failed save did not replace it.
    EXPECT_EQ(adstest::ReadFile(file_), old);
}

TEST_F(AdsCacheTest, AReloadBringsAShownAnnouncementBack)
{
    SetAdsProgramVersion("1.0.0.0");
    TXAdItem* note = AddAd(*FindCollection(adv_, "ads"), "release", 7, Jpeg(240, 65, 0x00FF00));
    note->Version = "2.0.0.0";
    ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
    TMemoryStream builtin(BuiltinAdsData());
    TXAdv adv;
    TXAdvIni state;
    ASSERT_TRUE(LoadAds(builtin, file_, adv, &state, nullptr));
    TXAdCollection* c = FindCollection(adv, "ads");
    c->FindAd("release")->FirstShow = 46000;  // shown once
    // SaveAdState records the FirstShow in state, and the next LoadAds applies it, so the note is
    // not eligible.
    SaveAdState(&state, adv);
    ASSERT_TRUE(LoadAds(builtin, file_, adv, &state, nullptr));
    c = FindCollection(adv, "ads");
    ASSERT_NE(c->FindAd("release"), nullptr);  // kept, without media
    EXPECT_FALSE(IsEligible(*c->FindAd("release")));
    // ReloadAds brings the note back as eligible and with its media, unlike the plain LoadAds
    // above.
    ASSERT_TRUE(ReloadAds(builtin, file_, adv, &state, nullptr));
    c = FindCollection(adv, "ads");
    EXPECT_TRUE(IsEligible(*c->FindAd("release")));
    EXPECT_TRUE(HasMedia(*c->FindAd("release")));
    SetAdsProgramVersion("");
}

}  // namespace
