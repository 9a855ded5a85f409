#include "foundation/XZStreams.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "foundation/XCrc.h"
#include "foundation/XProgress.h"
#include "foundation/XStreams.h"

QB_IMPLEMENT_CLASS(TXCompressionStream, TObject)
QB_IMPLEMENT_CLASS(TXDecompressionStream, TObject)

namespace {

// Input is fed to deflate in slices (zlib counts in 32-bit units, and deflate may take a
// whole buffer at once, which would leave nothing to report between 0 and 100 percent).
constexpr int64_t kDeflateSlice = int64_t{1} << 16;
// Output requested from inflate in one call (32-bit units).
constexpr int64_t kInflateSlice = int64_t{1} << 30;
// Output inflated straight into a memory stream in one call: the upper bound, or with a
// progress item about a hundredth of the expected total within the bounds.
constexpr int64_t kMemorySliceMin = int64_t{1} << 16;
constexpr int64_t kMemorySliceMax = int64_t{1} << 20;
// The room reserved for output of an unknown size, as a multiple of the compressed bytes
// left: text, the bulk of what is stored, inflates to three to six times its stored size.
// Compressed sizes above the bound count as the bound; the room doubles from there.
constexpr int64_t kGuessFactor = 8;
constexpr int64_t kGuessedPackedMax = int64_t{1} << 25;

void ReportPercent(TXProgressItem* progress, int64_t done, int64_t expected)
{
    if (progress == nullptr || expected <= 0) return;
    const double pct = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(expected));
    ProgressSetPercent(progress, static_cast<uint8_t>(std::clamp(pct, 0.0, 100.0)));
}

std::string ZMessage(const char* what, const z_stream& z, int rc)
{
    std::string m = what;
    m += ": ";
    m += z.msg ? z.msg : zError(rc);
    return m;
}

}  // namespace

int ZlibLevelOf(uint8_t level) noexcept
{
    switch (level) {
    case 0: return Z_NO_COMPRESSION;
    case 1: return Z_BEST_SPEED;
    case 2: return Z_DEFAULT_COMPRESSION;
    case 3: return Z_BEST_COMPRESSION;
    default: return -2;
    }
}

// ---- TXCompressionStream ----

// Setting up a deflate state allocates a quarter of a megabyte and clears its hash table;
// for the small entries of a container that costs more than the compressing. So each thread
// keeps one state per level once its stream is done and hands it out again, reset, which
// deflates exactly as a new one. A stream made while another of the same level is open on
// the thread gets a state of its own.
struct TXCompressionStream::TDeflater {
    z_stream Z{};
    uint8_t Level = 0;
};

namespace {

using TDeflater = TXCompressionStream::TDeflater;

void EndDeflater(TDeflater* d)
{
    deflateEnd(&d->Z);
    delete d;
}

struct TKeptDeflaters {
    std::array<TDeflater*, 4> ByLevel{};
    ~TKeptDeflaters();
};

// Set once the thread's kept states are gone (at its end): later streams keep nothing.
thread_local bool keptDeflatersGone = false;
thread_local TKeptDeflaters keptDeflaters;

TKeptDeflaters::~TKeptDeflaters()
{
    keptDeflatersGone = true;
    for (TDeflater*& d : ByLevel) {
        if (d) EndDeflater(d);
        d = nullptr;
    }
}

// Takes back the state of a finished stream, or ends it when one of its level is kept.
void KeepDeflater(TDeflater* d)
{
    if (!d) return;
    if (!keptDeflatersGone) {
        TDeflater*& slot = keptDeflaters.ByLevel[d->Level];
        if (!slot) {
            slot = d;
            return;
        }
    }
    EndDeflater(d);
}

// A deflate state for block level 0..3: the kept one, reset, or a new one.
TDeflater* DeflaterFor(uint8_t level)
{
    const int zl = ZlibLevelOf(level);
    if (zl == -2) throw ECompressionError("Invalid compression level " + std::to_string(level));
    if (!keptDeflatersGone) {
        TDeflater*& slot = keptDeflaters.ByLevel[level];
        if (TDeflater* d = slot) {
            slot = nullptr;
            if (deflateReset(&d->Z) == Z_OK) return d;
            EndDeflater(d);
        }
    }
    auto d = std::make_unique<TDeflater>();
    d->Level = level;
    const int rc = deflateInit(&d->Z, zl);
    if (rc != Z_OK) throw ECompressionError(ZMessage("deflateInit", d->Z, rc));
    return d.release();
}

}  // namespace

