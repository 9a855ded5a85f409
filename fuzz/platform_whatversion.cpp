// Fuzz target: the what-string version reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FileVersion.h"

// Both outputs are thrown away; the target only needs parsing arbitrary bytes to return, with a
// program-name pointer given rather than null.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::TFileVersion v;
    std::string program;
    platform::ParseWhatVersion(std::string_view(reinterpret_cast<const char*>(data), size), v, &program);
    return 0;
}
