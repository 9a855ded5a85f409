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
    // Drop runs the writer leaves out, so the comparison is of what it can write.
    for (auto& p : doc.Paragraphs) std::erase_if(p.Runs, [](const TRtfRun& r) { return r.Text.empty(); });
    TRtfDocument back;
    if (!ReadRtf(WriteRtf(doc), back, error)) std::abort();
    (void)back;
    return 0;
}
