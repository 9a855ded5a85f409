// Byte streams with 64-bit positions: the abstract TStream, the memory stream and the file
// stream. Readers and writers of every stored format go through these.
// Failures of ReadBuffer/WriteBuffer and of opening a file raise EStreamError descendants;
// Read and Write return the count actually moved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/XRtti.h"
#include "foundation/XStringRoom.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    QB_DECLARE_CLASS(TStream)
public:
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();

    // Reads or writes exactly count bytes or raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
    // Copies count bytes from source at its position; count 0 copies the whole source from
    // its position 0. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
    QB_DECLARE_CLASS(TMemoryStream)
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Write whose bytes are made in place: fill(bytes, count) writes up to count bytes from
    // bytes on and returns how many it wrote; the stream takes them as Write would (the
    // position moves past them, the size grows to cover them, a gap before a position past
    // the end is zeros). Room past the old end is not cleared for fill, and nothing of it
    // beyond the count fill returns becomes content. fill must not throw nor touch the
    // stream: a producer that fails returns what it wrote and keeps its failure itself.
    template <class Fill>
    int64_t WriteInPlace(int64_t count, Fill&& fill);
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Grows with zeros (or cuts); the position stays within the new size.
    void SetSize(int64_t size) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    // Room for capacity bytes in all, so that growing up to it neither moves nor copies the
    // content; room that is never written is never touched either.
    void Reserve(int64_t capacity);
    int64_t Capacity() const { return static_cast<int64_t>(data_.capacity()); }

    void Clear();
    // Moves the content out and leaves the stream empty (to reuse the string's room).
    std::string TakeData();
    const char* Memory() const { return data_.data(); }
    char* Memory() { return data_.data(); }
    // The whole content as a string of bytes.
    const std::string& DataString() const { return data_; }
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest) const;
    // Raise EFOpenError / EFCreateError when the file cannot be opened.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    std::string data_;
    int64_t pos_ = 0;
};

template <class Fill>
int64_t TMemoryStream::WriteInPlace(int64_t count, Fill&& fill)
{
    if (count <= 0) return 0;
    const size_t at = static_cast<size_t>(pos_);
    const size_t kept = data_.size();
    int64_t written = 0;
    // Room that ends inside the old content keeps the rest of it.
    xstr::ResizeForOverwrite(data_, std::max(kept, at + static_cast<size_t>(count)), [&](char* bytes, size_t) {
        if (at > kept) std::memset(bytes + kept, 0, at - kept);
        written = std::clamp<int64_t>(fill(bytes + at, count), 0, count);
        return written > 0 ? std::max(kept, at + static_cast<size_t>(written)) : kept;
    });
    pos_ += written;
    return written;
}

// File open modes.
enum : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
    QB_DECLARE_CLASS(TFileStream)
public:
    // Opens or creates the file; raises EFOpenError or EFCreateError on failure.
    // New files get the given permission bits (before the umask).
    TFileStream(const std::string& fileName, uint32_t mode, unsigned permissions = 0644);
    // Takes over an open descriptor (closed with the stream); fileName names it in messages.
    TFileStream(int handle, const std::string& fileName) : fileName_(fileName), fd_(handle) {}
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    // Pushes the written bytes to the disk; false when the system reports a failure.
    bool Flush();
    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }
    // The system error number of the last write, size change or flush that failed (0: none
    // failed), so that a caller can tell why ("No space left on device").
    int LastError() const { return lastError_; }

private:
    std::string fileName_;
    int fd_ = -1;
    int lastError_ = 0;
};
