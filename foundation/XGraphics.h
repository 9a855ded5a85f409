// Small graphics services without a window system: the font description TXFont that the
// controls share (its window-system font is made on demand by the GUI layer and dropped at
// every change), and the measures of rectangles.
//
// TXFont may be read and changed from several threads when every access is bracketed by
// Lock and Unlock; Assign takes the locks itself (this object first, then the source). The
// rectangle helpers are pure. Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XTypes.h"

// A colour of the class library: 0x00BBGGRR, or a system colour with the high bit set.
using TColor = int32_t;
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
inline constexpr TColor clWindowFrame = static_cast<TColor>(0x80000006u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010u);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012u);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014u);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011u);
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

enum TFontPitch : uint8_t { fpDefault, fpFixed, fpVariable };
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// A set of TFontStyle: bit n = style n.
using TFontStyles = uint8_t;
inline constexpr TFontStyles FontStyleBit(TFontStyle s) { return static_cast<TFontStyles>(1u << s); }

// How the glyphs' edges are smoothed. Scoped, so that its names (faNone above all) can stand
// beside the filter tests' in one file: TXAliasing::faNone.
enum class TXAliasing : uint8_t { faDefault, faNone, faAlias };

extern const TEnumInfo FontPitchInfo;
extern const TEnumInfo FontStyleInfo;
extern const TEnumInfo XAliasingInfo;

// The font of the window system made from a TXFont; the GUI layer derives its own kind.
class TXFontHandle {
public:
    virtual ~TXFontHandle() = default;
};

class TXFont : public TXThreadableObject {
    QB_DECLARE_CLASS(TXFont)
public:
    // At the screen's resolution (ScreenPixelsPerInch, 96 without a screen).
    TXFont();
    // At a resolution of its own.
    explicit TXFont(int32_t pixelsPerInch);

    TColor Color() const { return color_; }
    void SetColor(TColor v);
    int32_t PixelsPerInch() const { return pixelsPerInch_; }
    // Negative: the character height in pixels.
    int32_t Height() const { return height_; }
    void SetHeight(int32_t v);
    // Tenths of a degree.
    int32_t Orientation() const { return orientation_; }
    void SetOrientation(int32_t v);
    // 0 to 1000; values outside are clamped.
    int32_t Weight() const { return weight_; }
    void SetWeight(int32_t v);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch v);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles v);
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t v);
    const std::string& Name() const { return name_; }
    void SetName(const std::string& v);
    TXAliasing Aliasing() const { return aliasing_; }
    void SetAliasing(TXAliasing v);
    // Points: -Height * 72 / pixels per inch; setting it sets Height (rounded as MulDiv).
    int32_t Size() const;
    void SetSize(int32_t points);

    // The window system's font, or nullptr while none has been made since the last change.
    TXFontHandle* Handle() const { return handle_.get(); }
    // Stored by the GUI layer (under Lock); dropped by the next change.
    void SetHandle(std::unique_ptr<TXFontHandle> handle) { handle_ = std::move(handle); }

    // Drops the handle, then fires OnChange (unless an update is pending).
    void Changed() override;
    // From another TXFont: every font field, the point size when the resolutions differ, then
    // the TXObject fields, then Changed. Anything else: the inherited Assign.
    void Assign(const TPersistent* source) override;

    static void Publish(TPublisher<TXFont>& p);

private:
    TColor color_ = clWindowText;
    int32_t pixelsPerInch_;
    int32_t height_;
    int32_t orientation_ = 0;
    int32_t weight_ = 0;
    TFontPitch pitch_ = fpDefault;
    TFontStyles style_ = 0;
    uint8_t charset_ = 1;
    std::string name_ = "Default";
    std::unique_ptr<TXFontHandle> handle_;
    TXAliasing aliasing_ = TXAliasing::faDefault;
};

// True when the rectangle has no width or no height (right - left or bottom - top below 1).
bool RectIsEmpty(const TRect& r);
// right - left, at least 0.
int32_t RectWidth(const TRect& r);
// bottom - top, at least 0.
int32_t RectHeight(const TRect& r);
