// The RTF reader and writer on inputs that make the most of each byte, at 1, 4 and 16 MB:
// the time per byte stays the same as the input grows, and the counter "memory" (bytes the
// document takes per input byte: its vectors, texts and shared values) stays a small constant.
// Kinds: one 4 KB link over runs that toggle bold (the shape that once took gigabytes),
// paragraphs ("\par"), and runs ("\b1x\b0x").
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>

#include "shared/KvRtf.h"

namespace {

std::string Amplifier(int kind, size_t size)
{
    static const char* units[] = {"\\b1x\\b0x", "\\par", "\\b1x\\b0x"};
    std::string s = "{\\rtf1 ";
    if (kind == 0) s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(4000, 'L') + "\"}{\\fldrslt ";
    s.reserve(size + 16);
    const std::string unit = units[kind];
    while (s.size() + unit.size() + 3 < size) s += unit;
    s += kind == 0 ? "}}}" : "}";
    return s;
}

size_t Footprint(const TRtfDocument& d)
{
    std::unordered_set<const void*> shared;
    size_t n = d.Paragraphs.capacity() * sizeof(TRtfParagraph);
    for (const auto& p : d.Paragraphs) {
        n += p.Runs.capacity() * sizeof(TRtfRun);
        for (const auto& r : p.Runs) {
            if (r.Text.capacity() > 15) n += r.Text.capacity() + 1;
            if (!r.Format.Link.Get().empty() && shared.insert(&r.Format.Link.Get()).second)
                n += r.Format.Link.Get().capacity() + 64;
        }
    }
    return n;
}

void BM_ReadRtf(benchmark::State& state)
{
    const std::string in = Amplifier(static_cast<int>(state.range(0)), size_t(state.range(1)) << 20);
    size_t footprint = 0;
    for (auto _ : state) {
        TRtfDocument doc;
        std::string error;
        if (!ReadRtf(in, doc, error)) state.SkipWithError(error.c_str());
        footprint = Footprint(doc);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["memory"] = double(footprint) / double(in.size());
}

void BM_WriteRtf(benchmark::State& state)
{
    const std::string in = Amplifier(static_cast<int>(state.range(0)), size_t(state.range(1)) << 20);
    TRtfDocument doc;
    std::string error;
    if (!ReadRtf(in, doc, error)) state.SkipWithError(error.c_str());
    size_t written = 0;
    for (auto _ : state) {
        const std::string out = WriteRtf(doc);
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["written"] = double(written) / double(in.size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        for (const int mb : {1, 4, 16}) b->Args({kind, mb});
    }
    b->ArgNames({"kind", "MB"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ReadRtf)->Apply(Sizes);
BENCHMARK(BM_WriteRtf)->Apply(Sizes);
