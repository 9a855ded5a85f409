// The built-in ad stands for the ads until the first download: a picture with the program's
// name and its line in the current language, not an empty band that reads as a failed load.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <string>

#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XStreams.h"
#include "support/Screens.h"
#include "ui/XAdItem.h"
#include "ui/XAdvFiler.h"
#include "ui/XAdvLoad.h"
#include "ui/XJpegDecode.h"

namespace {

// The built-in ad's picture.
TJpegPixels BuiltinPicture()
{
    TMemoryStream builtin(BuiltinAdsData());
    TXAdv adv;
    TJpegPixels pixels;
    SetAdsBuiltinOption(true);
    if (!LoadActiveAdsFromStream(builtin, adv, nullptr, nullptr)) return pixels;
    const TXAdCollection* ads = FindCollection(adv, "ads");
    if (!ads || ads->Count() == 0) return pixels;
    const std::string& jpeg = ads->GetItem(0)->JpegData.DataString();
    std::string reason;
    (void)DecodeJpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), pixels, reason);
    return pixels;
}

// Pixels close to white (the texts) in rows [top, bottom) of the picture.
int WhitePixels(const TJpegPixels& p, uint32_t top, uint32_t bottom)
{
    int count = 0;
    for (uint32_t y = top; y < bottom && y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const uint8_t* px = &p.Bgra[(size_t(y) * p.Width + x) * 4];
            count += px[0] > 200 && px[1] > 200 && px[2] > 200;
        }
    return count;
}

TEST(BuiltinAd, ShowsTheProgramsNameAndTheLanguagesLine)
{
    Lg.Clear();
    const TJpegPixels bare = BuiltinPicture();
    ASSERT_EQ(bare.Width, 240u);
    ASSERT_EQ(bare.Height, 65u);
    EXPECT_GT(WhitePixels(bare, 4, 38), 150) << "the name";
    EXPECT_EQ(WhitePixels(bare, 40, 60), 0) << "no line without a language";

    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    ASSERT_FALSE(Lg.Txt(xkey::BuiltinAdLine).empty());
    const TJpegPixels english = BuiltinPicture();
    EXPECT_GT(WhitePixels(english, 4, 38), 150);
    EXPECT_GT(WhitePixels(english, 40, 60), 100) << "the line";

    QImage image(reinterpret_cast<const uchar*>(english.Bgra.data()), int(english.Width), int(english.Height),
                 QImage::Format_ARGB32);
    QLabel shown;
    shown.setPixmap(QPixmap::fromImage(image.copy()));
    shown.resize(int(english.Width), int(english.Height));
    EXPECT_TRUE(qbtest::SaveScreen(shown, "BuiltinAd", "Picture"));
    Lg.Clear();
}

}  // namespace
