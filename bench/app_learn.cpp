// Learning and the header viewer: the Word List Builder's new words over 100,000 subjects
// against 20,000 known words, and a 10 MB message's lines going into the viewer's text area
// as a download delivers them (off screen). Times in ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <random>
#include <stdlib.h>
#include <string>
#include <vector>

#include "app/HeaderF.h"
#include "app/qbLearn.h"
#include "mail/KvPOP3.h"

namespace {

// Sets the offscreen platform before the first call builds the one QApplication, so the widgets
// need no display; later calls return the same object.
QApplication& app()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// A pseudo-word of three of the 12 syllables and a number below 50, e.g. "kalomi7"; with 12^3 * 50
// = 86,400 possible words, subjects often repeat known words.
std::string Word(std::mt19937& rng)
{
    static const char* syl[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "pe", "xa", "qu"};
    std::string w;
    for (int s = 0; s < 3; ++s) w += syl[rng() % 12];
    return w + std::to_string(rng() % 50);
}

void BM_CollectNewWords(benchmark::State& state)
{
    // A fixed seed, so every run builds the same known words and subjects.
    std::mt19937 rng(7);
    std::vector<std::string> known;
    for (int i = 0; i < 20000; ++i) known.push_back(Word(rng));
    std::vector<std::string> subjects;
    for (int i = 0; i < 100000; ++i) {
        std::string s;
        for (int w = 0; w < 6; ++w) s += (w ? " " : "") + Word(rng);
        subjects.push_back(s);
    }
    size_t found = 0;
    for (auto _ : state) {
        found = NewSubjectWords(known, subjects).size();
        benchmark::DoNotOptimize(found);
    }
    // The count of the last iteration; every iteration gets the same inputs.
    state.counters["new words"] = static_cast<double>(found);
}

void BM_TenMegabytesIntoTheViewer(benchmark::State& state)
{
    app();
    std::vector<std::string> lines;
    size_t bytes = 0;
    // Lines are added until their size, with two bytes of CR LF counted for each, reaches
    // 10,000,000.
    for (int i = 0; bytes < 10'000'000; ++i) {
        lines.push_back("Line " + std::to_string(i) + " of a large message, with some text to fill it out.");
        bytes += lines.back().size() + 2;
    }
    THeaderForm form;
    form.show();
    for (auto _ : state) {
        // Each iteration starts from an empty text area and a new client marked as retrieving.
        form.HMemo->clear();
        form.CreateClient();
        TKvPOP3& client = *form.Client();
        client.InRetrieve = true;
        form.ClientWorkBegin(static_cast<int64_t>(bytes));
        int64_t received = 0;
        for (const std::string& line : lines) {
            // The line is set in LastLine before the progress call that receives the running byte
            // count, one call per line.
            client.LastLine = line;
            received += static_cast<int64_t>(line.size()) + 2;
            form.ClientWork(received);
        }
        client.InRetrieve = false;
        // Lets the events queued by the lines run before the next iteration.
        QApplication::processEvents();
    }
    state.counters["blocks"] = form.HMemo->document()->blockCount();
}

}  // namespace

BENCHMARK(BM_CollectNewWords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenMegabytesIntoTheViewer)->Unit(benchmark::kMillisecond)->Iterations(3);
