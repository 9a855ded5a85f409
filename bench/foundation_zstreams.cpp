// CRC-32 and deflate/inflate throughput on a 20 MB block through our stream layer
// (CalcCRC32/StreamCRC32, TXCompressionStream, TXDecompressionStream over TMemoryStream)
// beside zlib called directly on the same bytes: the ratio is what the layer costs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "foundation/XBlocks.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "foundation/XZStreams.h"

namespace {

// 20u << 20 is 20,971,520 bytes, the size of every plain block below.
constexpr size_t kSize = 20u << 20;

// Mail-like text: headers and words that repeat with variation, about 4:1 under deflate.
const std::string& Plain()
{
    static const std::string s = [] {
        static const char* words[] = {"free", "offer", "Received:", "from", "by", "with", "SMTP", "id",
                                      "Subject:", "money", "click", "here", "unsubscribe", "mail", "server"};
        std::string t;
        t.reserve(kSize);
        uint32_t x = 1;
        while (t.size() < kSize) {
            // A linear congruential step wrapping mod 2^32 picks the word from bits 8 and up (15
            // words), ends a line when the low 5 bits are zero (1 in 32) and appends the number
            // itself when the low 8 bits are 7 (1 in 256).
            x = x * 1664525u + 1013904223u;
            t += words[(x >> 8) % 15];
            t += (x & 0x1F) == 0 ? '\n' : ' ';
            if ((x & 0xFF) == 7) t += std::to_string(x);
        }
        // The last addition overshoots, so resize cuts the text to exactly kSize.
        t.resize(kSize);
        return t;
    }();
    return s;
}

const std::string& Packed()
{
    static const std::string s = [] {
        const std::string& p = Plain();
        // compressBound gives the largest output one compress2 call can need; compress2 writes the
        // real length back into len, and resize trims to it.
        uLongf len = compressBound(static_cast<uLong>(p.size()));
        std::string out(len, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(p.data()),
                  static_cast<uLong>(p.size()), Z_DEFAULT_COMPRESSION);
        out.resize(len);
        return out;
    }();
    return s;
}

void BM_Crc32_Zlib(benchmark::State& state)
{
    const std::string& p = Plain();
    // One crc32 call over the whole block; 20 MiB fits in uInt.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(p.data()), static_cast<uInt>(p.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Crc32_CalcCRC32(benchmark::State& state)
{
    const std::string& p = Plain();
    uint32_t crc = 0;
    for (auto _ : state) {
        CalcCRC32(p.data(), static_cast<int64_t>(p.size()), crc, DefaultRaise);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Crc32_StreamCRC32(benchmark::State& state)
{
    // The memory stream over the block is made once, outside the timed loop.
    TMemoryStream s(Plain());
    uint32_t crc = 0;
    for (auto _ : state) {
        StreamCRC32All(s, crc, DefaultRaise);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Deflate_Zlib(benchmark::State& state)
{
    const std::string& p = Plain();
    std::string out(compressBound(static_cast<uLong>(p.size())), '\0');
    for (auto _ : state) {
        // len must be reset to the full capacity every iteration: compress2 overwrites it with the
        // compressed length, and the next call would otherwise be handed a buffer that small.
        uLongf len = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(p.data()),
                  static_cast<uLong>(p.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Deflate_CompressionStream(benchmark::State& state)
{
    const std::string& p = Plain();
    for (auto _ : state) {
        // A new output stream and compressor each iteration, so their setup is timed just as
        // zlib's own setup is inside compress2; Finish ends the data before its size is read.
        TMemoryStream out;
        TXCompressionStream z(2, out);
        z.Write(p.data(), static_cast<int64_t>(p.size()), nullptr);
        z.Finish();
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Deflate_WriteBlockCRC(benchmark::State& state)
{
    const std::string& p = Plain();
    for (auto _ : state) {
        TMemoryStream out;
        // start, stored and crc begin at 0 in every iteration.
        int64_t start = 0, stored = 0;
        uint32_t crc = 0;
        WriteBlockCRC(out, start, stored, crc, DefaultRaise, nullptr, 2, static_cast<int64_t>(p.size()), p.data());
        benchmark::DoNotOptimize(stored);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Inflate_Zlib(benchmark::State& state)
{
    const std::string& z = Packed();
    std::string out(kSize, '\0');
    for (auto _ : state) {
        // out holds exactly the inflated size, and len is reset to it each iteration because
        // uncompress writes the produced length into it.
        uLongf len = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
                   static_cast<uLong>(z.size()));
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Inflate_DecompressionStream(benchmark::State& state)
{
    TMemoryStream src(Packed());
    for (auto _ : state) {
        // Rewinds the shared source so every iteration inflates from the first byte.
        src.SetPosition(0);
        TMemoryStream out;
        TXDecompressionStream z(src);
        benchmark::DoNotOptimize(z.ReadToStream(out, nullptr, 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// The same with the inflated size known to the caller.
void BM_Inflate_DecompressionStreamKnownSize(benchmark::State& state)
{
    TMemoryStream src(Packed());
    for (auto _ : state) {
        src.SetPosition(0);
        TMemoryStream out;
        TXDecompressionStream z(src);
        // Differs from the previous benchmark only in passing kSize instead of 0 as the last
        // argument.
        benchmark::DoNotOptimize(z.ReadToStream(out, nullptr, static_cast<int64_t>(kSize)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Inflate_ReadBlockStreamCheck(benchmark::State& state)
{
    TMemoryStream src(Packed());
    // The checksum of the plain block is computed once, outside the timed loop, and passed as the
    // value to check against.
    const uint32_t crc = Crc32Of(Plain().data(), static_cast<int64_t>(kSize));
    for (auto _ : state) {
        TMemoryStream out;
        ReadBlockStreamCheck(src, out, true, DefaultRaise, nullptr, src.Size(), 0, crc);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

}  // namespace

// Registered after the namespace closes; the functions stay reachable here because members of an
// unnamed namespace are visible throughout their translation unit.
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_CalcCRC32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_StreamCRC32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate_CompressionStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate_WriteBlockCRC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_DecompressionStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_DecompressionStreamKnownSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_ReadBlockStreamCheck)->Unit(benchmark::kMillisecond);
