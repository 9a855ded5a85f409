/*
 * Holds pixels for pictures and moves them through streams. TBitmap keeps a QImage in the Qt
 * format that its pixel format picks, and reads and writes BMP bytes. TPicture owns at most one
 * graphic and stores it as the graphic's class name followed by that graphic's own data. A picture
 * routes its graphic's OnChange to its own, so a change made through Bitmap() or Graphic() fires
 * the picture's OnChange. Stream reads go through ReadRest, which checks the size before
 * allocating.
 */
#include "foundation/gui/XPicture.h"

#include <QBuffer>
#include <QPainter>

#include "foundation/XStreams.h"

QB_IMPLEMENT_CLASS(TGraphic, TPersistent)
QB_IMPLEMENT_CLASS(TBitmap, TGraphic)
QB_IMPLEMENT_CLASS(TPicture, TPersistent)

namespace {

// The rest of the stream, at most kMaxGraphicBytes.
QByteArray ReadRest(TStream& stream, int64_t count)
{
    // A negative count is refused along with one over the limit of 64 MiB, so the buffer is never
    // sized from an unchecked number.
    if (count < 0 || count > kMaxGraphicBytes)
        throw EInvalidGraphic("graphic data of " + std::to_string(count) + " bytes exceeds the limit of " +
                              std::to_string(kMaxGraphicBytes));
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

QByteArray BmpBytes(const QImage& image)
{
    QByteArray bytes;
    // An empty bitmap gives no bytes, so WriteData writes a length of 0, which ReadData reads back
    // as an empty bitmap.
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace

void TGraphic::Changed()
{
    if (OnChange) OnChange(this);
}

QImage::Format TBitmap::QtFormat() const
{
    switch (pixelFormat_) {
    case pf32bit: return QImage::Format_ARGB32;
    case pf24bit: return QImage::Format_RGB888;
    default: return QImage::Format_RGB32;
    }
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width == Width() && height == Height()) return;
    if (width <= 0 || height <= 0) {
        image_ = QImage();
    } else {
        QImage sized(width, height, QtFormat());
        // Growing 100x50 to 200x50 keeps the old pixels at x 0..99 and leaves x 100..199 as filled
        // here; Source mode copies them alpha and all instead of blending.
        sized.fill(Qt::transparent);
        if (!image_.isNull()) {
            QPainter p(&sized);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, image_);
        }
        image_ = sized;
    }
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == pixelFormat_) return;
    pixelFormat_ = format;
    // Keeps image_ in the format of QtFormat(); an empty bitmap only remembers the format.
    if (!image_.isNull()) image_ = image_.convertToFormat(QtFormat());
    Changed();
}

void TBitmap::SetImage(const QImage& image)
{
    image_ = image.isNull() ? QImage() : image.convertToFormat(QtFormat());
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream)
{
    const QByteArray bytes = ReadRest(stream, stream.Size() - stream.Position());
    QImage image;
    if (!image.loadFromData(bytes, "BMP")) throw EInvalidGraphic("the data is no bitmap");
    SetImage(image);
}

