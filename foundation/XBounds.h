// Checked bounds arithmetic for every reader of binary data: does a range of length bytes
// at offset lie inside size bytes? Compares against what is left instead of adding, so no
// offset or length read from a file can wrap around. Pure functions; any thread.
#pragma once

#include <cstdint>

// True when [offset, offset + length) lies inside [0, size).
[[nodiscard]] constexpr bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) noexcept
{
    return offset <= size && length <= size - offset;
}

// The same for signed stream positions: a negative value never fits.
[[nodiscard]] constexpr bool RangeFits(int64_t offset, int64_t length, int64_t size) noexcept
{
    return offset >= 0 && length >= 0 && size >= 0 &&
           RangeFits(static_cast<uint64_t>(offset), static_cast<uint64_t>(length), static_cast<uint64_t>(size));
}
