// Fuzz target: the RTF reader on any bytes, and the writer's output read back to the same
// document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/KvRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRtfLimits limits;
    limits.MaxInput = 1 << 16;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    TRtfDocument doc;
    std::string error;
    if (!ReadRtf(in, doc, error, limits)) return 0;
    TRtfDocument back;
    if (!ReadRtf(WriteRtf(doc), back, error) || !(back == doc)) std::abort();
    return 0;
}
