/*
 * Tests TXFont, which stores a negative pixel height against a resolution in pixels per inch and
 * derives the point size from it. The tests cover its defaults, its setters, OnChange
 * notification, dropping of the handle, Assign across resolutions and its published property text.
 * A further case checks the TRect width, height and emptiness helpers, including extreme
 * coordinates.
 */
#include "foundation/XGraphics.h"

#include <gtest/gtest.h>

#include "foundation/XAppUtils.h"
#include "foundation/XObjectText.h"

namespace {

TEST(XFont, DefaultsAtTheScreenResolution)
{
    TXFont font;
    EXPECT_EQ(font.PixelsPerInch(), 96);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Weight(), 0);
    EXPECT_EQ(font.Pitch(), fpDefault);
    EXPECT_EQ(font.Style(), 0);
    EXPECT_EQ(font.Charset(), 1);
    EXPECT_EQ(font.Name(), "Default");
    EXPECT_EQ(font.Aliasing(), TXAliasing::faDefault);

    // The default constructor reads the global ScreenPixelsPerInch. The global is set back to 96
    // at once so that other tests see the usual value, while the font keeps 120.
    ScreenPixelsPerInch = 120;
    TXFont large;
    ScreenPixelsPerInch = 96;
    EXPECT_EQ(large.PixelsPerInch(), 120);
    // Size stays 8 at 120 ppi, so the default is a point size rather than a fixed pixel height.
    EXPECT_EQ(large.Size(), 8);
    ASSERT_NE(FindClass("TXFont"), nullptr);
}

TEST(XFont, SizeAndHeight)
{
    // Height is minus size times ppi / 72, rounded to nearest. For example, 8 pt at 96 is 10.67
    // and gives -11, 8 pt at 120 is 13.33 and gives -13, and 9 pt at 144 is exactly 18.
    const struct {
        int32_t ppi, size, height;
    } cases[] = {{96, 8, -11}, {120, 8, -13}, {96, 10, -13}, {144, 9, -18}, {96, 0, 0}, {72, 12, -12}};
    for (const auto& c : cases) {
        TXFont font(c.ppi);
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size << " pt at " << c.ppi;
        EXPECT_EQ(font.Size(), c.size) << c.size << " pt at " << c.ppi;
    }
}

TEST(XFont, SettersCompareFirstClampAndDropTheHandle)
{
    TXFont font(96);
    int changes = 0;
    font.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    };
    // The current values change nothing.
    font.SetColor(clWindowText);
    font.SetHeight(-11);
    font.SetSize(8);
    font.SetOrientation(0);
    font.SetWeight(0);
    font.SetWeight(-5);  // clamped to the current 0
    font.SetPitch(fpDefault);
    font.SetStyle(0);
    font.SetCharset(1);
    font.SetName("Default");
    font.SetAliasing(TXAliasing::faDefault);
    EXPECT_EQ(changes, 0);

    // Weight is clamped to 0..1000, so 1500 stores 1000 and counts one change. Setting 1000 again
    // then changes nothing.
    font.SetWeight(1500);
    EXPECT_EQ(font.Weight(), 1000);
    font.SetWeight(1000);
    EXPECT_EQ(changes, 1);

    font.SetHandle(std::make_unique<TXFontHandle>());
    ASSERT_NE(font.Handle(), nullptr);
    // Setting an unchanged name keeps the handle, while a real change drops it and fires OnChange.
    font.SetName("Default");
    EXPECT_NE(font.Handle(), nullptr);
    font.SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsItalic));
    EXPECT_EQ(font.Handle(), nullptr);
    EXPECT_EQ(changes, 2);

    // Inside an update the handle still goes at once; OnChange waits for the end.
    font.SetHandle(std::make_unique<TXFontHandle>());
    font.BeginUpdate();
    font.SetColor(0x0000FF);
    EXPECT_EQ(font.Handle(), nullptr);
    EXPECT_EQ(changes, 2);
    font.EndUpdate();
    EXPECT_EQ(changes, 3);
}

