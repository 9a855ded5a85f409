// The online update of the ads against a query server (python's http.server reached through
// the clients' routes to 127.0.0.1): the feed read in update mode, the pictures downloaded,
// the cache written only when everything arrived.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "foundation/XErrors.h"
#include "foundation/XServerList.h"
#include "foundation/XTagDates.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "ui/XAdvFeed.h"
#include "ui/XAdvFiler.h"
#include "ui/XAdvIni.h"
#include "ui/XAdvLoad.h"
#include "ui/XCgiDownloadDialog.h"
#include "foundation/XSysUtils.h"
#include "ui/XProxySettings.h"

namespace {

using adstest::Jpeg;

// Wraps data in the server's answer shape: a cgi_status with code 1 and format 0, then the data in
// cgi_data.
std::string Answer(const std::string& data)
{
    return "<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data>" + data + "</cgi_data>";
}

// Builds the feed. It has a ping with interval 3 and the collection's size. It changes ad "old"
// with update 2 (above the cached 1), a new picture URL, an escaped hint and show_sec. It adds ad
// "fresh" (format 1, type 3) with a movie URL, a normal and a large picture, an escaped link, a
// rectangle and an expiry. The two parameters let a test point the pictures at good or broken
// URLs.
std::string Feed(const std::string& newPicture, const std::string& freshLarge)
{
    return "<ping>\r\n<interval>3</interval>\r\n<start>0</start>\r\n<expires>0</expires>\r\n</ping>\r\n"
           "<ads>\r\n<adsdata>\r\n<width>240</width>\r\n<height>65</height>\r\n</adsdata>\r\n"
           "<ad name=\"old\">\r\n<update>2</update>\r\n<format>0</format>\r\n<type>0</type>\r\n"
           "<jpeg_url>" + newPicture + "</jpeg_url>\r\n<hint>New &amp; better</hint>\r\n"
           "<show_sec>3000000</show_sec>\r\n</ad>\r\n"
           "<ad name=\"fresh\">\r\n<update>1</update>\r\n<format>1</format>\r\n<type>3</type>\r\n"
           "<url>/movie.swf</url>\r\n<jpeg_url>/fresh.jpg</jpeg_url>\r\n<bjpeg_url>" + freshLarge +
           "</bjpeg_url>\r\n<jpeg_link>https://example.org/?a=1&amp;b=2</jpeg_link>\r\n"
           "<brect>0,0,300,120</brect>\r\n<expires>31.12.2099</expires>\r\n</ad>\r\n</ads>\r\n";
}

// Records the pauses and resumptions of the panel it stands for.
class TRecordingPanel : public IXAdvPanelLink {
public:
    // Each Pause and Resume in the order they came; ExpectPanelsResumed checks the first and the
    // last.
    std::vector<std::string> Calls;
    void Pause(int reason) override { Calls.push_back("pause " + std::to_string(reason)); }
    void Resume(int reason) override { Calls.push_back("resume " + std::to_string(reason)); }
    // Ties this panel to the collection "ads".
    std::string AdvCollectionName() const override { return "ads"; }
    void AdvGone() override {}
};

class AdsUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server_.Start()) GTEST_SKIP() << server_.Error();
        CardModeActive = false;
        ReloadProxySettings();
        XError.Clear();
        FlashAvailable = false;
        SetAdsBuiltinOption(false);
        file_ = root_.Path() + "qb.adv";
        dialog_.ShowDialog = false;
        dialog_.SilentError = true;
        dialog_.ConnectTo = {"www.alpha.test:80:127.0.0.1:" + std::to_string(server_.Port()),
                             "www.dead.test:80:127.0.0.1:" + std::to_string(dead_.Port())};
        savedDefaults_.Assign(&DefaultServers());
        DefaultServers().Clear();
        DefaultServers().Add()->Domain = "dead.test";
        servers_.Add()->Domain = "alpha.test";

        // The cache starts with one ad "old" at update 1 with a picture and a known ping stamp.
        // Its bytes are kept in before_, so a test can show that a failed or unneeded update wrote
        // nothing.
        adv_.RegisterPanel(&panel_);
        adv_.AdvData().AppIdent = AdsAppIdent;
        adv_.AdvData().cid = "c1";
        TXAdCollection* c = FindCollection(adv_, "ads");
        TXAdItem* old = adstest::AddAd(*c, "old", 0, Jpeg(240, 65, 0x0000FF));
        old->Update = 1;
        adv_.AdvData().Ping()->TimeStamp = Stamp("10.12.2026", "08:00");
        ASSERT_TRUE(SaveAdsFile(file_, adv_, nullptr));
        before_ = adstest::ReadFile(file_);

        newPicture_ = Jpeg(240, 65, 0xFF0000);
        fresh_ = Jpeg(240, 65, 0x00FF00);
        freshLarge_ = Jpeg(300, 120, 0x00FFFF);
        server_.AddFile("new.jpg", newPicture_);
        server_.AddFile("fresh.jpg", fresh_);
        server_.AddFile("fresh-large.jpg", freshLarge_);
        // The date answer lies after the cache's stamp, so by default an update is due.
        server_.SetAnswer("adv.cgi.date", Answer("<date>14.12.2026</date><time>10:30</time>"));
    }
    void TearDown() override
    {
        DefaultServers().Assign(&savedDefaults_);
        SetAdsBuiltinOption(false);
    }

    // Parses a tag date and a tag time and adds them into one TDateTime; a parse that fails is a
    // test failure, and 0 is used for that part.
    static TDateTime Stamp(const std::string& date, const std::string& time)
    {
        TDateTime d = 0, t = 0;
        EXPECT_TRUE(TagStrToDate(date, d));
        EXPECT_TRUE(TagStrToTime(time, t));
        return d + t;
    }
    bool Update()
    {
        // A new built-in stream is built on each call and passed to UpdateAds with the dialog and
        // servers_.
        TMemoryStream builtin(BuiltinAdsData());
        return UpdateAds(builtin, file_, adv_, &state_, dialog_, servers_);
    }
    void ExpectCacheUnchanged() { EXPECT_EQ(adstest::ReadFile(file_), before_); }
    void ExpectPanelsResumed()
    {
        ASSERT_GE(panel_.Calls.size(), 2u);
        EXPECT_EQ(panel_.Calls.front(), "pause 0");
        EXPECT_EQ(panel_.Calls.back(), "resume 0");
    }

    qbtest::TempRoot root_;
    qbtest::THttpTestServer server_;
    const qbtest::THeldPort dead_;  // where nobody answers
    TXCgiDownloadDialog dialog_;
    TXServerCollection servers_, savedDefaults_;
    TRecordingPanel panel_;
    TXAdv adv_;
    TXAdvIni state_;
    std::string file_, before_, newPicture_, fresh_, freshLarge_;
};

