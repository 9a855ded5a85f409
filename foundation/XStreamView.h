// TStreamView: the whole content of a stream as one read-only block of bytes, so that a
// reader walking many small structures (the units and entries of a container) touches
// memory instead of making a system call per structure. A file stream is mapped into
// memory (copied in one read when it cannot be mapped); a memory stream is viewed in
// place; any other stream is copied once.
// A mapped file is not read in whole up front: a reader going forward names where it reads
// next (Advance), and the view has the system map in the pages of one slice from there in
// one call, instead of taking a page fault for every few pages, and lets go of the slice
// it leaves, so that a large file is never resident whole. Pages let go of are read again
// from the file if the reader comes back to them; nothing else changes.
// The view stays valid only while the stream is neither written nor resized: owners drop it
// before writing (a memory stream may move its bytes). The stream is not owned.
// TViewStream: a read-only stream over such bytes (writes raise EWriteError).
// Failures raise EReadError. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/XStreams.h"

class TStreamView {
public:
    explicit TStreamView(TStream& stream);
    ~TStreamView();
    TStreamView(const TStreamView&) = delete;
    TStreamView& operator=(const TStreamView&) = delete;

    std::string_view Bytes() const { return bytes_; }
    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }

    // The reader reads at offset at next (and mostly after it). Cheap while at lies in the
    // slice mapped last.
    void Advance(int64_t at) const
    {
        if (map_ && (at < sliceFrom_ || at >= sliceTo_) && at >= 0 && at < Size()) mapSlice(at);
    }

    // Bytes of a slice.
    static constexpr int64_t kSlice = int64_t{1} << 20;

private:
    void mapSlice(int64_t at) const;

    void* map_ = nullptr;
    size_t mapSize_ = 0;
    mutable int64_t sliceFrom_ = 0, sliceTo_ = 0;  // the slice mapped in last (page bounds)
    std::string copy_;
    std::string_view bytes_;
};

class TViewStream : public TStream {
    QB_DECLARE_CLASS(TViewStream)
public:
    explicit TViewStream(std::string_view bytes) : bytes_(bytes) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

private:
    std::string_view bytes_;
    int64_t pos_ = 0;
};
