// Fuzz target: the RTF reader on any bytes, and the writer's output read back to the same
// document. What the writer writes stays within kRtfWriterGrowth times the input (and room for
// its header), so that a document read from a file within the reader's limit always reads
// back; and the writer writes that document again as it did (so its own output, read and
// written again, keeps its size); the size the writer counts is the size it writes.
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
    if (written.size() > kRtfWriterGrowth * size + 1024) std::abort();
    if (WrittenRtfSize(doc, written.size()) != written.size()) std::abort();
    TRtfDocument back;
    if (!ReadRtf(written, back, error, limits) || !(back == doc)) std::abort();
    if (WriteRtf(back) != written) std::abort();
    return 0;
}