TEST_F(AdsUpdateTest, NewAdsAndPicturesAreSavedWithTheServersDate)
{
    server_.SetAnswer("adv.cgi", Answer(Feed("/new.jpg", "http://www.alpha.test/fresh-large.jpg")));
    ASSERT_TRUE(Update()) << XError.GetMessage();
    ExpectPanelsResumed();

    TXAdv cache;
    ASSERT_TRUE(LoadAllAdsFromFile(file_, cache, nullptr)) << XError.GetMessage();
    // The saved stamp is the date and time the server answered, not the cache's old one.
    EXPECT_DOUBLE_EQ(cache.AdvData().Ping()->TimeStamp, Stamp("14.12.2026", "10:30"));
    EXPECT_EQ(cache.AdvData().Ping()->PingInterval, 3);
    TXAdCollection* c = FindCollection(cache, "ads");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Count(), 2);
    const TXAdItem* old = c->FindAd("old");
    EXPECT_EQ(old->Update, 2u);
    EXPECT_EQ(old->JpegData.DataString(), newPicture_);
    EXPECT_EQ(old->Hint, "New &amp; better");  // the hint is taken as it stands
    EXPECT_EQ(old->ShowSec, 3000000u);
    const TXAdItem* fresh = c->FindAd("fresh");
    EXPECT_EQ(fresh->JpegData.DataString(), fresh_);
    EXPECT_EQ(fresh->BJpegData.DataString(), freshLarge_);
    // The special data stay empty because FlashAvailable is false.
    EXPECT_EQ(fresh->SpecialData.DataString().size(), 0u);  // no Flash: the movie is not fetched
    EXPECT_EQ(fresh->JpegLink, "https://example.org/?a=1&b=2");
    EXPECT_EQ(fresh->AdType, 3u);

    // The ads on show are the new ones.
    TXAdCollection* shown = FindCollection(adv_, "ads");
    ASSERT_NE(shown->FindAd("fresh"), nullptr);
    EXPECT_EQ(shown->FindAd("old")->JpegData.DataString(), newPicture_);

    // The queries carried the advertiser, the program and the language.
    const auto requests = server_.Requests();
    // The first query carries test=date and asks only for the date; the second fetches the feed.
    // Both send id, app and lg, in that order.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path, "/cgi-bin/adv.cgi");
    EXPECT_EQ(requests[0].Fields, (std::vector<std::string>{"id=c1", "app=qb5", "lg=0009", "test=date"}));
    EXPECT_EQ(requests[1].Fields, (std::vector<std::string>{"id=c1", "app=qb5", "lg=0009"}));
}

