// Fuzz target: the version record reader of Windows program files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FileVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::TFileVersion v;
    platform::ParsePeVersion(std::string_view(reinterpret_cast<const char*>(data), size), v);
    return 0;
}