TXCompressionStream::TXCompressionStream(uint8_t level, TStream& destination)
    : dest_(destination), deflater_(DeflaterFor(level), KeepDeflater), z_(deflater_->Z)
{
}

TXCompressionStream::~TXCompressionStream()
{
    if (!finished_) {
        try {
            Finish();
        } catch (const std::exception&) {
            // A caller that needs to know calls Finish itself.
        }
    }
}

void TXCompressionStream::Deflate(const unsigned char* data, int64_t count, int flush)
{
    if (finished_) throw ECompressionError("Write after the end of a compression stream");
    do {
        const int64_t slice = std::min(count, kDeflateSlice);
        z_.next_in = const_cast<unsigned char*>(data);
        z_.avail_in = static_cast<uInt>(slice);
        const int f = slice == count ? flush : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            const uInt before = z_.avail_in;
            rc = deflate(&z_, f);
            if (rc == Z_STREAM_ERROR) throw ECompressionError(ZMessage("deflate", z_, rc));
            const int64_t produced = static_cast<int64_t>(out_.size() - z_.avail_out);
            dest_.WriteBuffer(out_.data(), produced);
            totalOut_ += produced;
            const int64_t taken = before - z_.avail_in;
            totalIn_ += taken;
            passed_ += taken;
            if (taken > 0) Notify();
        } while (z_.avail_out == 0 || (f == Z_FINISH && rc != Z_STREAM_END));
        data += slice;
        count -= slice;
    } while (count > 0);
}

void TXCompressionStream::Notify() { ReportPercent(progress_, passed_, expected_); }

void TXCompressionStream::Write(const void* buffer, int64_t count, TXProgressItem* progress)
{
    if (count < 0 || (count > 0 && buffer == nullptr)) throw ECompressionError("Invalid write request");
    expected_ = count;
    passed_ = 0;
    progress_ = progress;
    if (count > 0) Deflate(static_cast<const unsigned char*>(buffer), count, Z_NO_FLUSH);
    progress_ = nullptr;
    ProgressDone(progress);
}

int64_t TXCompressionStream::CopyFrom(TStream& source, TXProgressItem* progress, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) throw ECompressionError("Invalid copy request");
    expected_ = count;
    passed_ = 0;
    progress_ = progress;
    std::vector<unsigned char> buf(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        Deflate(buf.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    progress_ = nullptr;
    ProgressDone(progress);
    return count;
}

void TXCompressionStream::Finish()
{
    if (finished_) return;
    static const unsigned char none = 0;
    Deflate(&none, 0, Z_FINISH);
    finished_ = true;
}

// ---- TXDecompressionStream ----

TXDecompressionStream::TXDecompressionStream(TStream& source)
    : source_(source), memorySource_(dynamic_cast<TMemoryStream*>(&source))
{
    const int rc = inflateInit(&z_);
    if (rc != Z_OK) throw EDecompressionError(ZMessage("inflateInit", z_, rc));
}

TXDecompressionStream::~TXDecompressionStream() { inflateEnd(&z_); }

// Input of a memory source is read where it lies, without a copy, and all of it at once
// unless progress is reported (which comes between inflate's calls, and inflate takes all the
// input it gets in one call when the room allows), so that inflate runs on without stopping
// at each block; what inflate did not take is handed back before the call returns, so that
// nothing points into the source's buffer while the caller has it.
void TXDecompressionStream::TakeInput()
{
    if (memorySource_ == nullptr) {
        const int64_t n = source_.Read(in_.data(), static_cast<int64_t>(in_.size()));
        if (n <= 0) throw EDecompressionError("The compressed data ends before its end marker");
        z_.next_in = in_.data();
        z_.avail_in = static_cast<uInt>(n);
        return;
    }
    const int64_t at = memorySource_->Position();
    const int64_t n = std::min(memorySource_->Size() - at, progress_ ? static_cast<int64_t>(in_.size()) : kInflateSlice);
    if (n <= 0) throw EDecompressionError("The compressed data ends before its end marker");
    z_.next_in = reinterpret_cast<unsigned char*>(memorySource_->Memory()) + at;
    z_.avail_in = static_cast<uInt>(n);
    memorySource_->Seek(n, TSeekOrigin::soCurrent);
}

void TXDecompressionStream::GiveBackInput() noexcept
{
    if (memorySource_ == nullptr || z_.avail_in == 0) return;
    memorySource_->Seek(-static_cast<int64_t>(z_.avail_in), TSeekOrigin::soCurrent);
    z_.avail_in = 0;
    z_.next_in = nullptr;
}

int64_t TXDecompressionStream::Inflate(unsigned char* out, int64_t count)
{
    struct TGiveBack {
        TXDecompressionStream& Self;
        ~TGiveBack() { Self.GiveBackInput(); }
    } giveBack{*this};
    int64_t done = 0;
    while (done < count && !ended_) {
        if (z_.avail_in == 0) TakeInput();
        int64_t want = std::min(count - done, kInflateSlice);
        if (limit_ >= 0) {
            // One byte beyond the limit is asked for, so that reaching it is told apart from
            // exceeding it.
            want = std::min(want, limit_ - totalOut_ + 1);
        }
        z_.next_out = out + done;
        z_.avail_out = static_cast<uInt>(want);
        const uInt before = z_.avail_in;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        taken_ += before - z_.avail_in;
        const int64_t produced = want - z_.avail_out;
        if (crcOn_) crc_ = Crc32Update(crc_, out + done, produced);
        done += produced;
        totalOut_ += produced;
        passed_ += produced;
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw EDecompressionError(ZMessage("inflate", z_, rc));
        }
        if (limit_ >= 0 && totalOut_ > limit_)
            throw EInflateLimitError("The inflated data exceed the limit of " + std::to_string(limit_) + " bytes");
        if (produced > 0) Notify();
    }
    return done;
}

