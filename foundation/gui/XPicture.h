// Graphics that a picture can hold: TGraphic (the registered base, so stored images name a
// graphic class and get a new one of it), TBitmap (pixels held as a QImage, stored as a BMP
// file) and TPicture (owns one graphic, or none), with EnsureGraphicClass and the bitmap
// shared by the program. More graphic classes (icon, metafile, JPEG) derive from TGraphic.
//
// Ownership: a picture owns its graphic; setting a graphic stores a copy. GUI thread.
// Reading bytes that are no image of the class raises EInvalidGraphic; reads are bounded.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XExceptions.h"
#include "foundation/XPersistent.h"
#include "foundation/XTypes.h"

class TStream;

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The most bytes a graphic reads from a stream.
inline constexpr int64_t kMaxGraphicBytes = 64 << 20;

class TGraphic : public TPersistent {
    QB_DECLARE_CLASS(TGraphic)
public:
    virtual bool Empty() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Reads the graphic's file format from the stream's position to its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;
    // The pixels to draw; a null image when empty.
    virtual QImage ToImage() const = 0;
    // The form of the graphic inside a picture's stored data; the file format by default.
    virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream& stream) const { SaveToStream(stream); }

    TNotifyEvent OnChange;

protected:
    void Changed();
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic {
    QB_DECLARE_CLASS(TBitmap)
public:
    TBitmap() = default;

    bool Empty() const override { return image_.isNull(); }
    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    // Resizes to width x height (either 0: empty); the content is kept where it fits and
    // cleared elsewhere.
    void SetSize(int32_t width, int32_t height);
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // pf32bit holds alpha, pf24bit three bytes a pixel; the others are held as 32-bit pixels.
    void SetPixelFormat(TPixelFormat format);

    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image);

    // A BMP file.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage ToImage() const override { return image_; }
    // Inside a picture's data: the file's length (32 bits) before it.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) const override;

    void Assign(const TPersistent* source) override;

private:
    QImage::Format QtFormat() const;

    QImage image_;
    TPixelFormat pixelFormat_ = pfDevice;
};

class TPicture : public TPersistent {
    QB_DECLARE_CLASS(TPicture)
public:
    TPicture() = default;

    // The graphic, or nullptr when the picture is empty.
    TGraphic* Graphic() const { return graphic_.get(); }
    // Stores a copy of the graphic (of its own class); nullptr empties the picture.
    void SetGraphic(const TGraphic* graphic);
    // Takes the graphic itself.
    void TakeGraphic(std::unique_ptr<TGraphic> graphic);
    // The graphic as a bitmap: a picture that holds another kind is given an empty bitmap.
    TBitmap& Bitmap();
    int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
    int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }

    // From a picture (a copy of its graphic), a graphic (a copy of it) or nothing (empty).
    void Assign(const TPersistent* source) override;
    // "Data": the graphic's class name (a length byte and the name) and its data.
    void DefineProperties(TDefinedProperties& props) override;

    TNotifyEvent OnChange;

private:
    void ReadData(TStream& stream);
    void WriteData(TStream& stream) const;
    void Changed();

    std::unique_ptr<TGraphic> graphic_;
};

// When graphicClass is given and the picture's graphic is not of that class, the picture is
// given a new, empty graphic of the class. Classes that are no graphic are ignored.
void EnsureGraphicClass(TPicture& picture, const TClassInfo* graphicClass);

// The 32-bit bitmap shared by the program (off-screen measuring and drawing).
TBitmap& SharedXBitmap();

// The colour that the program's bitmaps paint where they are to be see-through (magenta).
inline constexpr QRgb BitmapMaskColor = 0xFFFF00FF;
// The image with every pixel of maskColor made fully transparent (32 bits with alpha).
QImage MaskBitmapColor(const QImage& image, QRgb maskColor = BitmapMaskColor);
// A bitmap file's bytes (BMP, or any format Qt reads) as an image with the mask colour made
// transparent; a null image when the bytes are no picture.
QImage MaskedBitmapFromBytes(const std::string& bytes, QRgb maskColor = BitmapMaskColor);
