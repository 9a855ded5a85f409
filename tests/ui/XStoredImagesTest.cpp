// Stored images: each graphic class loads from an item's bytes, an item round-trips through
// object text with its two binary blocks, copies and the bounds of LoadImage.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>

#include "foundation/XObjectText.h"
#include "foundation/gui/XPicture.h"
#include "ui/XGraphicClasses.h"
#include "ui/XStoredImages.h"

namespace {

std::string Encoded(const QImage& image, const char* format)
{
    // Encodes image into an in-memory buffer in the named format. A failed save is reported with
    // its format, and whatever bytes were written are still returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

QImage Sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // Paints the left w/2 columns blue over the red fill; a 12-pixel image has columns 0-5 blue
    // and 6-11 red.
    for (int x = 0; x < w / 2; ++x)
        for (int y = 0; y < h; ++y) image.setPixel(x, y, qRgb(20, 60, 220));
    return image;
}

TXImageItem* AddItem(TXImageCollection& images, const std::string& name, const std::string& cls,
                     const std::string& bytes)
{
    // Add returns a generic item, which is cast to the image item it creates here; the bytes go
    // into the item's Image stream.
    auto* item = static_cast<TXImageItem*>(images.Add());
    item->Name = name;
    item->ImageClass = cls;
    item->Image().WriteString(bytes);
    return item;
}

TEST(XStoredImages, EachImageClassLoadsIntoAPicture)
{
    struct Case {
        const char* Class;
        std::string Bytes;
        int Width;  // 0: loads nothing visible
        const TClassInfo* Made;
    };
    // The string length 27 keeps the embedded zero bytes. These bytes load, but the picture is 0
    // wide.
    const Case cases[] = {
        {"TBitmap", Encoded(Sample(12, 7), "BMP"), 12, &TBitmap::StaticClass()},
        {"TIcon", Encoded(Sample(16, 16), "ICO"), 16, &TIcon::StaticClass()},
        {"TJPEGImage", Encoded(Sample(20, 10), "JPG"), 20, &TJPEGImage::StaticClass()},
        {"TMetafile", std::string("\x01\x00\x00\x00 some metafile records", 27), 0, &TMetafile::StaticClass()},
    };
    TXStoredImages stored;
    // Items are added in table order, so index i matches cases[i].
    for (const Case& c : cases) AddItem(stored.Images(), c.Class, c.Class, c.Bytes);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Class);
        TPicture picture;
        ASSERT_TRUE(stored.Images().LoadImage(i, picture));
        ASSERT_NE(picture.Graphic(), nullptr);
        // Comparing class info addresses demands the exact class, not a subclass.
        EXPECT_EQ(&picture.Graphic()->ClassType(), c.Made);
        EXPECT_EQ(picture.Width(), c.Width);
        if (c.Width > 0) {
            const QImage image = picture.Graphic()->ToImage();
            // Left half blue, right half red (JPEG within its loss).
            EXPECT_LT(qRed(image.pixel(1, 1)), 80);
            EXPECT_GT(qBlue(image.pixel(1, 1)), 160);
            EXPECT_GT(qRed(image.pixel(c.Width - 2, 1)), 160);
        }
    }
}

TEST(XStoredImages, LoadImageRefusesWhatItCannotLoad)
{
    TXStoredImages stored;
    // Only item 0 can load. The others test empty bytes, an unknown class name, a class that is
    // not a graphic, and broken data.
    AddItem(stored.Images(), "bmp", "TBitmap", Encoded(Sample(4, 4), "BMP"));
    AddItem(stored.Images(), "empty", "TBitmap", "");
    AddItem(stored.Images(), "unknown class", "TNoSuchGraphic", "abc");
    AddItem(stored.Images(), "no graphic", "TXStoredImages", "abc");
    AddItem(stored.Images(), "bad jpeg", "TJPEGImage", "\xFF\xD8\xFF\xE0 broken");
    AddItem(stored.Images(), "bad icon", "TIcon", "not an icon");
    TPicture picture;
    EXPECT_FALSE(stored.Images().LoadImage(-1, picture));
    EXPECT_FALSE(stored.Images().LoadImage(stored.Images().Count(), picture));  // index equal to the count
    for (int i = 1; i < stored.Images().Count(); ++i)
        EXPECT_FALSE(stored.Images().LoadImage(i, picture)) << stored.Images().GetItem(i)->Name;
    // Failed loads leave the picture without a graphic, and it can still load afterwards.
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_TRUE(stored.Images().LoadImage(0, picture));
    EXPECT_EQ(picture.Width(), 4);
}

