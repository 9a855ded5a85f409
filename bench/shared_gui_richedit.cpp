// The rich-text control showing large documents off screen, at 1, 4 and 16 MB (the last just
// within the reader's limit): what Qt lays out is bounded whatever the size (the rest is kept
// aside), so the time beyond it is the reading of the input, which grows in proportion to it.
// Kinds: 0 a help text of linked runs (a 4 KB link over runs that toggle bold, about 260,000
// runs a megabyte, all in one paragraph without a space), 1 pages ("x\page": two paragraphs
// in six bytes), 2 paragraphs of plain words, 3 help pages (headings, text, italics and links:
// about 29,500 runs and 460 KB of text a megabyte; shown whole at 2 MB), 4 paragraphs each with a
// tab list of its own (three stops of three kinds, about 23,000 paragraphs a megabyte). The
// counter "shown_runs" is the number
// of fragments the control holds, "peak_MB" the most memory the control and the reader held at
// once beyond what the process held before, "faults" the page faults taken meanwhile.
// BM_SaveAndReload: a document of kind 4 at 1, 4 and 16 MB saved from the control and shown again.
// BM_ShowUnbrokenParagraph: one paragraph of a single letter, without a place to break a line,
// as rich or plain text (form 0 or 1) of 64 KB to 1 MB, shown whole: the time grows in
// proportion to the size.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/PeakMemory.h"
#include "shared/gui/KvRichEdOLE.h"

namespace {

QApplication& app()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_shared_gui_richedit";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive a static application at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

std::string Document(int kind, size_t size)
{
    static const char* units[] = {
        "\\b1a\\b0b", "x\\page ", "Some words of help text\\par ",
        "{\\b Checking your mailboxes}\\par Each account is checked in turn, and {\\i spam} is deleted on the "
        "server before it reaches you; see {\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/help/filters.html\"}"
        "{\\fldrslt filters}} and {\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/help/accounts.html\"}"
        "{\\fldrslt accounts}} or the {\\b Options} window.\\par\r\n"};
    std::string s = "{\\rtf1 ";
    s.reserve(size + 16);
    if (kind == 4) {
        // Stops that differ from one paragraph to the next: no two lists are the same.
        for (int i = 0;; ++i) {
            const std::string unit = "\\pard\\tx" + std::to_string(720 + i % 1000) + "\\tqr\\tx" +
                                     std::to_string(2880 + i / 1000 % 1000) + "\\tqdec\\tx" +
                                     std::to_string(5760 + i / 1000000) + " a\\tab b\\tab c\\par ";
            if (s.size() + unit.size() + 1 >= size) break;
            s += unit;
        }
        return s + "}";
    }
    if (kind == 0) s += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/" + std::string(3960, 'a') + "\"}{\\fldrslt ";
    const std::string unit = units[kind];
    while (s.size() + unit.size() + 3 < size) s += unit;
    s += kind == 0 ? "}}}" : "}";
    return s;
}

// Shows in (rich or plain text) in a control of 600 x 400 and lays it out; returns the number
// of fragments the control holds, counted outside the time.
size_t Show(benchmark::State& state, const std::string& in, bool plain)
{
    TKvRichEditOLE edit;
    edit.PlainText = plain;
    edit.setReadOnly(true);
    edit.resize(600, 400);
    edit.LoadFromString(in);
    edit.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
    state.PauseTiming();
    size_t fragments = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) ++fragments;
    state.ResumeTiming();
    return fragments;
}

void BM_ShowRichText(benchmark::State& state)
{
    app();
    const std::string in = Document(static_cast<int>(state.range(0)), (size_t(state.range(1)) << 20) - 64);
    size_t fragments = 0;
    const qbbench::TPeakMemory peak;
    for (auto _ : state) fragments = Show(state, in, false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["shown_runs"] = double(fragments);
    state.counters["peak_MB"] = peak.Megabytes();
    state.counters["faults"] = peak.Faults() / double(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 5; ++kind) {
        for (const int mb : {1, 4, 16}) b->Args({kind, mb});
    }
    b->Args({3, 2});
    b->ArgNames({"kind", "MB"})->Unit(benchmark::kMillisecond)->Iterations(1);
}

// A document of kind 4 (paragraphs with tab lists of their own) shown, then saved and the saved
// text shown again in another control: the time of both, and "save_ms" and "reload_ms" each.
void BM_SaveAndReload(benchmark::State& state)
{
    app();
    const std::string in = Document(4, (size_t(state.range(0)) << 20) - 64);
    TKvRichEditOLE edit;
    edit.setReadOnly(true);
    edit.resize(600, 400);
    edit.LoadFromString(in);
    double save = 0, reload = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string saved = edit.SaveToString();
        const auto saveEnd = std::chrono::steady_clock::now();
        TKvRichEditOLE again;
        again.LoadFromString(saved);
        benchmark::DoNotOptimize(again.document()->blockCount());
        save += std::chrono::duration<double, std::milli>(saveEnd - start).count();
        reload += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - saveEnd).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["save_ms"] = save / double(state.iterations());
    state.counters["reload_ms"] = reload / double(state.iterations());
}

void BM_ShowUnbrokenParagraph(benchmark::State& state)
{
    app();
    const bool plain = state.range(0) == 1;
    const size_t size = size_t(state.range(1)) << 10;
    const std::string in = plain ? std::string(size, 'x') : "{\\rtf1 " + std::string(size - 8, 'x') + "}";
    for (auto _ : state) Show(state, in, plain);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void UnbrokenSizes(benchmark::internal::Benchmark* b)
{
    for (int form = 0; form < 2; ++form) {
        for (const int kb : {64, 256, 1024}) b->Args({form, kb});
    }
    b->ArgNames({"form", "KB"})->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_ShowRichText)->Apply(Sizes);
BENCHMARK(BM_SaveAndReload)->Arg(1)->Arg(4)->Arg(16)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowUnbrokenParagraph)->Apply(UnbrokenSizes);
