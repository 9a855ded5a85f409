// zlib streams over our TStream classes: TXCompressionStream deflates what is written to it
// into a destination stream (zlib format with its header); TXDecompressionStream inflates a
// zlib stream read from a source stream. Both report percent progress to a progress item
// (not owned; may be nil) against the expected total of the current call.
// Levels: 0 = zlib level 0 (stored), 1 = fastest, 2 = zlib's default, 3 = best (9).
// Failures raise ECompressionError / EDecompressionError (zlib errors, a damaged or truncated
// stream) or the stream errors of the destination or source. The streams are used by one
// thread; neither owns the stream it works on, which must outlive it.
#pragma once

#include <zlib.h>

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/XExceptions.h"
#include "foundation/XRtti.h"

struct libdeflate_decompressor;

class TMemoryStream;
class TStream;
class TXProgressItem;

class ECompressionError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EDecompressionError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// The data would inflate to more bytes than the reader allows.
class EInflateLimitError : public EDecompressionError {
public:
    using EDecompressionError::EDecompressionError;
};

// The zlib level of a block level 0..3; -2 for a level outside that range.
[[nodiscard]] int ZlibLevelOf(uint8_t level) noexcept;

class TXCompressionStream : public TObject {
    QB_DECLARE_CLASS(TXCompressionStream)
public:
    // Raises ECompressionError for a level above 3.
    TXCompressionStream(uint8_t level, TStream& destination);
    // Finishes the stream when Finish was not called; failures are dropped here, so callers
    // that must know call Finish.
    ~TXCompressionStream() override;

    // Deflates count bytes; the expected total is count; ends with ProgressDone.
    void Write(const void* buffer, int64_t count, TXProgressItem* progress);
    // Deflates count bytes of source from its position; count 0: the whole source from its
    // position 0. Returns the number of bytes taken. Raises EReadError on a short source.
    int64_t CopyFrom(TStream& source, TXProgressItem* progress, int64_t count);
    // Flushes and ends the zlib stream (writes the end marker). Further writes raise.
    void Finish();

    int64_t TotalIn() const noexcept { return totalIn_; }
    int64_t TotalOut() const noexcept { return totalOut_; }

    struct TDeflater;  // the zlib state and its level (XZStreams.cpp)

private:
    void Deflate(const unsigned char* data, int64_t count, int flush);
    void Notify();

    TStream& dest_;
    // A deflate state of this thread, reset for this stream (see XZStreams.cpp); its address
    // stays put, as zlib requires.
    std::unique_ptr<TDeflater, void (*)(TDeflater*)> deflater_;
    z_stream& z_;
    bool finished_ = false;
    int64_t totalIn_ = 0;
    int64_t totalOut_ = 0;
    int64_t passed_ = 0;    // bytes taken in the current call
    int64_t expected_ = 0;  // expected total of the current call
    TXProgressItem* progress_ = nullptr;
    std::array<unsigned char, 16384> out_{};
};

class TXDecompressionStream : public TObject {
    QB_DECLARE_CLASS(TXDecompressionStream)
public:
    // Reads source from its position on. A memory source is read in place, and between calls
    // stands right behind the compressed bytes inflate has taken (so it may grow meanwhile, as
    // long as its position is put back); another source is read ahead in blocks.
    explicit TXDecompressionStream(TStream& source);
    ~TXDecompressionStream() override;

    // Inflates up to count bytes; fewer only when the zlib stream ended. Raises
    // EDecompressionError on damaged data and when the source ends before the stream's end
    // marker. Ends with ProgressDone of the item.
    int64_t Read(void* buffer, int64_t count, TXProgressItem* progress);
    // Inflates the rest of the stream into destination in blocks of 16384 bytes (until a read
    // returns 0), into a memory stream's own buffer in larger slices, with room for
    // expectedTotal bytes (when above 0, and within the output limit) made at once; returns
    // the number of bytes written.
    int64_t ReadToStream(TStream& destination, TXProgressItem* progress, int64_t expectedTotal);
    // The number of compressed bytes the stream holds, when known: a call without an expected
    // total then reports progress as the share of those bytes taken so far.
    void SetSourceSize(int64_t size) noexcept { sourceSize_ = size; }
    // At most limit bytes may come out in all (negative: no limit); more raises
    // EDecompressionError. Bounds what a small damaged or crafted stream can allocate.
    void SetOutputLimit(int64_t limit) noexcept { limit_ = limit; }
    // True once the end marker (and its checksum) has been read.
    bool AtEnd() const noexcept { return ended_; }
    // From now on the CRC-32 of the bytes given out is taken as they come out of inflate (while
    // they are still in the cache), starting from 0; Crc() is the CRC of those bytes.
    void TakeCrc() noexcept
    {
        crcOn_ = true;
        crc_ = 0;
    }
    uint32_t Crc() const noexcept { return crc_; }

    int64_t TotalOut() const noexcept { return totalOut_; }

private:
    int64_t Inflate(unsigned char* out, int64_t count);
    void TakeInput();
    void GiveBackInput() noexcept;
    int64_t inflateIntoMemory(TMemoryStream& destination);
    // What the compressed bytes still to come may inflate to, for reserving room.
    int64_t GuessedOutput();
    void Notify();

    TStream& source_;
    TMemoryStream* memorySource_;  // source_ when it is a memory stream, else nil
    z_stream z_{};
    bool ended_ = false;
    int64_t totalOut_ = 0;
    int64_t passed_ = 0;    // bytes given out in the current call
    int64_t taken_ = 0;     // compressed bytes taken in the current call
    int64_t sourceSize_ = 0;
    int64_t limit_ = -1;
    int64_t expected_ = 0;  // expected total of the current call
    TXProgressItem* progress_ = nullptr;
    bool crcOn_ = false;
    uint32_t crc_ = 0;
    std::array<unsigned char, 16384> in_{};
};

// One decompressor for many complete zlib blocks in memory, each inflated whole in one call
// (libdeflate; zlib's stream set-up costs more than a small block's inflating): what a reader
// of many small compressed entries uses. Raises EDecompressionError on damaged data and when
// the block ends before the zlib stream's end, EInflateLimitError (one of them) when more
// than limit bytes would come out (negative: no limit). Bytes after the end are ignored.
class TXInflater {
public:
    TXInflater();
    ~TXInflater();
    TXInflater(const TXInflater&) = delete;
    TXInflater& operator=(const TXInflater&) = delete;

    // out := the inflated bytes of packed.
    void InflateAll(std::string_view packed, std::string& out, int64_t limit);

private:
    libdeflate_decompressor* decompressorFor(std::string_view packed) const;

    libdeflate_decompressor* fixed_ = nullptr;
    libdeflate_decompressor* dynamic_ = nullptr;
};
