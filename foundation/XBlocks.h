// Blocks of bytes in a stream, stored raw or as one zlib stream, with the CRC-32 of their
// uncompressed bytes: the unit in which the chunked container and compressed settings files
// keep their data.
// Block levels: 0 = a plain copy; 1, 2, 3 = a zlib stream at zlib's fastest, default and best
// level. A block of no bytes is stored as no bytes at every level.
// Every routine returns true on success, clears XError on success and records its code on
// failure: 14 for writing, 13 for reading (a damaged or truncated zlib stream, a short
// source, a stored size beyond the stream), 10 when a CRC could not be taken, 11 for a CRC
// mismatch; with raise true the failure raises EXError. The progress item (may be nil) is
// done at the end. Streams are not owned. GUI thread (XError).
#pragma once

#include <cstdint>
#include <string>

class TStream;
class TXProgressItem;

// Writes size bytes of buffer at the stream's position. start := that position; stored
// size := the position after writing minus start.
bool WriteBlock(TStream& stream, int64_t& start, int64_t& storedSize, bool raise, TXProgressItem* progress,
                uint8_t level, int64_t size, const void* buffer);
// Writes count bytes of source from position at the destination's position; count 0 or less
// writes nothing (stored size 0).
bool CopyBlock(TStream& destination, int64_t& start, int64_t& storedSize, bool raise, TXProgressItem* progress,
               uint8_t level, int64_t count, int64_t position, TStream& source);
// CopyBlock of the whole source.
bool CopyBlockAll(TStream& destination, int64_t& storedSize, bool raise, TXProgressItem* progress, uint8_t level,
                  TStream& source);
// The same, with the CRC-32 of the uncompressed bytes taken first.
bool WriteBlockCRC(TStream& stream, int64_t& start, int64_t& storedSize, uint32_t& crc, bool raise,
                   TXProgressItem* progress, uint8_t level, int64_t size, const void* buffer);
bool CopyBlockCRC(TStream& destination, int64_t& start, int64_t& storedSize, uint32_t& crc, bool raise,
                  TXProgressItem* progress, uint8_t level, int64_t count, int64_t position, TStream& source);
bool CopyBlockCRCAll(TStream& destination, int64_t& storedSize, uint32_t& crc, bool raise, TXProgressItem* progress,
                     uint8_t level, TStream& source);

// Reads a block of size uncompressed bytes stored at position into buffer. A compressed block
// must hold exactly size bytes and end with its end marker.
bool ReadBlock(TStream& stream, void* buffer, bool compressed, bool raise, TXProgressItem* progress, int64_t size,
               int64_t position);
// Reads the block of storedSize bytes at position into text (empty for storedSize 0 or less).
// The readers below that take an outputLimit fail (13) when a compressed block would inflate
// to more than that many bytes (negative: no limit).
bool ReadBlockText(TStream& stream, std::string& text, bool compressed, bool raise, TXProgressItem* progress,
                   int64_t storedSize, int64_t position, int64_t outputLimit = -1);
// ReadBlockText of the whole stream (compressed object-text files).
bool ReadStreamText(TStream& stream, std::string& text, bool compressed, bool raise);
// Empties destination and reads the block of storedSize bytes at position into it from 0.
bool ReadBlockStream(TStream& source, TStream& destination, bool compressed, bool raise, TXProgressItem* progress,
                     int64_t storedSize, int64_t position, int64_t outputLimit = -1);
// ReadBlockStream that also gives the CRC-32 of the bytes read: a compressed block's is taken
// while it is inflated, a stored block's in a pass over the destination after the copy.
bool ReadBlockStreamCrc(TStream& source, TStream& destination, bool compressed, bool raise, TXProgressItem* progress,
                        int64_t storedSize, int64_t position, int64_t outputLimit, uint32_t& crc);
// ReadBlock / ReadBlockStream, then a check of the CRC-32 of exactly the bytes read.
bool ReadBlockCheck(TStream& stream, void* buffer, bool compressed, bool raise, TXProgressItem* progress,
                    int64_t size, int64_t position, uint32_t expectedCrc);
bool ReadBlockStreamCheck(TStream& source, TStream& destination, bool compressed, bool raise,
                          TXProgressItem* progress, int64_t storedSize, int64_t position, uint32_t expectedCrc,
                          int64_t outputLimit = -1);
