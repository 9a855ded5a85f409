/*
 * Slow paths of the little-endian reader. Bytes are sliced only after a bounds check. The first
 * failure is recorded once, with its absolute offset, so every later read yields an empty slice or
 * zero.
 */
#include "foundation/XLECursor.h"

#include <utility>

uint64_t TLEReader::takeChecked(size_t n)
{
    const std::string_view b = Bytes(n);
    uint64_t v = 0;
    // Builds the value from the last byte down, so bytes 01 02 give 0x0201; an empty slice after a
    // failure leaves v at 0.
    for (size_t i = b.size(); i > 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i - 1]);
    return v;
}

std::string_view TLEReader::Bytes(size_t n)
{
    if (!Ok()) return {};
    if (n > Left()) {
        Fail("needs " + std::to_string(n) + " bytes, " + std::to_string(Left()) + " left");
        // Fail runs before pos_ moves, so the recorded offset is where the short read began.
        pos_ = size_;
        return {};
    }
    const std::string_view b(reinterpret_cast<const char*>(data_) + pos_, n);
    pos_ += n;
    return b;
}

void TLEReader::Fail(std::string what)
{
    if (!Ok()) return;
    errorOffset_ = Offset();
    error_ = "offset " + std::to_string(errorOffset_) + ": " + std::move(what);
}
