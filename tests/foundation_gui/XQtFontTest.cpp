/*
 * Checks the conversions between the library's colours and fonts and Qt's: TColor values and
 * palette indices to QColor and back, a TXFont description to a QFont and back through
 * AssignQFont, and the shared font and bitmap that InitXGraphics sets up. Each font test builds a
 * TXFont at a given pixels-per-inch, converts it and compares fields. The caching test relies on
 * FontToQFont storing its QFont as the font's handle until a setter clears it.
 */
#include "foundation/gui/XQtFont.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XPicture.h"
#include "foundation/gui/XQtColors.h"

namespace {

TEST(XQtColors, ClassLibraryColoursTable)
{
    // Each role gets a distinct colour, so a case passes only if the right palette entry was read.
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::Button, QColor(10, 11, 12));
    const struct {
        TColor color;
        QColor expected;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x00123456, QColor(0x56, 0x34, 0x12)},
        {clWindowText, QColor(1, 2, 3)},
        {static_cast<TColor>(0x80000005u), QColor(4, 5, 6)},   // window
        {static_cast<TColor>(0x8000000Du), QColor(7, 8, 9)},   // highlight
        {static_cast<TColor>(0x8000000Fu), QColor(10, 11, 12)},  // button face
        {static_cast<TColor>(0x800000EEu), QColor(1, 2, 3)},   // unknown index: window text
        {clNone, QColor(Qt::transparent)},
    };
    // The low byte of a TColor is red and the third byte is blue, so 0x00123456 gives red 0x56,
    // green 0x34 and blue 0x12. Values with the top bit set pick a palette role by their low byte,
    // and an index the table does not know falls back to window text. The hex value is printed on
    // failure.
    for (const auto& c : cases) EXPECT_EQ(ColorToQColor(c.color, palette), c.expected) << std::hex << c.color;
    // clDefault means no colour at all and yields an invalid QColor, unlike clNone, which gives
    // transparent.
    EXPECT_FALSE(ColorToQColor(clDefault, palette).isValid());
    // Without a palette argument the application's palette is read.
    EXPECT_EQ(ColorToQColor(clWindowText), QGuiApplication::palette().color(QPalette::WindowText));

    EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12)), 0x00123456);
    // Alpha is dropped: a nearly transparent red still gives 0x000000FF.
    EXPECT_EQ(QColorToColor(QColor(255, 0, 0, 10)), 0x000000FF);
    // An invalid QColor maps back to clDefault, the inverse of the invalid result above.
    EXPECT_EQ(QColorToColor(QColor()), clDefault);
}

// The grey-text index is not taken from the disabled text role, which is set to 200 here and
// appears in neither result. Both expected values lie about 57% of the way from the window colour
// to the text colour: 255 towards 0 gives 109, and 30 towards 255 gives 159, so the grey differs
// from both light and dark windows.
TEST(XQtColors, GreyTextStaysReadableOnTheWindowColour)
{
    const auto grey = static_cast<TColor>(0x80000011u);
    struct Case {
        QColor Text, Window, Expected;
    };
    for (const Case& c : {Case{Qt::black, Qt::white, QColor(109, 109, 109)},
                          Case{Qt::white, QColor(30, 30, 30), QColor(159, 159, 159)}}) {
        QPalette palette;
        palette.setColor(QPalette::Text, c.Text);
        palette.setColor(QPalette::Base, c.Window);
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(200, 200, 200));
        EXPECT_EQ(ColorToQColor(grey, palette), c.Expected) << c.Text.name().toStdString();
    }
}

TEST(XQtFont, QFontOfTheDescription)
{
    // At 96 pixels per inch the default description gives an 11-pixel font with the application's
    // family, normal weight, no italic and the window-text colour.
    TXFont font(96);
    QFont q = FontToQFont(font);
    EXPECT_EQ(q.pixelSize(), 11);
    EXPECT_EQ(q.family(), QGuiApplication::font().family());  // "Default"
    EXPECT_EQ(q.weight(), QFont::Normal);
    EXPECT_FALSE(q.italic());
    EXPECT_EQ(FontColor(font), QGuiApplication::palette().color(QPalette::WindowText));

    // The name is held in the code page, so the single byte \xe4 must reach Qt as the two-byte
    // UTF-8 form of the same character.
    font.SetName("Test Sans \xe4");
    font.SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsItalic) | FontStyleBit(fsUnderline) | FontStyleBit(fsStrikeOut));
    font.SetPitch(fpFixed);
    font.SetAliasing(TXAliasing::faNone);
    font.SetColor(0x000080);
    q = FontToQFont(font);
    EXPECT_EQ(q.families().value(0), QString::fromUtf8("Test Sans \xc3\xa4"));
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_TRUE(q.strikeOut());
    EXPECT_TRUE(q.fixedPitch());
    EXPECT_EQ(q.styleStrategy(), QFont::NoAntialias);
    EXPECT_EQ(FontColor(font), QColor(0x80, 0, 0));

    // Weights above 1000 are clamped to Qt's maximum.
    font.SetWeight(1500);
    EXPECT_EQ(FontToQFont(font).weight(), 1000);
    font.SetWeight(300);
    EXPECT_EQ(FontToQFont(font).weight(), 300);  // a weight of its own wins over the bold style
}