TEST(XStoredImages, ItemsRoundTripThroughObjectText)
{
    TXStoredImages stored;
    stored.SetName("TrayImages");
    const std::string bmp = Encoded(Sample(5, 3), "BMP");
    TXImageItem* a = AddItem(stored.Images(), "Normal", "TBitmap", bmp);
    a->XFilter = "Bitmaps|*.bmp";
    // The region bytes include a zero byte, so the length is given explicitly.
    a->Rgn().WriteString(std::string("\x00\x01\x02\xFF region", 11));
    AddItem(stored.Images(), "Empty", "TIcon", "");

    std::string text;
    ComponentToString(stored, text);
    // The text must hold both binary blocks, IData and RData.
    EXPECT_NE(text.find("IData"), std::string::npos);
    EXPECT_NE(text.find("RData"), std::string::npos);
    // StringToComponent is given no owner, so the unique_ptr owns the result.
    std::unique_ptr<TComponent> back(StringToComponent(text, nullptr));
    auto* copy = dynamic_cast<TXStoredImages*>(back.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Images().Count(), 2);
    const TXImageItem* b = copy->Images().GetItem(0);
    EXPECT_EQ(b->Name, "Normal");
    EXPECT_EQ(b->ImageClass, "TBitmap");
    EXPECT_EQ(b->XFilter, "Bitmaps|*.bmp");
    EXPECT_EQ(b->Image().DataString(), bmp);
    EXPECT_EQ(b->Rgn().DataString(), std::string("\x00\x01\x02\xFF region", 11));
    // An empty image stays empty after the round trip.
    EXPECT_EQ(copy->Images().GetItem(1)->Image().Size(), 0);
    TPicture picture;
    EXPECT_TRUE(copy->Images().LoadImage(0, picture));
    EXPECT_EQ(picture.Width(), 5);
}

TEST(XStoredImages, AddCopyCopiesTheItemAndNamesIt)
{
    TXImageCollection images;
    // A null source adds nothing and returns false.
    EXPECT_FALSE(images.AddCopy(nullptr, "x"));
    EXPECT_EQ(images.Count(), 0);
    TXImageItem* src = AddItem(images, "Source", "TJPEGImage", "jpeg bytes");
    src->Rgn().WriteString("rgn");
    src->XFilter = "filter";
    ASSERT_TRUE(images.AddCopy(src, "Copy"));
    // An empty name keeps the source's name; the copies are appended after the source, so this one
    // is item 2, named "Source".
    ASSERT_TRUE(images.AddCopy(src, ""));
    ASSERT_EQ(images.Count(), 3);
    const TXImageItem* copy = images.GetItem(1);
    EXPECT_EQ(copy->Name, "Copy");
    EXPECT_EQ(copy->ImageClass, "TJPEGImage");
    EXPECT_EQ(copy->Image().DataString(), "jpeg bytes");
    EXPECT_EQ(copy->Rgn().DataString(), "rgn");
    EXPECT_EQ(images.GetItem(2)->Name, "Source");
    // The copy holds bytes of its own.
    src->Image().WriteString(" more");
    EXPECT_EQ(copy->Image().DataString(), "jpeg bytes");
}

TEST(XStoredImages, GraphicsWriteBackTheBytesTheyRead)
{
    const std::string jpeg = Encoded(Sample(8, 8), "JPG");
    TMemoryStream in(jpeg);
    TJPEGImage image;
    // The bytes saved back must equal the bytes loaded, exactly.
    image.LoadFromStream(in);
    TMemoryStream out;
    image.SaveToStream(out);
    EXPECT_EQ(out.DataString(), jpeg);

    TMemoryStream meta(std::string("EMF data"));
    TMetafile metafile;
    metafile.LoadFromStream(meta);
    // Data it cannot read leaves the metafile empty, yet saving returns the original bytes.
    EXPECT_TRUE(metafile.Empty());
    TMemoryStream metaOut;
    metafile.SaveToStream(metaOut);
    EXPECT_EQ(metaOut.DataString(), "EMF data");

    TPicture picture;
    // The picture holds a TJPEGImage afterwards and reports its width of 8.
    picture.SetGraphic(&image);
    ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 8);
}

}  // namespace
