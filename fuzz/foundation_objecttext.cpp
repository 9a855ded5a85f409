// Reads arbitrary bytes as object text into a settings-like component.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XComponent.h"
#include "foundation/XObjectText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TXStoredStream target;
    try {
        StringToComponent(text, &target);
    } catch (const Exception&) {
    }
    try {
        delete StringToComponent(text, nullptr);
    } catch (const Exception&) {
    }
    return 0;
}
