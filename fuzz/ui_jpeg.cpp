// Decodes arbitrary bytes as a JPEG file under small limits: the decoder must answer false or
// pixels of exactly the size it reports, never crash or end the process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/XJpegDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TJpegLimits limits;
    limits.MaxWidth = 1024;
    limits.MaxHeight = 1024;
    limits.MaxPixels = 1 << 20;
    limits.MaxScans = 20;
    TJpegPixels pixels;
    std::string reason;
    if (DecodeJpeg(data, size, pixels, reason, limits)) {
        if (pixels.Bgra.size() != size_t(pixels.Width) * pixels.Height * 4) __builtin_trap();
    } else if (reason.empty() || !pixels.Bgra.empty()) {
        __builtin_trap();
    }
    return 0;
}