TEST_F(AdsUpdateTest, NothingNewerIsACompletedCheckThatWritesNothing)
{
    // The server's date is earlier than the cache's stamp: the check completes with true, yet the
    // file is not rewritten.
    server_.SetAnswer("adv.cgi.date", Answer("<date>09.12.2026</date><time>10:30</time>"));
    server_.SetAnswer("adv.cgi", Answer(Feed("/new.jpg", "/fresh-large.jpg")));
    EXPECT_TRUE(Update()) << XError.GetMessage();
    ExpectCacheUnchanged();
    ExpectPanelsResumed();
}

// fresh.jpg is removed before the loop, so fresh's normal picture is missing in both cases. Each
// case must return false, leave the file byte for byte as before, resume the panels and keep the
// ads on show unchanged.
TEST_F(AdsUpdateTest, FailuresLeaveTheCacheAsItWas)
{
    struct TCase {
        const char* Why;
        std::string NewPicture, FreshLarge;
        bool Servers;
    };
    const TCase cases[] = {
        {"no server answers", "/new.jpg", "/fresh-large.jpg", false},
        {"no picture arrives", "/missing.jpg", "/missing-large.jpg", true},
    };
    std::remove((server_.FilesDir() + "/fresh.jpg").c_str());
    for (const auto& c : cases) {
        server_.SetAnswer("adv.cgi", Answer(Feed(c.NewPicture, c.FreshLarge)));
        // servers_ is rebuilt and the panel log cleared for each case, so the checks see only this
        // run.
        servers_.Clear();
        servers_.Add()->Domain = c.Servers ? "alpha.test" : "dead.test";
        panel_.Calls.clear();
        EXPECT_FALSE(Update()) << c.Why;
        ExpectCacheUnchanged();
        ExpectPanelsResumed();
        TXAdCollection* shown = FindCollection(adv_, "ads");
        ASSERT_NE(shown->FindAd("old"), nullptr) << c.Why;
        EXPECT_EQ(shown->FindAd("fresh"), nullptr) << c.Why;
    }
}

// Each case first restores the old cache and points old's picture at a URL that fails as the case
// name says. The update still succeeds: old stays as it was (update 1, old picture, no hint) while
// fresh is saved with both pictures.
TEST_F(AdsUpdateTest, AnAdWhosePictureCannotBeFetchedIsSkippedAndTheOthersAreSaved)
{
    const std::string oldPicture = Jpeg(240, 65, 0x0000FF);
    const struct {
        const char* Why;
        std::string NewPicture;
    } cases[] = {
        {"a missing picture", "/missing.jpg"},
        {"a picture cut short", "/cut/new.jpg"},
        {"a picture over the cache's bound", "/getlength/" + std::to_string(AdvMaxMediaBytes + 1) + "/new.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        adstest::WriteFile(file_, before_);
        server_.SetAnswer("adv.cgi", Answer(Feed(c.NewPicture, "/fresh-large.jpg")));
        ASSERT_TRUE(Update()) << XError.GetMessage();
        ExpectPanelsResumed();

        TXAdv cache;
        ASSERT_TRUE(LoadAllAdsFromFile(file_, cache, nullptr)) << XError.GetMessage();
        TXAdCollection* saved = FindCollection(cache, "ads");
        ASSERT_NE(saved, nullptr);
        const TXAdItem* old = saved->FindAd("old");
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->Update, 1u);
        EXPECT_EQ(old->JpegData.DataString(), oldPicture);
        EXPECT_EQ(old->Hint, "");
        const TXAdItem* fresh = saved->FindAd("fresh");
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->JpegData.DataString(), fresh_);
        EXPECT_EQ(fresh->BJpegData.DataString(), freshLarge_);
        // The data's date stays, so the next update asks again for the skipped ad.
        EXPECT_DOUBLE_EQ(cache.AdvData().Ping()->TimeStamp, Stamp("10.12.2026", "08:00"));
    }

    // Once the picture is there, the next update brings the ad.
    server_.SetAnswer("adv.cgi", Answer(Feed("/new.jpg", "/fresh-large.jpg")));
    // With the picture in place, old reaches update 2 and the stamp moves to the server's date.
    ASSERT_TRUE(Update()) << XError.GetMessage();
    TXAdv cache;
    ASSERT_TRUE(LoadAllAdsFromFile(file_, cache, nullptr)) << XError.GetMessage();
    const TXAdItem* old = FindCollection(cache, "ads")->FindAd("old");
    EXPECT_EQ(old->Update, 2u);
    EXPECT_EQ(old->JpegData.DataString(), newPicture_);
    EXPECT_DOUBLE_EQ(cache.AdvData().Ping()->TimeStamp, Stamp("14.12.2026", "10:30"));
}

