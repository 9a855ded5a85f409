// Fuzz target: the window message record reader. What it accepts must write back to the same
// bytes, and it never takes more than the header and the data bound. Seed inputs:
// tests/data/fuzz/platform_windowwire/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/WindowWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::TWireRecord record;
    size_t used = 0;
    std::string error;
    const uint32_t limit = platform::MaxWireData;
    if (platform::ReadWireRecord(bytes, record, used, error, limit) != platform::TWireResult::wrRecord) return 0;
    if (used > platform::WireHeaderSize + limit || used > size) std::abort();
    if (platform::WriteWireRecord(record) != bytes.substr(0, used)) std::abort();
    return 0;
}