void TBitmap::SaveToStream(TStream& stream) const
{
    const QByteArray bytes = BmpBytes(image_);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::ReadData(TStream& stream)
{
    uint8_t size[4];
    stream.ReadBuffer(size, 4);
    // Little-endian: the bytes 36 00 01 00 give 0x00010036, so 65590 bytes of BMP follow.
    const int64_t count = int64_t(size[0]) | int64_t(size[1]) << 8 | int64_t(size[2]) << 16 | int64_t(size[3]) << 24;
    // Checked against what the stream still holds before anything is allocated; ReadRest then
    // applies the size limit.
    if (count > stream.Size() - stream.Position()) throw EInvalidGraphic("bitmap data cut short");
    if (count == 0) {
        SetImage(QImage());
        return;
    }
    const QByteArray bytes = ReadRest(stream, count);
    QImage image;
    if (!image.loadFromData(bytes, "BMP")) throw EInvalidGraphic("the data is no bitmap");
    SetImage(image);
}

void TBitmap::WriteData(TStream& stream) const
{
    const QByteArray bytes = BmpBytes(image_);
    const auto n = static_cast<uint32_t>(bytes.size());
    const uint8_t size[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    stream.WriteBuffer(size, 4);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::Assign(const TPersistent* source)
{
    // A bitmap's format and pixels already agree, so they are taken unconverted; any other graphic
    // goes through ToImage and SetImage's conversion.
    if (const auto* b = dynamic_cast<const TBitmap*>(source)) {
        pixelFormat_ = b->pixelFormat_;
        image_ = b->image_;
        Changed();
        return;
    }
    if (const auto* g = dynamic_cast<const TGraphic*>(source)) {
        SetImage(g->ToImage());
        return;
    }
    TGraphic::Assign(source);
}

void TPicture::Changed()
{
    if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
    if (!graphic) {
        TakeGraphic(nullptr);
        return;
    }
    if (graphic == graphic_.get()) return;
    // made owns the new object until the cast shows it is a graphic, so a non-graphic object is
    // deleted when the exception is thrown.
    std::unique_ptr<TObject> made(graphic->ClassType().Create());
    auto* copy = dynamic_cast<TGraphic*>(made.get());
    if (!copy) throw EInvalidGraphic("cannot copy a graphic of class " + graphic->ClassName());
    made.release();
    std::unique_ptr<TGraphic> owned(copy);
    owned->Assign(graphic);
    TakeGraphic(std::move(owned));
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    // The lambda captures this, and the graphic lives only while this picture owns it; the
    // previous graphic was destroyed by the assignment above.
    if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

TBitmap& TPicture::Bitmap()
{
    // A graphic of another class is destroyed and replaced by an empty bitmap, which fires
    // OnChange.
    if (!dynamic_cast<TBitmap*>(graphic_.get())) TakeGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*graphic_);
}

void TPicture::Assign(const TPersistent* source)
{
    if (!source) {
        TakeGraphic(nullptr);
        return;
    }
    if (const auto* p = dynamic_cast<const TPicture*>(source)) {
        if (p != this) SetGraphic(p->Graphic());
        return;
    }
    if (const auto* g = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::DefineProperties(TDefinedProperties& props)
{
    TPersistent::DefineProperties(props);
    TDefinedProperty data;
    data.Name = "Data";
    data.Read = [this](TStream& from) { ReadData(from); };
    data.Write = [this](TStream& to) { WriteData(to); };
    data.HasData = graphic_ != nullptr;
    props.push_back(std::move(data));
}

void TPicture::ReadData(TStream& stream)
{
    // Layout: one length byte, the class name, then the graphic's ReadData; for a bitmap that is a
    // 4-byte length and the BMP bytes.
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    if (length) stream.ReadBuffer(name.data(), length);
    const TClassInfo* cls = FindClass(name);
    if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()) || !cls->CanCreate())
        throw EInvalidGraphic("unknown graphic class \"" + name + "\"");
    std::unique_ptr<TObject> made(cls->Create());
    std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(made.release()));
    // The new graphic is read before it replaces the old one, so a failed read throws and leaves
    // the picture as it was.
    graphic->ReadData(stream);
    TakeGraphic(std::move(graphic));
}

void TPicture::WriteData(TStream& stream) const
{
    if (!graphic_) return;
    const std::string& name = graphic_->ClassName();
    const auto length = static_cast<uint8_t>(name.size() > 255 ? 255 : name.size());
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    graphic_->WriteData(stream);
}

void EnsureGraphicClass(TPicture& picture, const TClassInfo* graphicClass)
{
    if (!graphicClass || !graphicClass->InheritsFrom(TGraphic::StaticClass()) || !graphicClass->CanCreate()) return;
    // Compares the exact class, so a graphic of a class derived from graphicClass is replaced as
    // well.
    if (picture.Graphic() && &picture.Graphic()->ClassType() == graphicClass) return;
    std::unique_ptr<TObject> made(graphicClass->Create());
    picture.TakeGraphic(std::unique_ptr<TGraphic>(static_cast<TGraphic*>(made.release())));
}

TBitmap& SharedXBitmap()
{
    static TBitmap bitmap;
    // Runs only on the first call, so the bitmap starts as pf32bit and later format changes by
    // callers stay.
    static const bool made = [] {
        bitmap.SetPixelFormat(pf32bit);
        return true;
    }();
    (void)made;
    return bitmap;
}

QImage MaskBitmapColor(const QImage& image, QRgb maskColor)
{
    if (image.isNull()) return image;
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to 0xFF on both sides so only RGB is compared: with the default key, a pixel
    // 0x80FF00FF matches and becomes 0; pixels already at alpha 0 stay as they are.
    const QRgb key = maskColor | 0xFF000000u;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] | 0xFF000000u) == key && qAlpha(line[x]) != 0) line[x] = 0;
    }
    return masked;
}

QImage MaskedBitmapFromBytes(const std::string& bytes, QRgb maskColor)
{
    QImage image;
    // No format is named, so Qt detects it; empty input, input over kMaxGraphicBytes or
    // undecodable bytes give a null image.
    if (bytes.empty() || bytes.size() > size_t(kMaxGraphicBytes) ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return QImage();
    return MaskBitmapColor(image, maskColor);
}
