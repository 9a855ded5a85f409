/*
 * Implements the base stream helpers, the memory stream and the file stream. TStream builds Size,
 * exact reads and writes, and CopyFrom on the virtual Read, Write and Seek. TMemoryStream keeps
 * its bytes in a std::string with its own position, which may pass the end until a write fills the
 * gap with zeros. TFileStream hands its calls to the platform handle functions and keeps errno for
 * LastError.
 */
#include "foundation/XStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"

QB_IMPLEMENT_CLASS(TStream, TObject)
QB_IMPLEMENT_CLASS(TMemoryStream, TStream)
QB_IMPLEMENT_CLASS(TFileStream, TStream)

int64_t TStream::Size()
{
    // Three seeks: where the stream is, its end, and back again, so the position is unchanged.
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A short read raises, but the bytes it did read stay consumed.
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Count 0 rewinds the source and takes its size; an empty source then copies nothing and
    // returns 0.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    // Chunks are at most 65537 bytes: a count of 200000 moves 65537 three times, then 3389.
    std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)) + 1);
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        count -= n;
    }
    return total;
}

TMemoryStream::TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= Size()) return 0;
    const int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Bytes past the end are appended, not cleared first and then copied over; a position
    // past the end leaves a gap of zeros.
    const size_t at = static_cast<size_t>(pos_);
    if (at > data_.size()) data_.resize(at);
    const size_t n = static_cast<size_t>(count);
    // Existing bytes from at on are overwritten and the rest is appended: with size 10 and
    // position 8, writing 5 bytes replaces 2 of them and gives size 13.
    data_.replace(at, std::min(n, data_.size() - at), static_cast<const char*>(buffer), n);
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = pos_;
    if (origin == TSeekOrigin::soEnd) base = Size();
    const int64_t p = base + offset;
    // A negative target is clamped to 0 rather than raising; a position past the end is kept.
    pos_ = p < 0 ? 0 : p;
    return pos_;
}

void TMemoryStream::SetSize(int64_t size)
{
    // A negative size empties the stream; cutting below the position pulls it back to the new end.
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (pos_ > Size()) pos_ = Size();
}

void TMemoryStream::Reserve(int64_t capacity)
{
    if (capacity > Capacity()) data_.reserve(static_cast<size_t>(capacity));
}

void TMemoryStream::Clear()
{
    data_.clear();
    pos_ = 0;
}

std::string TMemoryStream::TakeData()
{
    std::string taken = std::move(data_);
    // Clear gives the moved-from string a known empty state and resets the position.
    Clear();
    return taken;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // Reads the whole source from its start, whatever its position, and leaves this stream at 0.
    source.SetPosition(0);
    const int64_t n = source.Size();
    data_.assign(static_cast<size_t>(n), '\0');
    source.ReadBuffer(data_.data(), n);
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const
{
    dest.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

TFileStream::TFileStream(const std::string& fileName, uint32_t mode, unsigned permissions) : fileName_(fileName)
{
    // Only fmCreate in the high byte creates the file; otherwise the low two bits pick the access,
    // and the share bits are not read.
    if ((mode & 0xFF00) == fmCreate) {
        fd_ = platform::CreateFileHandle(fileName, permissions);
        if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName + "\": " + std::strerror(errno));
        return;
    }
    platform::THandleAccess access = platform::THandleAccess::Read;
    if ((mode & 3) == fmOpenWrite) access = platform::THandleAccess::Write;
    if ((mode & 3) == fmOpenReadWrite) access = platform::THandleAccess::ReadWrite;
    fd_ = platform::OpenFileHandle(fileName, access);
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
    platform::TFileStatus st;
    // Opening a folder can succeed, so the status is checked afterwards; the descriptor is closed
    // here because a throwing constructor runs no destructor.
    if (platform::HandleStatus(fd_, st) && st.Folder()) {
        platform::CloseHandle(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\": is a folder");
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) platform::CloseHandle(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) { return platform::ReadHandle(fd_, buffer, count); }

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    const int64_t done = platform::WriteHandle(fd_, buffer, count);
    // A negative result also counts as short, so errno is kept for LastError.
    if (done < count) lastError_ = errno;
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    platform::TSeekFrom from = platform::TSeekFrom::Start;
    if (origin == TSeekOrigin::soCurrent) from = platform::TSeekFrom::Current;
    if (origin == TSeekOrigin::soEnd) from = platform::TSeekFrom::End;
    return platform::SeekHandle(fd_, offset, from);
}

void TFileStream::SetSize(int64_t size)
{
    if (!platform::SetHandleSize(fd_, size)) {
        lastError_ = errno;
        throw EWriteError("Cannot set the size of " + fileName_ + ": " + std::strerror(lastError_));
    }
    if (Position() > size) SetPosition(size);
}

bool TFileStream::Flush()
{
    if (platform::SyncHandle(fd_)) return true;
    lastError_ = errno;
    return false;
}
