/*
 * Tests how TPicture handles its graphic: replacing it by class, BMP streaming of TBitmap, the
 * Data property that stores the graphic's class name before its bytes, and Assign. TTestGraphic is
 * a second graphic class registered by name, so class switches and copies are checked beyond
 * bitmaps.
 */
#include "foundation/gui/XPicture.h"

#include <gtest/gtest.h>

#include "foundation/XGraphics.h"
#include "foundation/XStreams.h"

// A graphic of another kind, as the icon and JPEG classes will be.
class TTestGraphic : public TGraphic {
    QB_DECLARE_CLASS(TTestGraphic)
public:
    bool Empty() const override { return bytes.empty(); }
    int32_t Width() const override { return 1; }
    int32_t Height() const override { return 1; }
    void LoadFromStream(TStream& stream) override
    {
        // Takes every byte from the current position to the end of the stream.
        bytes.resize(static_cast<size_t>(stream.Size() - stream.Position()));
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    void SaveToStream(TStream& stream) const override { stream.WriteString(bytes); }
    QImage ToImage() const override { return QImage(); }
    // Copies bytes from another TTestGraphic; any other source goes to the base class.
    void Assign(const TPersistent* source) override
    {
        if (auto* t = dynamic_cast<const TTestGraphic*>(source)) {
            bytes = t->bytes;
            return;
        }
        TGraphic::Assign(source);
    }
    std::string bytes;
};
// Registers the class by name with TGraphic as parent, which FindClass("TTestGraphic") below
// relies on.
QB_IMPLEMENT_CLASS(TTestGraphic, TGraphic)

namespace {

QImage Sample()
{
    // One pixel differs from the fill, so a round trip shows both the size and the pixel position.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(2, 1, QColor(200, 100, 50));
    return image;
}

TEST(XPicture, EnsureGraphicClass)
{
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    // Null, the abstract base and a class that is no graphic leave the picture empty and raise no
    // OnChange.
    EnsureGraphicClass(picture, nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EnsureGraphicClass(picture, &TGraphic::StaticClass());  // abstract: nothing to make
    EnsureGraphicClass(picture, &TXFont::StaticClass());    // no graphic
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(changes, 0);

    // A new, empty bitmap is made and OnChange fires once.
    EnsureGraphicClass(picture, FindClass("TBitmap"));
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->Empty());
    EXPECT_EQ(changes, 1);

    // A graphic of the class stays as it is, content and all.
    picture.Bitmap().SetImage(Sample());
    TGraphic* kept = picture.Graphic();
    EnsureGraphicClass(picture, &TBitmap::StaticClass());
    EXPECT_EQ(picture.Graphic(), kept);
    EXPECT_EQ(picture.Width(), 3);

    // Another class replaces the bitmap with an empty graphic of that class.
    EnsureGraphicClass(picture, FindClass("TTestGraphic"));
    ASSERT_NE(dynamic_cast<TTestGraphic*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->Empty());
}

TEST(XPicture, BitmapStreamsAsABmpFile)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetImage(Sample());
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // The bitmap is saved as a BMP file, starting with the BM signature.
    EXPECT_EQ(stream.DataString().substr(0, 2), "BM");

    TBitmap back;
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.Image().pixelColor(2, 1), QColor(200, 100, 50));

    TMemoryStream garbage(std::string("not a bitmap at all"));
    // A failed load throws EInvalidGraphic and leaves the bitmap as it was.
    EXPECT_THROW(back.LoadFromStream(garbage), EInvalidGraphic);
    EXPECT_EQ(back.Width(), 3);  // unchanged

    // Resizing keeps what fits.
    back.SetSize(4, 4);
    EXPECT_EQ(back.Image().pixelColor(2, 1), QColor(200, 100, 50));
    back.SetSize(0, 4);
    EXPECT_TRUE(back.Empty());
}

TEST(XPicture, PictureDataNamesTheGraphicClass)
{
    TPicture picture;
    picture.Bitmap().SetImage(Sample());
    TDefinedProperties props;
    picture.DefineProperties(props);
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].Name, "Data");
    EXPECT_TRUE(props[0].HasData);
    TMemoryStream data;
    props[0].Write(data);
    // The data starts with the class name as one length byte (7) followed by its characters.
    EXPECT_EQ(data.DataString().substr(0, 8), std::string("\x07TBitmap"));

    TPicture back;
    TDefinedProperties backProps;
    back.DefineProperties(backProps);
    data.SetPosition(0);
    backProps[0].Read(data);
    ASSERT_NE(dynamic_cast<TBitmap*>(back.Graphic()), nullptr);
    EXPECT_EQ(back.Graphic()->ToImage().pixelColor(2, 1), QColor(200, 100, 50));

    // Damaged data: an unknown class, a class that is no graphic, a length beyond the data.
    for (const std::string& bad : {std::string("\x05TNone"), std::string("\x06TXFont"),
                                   std::string("\x07TBitmap\xff\xff\xff\x7f" "BM"), std::string("\x07TBitm")}) {
        TMemoryStream s(bad);
        EXPECT_ANY_THROW(backProps[0].Read(s)) << bad;
    }
    // The failed reads keep the graphic read before them.
    EXPECT_NE(back.Graphic(), nullptr);  // the old graphic is kept

    TPicture empty;
    TDefinedProperties emptyProps;
    empty.DefineProperties(emptyProps);
    // A picture without a graphic has no data to write.
    EXPECT_FALSE(emptyProps[0].HasData);
}

TEST(XPicture, AssignCopiesTheGraphic)
{
    TPicture a;
    a.Bitmap().SetImage(Sample());
    TPicture b;
    // Assign gives b its own graphic, so resizing a's afterwards leaves b at width 3.
    b.Assign(&a);
    ASSERT_NE(b.Graphic(), nullptr);
    EXPECT_NE(b.Graphic(), a.Graphic());
    EXPECT_EQ(b.Width(), 3);
    a.Bitmap().SetSize(1, 1);
    EXPECT_EQ(b.Width(), 3);

    TTestGraphic other;
    other.bytes = "xyz";
    b.SetGraphic(&other);
    ASSERT_NE(dynamic_cast<TTestGraphic*>(b.Graphic()), nullptr);
    EXPECT_EQ(static_cast<TTestGraphic*>(b.Graphic())->bytes, "xyz");
    // Assigning null removes the graphic, and the width becomes 0.
    b.Assign(nullptr);
    EXPECT_EQ(b.Graphic(), nullptr);
    EXPECT_EQ(b.Width(), 0);
}

}  // namespace
