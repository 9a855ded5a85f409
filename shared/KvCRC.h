// CRC-32 of buffers and stream ranges for the shared library: the CRC of zlib and ZIP,
// computed by foundation's XCrc. Success leaves ErrorObject as it is; a failure (a negative
// length or start, a missing buffer, a stream that raises) returns false with crc 0 and
// records code 3 in ErrorObject; with raiseOnError it then raises EKvError.
// XError is not touched. Streams are not owned. GUI thread (ErrorObject).
#pragma once

#include <cstdint>

class TStream;

// crc := the CRC-32 of length bytes of buffer (0 for no bytes).
bool Crc32(const void* buffer, int64_t length, uint32_t& crc, bool raiseOnError);
// crc := the CRC-32 of count bytes of stream from start, read in blocks of 8192 bytes; a
// range that runs past the end of the stream ends there.
bool StreamCrc32(TStream& stream, uint32_t& crc, bool raiseOnError, int64_t start, int64_t count);
// StreamCrc32 from position 0 over the stream's size.
bool WholeStreamCrc32(TStream& stream, uint32_t& crc, bool raiseOnError);
