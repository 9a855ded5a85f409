// The JPEG decoder: plain, grey and progressive files decode; damaged, cut-off, oversized and
// many-scan files give false with a reason, never an exception or the end of the process.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <string>

#include "ui/XJpegDecode.h"

namespace {

// Encodes in memory at quality 90, baseline or progressive; a failed write is reported but the
// bytes are returned anyway.
std::string Jpeg(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

// Red rises with x and green with y while blue stays 128; drawn in RGB32 and then converted, so
// the grey case holds one value per pixel.
QImage Gradient(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image.convertToFormat(format);
}

// Default limits when none are given.
bool Decode(const std::string& bytes, TJpegPixels& pixels, std::string& reason, const TJpegLimits& limits = {})
{
    return DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pixels, reason, limits);
}

// Byte offset of the first start-of-frame marker's height field.
size_t FrameSizeOffset(const std::string& jpeg)
{
    // Starting at 2 skips the start-of-image marker; i + 9 keeps height and width inside the file.
    // After 0xC0 (baseline) or 0xC2 (progressive) come a two-byte length and a precision byte, so
    // height is at i + 5 and width at i + 7.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) == 0xC0 || uint8_t(jpeg[i + 1]) == 0xC2)) return i + 5;
    return std::string::npos;
}

TEST(XJpegDecode, DecodesColourGreyAndProgressiveFiles)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Grey;
    };
    const Case cases[] = {
        {"baseline", Jpeg(Gradient(40, 30)), false},
        {"progressive", Jpeg(Gradient(40, 30), true), false},
        {"grey", Jpeg(Gradient(40, 30, QImage::Format_Grayscale8)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpegPixels pixels;
        std::string reason;
        ASSERT_TRUE(Decode(c.Bytes, pixels, reason)) << reason;
        EXPECT_EQ(pixels.Width, 40u);
        EXPECT_EQ(pixels.Height, 30u);
        ASSERT_EQ(pixels.Bgra.size(), 40u * 30u * 4u);
        // The bottom right pixel: red and green high (blue 128), within the loss.
        const uint8_t* p = pixels.Bgra.data() + (29 * 40 + 39) * 4;
        EXPECT_EQ(p[3], 255);
        if (c.Grey) {
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
        } else {
            // The gradient gives red 39 * 255 / 40 = 248 and green 29 * 255 / 30 = 246; the 16
            // allows for the compression loss.
            EXPECT_NEAR(p[2], 249, 16);
            EXPECT_NEAR(p[1], 246, 16);
            EXPECT_NEAR(p[0], 128, 16);
        }
    }
}

TEST(XJpegDecode, RefusesDamagedAndOversizedFiles)
{
    const std::string good = Jpeg(Gradient(64, 48));
    const std::string progressive = Jpeg(Gradient(64, 48), true);
    std::string huge = good;
    const size_t at = FrameSizeOffset(huge);
    ASSERT_NE(at, std::string::npos);
    huge[at] = char(0xEA);  // height 60000
    huge[at + 1] = char(0x60);
    huge[at + 2] = char(0xEA);  // width 60000
    huge[at + 3] = char(0x60);
    // Same offset as the enlarged copy, but only the height is zeroed; the width is kept.
    std::string zero = good;
    zero[at] = zero[at + 1] = 0;
    // The first three bytes of a real file, then 200 filler bytes where segments should be.
    std::string garbage = good.substr(0, 3) + std::string(200, '\x55');

    // Each limit object changes one field and leaves the rest at their defaults, so each case
    // fails for one reason only.
    TJpegLimits fewScans;
    fewScans.MaxScans = 2;
    TJpegLimits small;
    small.MaxWidth = 32;
    TJpegLimits fewBytes;
    fewBytes.MaxBytes = 100;
    struct Case {
        const char* Name;
        std::string Bytes;
        TJpegLimits Limits;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no JPEG", "GIF89a....", {}},
        {"only the start", good.substr(0, 3), {}},
        {"header cut off", good.substr(0, 40), {}},
        {"garbage after the start", garbage, {}},
        {"60000 x 60000", huge, {}},
        {"height 0", zero, {}},
        {"wider than allowed", good, small},
        {"more scans than allowed", progressive, fewScans},
        {"larger than allowed", good, fewBytes},
    };
    for (const Case& c : cases) {
        TJpegPixels pixels;
        // Width is set beforehand so the check shows a failed decode resets it to 0 rather than
        // leaving the caller's value.
        pixels.Width = 9;
        std::string reason;
        EXPECT_FALSE(Decode(c.Bytes, pixels, reason, c.Limits)) << c.Name;
        EXPECT_FALSE(reason.empty()) << c.Name;
        EXPECT_EQ(pixels.Width, 0u) << c.Name;
        EXPECT_TRUE(pixels.Bgra.empty()) << c.Name;
    }
}

// Cut at every length, the file never crashes the decoder; what decodes has the full size.
TEST(XJpegDecode, EveryPrefixIsSafe)
{
    const std::string good = Jpeg(Gradient(16, 16));
    // Runs up to n equal to the full size; a prefix may be refused or decoded, and only the size
    // of a decoded one is checked.
    for (size_t n = 0; n <= good.size(); ++n) {
        TJpegPixels pixels;
        std::string reason;
        if (Decode(good.substr(0, n), pixels, reason)) {
            EXPECT_EQ(pixels.Bgra.size(), 16u * 16u * 4u) << n;
        }
    }
}

}  // namespace
