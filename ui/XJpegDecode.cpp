/*
 * Turns the bytes of a JPEG file into blue, green, red, 255 pixels with libjpeg, within limits on
 * bytes, sides, pixels and scans. DecodeJpeg checks the start bytes and the size, then calls
 * Decode inside a try block. ErrorExit and the ScanMonitor hook longjmp back to the setjmp in
 * Decode, which copies the message and frees libjpeg's state. CMYK images go through a scratch row
 * and CmykRowToBgra.
 */
#include "ui/XJpegDecode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// The error manager: libjpeg's default one ends the process. Ours keeps the message and
// jumps back to the decoder; nothing between setjmp and longjmp has a destructor.
struct TErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// The progress monitor that counts the scans of a progressive file.
struct TProgress {
    jpeg_progress_mgr Base;
    int MaxScans;
};

void ErrorExit(j_common_ptr cinfo)
{
    // The cast holds because Decode points cinfo->err at Base, the first member, through
    // jpeg_std_error(&err.Base).
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings (a corrupt but readable stream) are not shown anywhere.
void OutputMessage(j_common_ptr) {}

void ScanMonitor(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto* progress = reinterpret_cast<const TProgress*>(cinfo->progress);
    // Scans count from 1, so with MaxScans 100 the jump comes while scan 101 is read, with the
    // reason "more than 100 scans".
    if (d->input_scan_number > progress->MaxScans) {
        auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
        std::snprintf(err->Message, sizeof err->Message, "more than %d scans", progress->MaxScans);
        std::longjmp(err->Jump, 1);
    }
}

// Adobe CMYK files store the inks inverted; a pixel of ink amounts to RGB.
void CmykRowToBgra(const uint8_t* cmyk, uint8_t* out, uint32_t width, bool inverted)
{
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, out += 4) {
        // Each product is at most 255 × 255, so the quotient stays in 0..255; c 255, m 0, y 255, k
        // 255 taken as they stand gives blue 255, green 0, red 255.
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<uint8_t>(y * k / 255);
        out[1] = static_cast<uint8_t>(m * k / 255);
        out[2] = static_cast<uint8_t>(c * k / 255);
        out[3] = 255;
    }
}

// The libjpeg part. Only plain data lives in this frame across setjmp; the pixel buffer
// belongs to the caller's frame and is sized before rows are read.
bool Decode(const uint8_t* data, size_t size, TJpegPixels& pixels, std::vector<uint8_t>& row, TErrorManager& err,
            const TJpegLimits& limits, char* reason, size_t reasonSize)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    TProgress progress;
    std::memset(&progress, 0, sizeof progress);
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = ErrorExit;
    err.Base.output_message = OutputMessage;
    err.Message[0] = 0;
    // setjmp answers 0 on the way in and 1 when ErrorExit or ScanMonitor jumps back; the message
    // they left becomes the reason.
    if (setjmp(err.Jump)) {
        std::snprintf(reason, reasonSize, "%s", err.Message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // jpeg_create_decompress clears the struct apart from err, so the monitor is hooked up after
    // it and before any data is read.
    progress.Base.progress_monitor = ScanMonitor;
    progress.MaxScans = limits.MaxScans;
    cinfo.progress = &progress.Base;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(reason, reasonSize, "no image in the data");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const uint32_t w = cinfo.image_width, h = cinfo.image_height;
    // The product is taken in 64 bits; 8192 × 4097 = 33,562,624 passes each side but exceeds the
    // default MaxPixels of 33,554,432.
    if (w == 0 || h == 0 || w > limits.MaxWidth || h > limits.MaxHeight || uint64_t(w) * h > limits.MaxPixels) {
        std::snprintf(reason, reasonSize, "image of %u x %u pixels exceeds the limits", w, h);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // JCS_EXT_BGRA is a libjpeg-turbo colour space; CMYK stays CMYK and is converted row by row
    // below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // Four components hold for BGRA and CMYK alike, which the w × 4 row size relies on.
    if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != 4) {
        std::snprintf(reason, reasonSize, "unexpected output format");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    pixels.Width = w;
    pixels.Height = h;
    // At most 32 Mi pixels × 4 bytes under the defaults; a failed allocation throws to
    // DecodeJpeg's catch.
    pixels.Bgra.resize(size_t(w) * h * 4);
    row.resize(size_t(w) * 4);
    while (cinfo.output_scanline < h) {
        const uint32_t y = cinfo.output_scanline;
        uint8_t* target = pixels.Bgra.data() + size_t(y) * w * 4;
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        // The Adobe marker is taken as the sign that the inks are stored inverted.
        if (cmyk) CmykRowToBgra(row.data(), target, w, cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size)
{
    // FF D8 is the start-of-image marker and FF begins the next marker; null data or fewer than
    // three bytes answer false.
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, TJpegPixels& pixels, std::string& reason, const TJpegLimits& limits)
{
    pixels = TJpegPixels();
    reason.clear();
    if (!LooksLikeJpeg(data, size)) {
        reason = "the data is no JPEG file";
        return false;
    }
    if (size > limits.MaxBytes) {
        reason = "JPEG file of " + std::to_string(size) + " bytes exceeds the limit";
        return false;
    }
    std::vector<uint8_t> row;
    TErrorManager err;
    // Room beyond the library's longest message for this file's own reasons, which carry numbers.
    char message[JMSG_LENGTH_MAX + 64] = {0};
    bool ok = false;
    try {
        ok = Decode(data, size, pixels, row, err, limits, message, sizeof message);
    } catch (...) {  // only an allocation can throw here
        std::snprintf(message, sizeof message, "out of memory");
        ok = false;
    }
    if (!ok) {
        pixels = TJpegPixels();
        reason = std::string("JPEG: ") + message;
    }
    return ok;
}
