// Little-endian cursor over a block of bytes read from a file (TLEReader) and the matching
// builder of such a block (TLEWriter). The reader never reads outside its block: a read past
// the end records the first failure with its offset and every later read returns 0, so a
// caller reads a whole structure and checks Ok() once (sticky error).
// The reader does not own the bytes; they must outlive it. Any thread, one owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TLEReader {
public:
    // base: the offset of the first byte within the file, used in error texts.
    TLEReader(const void* data, size_t size, uint64_t base = 0) noexcept
        : data_(static_cast<const unsigned char*>(data)), size_(size), base_(base)
    {
    }
    explicit TLEReader(std::string_view bytes, uint64_t base = 0) noexcept
        : TLEReader(bytes.data(), bytes.size(), base)
    {
    }

    uint8_t U8() { return static_cast<uint8_t>(Take(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() { return Take(8); }
    // The next n bytes (empty after a failure).
    std::string_view Bytes(size_t n);
    void Skip(size_t n) { Bytes(n); }

    // Records a failure of meaning (not of syntax) at the current offset unless one is
    // recorded already.
    void Fail(std::string what);

    [[nodiscard]] bool Ok() const noexcept { return error_.empty(); }
    const std::string& Error() const noexcept { return error_; }
    uint64_t ErrorOffset() const noexcept { return errorOffset_; }
    size_t Pos() const noexcept { return pos_; }
    size_t Left() const noexcept { return size_ - pos_; }
    uint64_t Offset() const noexcept { return base_ + pos_; }

private:
    // Inline while the bytes are there (the decoders of record heads and entry tables read
    // millions of fields); the rest goes through Bytes and its failure.
    uint64_t Take(size_t n)
    {
        if (!Ok() || n > Left()) return takeChecked(n);
        uint64_t v = 0;
        for (size_t i = n; i > 0; --i) v = (v << 8) | data_[pos_ + i - 1];
        pos_ += n;
        return v;
    }
    uint64_t takeChecked(size_t n);

    const unsigned char* data_;
    size_t size_;
    uint64_t base_;
    size_t pos_ = 0;
    std::string error_;
    uint64_t errorOffset_ = 0;
};

class TLEWriter {
public:
    void U8(uint8_t v) { Put(v, 1); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void Bytes(std::string_view b) { out_.append(b); }
    void Zeros(size_t n) { out_.append(n, '\0'); }

    const std::string& Data() const noexcept { return out_; }
    size_t Size() const noexcept { return out_.size(); }

private:
    void Put(uint64_t v, size_t n)
    {
        for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }

    std::string out_;
};
