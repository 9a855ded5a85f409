/*
 * Writes and reads blocks of a stream in two forms: raw bytes or one zlib stream, optionally with
 * a CRC-32 of the uncompressed bytes. Every public routine runs its work inside BlockFrame, which
 * turns a thrown std::exception into a false result, finishes the progress item and records the
 * outcome in XError. Writers note the destination position as start and take the stored size as
 * the difference in position after writing. Readers check the stored range against the source
 * size, seek, then copy or inflate. The CRC variants take the CRC before writing, during
 * inflation, or in a second pass over the bytes read.
 */
#include "foundation/XBlocks.h"

#include <utility>

#include "foundation/XBounds.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStreams.h"
#include "foundation/XZStreams.h"

namespace {

// The frame of every block routine: run the body with exceptions caught, end the progress
// item, and report with SetResult so that success clears XError.
template <class Body>
bool BlockFrame(int32_t code, bool raise, TXProgressItem* progress, Body&& body)
{
    // A body that returns false without throwing reaches SetResult with an empty message, as when
    // a size is negative.
    bool ok = false;
    std::string message;
    try {
        ok = std::forward<Body>(body)();
    } catch (const std::exception& e) {
        ok = false;
        message = e.what();
    }
    // Runs on success and on failure alike, so a routine that reaches this frame never needs to
    // finish the progress item itself.
    ProgressDone(progress);
    XError.SetResult(ok, code, 0, message, raise);
    return ok;
}

// Throws EReadError unless storedSize bytes from position lie inside the stream.
void RequireInside(TStream& stream, int64_t position, int64_t storedSize)
{
    // RangeFits compares against the bytes left instead of adding. For example, position 90 with
    // 20 stored bytes in a 100-byte stream fails because 20 exceeds the 10 left. BlockFrame
    // catches the throw and reports it under the read code.
    if (!RangeFits(position, storedSize, stream.Size()))
        throw EReadError("Block of " + std::to_string(storedSize) + " bytes at " + std::to_string(position) +
                         " lies outside a stream of " + std::to_string(stream.Size()) + " bytes");
}

// The stored bytes of a compressed block, copied into memory first. With crc given, the
// CRC-32 of the inflated bytes is taken on the way.
void InflateStored(TStream& source, int64_t storedSize, TStream& destination, TXProgressItem* progress,
                   int64_t outputLimit, uint32_t* crc = nullptr)
{
    // Copying exactly storedSize bytes into memory gives the decompressor a source that ends where
    // the block ends, so it cannot read into whatever follows the block in the source stream.
    TMemoryStream packed;
    packed.Reserve(storedSize);
    packed.CopyFrom(source, storedSize);
    packed.SetPosition(0);
    TXDecompressionStream z(packed);
    z.SetSourceSize(storedSize);
    // The output limit bounds how far a small stored block may inflate.
    z.SetOutputLimit(outputLimit);
    if (crc) z.TakeCrc();
    z.ReadToStream(destination, progress, 0);
    if (crc) *crc = z.Crc();
}

// With crc given, a compressed block's CRC-32 is taken while inflating (a stored block's is
// left to the caller).
bool ReadBlockStreamCounted(TStream& source, TStream& destination, bool compressed, bool raise,
                            TXProgressItem* progress, int64_t storedSize, int64_t position, int64_t outputLimit,
                            int64_t& written, uint32_t* crc = nullptr)
{
    // Reset before the frame so a failing read leaves written and crc at zero.
    written = 0;
    if (crc) *crc = 0;
    return BlockFrame(xeRead, raise, progress, [&] {
        // The destination is emptied even for an empty block, so storedSize 0 gives an empty
        // destination and true.
        destination.SetSize(0);
        destination.SetPosition(0);
        if (storedSize <= 0) return true;
        RequireInside(source, position, storedSize);
        source.SetPosition(position);
        if (compressed) {
            InflateStored(source, storedSize, destination, progress, outputLimit, crc);
        } else {
            destination.CopyFrom(source, storedSize);
        }
        // The destination started empty at 0, so its position is the count of bytes produced:
        // storedSize for a raw block, the inflated length for a compressed one.
        written = destination.Position();
        return true;
    });
}

}  // namespace

