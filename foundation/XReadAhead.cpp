/*
 * Serves reads of a source stream from a buffered window of it, refilled at the read position
 * whenever a request falls outside the window. Requests at least a window long bypass the buffer.
 */
#include "foundation/XReadAhead.h"

#include <algorithm>
#include <cstring>

QB_IMPLEMENT_CLASS(TReadAheadStream, TStream)

TReadAheadStream::TReadAheadStream(TStream& source, int64_t window)
    : source_(source), window_(std::max<int64_t>(window, 512)), size_(source.Size())
{
}

int64_t TReadAheadStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= size_) return 0;
    // Reads are clipped to the size taken at construction; past it they return 0.
    count = std::min(count, size_ - pos_);
    const int64_t bufEnd = bufStart_ + static_cast<int64_t>(buf_.size());
    if (pos_ < bufStart_ || pos_ + count > bufEnd) {
        if (count >= window_) {
            // Large reads go straight to the source.
            source_.SetPosition(pos_);
            const int64_t n = source_.Read(buffer, count);
            pos_ += std::max<int64_t>(n, 0);
            return n;
        }
        bufStart_ = pos_;
        // The refill starts at pos_, so a request shorter than window_ fits unless the source
        // returns short; then count shrinks to what arrived.
        buf_.resize(static_cast<size_t>(std::min(window_, size_ - pos_)));
        source_.SetPosition(bufStart_);
        const int64_t n = source_.Read(buf_.data(), static_cast<int64_t>(buf_.size()));
        buf_.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
        count = std::min(count, static_cast<int64_t>(buf_.size()));
    }
    std::memcpy(buffer, buf_.data() + (pos_ - bufStart_), static_cast<size_t>(count));
    pos_ += count;
    return count;
}

int64_t TReadAheadStream::Write(const void*, int64_t) { throw EWriteError("Write to a read-only view"); }

int64_t TReadAheadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = pos_;
    if (origin == TSeekOrigin::soEnd) base = size_;
    // Positions below 0 clamp to 0; positions beyond the size are kept and make Read return 0.
    pos_ = std::max<int64_t>(base + offset, 0);
    return pos_;
}

void TReadAheadStream::SetSize(int64_t) { throw EWriteError("SetSize of a read-only view"); }