TEST(XFont, AssignKeepsThePointSizeAcrossResolutions)
{
    TXFont source(96);
    source.SetSize(10);
    source.SetColor(0x123456);
    source.SetOrientation(900);
    source.SetWeight(700);
    source.SetPitch(fpFixed);
    source.SetStyle(FontStyleBit(fsUnderline));
    source.SetCharset(238);
    source.SetName("Mono");
    source.SetAliasing(TXAliasing::faNone);
    source.Text = "text";
    source.TXObject::Name = "not copied";

    TXFont target(120);
    target.SetHandle(std::make_unique<TXFontHandle>());
    int changes = 0;
    target.OnChange = [&](TObject*) { ++changes; };
    // Assign fires OnChange once for all the copied fields and drops the target's handle.
    target.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.Handle(), nullptr);
    EXPECT_EQ(target.Size(), 10);
    // The height is recomputed from the point size at the target's resolution: 10 pt at 120 ppi is
    // 16.67, rounded to -17, not the source's -13.
    EXPECT_EQ(target.Height(), -17);
    EXPECT_EQ(target.Color(), 0x123456);
    EXPECT_EQ(target.Orientation(), 900);
    EXPECT_EQ(target.Weight(), 700);
    EXPECT_EQ(target.Pitch(), fpFixed);
    EXPECT_EQ(target.Style(), FontStyleBit(fsUnderline));
    EXPECT_EQ(target.Charset(), 238);
    EXPECT_EQ(target.Name(), "Mono");
    EXPECT_EQ(target.Aliasing(), TXAliasing::faNone);
    EXPECT_EQ(target.Text, "text");
    EXPECT_EQ(target.TXObject::Name, "");
    // Neither font is left inside an update after Assign.
    EXPECT_EQ(target.LockCount(), 0);
    EXPECT_EQ(source.LockCount(), 0);

    TXFont same(96);
    same.Assign(&source);
    EXPECT_EQ(same.Height(), -13);  // same resolution: the pixel height itself
    // Assigning a font to itself changes nothing.
    same.Assign(&same);
    EXPECT_EQ(same.Height(), -13);
}

TEST(XFont, PublishedProperties)
{
    TXFont font(96);
    font.SetWeight(400);
    font.SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut));
    font.SetName("Sans");
    font.SetAliasing(TXAliasing::faAlias);
    font.SetPitch(fpVariable);
    std::string text;
    WritePropertiesText(font, text, 0);
    // Size is published but not stored: the height holds it.
    EXPECT_EQ(text.find("Size"), std::string::npos) << text;
    EXPECT_NE(text.find("Style = [fsBold, fsStrikeOut]"), std::string::npos) << text;
    EXPECT_NE(text.find("Aliasing = faAlias"), std::string::npos) << text;
    EXPECT_LT(text.find("Color"), text.find("Height"));
    EXPECT_LT(text.find("Height"), text.find("Weight"));
    EXPECT_LT(text.find("Name"), text.find("Aliasing"));

    TOTObject parsed;
    std::string error;
    // The Weight line appended after the written properties overrides the written 400, and
    // applying it clamps it to 1000.
    ASSERT_TRUE(ParseObjectText("object F: TXFont\n" + text + "\n  Weight = 4000\nend\n", parsed, error)) << error;
    TXFont copy(120);
    ApplyObjectTextProperties(copy, parsed.props);
    // The height is applied as stored. -11 from a 96 ppi font stays -11 on a 120 ppi font, because
    // no Size was written to rescale it.
    EXPECT_EQ(copy.Height(), -11);
    EXPECT_EQ(copy.Weight(), 1000);
    EXPECT_EQ(copy.Style(), font.Style());
    EXPECT_EQ(copy.Name(), "Sans");
    EXPECT_EQ(copy.Aliasing(), TXAliasing::faAlias);
    EXPECT_EQ(copy.Pitch(), fpVariable);

    const TPropInfo* size = TXFont::StaticClass().FindProperty("Size");
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(SetPropText(copy, *size, "12"));
    // Setting Size through its property text does rescale: 12 pt at 120 ppi is 20 pixels.
    EXPECT_EQ(copy.Height(), -20);
}

TEST(XGraphics, Rectangles)
{
    // Width and height are Right minus Left and Bottom minus Top, clamped to 0 when not positive.
    // A rect is empty when either of them is 0. The span from INT32_MIN to INT32_MAX yields
    // INT32_MAX instead of overflowing.
    const struct {
        TRect r;
        bool empty;
        int32_t width, height;
    } cases[] = {
        {{0, 0, 10, 5}, false, 10, 5},
        {{10, 0, 5, 5}, true, 0, 5},
        {{0, 10, 5, 5}, true, 5, 0},
        {{3, 3, 3, 4}, true, 0, 1},
        {{-5, -5, -4, -4}, false, 1, 1},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false, INT32_MAX, INT32_MAX},
        {{INT32_MAX, 0, INT32_MIN, 1}, true, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RectIsEmpty(c.r), c.empty) << c.r.Left << "," << c.r.Top << "," << c.r.Right << "," << c.r.Bottom;
        EXPECT_EQ(RectWidth(c.r), c.width) << c.r.Left << "," << c.r.Right;
        EXPECT_EQ(RectHeight(c.r), c.height) << c.r.Top << "," << c.r.Bottom;
    }
}

}  // namespace