bool WriteBlock(TStream& stream, int64_t& start, int64_t& storedSize, bool raise, TXProgressItem* progress,
                uint8_t level, int64_t size, const void* buffer)
{
    // Outputs are reset first so a rejected call leaves start and storedSize at 0.
    start = 0;
    storedSize = 0;
    return BlockFrame(xeWrite, raise, progress, [&] {
        if (size < 0 || (size > 0 && buffer == nullptr)) return false;
        start = stream.Position();
        // start is taken even for zero bytes, so an empty block reports the current position with
        // stored size 0.
        if (size == 0) return true;
        if (level == 0) {
            stream.WriteBuffer(buffer, size);
        } else {
            TXCompressionStream z(level, stream);
            z.Write(buffer, size, progress);
            // storedSize is measured after Finish so it includes whatever Finish writes to the
            // stream.
            z.Finish();
        }
        storedSize = stream.Position() - start;
        return true;
    });
}

bool CopyBlock(TStream& destination, int64_t& start, int64_t& storedSize, bool raise, TXProgressItem* progress,
               uint8_t level, int64_t count, int64_t position, TStream& source)
{
    start = 0;
    storedSize = 0;
    return BlockFrame(xeWrite, raise, progress, [&] {
        // Taken before the count test, so a count of 0 or less reports the destination's current
        // position with stored size 0.
        start = destination.Position();
        if (count <= 0) return true;
        RequireInside(source, position, count);
        source.SetPosition(position);
        if (level == 0) {
            destination.CopyFrom(source, count);
        } else {
            TXCompressionStream z(level, destination);
            z.CopyFrom(source, progress, count);
            z.Finish();
        }
        storedSize = destination.Position() - start;
        return true;
    });
}

bool CopyBlockAll(TStream& destination, int64_t& storedSize, bool raise, TXProgressItem* progress, uint8_t level,
                  TStream& source)
{
    int64_t start = 0;
    // start is discarded; the whole source is copied from offset 0.
    return CopyBlock(destination, start, storedSize, raise, progress, level, source.Size(), 0, source);
}

bool WriteBlockCRC(TStream& stream, int64_t& start, int64_t& storedSize, uint32_t& crc, bool raise,
                   TXProgressItem* progress, uint8_t level, int64_t size, const void* buffer)
{
    start = 0;
    storedSize = 0;
    // The CRC is taken from the caller's buffer before any write, so a CRC failure writes nothing.
    if (!CalcCRC32(buffer, size, crc, raise)) {
        // WriteBlock, which would finish the progress item, is not reached on this path.
        ProgressDone(progress);
        return false;
    }
    return WriteBlock(stream, start, storedSize, raise, progress, level, size, buffer);
}

bool CopyBlockCRC(TStream& destination, int64_t& start, int64_t& storedSize, uint32_t& crc, bool raise,
                  TXProgressItem* progress, uint8_t level, int64_t count, int64_t position, TStream& source)
{
    start = 0;
    storedSize = 0;
    crc = 0;
    // An empty block keeps crc 0 without a CRC pass. The CRC pass may move the source, which does
    // no harm because CopyBlock seeks to position again.
    if (count > 0 && !StreamCRC32(source, crc, raise, position, count)) {
        ProgressDone(progress);
        return false;
    }
    return CopyBlock(destination, start, storedSize, raise, progress, level, count, position, source);
}

bool CopyBlockCRCAll(TStream& destination, int64_t& storedSize, uint32_t& crc, bool raise, TXProgressItem* progress,
                     uint8_t level, TStream& source)
{
    int64_t start = 0;
    return CopyBlockCRC(destination, start, storedSize, crc, raise, progress, level, source.Size(), 0, source);
}

