/*
 * Converts font descriptions to and from Qt fonts. FontToQFont builds a QFont once per change of
 * the description and keeps it as the description's handle, under the description's lock.
 * AssignQFont writes a Qt font back into the description in one update and drops that handle.
 * InitXGraphics sets the screen resolution that the point and pixel conversions use, and creates
 * the shared font and bitmap.
 */
#include "foundation/gui/XQtFont.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XPicture.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

namespace {

// Pairs Lock with Unlock even when a conversion throws.
class TFontLock {
public:
    explicit TFontLock(TXFont& font) : font_(font) { font_.Lock(); }
    ~TFontLock() { font_.Unlock(); }
    TFontLock(const TFontLock&) = delete;
    TFontLock& operator=(const TFontLock&) = delete;

private:
    TXFont& font_;
};

QFont MakeQFont(const TXFont& f)
{
    // Starting from the application's font means that whatever the description leaves unset (an
    // empty or "Default" name, Height 0) keeps the application's value.
    QFont q = QGuiApplication::font();
    if (!f.Name().empty() && f.Name() != "Default") q.setFamilies({Win1252ToQString(f.Name())});
    if (f.Height() != 0) q.setPixelSize(std::abs(f.Height()));
    // A positive Weight is passed on as Qt's weight number itself; 0 falls back to the bold style
    // bit.
    if (f.Weight() > 0)
        q.setWeight(static_cast<QFont::Weight>(f.Weight()));
    else
        q.setWeight(f.Style() & FontStyleBit(fsBold) ? QFont::Bold : QFont::Normal);
    q.setItalic(f.Style() & FontStyleBit(fsItalic));
    q.setUnderline(f.Style() & FontStyleBit(fsUnderline));
    q.setStrikeOut(f.Style() & FontStyleBit(fsStrikeOut));
    if (f.Pitch() == fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::TypeWriter);
    } else if (f.Pitch() == fpVariable) {
        q.setFixedPitch(false);
    }
    if (f.Aliasing() == TXAliasing::faNone) q.setStyleStrategy(QFont::NoAntialias);
    if (f.Aliasing() == TXAliasing::faAlias) q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

}  // namespace

QFont FontToQFont(TXFont& font)
{
    TFontLock lock(font);
    // A kept Qt font is returned as it is; only a description whose handle was dropped is built
    // again.
    if (const auto* handle = dynamic_cast<const TXQFontHandle*>(font.Handle())) return handle->Font;
    QFont q = MakeQFont(font);
    font.SetHandle(std::make_unique<TXQFontHandle>(q));
    return q;
}

QColor FontColor(const TXFont& font) { return ColorToQColor(font.Color()); }

void AssignQFont(TXFont& font, const QFont& source, const QColor& color, int32_t sourcePixelsPerInch)
{
    const int32_t ppi = sourcePixelsPerInch > 0 ? sourcePixelsPerInch : ScreenPixelsPerInch;
    // The source's size in both measures.
    int32_t pixels = source.pixelSize();
    int32_t points = static_cast<int32_t>(std::lround(source.pointSizeF()));
    // At 96 pixels per inch, a 16-pixel font gives MulDiv(16, 72, 96) = 12 points, and a 9-point
    // font, whose pixelSize is -1, gives lround(9 * 96 / 72) = 12 pixels.
    if (pixels > 0)
        points = MulDiv(pixels, 72, ppi);
    else
        pixels = static_cast<int32_t>(std::lround(source.pointSizeF() * ppi / 72.0));

    TFontLock lock(font);
    font.BeginUpdate();
    font.SetColor(color.isValid() ? QColorToColor(color) : clWindowText);
    font.SetHeight(-pixels);
    font.SetOrientation(0);
    font.SetWeight(0);
    font.SetPitch(source.fixedPitch() ? fpFixed : fpDefault);
    TFontStyles style = 0;
    if (source.weight() >= QFont::DemiBold) style |= FontStyleBit(fsBold);
    if (source.italic()) style |= FontStyleBit(fsItalic);
    if (source.underline()) style |= FontStyleBit(fsUnderline);
    if (source.strikeOut()) style |= FontStyleBit(fsStrikeOut);
    font.SetStyle(style);
    font.SetCharset(1);
    const QStringList families = source.families();
    font.SetName(QStringToWin1252(families.isEmpty() ? source.family() : families.front()));
    font.SetAliasing(TXAliasing::faDefault);
    if (ppi != font.PixelsPerInch()) font.SetSize(points);
    // Drops the kept Qt font so that the next FontToQFont builds one from the new fields.
    font.SetHandle(nullptr);
    font.EndUpdate();
}

void InitXGraphics()
{
    static bool done = false;
    if (done) return;
    done = true;
    // Asks for a screen only when a GUI application exists.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
            if (dpi > 0) ScreenPixelsPerInch = dpi;
        }
    }
    SharedXFont();
    SharedXBitmap();
}

TXFont& SharedXFont()
{
    static TXFont font;
    return font;
}
