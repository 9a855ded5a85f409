/*
 * Writes BGRA pixels as a JPEG file in memory with libjpeg. EncodeJpeg checks the sides and the
 * buffer, clamps the quality and hands Compress a scratch row. Compress turns each row into RGB
 * and writes it to a buffer that jpeg_mem_dest allocates. A library error longjmps back to its
 * setjmp, and the caller frees that buffer either way.
 */
#include "ui/XJpegEncode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

struct TErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Jump;
};

void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->Jump, 1); }
void OutputMessage(j_common_ptr) {}

// The libjpeg part; only plain data lives in this frame across setjmp. The output buffer is
// libjpeg's own (malloc) and freed by the caller.
bool Compress(const TJpegPixels& pixels, int quality, unsigned char*& out, unsigned long& outSize,
              std::vector<uint8_t>& row)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    TErrorManager err;
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = ErrorExit;
    err.Base.output_message = OutputMessage;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg fills out and outSize as it writes; a buffer may exist even after a failure, hence
    // the free in EncodeJpeg.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = pixels.Width;
    cinfo.image_height = pixels.Height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantization values within the range baseline decoders accept.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = pixels.Bgra.data() + size_t(cinfo.next_scanline) * pixels.Width * 4;
        for (uint32_t x = 0; x < pixels.Width; ++x) {
            // Byte 2 of a BGRA pixel is red and byte 0 blue; the alpha byte is dropped.
            row[x * 3] = src[x * 4 + 2];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool EncodeJpeg(const TJpegPixels& pixels, int quality, std::string& bytes)
{
    bytes.clear();
    // 65500 is libjpeg's largest allowed side.
    if (pixels.Width == 0 || pixels.Height == 0 || pixels.Width > 65500 || pixels.Height > 65500 ||
        pixels.Bgra.size() != size_t(pixels.Width) * pixels.Height * 4)
        return false;
    std::vector<uint8_t> row(size_t(pixels.Width) * 3);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100.
    const bool ok = Compress(pixels, quality < 1 ? 1 : (quality > 100 ? 100 : quality), out, outSize, row);
    if (ok && out) bytes.assign(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    // An empty result also counts as failure.
    return ok && !bytes.empty();
}
