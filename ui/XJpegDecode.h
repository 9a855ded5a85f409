// The program's one JPEG decoder, on libjpeg: a bounded reader that turns the bytes of a JPEG
// file into 32-bit pixels. Used by the JPEG graphic of stored images and by the ads.
//
// Limits are checked before any pixel is decoded (width, height, their product) and while the
// scans are read (a progressive file of many scans). A damaged, cut-off or oversized file
// gives false and a reason; the decoder has its own error manager, so nothing ends the
// process and no exception leaves it. Any thread; no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TJpegLimits {
    uint32_t MaxWidth = 8192;
    uint32_t MaxHeight = 8192;
    uint64_t MaxPixels = 32ull << 20;  // width x height
    int MaxScans = 100;                // scans of a progressive file
    size_t MaxBytes = 64u << 20;       // the file itself
};

// Decoded pixels: Width x Height, row by row, each pixel the bytes blue, green, red, 255
// (a 32-bit 0xFFRRGGBB on a little-endian machine).
struct TJpegPixels {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Bgra;
};

// Decodes data; false (pixels emptied, reason set) when it is no JPEG the decoder accepts.
[[nodiscard]] bool DecodeJpeg(const uint8_t* data, size_t size, TJpegPixels& pixels, std::string& reason,
                              const TJpegLimits& limits = TJpegLimits());

// True when the bytes begin like a JPEG file (FF D8 FF).
bool LooksLikeJpeg(const uint8_t* data, size_t size);
