/*
 * Turns a stream into one block of bytes and reads such a block back as a stream. The constructor
 * tries a memory stream's buffer first, then a mapping of the file, then a copy of the whole
 * stream. mapSlice, which Advance calls, moves the window of pages the system fetches. TViewStream
 * holds only a string_view and a position, so its bytes must outlive it.
 */
#include "foundation/XStreamView.h"

#include <algorithm>
#include <cstring>

#include "foundation/XExceptions.h"
#include "platform/FileSystem.h"

QB_IMPLEMENT_CLASS(TViewStream, TStream)

TStreamView::TStreamView(TStream& stream)
{
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        bytes_ = std::string_view(memory->Memory(), static_cast<size_t>(memory->Size()));
        return;
    }
    const int64_t size = stream.Size();
    if (size < 0) throw EReadError("The stream has no size");
    // An empty file is not mapped: it takes the copy path, where size 0 gives an empty copy and
    // ReadBuffer does nothing.
    if (auto* file = dynamic_cast<TFileStream*>(&stream); file && size > 0) {
        platform::TFileStatus st;
        // A file whose status is not regular, or whose status size differs from the stream's size,
        // is copied instead; a null mapping falls through to the copy too.
        if (platform::HandleStatus(file->Handle(), st) && st.Regular() && st.Size == size) {
            void* p = platform::MapFileHandle(file->Handle(), static_cast<size_t>(size));
            if (p != nullptr) {
                map_ = p;
                mapSize_ = static_cast<size_t>(size);
                bytes_ = std::string_view(static_cast<const char*>(p), mapSize_);
                return;
            }
        }
    }
    copy_.resize(static_cast<size_t>(size));
    // The caller's position is saved and put back, so building a view leaves the stream where it
    // was.
    const int64_t keep = stream.Position();
    stream.SetPosition(0);
    stream.ReadBuffer(copy_.data(), size);
    stream.SetPosition(keep);
    bytes_ = copy_;
}

TStreamView::~TStreamView()
{
    if (map_) platform::UnmapFile(map_, mapSize_);
}

void TStreamView::mapSlice(int64_t at) const
{
    const int64_t page = platform::PageSize();
    // With a 1 MiB slice, at 1500000 gives from 1048576, and to is the lesser of 2097152 and the
    // size.
    const int64_t from = at / kSlice * kSlice;  // a multiple of the page size
    const int64_t to = std::min(from + kSlice, Size());
    char* base = static_cast<char*>(map_);
    // The slice left: what of it lies outside the new one goes (the part of a page that the
    // new slice shares stays).
    const int64_t oldFrom = sliceFrom_, oldTo = sliceTo_;
    if (oldTo > oldFrom) {
        const int64_t keepFrom = from / page * page, keepTo = (to + page - 1) / page * page;
        if (oldFrom < keepFrom)
            platform::DropMappedPages(base + oldFrom, static_cast<size_t>(std::min(oldTo, keepFrom) - oldFrom));
        if (oldTo > keepTo) {
            const int64_t start = std::max(oldFrom, keepTo);
            platform::DropMappedPages(base + start, static_cast<size_t>(oldTo - start));
        }
    }
    sliceFrom_ = from;
    // sliceTo_ is rounded up to a page and may pass Size(); Advance still checks at against
    // Size(), and the fetch is clamped to mapSize_.
    sliceTo_ = (to + page - 1) / page * page;
    // A system without the advice maps the pages as they are read.
    const int64_t fetchTo = std::min<int64_t>(sliceTo_, static_cast<int64_t>(mapSize_));
    platform::FetchMappedPages(base + sliceFrom_, static_cast<size_t>(fetchTo - sliceFrom_));
}

int64_t TViewStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    if (count <= 0 || pos_ >= size) return 0;
    const int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TViewStream::Write(const void*, int64_t) { throw EWriteError("A view of a stream cannot be written"); }

int64_t TViewStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = pos_;
    if (origin == TSeekOrigin::soEnd) base = Size();
    const int64_t to = base + offset;
    // A negative target raises, while a target past the end is kept and Read then returns 0.
    if (to < 0) throw EReadError("Seek before the start of a view");
    pos_ = to;
    return pos_;
}

void TViewStream::SetSize(int64_t) { throw EWriteError("A view of a stream cannot be resized"); }
