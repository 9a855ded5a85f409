// The rich-text control showing large documents off screen, at 1, 4 and 16 MB (the last just
// within the reader's limit): what Qt lays out stays the same whatever the size (only the
// start is shown, the rest kept aside; "shown_runs" counts the fragments the control holds),
// so the time beyond it is the reading of the input, which grows in proportion to it.
// Kinds: 0 a help text of linked runs (a 4 KB link over runs that toggle bold, about 260,000
// runs a megabyte), 1 pages ("x\page": two paragraphs in six bytes), 2 paragraphs of plain
// words. The counter "shown_runs" is the number of fragments the control holds.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>

#include <cstdlib>
#include <string>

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
    static const char* units[] = {"\\b1a\\b0b", "x\\page ", "Some words of help text\\par "};
    std::string s = "{\\rtf1 ";
    if (kind == 0) s += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/" + std::string(3960, 'a') + "\"}{\\fldrslt ";
    s.reserve(size + 16);
    const std::string unit = units[kind];
    while (s.size() + unit.size() + 3 < size) s += unit;
    s += kind == 0 ? "}}}" : "}";
    return s;
}

void BM_ShowRichText(benchmark::State& state)
{
    app();
    const std::string in = Document(static_cast<int>(state.range(0)), (size_t(state.range(1)) << 20) - 64);
    size_t fragments = 0;
    for (auto _ : state) {
        TKvRichEditOLE edit;
        edit.setReadOnly(true);
        edit.resize(600, 400);
        edit.LoadFromString(in);
        edit.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
        state.PauseTiming();
        fragments = 0;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) ++fragments;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["shown_runs"] = double(fragments);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        for (const int mb : {1, 4, 16}) b->Args({kind, mb});
    }
    b->ArgNames({"kind", "MB"})->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_ShowRichText)->Apply(Sizes);
