// CRC-32 of buffers and stream ranges (the CRC of zlib and ZIP; computed by libdeflate, which
// gives zlib's values several times faster), and checks against an expected value. Every routine
// returns true on success, clears XError when it succeeds and records code 10 (range could not be
// read) or 11 (mismatch) when it fails; with raise true the failure raises EXError. GUI thread
// (XError).
#pragma once

#include <cstdint>

class TStream;

// The CRC of size bytes, without reporting; the CRC of no bytes is 0.
[[nodiscard]] uint32_t Crc32Of(const void* buffer, int64_t size) noexcept;
// Continues a running CRC with size more bytes.
[[nodiscard]] uint32_t Crc32Update(uint32_t crc, const void* buffer, int64_t size) noexcept;
// The CRC of count bytes of stream from position, read in blocks of 8192 bytes, without
// reporting; a range that runs past the end of the stream ends there. False (crc 0) for a
// negative position or count and when the stream raises.
[[nodiscard]] bool Crc32OfStreamRange(TStream& stream, int64_t position, int64_t count, uint32_t& crc) noexcept;

bool CalcCRC32(const void* buffer, int64_t size, uint32_t& crc, bool raise);
// CRC of count bytes of stream from position, read in blocks of 8192 bytes; a range that runs
// past the end of the stream ends there.
bool StreamCRC32(TStream& stream, uint32_t& crc, bool raise, int64_t position, int64_t count);
// CRC of the whole stream.
bool StreamCRC32All(TStream& stream, uint32_t& crc, bool raise);
bool CheckCRC32(const void* buffer, int64_t size, uint32_t expected, bool raise);
bool CheckStreamCRC32(TStream& stream, uint32_t expected, bool raise);
// The check of count bytes of stream from position.
bool CheckStreamRangeCRC32(TStream& stream, int64_t position, int64_t count, uint32_t expected, bool raise);
