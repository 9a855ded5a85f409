// The RTF reader and writer on inputs that make the most of each byte, at 1, 4 and 16 MB:
// the time per byte stays the same as the input grows, the counter "memory" (bytes the
// document takes per input byte: its vectors, texts and shared values) stays a small constant,
// and so does "written" (bytes the writer writes per input byte; "written_MB" is their size).
// "peak_MB" is the most memory the reads held at once (the document and what the reader took
// on the way), beyond what the process held before; "faults" the page faults of one read or
// write (a write that takes fresh memory for its output each time faults for each page of it).
// Kinds: 0 one 4 KB link over runs that toggle bold (the shape that once took gigabytes),
// 1 paragraphs ("\par"), 2 runs ("\b1x\b0x"), 3 a 4 KB link whose result repeats the result
// of another link ("{\fldrslt b}a", once written as a field with the 4 KB address for each),
// 4 sets of 31 tab stops at five-digit places restored by groups, with one stop more or none
// in between (once written as the whole set for each paragraph), 5 a 4 KB link whose result
// holds a short link in each few bytes ("{\field...{\fldrslt b}}a": the 4 KB link stays open
// around them), 6 a link over paragraphs of 32 tab stops ended by a backslash and a line break
// (once written with the stops again for each paragraph), 7 seven links, an eighth with a 4 KB
// address inside them and short links inside the eighth (once written with the 4 KB address
// again for each short link), 8 paragraphs that each end inside a short link of their own under
// indents, centring and 32 decimal tab stops (once written with all of them again for each
// link), 9 tab stops that alternate by groups inside a link opened before the first paragraph
// ends, under 32 others.
// BM_WriteTabLists: paragraphs that each set eight tab stops of their own, at random places
// (kind 0) or all of one hash of the form h * 1000003 + 4 * position + kind (kind 1, as
// tests/support/RtfTabCollisions.h makes them: once written in time that grew with the square
// of their number); the time of writing stays that of random lists.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_set>

#include "bench/PeakMemory.h"
#include "shared/KvRtf.h"
#include "tests/support/RtfTabCollisions.h"

namespace {

std::string Amplifier(int kind, size_t size)
{
    static const char* units[] = {"\\b1x\\b0x", "\\par", "\\b1x\\b0x", "{\\fldrslt b}a",
                                  "{\\pard\\par}\\par{\\tx99999\\par}\\par", "{\\field{\\*\\fldinst HYPERLINK M}{\\fldrslt b}}a",
                                  "\\\nb", "{\\field{\\*\\fldinst HYPERLINK s}{\\fldrslt y}}x",
                                  "{{\\fldinst HYPERLINK s}\\fldrslt y\\\ny}", "{\\pard\\tx1 x\\par}{\\pard\\tx2\\par}y\\par"};
    std::string s = "{\\rtf1 ";
    if (kind == 0) s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(4000, 'L') + "\"}{\\fldrslt ";
    if (kind == 3 || kind == 5) {
        s += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/" + std::string(3960, 'a') + "\"}{\\fldrslt ";
        if (kind == 3) s += "{\\*\\fldinst HYPERLINK M}";
    }
    if (kind == 4 || kind == 6 || kind == 9) {
        s += "\\pard";
        for (int i = 0; i < (kind == 4 ? 31 : 32); ++i) s += "\\tx" + std::to_string(10000 + i * 311);
        s += ' ';
        if (kind == 6 || kind == 9) s += "{\\field{\\*\\fldinst HYPERLINK o}{\\fldrslt a";
    }
    if (kind == 8) {
        s += "\\pard\\li-31680\\fi-31680\\qc";
        for (int i = 0; i < 32; ++i) s += "\\tqdec\\tx" + std::to_string(31680 - i);
        s += ' ';
    }
    std::string end = kind == 0 || kind == 3 || kind == 5 || kind == 6 || kind == 9 ? "}}}" : "}";
    if (kind == 7) {
        for (int i = 0; i < 7; ++i) s += "{\\field{\\*\\fldinst HYPERLINK l" + std::to_string(i) + "}{\\fldrslt " + std::to_string(i);
        s += "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(4000, 'L') + "\"}{\\fldrslt x";
        end = "}}";
        for (int i = 0; i < 7; ++i) end += "z}}";
        end += '}';
    }
    s.reserve(size + 16);
    const std::string unit = units[kind];
    while (s.size() + unit.size() + end.size() < size) s += unit;
    return s + end;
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
    const qbbench::TPeakMemory peak;
    for (auto _ : state) {
        TRtfDocument doc;
        std::string error;
        if (!ReadRtf(in, doc, error)) state.SkipWithError(error.c_str());
        footprint = Footprint(doc);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["memory"] = double(footprint) / double(in.size());
    state.counters["peak_MB"] = peak.Megabytes();
    state.counters["faults"] = peak.Faults() / double(state.iterations());
}

// Times the writing of what the reader reads from in.
void WriteTimed(benchmark::State& state, const std::string& in)
{
    TRtfDocument doc;
    std::string error;
    if (!ReadRtf(in, doc, error)) state.SkipWithError(error.c_str());
    size_t written = 0;
    const qbbench::TPeakMemory peak;
    for (auto _ : state) {
        const std::string out = WriteRtf(doc);
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["written"] = double(written) / double(in.size());
    state.counters["written_MB"] = double(written) / double(1 << 20);
    state.counters["faults"] = peak.Faults() / double(state.iterations());
}

void BM_WriteRtf(benchmark::State& state)
{
    WriteTimed(state, Amplifier(static_cast<int>(state.range(0)), size_t(state.range(1)) << 20));
}

// Paragraphs of eight tab stops each, as BM_WriteTabLists says.
std::string TabLists(bool oneHash, size_t size)
{
    static const char* kKinds[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
    std::mt19937_64 random(7);
    std::string s = "{\\rtf1 ";
    s.reserve(size + 256);
    for (uint64_t k = 0; s.size() + 256 < size; ++k) {
        std::vector<TRtfTab> tabs = qbtest::TabsOfOneOldHash(k);
        if (!oneHash) {
            for (TRtfTab& t : tabs) t = {static_cast<int>(random() % 31681), static_cast<TRtfTab::TKind>(random() % 4)};
        }
        s += "\\pard";
        for (const TRtfTab& t : tabs) (s += kKinds[t.Kind]) += "\\tx" + std::to_string(t.Position);
        s += " x\\par\r\n";
    }
    return s + "}";
}

void BM_WriteTabLists(benchmark::State& state)
{
    WriteTimed(state, TabLists(state.range(0) == 1, size_t(state.range(1)) << 20));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 10; ++kind) {
        for (const int mb : {1, 4, 16}) b->Args({kind, mb});
    }
    b->ArgNames({"kind", "MB"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ReadRtf)->Apply(Sizes);
BENCHMARK(BM_WriteRtf)->Apply(Sizes);
BENCHMARK(BM_WriteTabLists)->ArgsProduct({{0, 1}, {1, 4}})->ArgNames({"kind", "MB"})->Unit(benchmark::kMillisecond);
