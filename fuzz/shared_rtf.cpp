// Fuzz target: the RTF reader on any bytes, and the writer's output read back to the same
// document. What the writer writes stays within a small multiple of the input (with room for
// its header), so that a document read from a file within the reader's limit always reads back.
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
    const std::string written = WriteRtf(doc);
    if (written.size() > 16 * size + 1024) std::abort();
    TRtfDocument back;
    if (!ReadRtf(written, back, error) || !(back == doc)) std::abort();
    return 0;
}
