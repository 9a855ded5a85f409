// TReadAheadStream: a read-only view of another stream that serves small reads from a window
// of the source read ahead in one piece, so that walking many small structures of a file
// (the chain of a container) costs one system read per window instead of one per structure.
// The source is not owned and must not change size while the view is in use. Writes and
// SetSize raise EWriteError. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XStreams.h"

class TReadAheadStream : public TStream {
    QB_DECLARE_CLASS(TReadAheadStream)
public:
    explicit TReadAheadStream(TStream& source, int64_t window = 64 * 1024);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int64_t Size() override { return size_; }

private:
    TStream& source_;
    int64_t window_;
    int64_t size_;
    int64_t pos_ = 0;
    int64_t bufStart_ = 0;
    std::string buf_;
};
