/*
 * Loads and saves graphics that keep the file's bytes next to the decoded image. LoadFromStream
 * reads the rest of the stream and passes the bytes to the subclass's Decode, then keeps both;
 * SaveToStream writes the bytes back unchanged. TIcon decodes through Qt's ICO reader, and
 * TJPEGImage through the program's JPEG decoder, whose pixels are copied into a QImage. TMetafile
 * decodes nothing but keeps its bytes.
 */
#include "ui/XGraphicClasses.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

#include "foundation/XStreams.h"
#include "ui/XJpegDecode.h"

QB_IMPLEMENT_CLASS(TXFileGraphic, TGraphic)
QB_IMPLEMENT_CLASS(TIcon, TXFileGraphic)
QB_IMPLEMENT_CLASS(TMetafile, TXFileGraphic)
QB_IMPLEMENT_CLASS(TJPEGImage, TXFileGraphic)

void TXFileGraphic::LoadFromStream(TStream& stream)
{
    // The image and bytes are cleared before any check, so every failure leaves the graphic empty,
    // and Changed is signalled on failure as well.
    const int64_t count = stream.Size() - stream.Position();
    image_ = QImage();
    bytes_.clear();
    if (count < 0 || count > kMaxGraphicBytes) {
        Changed();
        throw EInvalidGraphic("graphic data of " + std::to_string(count) + " bytes exceeds the limit of " +
                              std::to_string(kMaxGraphicBytes));
    }
    // The count fits qsizetype here, as it is at most kMaxGraphicBytes.
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    std::string reason;
    QImage image = Decode(bytes, reason);
    // A metafile keeps its bytes with a null image, so Empty() reports true while SaveToStream
    // still writes the bytes.
    if (image.isNull() && !KeepsUndecoded()) {
        Changed();
        throw EInvalidGraphic(ClassName() + ": " + (reason.empty() ? "the data is no image of this kind" : reason));
    }
    image_ = std::move(image);
    bytes_ = std::move(bytes);
    Changed();
}

void TXFileGraphic::SaveToStream(TStream& stream) const { stream.WriteBuffer(bytes_.constData(), bytes_.size()); }

void TXFileGraphic::Assign(const TPersistent* source)
{
    // Only a source of exactly the same class is copied directly. A TJPEGImage given to a TIcon,
    // for instance, goes to TGraphic::Assign.
    if (const auto* g = dynamic_cast<const TXFileGraphic*>(source); g && &g->ClassType() == &ClassType()) {
        image_ = g->image_;
        bytes_ = g->bytes_;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

QImage TIcon::Decode(const QByteArray& bytes, std::string& reason) const
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    // Qt's allocation limit is in megabytes, so the byte limit is shifted right by 20.
    reader.setAllocationLimit(static_cast<int>(kMaxGraphicBytes >> 20));
    QImage image = reader.read();
    if (image.isNull()) reason = "the data is no icon: " + reader.errorString().toStdString();
    return image;
}

QImage JpegToImage(const uint8_t* data, size_t size, std::string& reason)
{
    TJpegPixels pixels;
    if (!DecodeJpeg(data, size, pixels, reason)) return QImage();
    // Each pixel takes 4 bytes, so a row of the decoder's buffer is Width*4 bytes; it is copied
    // row by row into each scanline.
    QImage image(static_cast<int>(pixels.Width), static_cast<int>(pixels.Height), QImage::Format_RGB32);
    if (image.isNull()) {
        reason = "JPEG: no memory for the image";
        return image;
    }
    const size_t rowBytes = size_t(pixels.Width) * 4;
    for (uint32_t y = 0; y < pixels.Height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels.Bgra.data() + y * rowBytes, rowBytes);
    return image;
}

QImage TJPEGImage::Decode(const QByteArray& bytes, std::string& reason) const
{
    return JpegToImage(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), reason);
}

void RegisterGraphicClasses()
{
    // Naming the classes keeps their registration in the program.
    static const TClassInfo* const classes[] = {&TIcon::StaticClass(), &TBitmap::StaticClass(),
                                                &TMetafile::StaticClass(), &TJPEGImage::StaticClass()};
    (void)classes;
}
