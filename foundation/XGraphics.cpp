/*
 * Implements TXFont's fields and published properties, and the rectangle measures. Each setter
 * stores through Store and calls Changed only when the value really differs. Changed drops the
 * window-system handle before the inherited notification, so a handle is not kept past a change to
 * the values it was made from. Height is the stored measure, and Size is derived from it with the
 * font's own pixels per inch. When two fonts differ in resolution, Assign converts through the
 * point size.
 */
#include "foundation/XGraphics.h"

#include <algorithm>

#include "foundation/XAppUtils.h"

// The name lists follow the order of the enum values declared in XGraphics.h.
const TEnumInfo FontPitchInfo{"TFontPitch", {"fpDefault", "fpFixed", "fpVariable"}};
const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo XAliasingInfo{"TXAliasing", {"faDefault", "faNone", "faAlias"}};

QB_IMPLEMENT_CLASS_PUBLISHED(TXFont, TXThreadableObject)

namespace {

// In points; the constructor turns it into a negative pixel height at the font's resolution.
constexpr int32_t kDefaultSize = 8;

// Returns whether the field changed, so a setter given the value it already holds fires no
// Changed.
template <class V>
bool Store(V& field, V value)
{
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

TXFont::TXFont() : TXFont(ScreenPixelsPerInch) {}

// A resolution of zero or below falls back to 96. pixelsPerInch_ is declared before height_, so it
// is already set here; at 144 pixels per inch, 8 points give -MulDiv(8, 144, 72) = -16.
TXFont::TXFont(int32_t pixelsPerInch)
    : pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96), height_(-MulDiv(kDefaultSize, pixelsPerInch_, 72))
{
}

void TXFont::Publish(TPublisher<TXFont>& p)
{
    p.Integer("Color", [](const TXFont& f) { return int64_t(f.Color()); },
              [](TXFont& f, int64_t v) { f.SetColor(static_cast<TColor>(v)); });
    p.Integer("Height", [](const TXFont& f) { return int64_t(f.Height()); },
              [](TXFont& f, int64_t v) { f.SetHeight(static_cast<int32_t>(v)); });
    p.Integer("Orientation", [](const TXFont& f) { return int64_t(f.Orientation()); },
              [](TXFont& f, int64_t v) { f.SetOrientation(static_cast<int32_t>(v)); });
    // Clamped to 0..1000 while still 64 bits wide, so a huge stored number cannot wrap into range
    // through the narrowing cast; SetWeight clamps again.
    p.Integer("Weight", [](const TXFont& f) { return int64_t(f.Weight()); },
              [](TXFont& f, int64_t v) { f.SetWeight(static_cast<int32_t>(std::clamp<int64_t>(v, 0, 1000))); });
    p.Enum("Pitch", FontPitchInfo, [](const TXFont& f) { return int64_t(f.Pitch()); },
           [](TXFont& f, int64_t v) { f.SetPitch(static_cast<TFontPitch>(v)); });
    // Only the four style bits are kept; any higher bits of a stored set are dropped.
    p.Set("Style", FontStyleInfo, [](const TXFont& f) { return int64_t(f.Style()); },
          [](TXFont& f, int64_t v) { f.SetStyle(static_cast<TFontStyles>(v & 0x0F)); });
    p.Integer("Charset", [](const TXFont& f) { return int64_t(f.Charset()); },
              [](TXFont& f, int64_t v) { f.SetCharset(static_cast<uint8_t>(v)); });
    p.String("Name", &TXFont::Name, &TXFont::SetName);
    p.Enum("Aliasing", XAliasingInfo, [](const TXFont& f) { return int64_t(f.Aliasing()); },
           [](TXFont& f, int64_t v) { f.SetAliasing(static_cast<TXAliasing>(v)); });
    // Size can be read and set but is never written, because Height already carries the same
    // value.
    p.Integer("Size", [](const TXFont& f) { return int64_t(f.Size()); },
              [](TXFont& f, int64_t v) { f.SetSize(static_cast<int32_t>(v)); })
        .StoredIf([](const TXFont&) { return false; });
}

void TXFont::SetColor(TColor v)
{
    if (Store(color_, v)) Changed();
}

void TXFont::SetHeight(int32_t v)
{
    if (Store(height_, v)) Changed();
}

void TXFont::SetOrientation(int32_t v)
{
    if (Store(orientation_, v)) Changed();
}

void TXFont::SetWeight(int32_t v)
{
    if (Store(weight_, std::clamp<int32_t>(v, 0, 1000))) Changed();
}

void TXFont::SetPitch(TFontPitch v)
{
    if (Store(pitch_, v)) Changed();
}

void TXFont::SetStyle(TFontStyles v)
{
    if (Store(style_, v)) Changed();
}

void TXFont::SetCharset(uint8_t v)
{
    if (Store(charset_, v)) Changed();
}

void TXFont::SetName(const std::string& v)
{
    if (Store(name_, v)) Changed();
}

void TXFont::SetAliasing(TXAliasing v)
{
    if (Store(aliasing_, v)) Changed();
}

// Negates the height before scaling, so the usual negative height gives a positive size: -16 at
// 144 pixels per inch gives MulDiv(16, 72, 144) = 8.
int32_t TXFont::Size() const { return MulDiv(-height_, 72, pixelsPerInch_); }

// Goes through SetHeight, so a size that maps to the current height fires no change.
void TXFont::SetSize(int32_t points) { SetHeight(-MulDiv(points, pixelsPerInch_, 72)); }

// The handle goes first, so OnChange listeners asking for Handle get nullptr, not a font made from
// the old values.
void TXFont::Changed()
{
    handle_.reset();
    TXThreadableObject::Changed();
}

void TXFont::Assign(const TPersistent* source)
{
    const auto* from = dynamic_cast<const TXFont*>(source);
    if (!from) {
        TXThreadableObject::Assign(source);
        return;
    }
    // Locking does not change the source's value.
    TXFont& src = const_cast<TXFont&>(*from);
    // This object is locked before the source. The source is unlocked once its fields are copied,
    // before the inherited Assign and Changed run under this object's lock alone.
    Lock();
    src.Lock();
    handle_.reset();
    color_ = src.color_;
    height_ = src.height_;
    orientation_ = src.orientation_;
    weight_ = src.weight_;
    pitch_ = src.pitch_;
    style_ = src.style_;
    charset_ = src.charset_;
    name_ = src.name_;
    aliasing_ = src.aliasing_;
    // The point size, not the pixel height, is what the two share across resolutions.
    if (src.pixelsPerInch_ != pixelsPerInch_) height_ = -MulDiv(src.Size(), pixelsPerInch_, 72);
    src.Unlock();
    TXThreadableObject::Assign(source);
    Changed();
    Unlock();
}

bool RectIsEmpty(const TRect& r)
{
    // Widened to 64 bits so that right - left cannot overflow for extreme coordinates; an extent
    // of zero or less counts as empty.
    return int64_t(r.Right) - r.Left < 1 || int64_t(r.Bottom) - r.Top < 1;
}

int32_t RectWidth(const TRect& r)
{
    // The 64-bit difference is clamped to 0..INT32_MAX, so a reversed rectangle gives 0 and a span
    // beyond int32 gives INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(r.Right) - r.Left, 0, INT32_MAX));
}

int32_t RectHeight(const TRect& r)
{
    // As RectWidth, for bottom - top.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(r.Bottom) - r.Top, 0, INT32_MAX));
}
