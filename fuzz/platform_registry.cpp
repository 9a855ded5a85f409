// Fuzz target: the registry store's file reader. Whatever it accepts must serialize and
// read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::TRegistryTree tree;
    std::string error;
    if (!tree.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) return 0;
    const std::string text = tree.Serialize();
    platform::TRegistryTree back;
    if (!back.Parse(text, error) || back.Serialize() != text) std::abort();
    return 0;
}