bool ReadBlock(TStream& stream, void* buffer, bool compressed, bool raise, TXProgressItem* progress, int64_t size,
               int64_t position)
{
    return BlockFrame(xeRead, raise, progress, [&] {
        if (size < 0 || (size > 0 && buffer == nullptr)) return false;
        // A position equal to the stream size is accepted, which suits a zero-byte block; a raw
        // read of more bytes finds none left there.
        if (position < 0 || position > stream.Size()) return false;
        stream.SetPosition(position);
        if (!compressed) {
            stream.ReadBuffer(buffer, size);
            return true;
        }
        TXDecompressionStream z(stream);
        // Fewer than size inflated bytes means this is not the block that was asked for, so the
        // read fails.
        if (z.Read(buffer, size, progress) != size) return false;
        // The block must end here: a stream that goes on, or breaks off before its end
        // marker, is not the block of size bytes that was asked for.
        unsigned char extra = 0;
        return z.Read(&extra, 1, nullptr) == 0 && z.AtEnd();
    });
}

bool ReadBlockText(TStream& stream, std::string& text, bool compressed, bool raise, TXProgressItem* progress,
                   int64_t storedSize, int64_t position, int64_t outputLimit)
{
    text.clear();
    return BlockFrame(xeRead, raise, progress, [&] {
        if (storedSize <= 0) return true;
        RequireInside(stream, position, storedSize);
        stream.SetPosition(position);
        if (compressed) {
            TMemoryStream plain;
            InflateStored(stream, storedSize, plain, progress, outputLimit);
            text = plain.DataString();
        } else {
            // storedSize is positive and lies inside the stream here, so the cast to size_t keeps
            // its value.
            std::string raw(static_cast<size_t>(storedSize), '\0');
            stream.ReadBuffer(raw.data(), storedSize);
            text = std::move(raw);
        }
        return true;
    });
}

bool ReadStreamText(TStream& stream, std::string& text, bool compressed, bool raise)
{
    // Reads the whole stream from offset 0, with no output limit.
    return ReadBlockText(stream, text, compressed, raise, nullptr, stream.Size(), 0);
}

bool ReadBlockStream(TStream& source, TStream& destination, bool compressed, bool raise, TXProgressItem* progress,
                     int64_t storedSize, int64_t position, int64_t outputLimit)
{
    int64_t written = 0;
    return ReadBlockStreamCounted(source, destination, compressed, raise, progress, storedSize, position, outputLimit,
                                  written);
}

bool ReadBlockStreamCrc(TStream& source, TStream& destination, bool compressed, bool raise, TXProgressItem* progress,
                        int64_t storedSize, int64_t position, int64_t outputLimit, uint32_t& crc)
{
    int64_t written = 0;
    if (!ReadBlockStreamCounted(source, destination, compressed, raise, progress, storedSize, position, outputLimit,
                                written, &crc))
        return false;
    // A compressed block's CRC was already taken while inflating.
    if (compressed) return true;
    // A raw block's CRC is taken in a second pass over the bytes just written to the destination,
    // which are the stored bytes.
    return StreamCRC32(destination, crc, raise, 0, written);
}

bool ReadBlockCheck(TStream& stream, void* buffer, bool compressed, bool raise, TXProgressItem* progress,
                    int64_t size, int64_t position, uint32_t expectedCrc)
{
    if (!ReadBlock(stream, buffer, compressed, raise, progress, size, position)) return false;
    // The CRC covers exactly the size bytes placed in buffer.
    return CheckCRC32(buffer, size, expectedCrc, raise);
}

bool ReadBlockStreamCheck(TStream& source, TStream& destination, bool compressed, bool raise,
                          TXProgressItem* progress, int64_t storedSize, int64_t position, uint32_t expectedCrc,
                          int64_t outputLimit)
{
    int64_t written = 0;
    if (!ReadBlockStreamCounted(source, destination, compressed, raise, progress, storedSize, position, outputLimit,
                                written))
        return false;
    // Only [0, written) is checked, the bytes that this read produced.
    return CheckStreamRangeCRC32(destination, 0, written, expectedCrc, raise);
}
