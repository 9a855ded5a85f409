/*
 * Computes CRC-32 checksums with libdeflate over memory blocks and stream ranges, and checks them
 * against expected values. Plain helpers return only the value, while the Calc, Stream and Check
 * functions report to XError: xeCrcRead when the input cannot be read and xeCrcMismatch when the
 * value differs, passing on the raise flag.
 */
#include "foundation/XCrc.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"

namespace {
constexpr int64_t kCrcBlock = 8192;
}

uint32_t Crc32Update(uint32_t crc, const void* buffer, int64_t size) noexcept
{
    if (size <= 0 || buffer == nullptr) return crc;
    // The result can be fed back in as crc, so hashing two blocks in turn gives the same value as
    // hashing them joined. A start value of 0 begins a new checksum.
    return libdeflate_crc32(crc, buffer, static_cast<size_t>(size));
}

uint32_t Crc32Of(const void* buffer, int64_t size) noexcept { return Crc32Update(0, buffer, size); }

bool CalcCRC32(const void* buffer, int64_t size, uint32_t& crc, bool raise)
{
    // Size 0 with a null buffer is valid and gives 0. A negative size, or a null buffer with bytes
    // to read, fails with crc 0.
    const bool ok = size >= 0 && (buffer != nullptr || size == 0);
    crc = ok ? Crc32Of(buffer, size) : 0;
    XError.SetResult(ok, xeCrcRead, 0, std::string(), raise);
    return ok;
}

bool Crc32OfStreamRange(TStream& stream, int64_t position, int64_t count, uint32_t& crc) noexcept
{
    crc = 0;
    if (position < 0 || count < 0) return false;
    try {
        stream.SetPosition(position);
        std::array<char, kCrcBlock> buf;
        uint32_t c = 0;
        while (count > 0) {
            const int64_t n = stream.Read(buf.data(), std::min<int64_t>(count, kCrcBlock));
            // A stream that ends early stops the loop and still succeeds. A count of 10000 with
            // 6000 bytes left hashes only those 6000 bytes.
            if (n <= 0) break;
            c = Crc32Update(c, buf.data(), n);
            count -= n;
        }
        crc = c;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool StreamCRC32(TStream& stream, uint32_t& crc, bool raise, int64_t position, int64_t count)
{
    const bool ok = Crc32OfStreamRange(stream, position, count, crc);
    XError.SetResult(ok, xeCrcRead, 0, std::string(), raise);
    return ok;
}

bool StreamCRC32All(TStream& stream, uint32_t& crc, bool raise)
{
    int64_t size = 0;
    try {
        size = stream.Size();
    } catch (const std::exception&) {
        // A size that cannot be read becomes -1, which the range check rejects, so it is reported
        // as xeCrcRead.
        size = -1;
    }
    return StreamCRC32(stream, crc, raise, 0, size);
}

bool CheckCRC32(const void* buffer, int64_t size, uint32_t expected, bool raise)
{
    uint32_t crc = 0;
    // A read failure has already been reported by CalcCRC32, so only a mismatch records
    // xeCrcMismatch.
    if (!CalcCRC32(buffer, size, crc, raise)) return false;
    if (crc == expected) return true;
    XError.SetError(xeCrcMismatch, 0, std::string(), raise);
    return false;
}

bool CheckStreamRangeCRC32(TStream& stream, int64_t position, int64_t count, uint32_t expected, bool raise)
{
    uint32_t crc = 0;
    if (!StreamCRC32(stream, crc, raise, position, count)) return false;
    if (crc == expected) return true;
    XError.SetError(xeCrcMismatch, 0, std::string(), raise);
    return false;
}

bool CheckStreamCRC32(TStream& stream, uint32_t expected, bool raise)
{
    uint32_t crc = 0;
    if (!StreamCRC32All(stream, crc, raise)) return false;
    if (crc == expected) return true;
    XError.SetError(xeCrcMismatch, 0, std::string(), raise);
    return false;
}