void TXDecompressionStream::Notify()
{
    if (expected_ > 0) {
        ReportPercent(progress_, passed_, expected_);
    } else {
        ReportPercent(progress_, taken_, sourceSize_);
    }
}

int64_t TXDecompressionStream::Read(void* buffer, int64_t count, TXProgressItem* progress)
{
    if (count < 0 || (count > 0 && buffer == nullptr)) throw EDecompressionError("Invalid read request");
    expected_ = count;
    passed_ = 0;
    taken_ = 0;
    progress_ = progress;
    const int64_t n = Inflate(static_cast<unsigned char*>(buffer), count);
    progress_ = nullptr;
    ProgressDone(progress);
    return n;
}

int64_t TXDecompressionStream::ReadToStream(TStream& destination, TXProgressItem* progress, int64_t expectedTotal)
{
    expected_ = expectedTotal;
    passed_ = 0;
    taken_ = 0;
    progress_ = progress;
    int64_t total = 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&destination)) {
        total = inflateIntoMemory(*memory);
        progress_ = nullptr;
        ProgressDone(progress);
        return total;
    }
    std::array<unsigned char, 16384> block;
    for (;;) {
        const int64_t n = Inflate(block.data(), static_cast<int64_t>(block.size()));
        if (n == 0) break;
        destination.WriteBuffer(block.data(), n);
        total += n;
    }
    progress_ = nullptr;
    ProgressDone(progress);
    return total;
}