// FontToQFont stores the QFont it builds as the font's handle, so a second call leaves the same
// handle in place. SetSize drops it, and the next call rebuilds at the new size: 12 points at 96
// ppi is 12 × 96 / 72 = 16 pixels. The lock count back at 0 shows that conversion leaves the font
// unlocked.
TEST(XQtFont, TheQFontIsKeptUntilTheNextChange)
{
    TXFont font(96);
    EXPECT_EQ(font.Handle(), nullptr);
    FontToQFont(font);
    const TXFontHandle* first = font.Handle();
    ASSERT_NE(first, nullptr);
    FontToQFont(font);
    EXPECT_EQ(font.Handle(), first);
    font.SetSize(12);
    EXPECT_EQ(font.Handle(), nullptr);
    EXPECT_EQ(FontToQFont(font).pixelSize(), 16);
    EXPECT_EQ(font.LockCount(), 0);
}

TEST(XQtFont, RoundTripThroughQFont)
{
    TXFont font(96);
    font.SetHeight(-15);
    font.SetName("Round Trip");
    font.SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsUnderline));
    font.SetPitch(fpFixed);
    font.SetColor(0x00204060);
    const QFont q = FontToQFont(font);

    // The copy uses the same 96 pixels per inch, so the height can come back unchanged.
    TXFont back(96);
    int changes = 0;
    // Counting notifications shows that AssignQFont sets every field under a single change
    // notification rather than one per field.
    back.OnChange = [&](TObject*) { ++changes; };
    AssignQFont(back, q, FontColor(font), 96);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(back.Height(), -15);
    EXPECT_EQ(back.Name(), "Round Trip");
    EXPECT_EQ(back.Style(), font.Style());
    EXPECT_EQ(back.Pitch(), fpFixed);
    EXPECT_EQ(back.Color(), 0x00204060);
    // Weight and aliasing were never set on the source, so they come back at their defaults of 0
    // and faDefault.
    EXPECT_EQ(back.Weight(), 0);
    EXPECT_EQ(back.Aliasing(), TXAliasing::faDefault);
    EXPECT_EQ(back.LockCount(), 0);
}

TEST(XQtFont, AssignAcrossResolutionsKeepsThePointSize)
{
    QFont points("Points");
    points.setPointSize(10);
    TXFont large(120);
    // The last argument is the resolution the QFont was made for. A 10-point font keeps its size
    // in points, and at 120 ppi that is 10 × 120 / 72 ≈ 16.7, stored as a height of -17 pixels.
    AssignQFont(large, points, QColor(), 96);
    EXPECT_EQ(large.Size(), 10);
    EXPECT_EQ(large.Height(), -17);
    EXPECT_EQ(large.Color(), clWindowText);  // no colour given: the window text

    QFont pixels("Pixels");
    pixels.setPixelSize(13);
    TXFont same(96);
    // A pixel-sized QFont at the same resolution keeps its pixel height, and black converts to
    // TColor 0.
    AssignQFont(same, pixels, Qt::black, 96);
    EXPECT_EQ(same.Height(), -13);
    EXPECT_EQ(same.Color(), 0);
    TXFont other(144);
    // Across resolutions the pixel size goes through points: 13 pixels at 96 ppi is 9.75 points,
    // rounded to 10, and 10 points at 144 ppi is 20 pixels.
    AssignQFont(other, pixels, Qt::black, 96);
    EXPECT_EQ(other.Size(), 10);
    EXPECT_EQ(other.Height(), -20);
}

TEST(XQtFont, InitMakesTheSharedFontAndBitmap)
{
    // InitXGraphics measures the screen and builds the process-wide font and bitmap, and
    // SharedXFont returns the same instance on each call.
    InitXGraphics();
    EXPECT_GT(ScreenPixelsPerInch, 0);
    EXPECT_EQ(SharedXFont().PixelsPerInch(), ScreenPixelsPerInch);
    EXPECT_EQ(&SharedXFont(), &SharedXFont());
    EXPECT_EQ(SharedXBitmap().PixelFormat(), pf32bit);
    // Once the bitmap has a size its image has the 32-bit ARGB32 format. The size is then set back
    // to zero so the shared bitmap is left empty for the tests that follow.
    SharedXBitmap().SetSize(100, 100);
    EXPECT_EQ(SharedXBitmap().Image().format(), QImage::Format_ARGB32);
    SharedXBitmap().SetSize(0, 0);
}

}  // namespace