// The downloads an ad of the feed asks for: the large picture only beside a normal one.
TEST(AdsFeedTest, TheLargePictureNeverTakesTheNormalOnesPlace)
{
    const struct {
        const char* Jpeg;
        const char* Large;
        std::vector<std::string> Files;
    } cases[] = {
        {"/a.jpg", "/b.jpg", {"http://s/a.jpg", "http://s/b.jpg"}},
        {"/a.jpg", "", {"http://s/a.jpg"}},
        {"", "/b.jpg", {}},
        {"", "", {}},
    };
    // Each feed has one ad with a normal and a large picture URL. In update mode, BaseURL is put
    // before the relative URLs, and Files lists the downloads: the large picture only when a
    // normal one is given as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Jpeg) + " " + c.Large);
        TXAdv adv;
        ASSERT_NE(AddCollection(adv, "ads", false), nullptr);
        TXAdvTagFiler filer;
        filer.Mode = flmUpdate;
        filer.Attach(&adv);
        filer.BaseURL = "http://s";
        const std::string feed = std::string("<ads>\r\n<ad name=\"x\">\r\n<update>1</update>\r\n<format>0</format>\r\n") +
                                 "<jpeg_url>" + c.Jpeg + "</jpeg_url>\r\n<bjpeg_url>" + c.Large +
                                 "</bjpeg_url>\r\n<brect>0,0,300,120</brect>\r\n</ad>\r\n</ads>\r\n";
        ASSERT_TRUE(filer.LoadFromString(feed, nullptr, false)) << XError.GetMessage();
        const TXAdItem* ad = FindCollection(adv, "ads")->FindAd("x");
        ASSERT_NE(ad, nullptr);
        std::vector<std::string> files;
        for (int i = 0; i < ad->Files.Count(); ++i) files.push_back(ad->Files.GetItem(i)->URL);
        EXPECT_EQ(files, c.Files);
    }
}

TEST(AdsFeedTest, MoreThan1000AdsFailWithoutRaisingWhenNotAsked)
{
    TXAdv adv;
    TXAdCollection* c = AddCollection(adv, "ads", false);
    ASSERT_NE(c, nullptr);
    // The loop runs for i from 0 to AdvMaxAdsPerCollection inclusive, so the collection holds one
    // ad more than the bound.
    for (int i = 0; i <= AdvMaxAdsPerCollection; ++i) adstest::AddAd(*c, "ad" + std::to_string(i), 0, "");
    TXAdvTagFiler filer;
    filer.Attach(&adv);
    // Group(1) is taken as the filer group that reads the collection's ad texts.
    auto* group = dynamic_cast<TXAdvTagFilerGroup*>(filer.Groups.Group(1));
    ASSERT_NE(group, nullptr);
    XError.Clear();
    TObject* read = nullptr;
    // With raise false, the read returns nullptr, sets xeRead and puts the limit in the message;
    // with raise true, the same read throws.
    EXPECT_NO_THROW(read = group->ReadItemText(c->Items(0), "<format>0</format>", nullptr, false));
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_NE(XError.GetMessage().find("more than 1000 ads"), std::string::npos);
    EXPECT_THROW(group->ReadItemText(c->Items(0), "<format>0</format>", nullptr, true), std::exception);
}

}  // namespace