// A memory stream takes the data straight into its own buffer, slice by slice: no copy
// through a block, no clearing of the room before inflate writes it, and inflate gets room
// enough to work in long runs. A slice is large next to zlib's window yet small enough that
// the percent still moves along. With the size known, room for all of it is made at once (no
// more than the limit lets out), so the buffer is neither grown nor moved on the way.
// Without it, room is made for a guess from the compressed size and doubled whenever the
// output outgrows it, so the content moves a few times at most. Only bytes that came out
// become content, also when the stream fails midway; older content past them stays.
int64_t TXDecompressionStream::inflateIntoMemory(TMemoryStream& destination)
{
    const int64_t slice =
        progress_ ? std::clamp<int64_t>(expected_ / 100, kMemorySliceMin, kMemorySliceMax) : kMemorySliceMax;
    const int64_t start = destination.Position();
    const int64_t room = expected_ > 0 ? expected_ : GuessedOutput();
    destination.Reserve(start + (limit_ >= 0 ? std::min(room, limit_ - totalOut_ + 1) : room));
    std::exception_ptr failure;
    const auto inflateSlice = [&](char* bytes, int64_t count) {
        const int64_t before = totalOut_;
        try {
            Inflate(reinterpret_cast<unsigned char*>(bytes), count);
        } catch (...) {
            failure = std::current_exception();
        }
        return totalOut_ - before;
    };
    // Inflate gives fewer bytes than asked for only at the stream's end or on a failure.
    while (!ended_ && !failure) {
        const int64_t at = destination.Position();
        const int64_t count = std::min(slice, destination.Capacity() - at);
        if (count > 0) {
            destination.WriteInPlace(count, inflateSlice);
            continue;
        }
        // The room is full: one byte more is asked for before it is doubled, so that a stream
        // that ends right here does not move the content.
        char extra = 0;
        if (inflateSlice(&extra, 1) == 0) continue;
        destination.Reserve(std::max(at + slice, 2 * destination.Capacity()));
        destination.WriteBuffer(&extra, 1);
    }
    if (failure) std::rethrow_exception(failure);
    return destination.Position() - start;
}

int64_t TXDecompressionStream::GuessedOutput()
{
    int64_t packed = sourceSize_;
    if (packed <= 0) {
        if (auto* memory = dynamic_cast<TMemoryStream*>(&source_)) packed = memory->Size() - memory->Position();
        packed += z_.avail_in;
    }
    return std::clamp<int64_t>(packed, 0, kGuessedPackedMax) * kGuessFactor;
}

// ---- TXInflater ----

TXInflater::TXInflater() : fixed_(libdeflate_alloc_decompressor()), dynamic_(libdeflate_alloc_decompressor())
{
    if (!fixed_ || !dynamic_) {
        libdeflate_free_decompressor(fixed_);
        libdeflate_free_decompressor(dynamic_);
        throw EDecompressionError("No memory for a decompressor");
    }
}

TXInflater::~TXInflater()
{
    libdeflate_free_decompressor(fixed_);
    libdeflate_free_decompressor(dynamic_);
}

libdeflate_decompressor* TXInflater::decompressorFor(std::string_view packed) const
{
    // Byte 2 begins the first block after the 2-byte zlib header; bits 1 and 2 are its type.
    // A decompressor builds the tables of the fixed codes again after every block with codes
    // of its own, so blocks of the two kinds (small entries are mostly one block) each keep
    // one decompressor.
    constexpr unsigned kFixedCodes = 1;
    const bool fixed = packed.size() > 2 && ((static_cast<unsigned char>(packed[2]) >> 1) & 3) == kFixedCodes;
    return fixed ? fixed_ : dynamic_;
}

void TXInflater::InflateAll(std::string_view packed, std::string& out, int64_t limit)
{
    const auto overLimit = [limit] {
        return EInflateLimitError("The inflated data exceed the limit of " + std::to_string(limit) + " bytes");
    };
    // The whole block is inflated in one call into room that must hold it all: a first guess
    // of the inflated size, doubled (up to one byte past the limit) while it is too small.
    size_t room = std::max<size_t>(256, packed.size() * 4);
    if (limit >= 0) room = std::min(room, static_cast<size_t>(limit) + 1);
    for (;;) {
        out.clear();
        out.resize(room);
        size_t done = 0;
        const libdeflate_result rc =
            libdeflate_zlib_decompress(decompressorFor(packed), packed.data(), packed.size(), out.data(), out.size(), &done);
        if (rc == LIBDEFLATE_SUCCESS && (limit < 0 || done <= static_cast<size_t>(limit))) {
            out.resize(done);
            return;
        }
        out.clear();
        if (rc == LIBDEFLATE_SUCCESS) throw overLimit();
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) throw EDecompressionError("The compressed data are damaged or cut short");
        if (limit >= 0 && room > static_cast<size_t>(limit)) throw overLimit();
        room = room > std::numeric_limits<size_t>::max() / 2 ? std::numeric_limits<size_t>::max() : room * 2;
        if (limit >= 0) room = std::min(room, static_cast<size_t>(limit) + 1);
    }
}
