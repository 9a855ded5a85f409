// The KvFX archive: a 20 MB payload added at level 3 (as setup data and uninstall logs are
// written) and extracted again, beside zlib's deflate at level 9 and inflate of the same
// bytes called directly (the ratio is what the container costs: CRCs, stream copies, the
// table), and the opening of a container with 10,000 entries.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <iterator>
#include <string>

#include "foundation/XStreams.h"
#include "shared/KvRStream.h"

namespace {

// This is 20 MiB (20,971,520 bytes). Every benchmark here reports throughput against this size,
// not the stored size.
constexpr size_t kSize = 20u << 20;

// Installer-like payload: program text and data with repeats, about 4:1 under deflate.
const std::string& Payload()
{
    // Built on first use and shared by all the benchmarks, so the generation stays outside every
    // timed loop.
    static const std::string s = [] {
        static const char* words[] = {"install", "folder", "Quellbox", "setup", "file", "version", "5.0",
                                      "shortcut", "registry", "value", "language", "English", "\x7f" "ELF", "data"};
        std::string t;
        t.reserve(kSize);
        uint32_t x = 1;
        while (t.size() < kSize) {
            // A 32-bit linear congruential step that wraps modulo 2^32. The fixed seed of 1 makes
            // the payload the same on every run.
            x = x * 1664525u + 1013904223u;
            // Bits 8 and up pick one of the 14 words, so the pick is independent of the low bits
            // tested below.
            t += words[(x >> 8) % std::size(words)];
            // About one word in 32 ends a line; the rest are separated by a blank.
            t += (x & 0x1F) == 0 ? '\n' : ' ';
            // About one word in 256 is followed by the generator's value as decimal digits, which
            // adds text that repeats less.
            if ((x & 0xFF) == 7) t += std::to_string(x);
        }
        // The last append can run past kSize; cutting it back makes the payload exactly kSize
        // bytes.
        t.resize(kSize);
        return t;
    }();
    return s;
}

std::string WriteContainer(const std::string& payload)
{
    TMemoryStream out;
    TKvXResStream c;
    c.CompressionLevel = kvcMax;
    c.OpenStream(kvrCreate | kvrWrite, 0, &out);
    c.SetHeader(101, 5, 2, 0, 0, "Setup");
    c.BeginWrite();
    c.AddTable("files");
    TMemoryStream src(payload);
    if (!c.AddTableStreamEntry("files", -4, src)) return {};
    c.EndWrite();
    // Returns the whole container as bytes, taken after EndWrite has finished it.
    return out.DataString();
}

void BM_KvFX_Add_Level3(benchmark::State& state)
{
    const std::string& p = Payload();
    size_t stored = 0;
    for (auto _ : state) {
        const std::string c = WriteContainer(p);
        stored = c.size();
        benchmark::DoNotOptimize(c.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
    // Payload bytes per stored byte: for example, 20 MiB stored in 5 MiB gives 4.
    state.counters["ratio"] = double(kSize) / double(stored);
}

void BM_Zlib_Deflate_Level9(benchmark::State& state)
{
    const std::string& p = Payload();
    uLongf len = 0;
    // compressBound is the largest output deflate can give for this input, so one call always
    // fits.
    std::string out(compressBound(static_cast<uLong>(p.size())), '\0');
    for (auto _ : state) {
        // compress2 replaces len with the compressed size, so len is reset to the full buffer size
        // before each call; otherwise the next call would see a smaller buffer.
        len = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(p.data()),
                  static_cast<uLong>(p.size()), Z_BEST_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
    state.counters["ratio"] = double(kSize) / double(len);
}

void BM_KvFX_Extract(benchmark::State& state)
{
    // The container is written once, outside the timed loop, so only extraction is timed.
    const std::string bytes = WriteContainer(Payload());
    TMemoryStream in(bytes);
    TKvXResStream c;
    if (!c.OpenStream(kvrRead, 0, &in)) state.SkipWithError("container does not open");
    for (auto _ : state) {
        TMemoryStream out;
        if (!c.ExtractByIndexKind(4, 0, out)) state.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(out.Memory());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Zlib_Inflate(benchmark::State& state)
{
    const std::string& p = Payload();
    uLongf len = compressBound(static_cast<uLong>(p.size()));
    std::string packed(len, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(p.data()),
              static_cast<uLong>(p.size()), Z_BEST_COMPRESSION);
    // Trimmed to the compressed length so uncompress is handed exactly the deflate stream.
    packed.resize(len);
    std::string out(kSize, '\0');
    for (auto _ : state) {
        // uncompress also writes the output length back, so it is reset each time.
        uLongf n = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// A container of 10,000 small compressed entries in one table, opened from memory.
void BM_KvFX_Open_10000(benchmark::State& state)
{
    TMemoryStream bytes;
    {
        // The writer lives in its own scope, so it is destroyed before the timed opens read the
        // bytes.
        TKvXResStream c;
        c.OpenStream(kvrCreate | kvrWrite, 0, &bytes);
        c.BeginWrite();
        for (int i = 0; i < 10000; ++i) {
            TMemoryStream src("install-script object " + std::to_string(i));
            // Ids cycle from -1001 to -1200, so each of the 200 ids is used by 50 entries.
            c.AddStreamEntry(-1001 - (i % 200), src);
        }
        c.EndWrite();
    }
    for (auto _ : state) {
        TKvXResStream c;
        if (!c.OpenStream(kvrRead, 0, &bytes)) state.SkipWithError("container does not open");
        // The lookup result is kept so the open cannot be optimized away.
        benchmark::DoNotOptimize(c.GetEntryKind(9999));
    }
}

}  // namespace

BENCHMARK(BM_KvFX_Add_Level3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Deflate_Level9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvFX_Extract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvFX_Open_10000)->Unit(benchmark::kMillisecond);
