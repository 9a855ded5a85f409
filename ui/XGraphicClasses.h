// The graphic classes that stored images may name besides the foundation's TBitmap: TIcon
// (an icon file, read by Qt's icon reader), TMetafile (no reader exists here: its bytes are
// kept and written back, it shows nothing) and TJPEGImage (read by the program's JPEG decoder).
// RegisterGraphicClasses makes sure all of them are known by name. GUI thread.
// Loading bytes that are no image of the class raises EInvalidGraphic and leaves the graphic
// empty.
#pragma once

#include <QByteArray>
#include <QImage>

#include "foundation/gui/XPicture.h"

// A graphic held as a QImage plus the file bytes it was read from (written back unchanged).
class TXFileGraphic : public TGraphic {
    QB_DECLARE_CLASS(TXFileGraphic)
public:
    bool Empty() const override { return image_.isNull(); }
    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage ToImage() const override { return image_; }
    void Assign(const TPersistent* source) override;

protected:
    // The image of the file's bytes; a null image when they are no file of the class.
    virtual QImage Decode(const QByteArray& bytes, std::string& reason) const = 0;
    // Keeps bytes that decode to nothing (a metafile) instead of refusing them.
    virtual bool KeepsUndecoded() const { return false; }

private:
    QImage image_;
    QByteArray bytes_;
};

class TIcon : public TXFileGraphic {
    QB_DECLARE_CLASS(TIcon)
protected:
    QImage Decode(const QByteArray& bytes, std::string& reason) const override;
};

class TMetafile : public TXFileGraphic {
    QB_DECLARE_CLASS(TMetafile)
protected:
    QImage Decode(const QByteArray&, std::string&) const override { return QImage(); }
    bool KeepsUndecoded() const override { return true; }
};

class TJPEGImage : public TXFileGraphic {
    QB_DECLARE_CLASS(TJPEGImage)
protected:
    QImage Decode(const QByteArray& bytes, std::string& reason) const override;
};

// The image of JPEG bytes through the program's decoder; a null image (and the reason) when
// they cannot be decoded.
QImage JpegToImage(const uint8_t* data, size_t size, std::string& reason);

// Ensures TIcon, TBitmap, TMetafile and TJPEGImage can be found by name.
void RegisterGraphicClasses();
