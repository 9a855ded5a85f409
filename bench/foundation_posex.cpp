// Case-insensitive term search as the judging of messages does it: 1,000 terms against the
// 4 KB header text of one message. Compares searching with PosEx ignoring case (each call
// folds as it compares) with folding the text once per message and searching the folded
// text case-sensitively for terms folded once when the filter is loaded.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XStrUtils.h"

namespace {

struct Corpus {
    std::string header;
    std::vector<std::string> terms;
    std::vector<std::string> foldedTerms;
};

std::string Word(std::mt19937& rng, size_t minLen, size_t maxLen)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xE9\xC9\xFC\xDC";
    // The length falls in [minLen, maxLen]: Word(rng, 2, 9) takes rng() % 8 and adds 2.
    std::string w(minLen + rng() % (maxLen - minLen + 1), ' ');
    // sizeof letters - 1 leaves out the terminating NUL, so it is never picked.
    for (char& c : w) c = letters[rng() % (sizeof letters - 1)];
    return w;
}

const Corpus& TheCorpus()
{
    // Built once, on first use, from the fixed seed 42, so every benchmark and every run searches
    // the same header and terms.
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(42);
        const char* fields[] = {"Received: from ", "From: ", "To: ", "Subject: ", "Date: ", "Message-ID: <",
                                "X-Mailer: ", "Content-Type: text/plain; charset=", "Return-Path: <"};
        // Whole lines are added until the text reaches 4096 bytes, so it ends somewhat past 4 KB.
        while (c.header.size() < 4096) {
            c.header += fields[rng() % (sizeof fields / sizeof *fields)];
            // Six words per line, with a period after the third and the sixth (k = 2 and 5).
            for (int k = 0; k < 6; ++k) c.header += Word(rng, 2, 9) + (k % 3 == 2 ? "." : " ");
            c.header += "\r\n";
        }
        for (int i = 0; i < 1000; ++i) c.terms.push_back(Word(rng, 4, 12));
        // A few terms that occur, late in the text, in another case.
        for (int i = 0; i < 5; ++i) {
            // Offsets run from 200 to 80 bytes before the end in steps of 30; the lower-cased
            // copies replace terms 0, 199, 398, 597 and 796.
            const size_t at = c.header.size() - 200 + static_cast<size_t>(i) * 30;
            c.terms[static_cast<size_t>(i) * 199] = AnsiLowerCase(c.header.substr(at, 6));
        }
        // foldedTerms[i] is always the upper-cased terms[i].
        for (const std::string& t : c.terms) c.foldedTerms.push_back(AnsiUpperCase(t));
        return c;
    }();
    return corpus;
}

void BM_PosExIgnoreCase(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        int found = 0;
        // A result above 0 counts as found.
        for (const std::string& t : c.terms) found += PosEx(t, c.header, 1, false) > 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.terms.size()));
}
BENCHMARK(BM_PosExIgnoreCase);

void BM_FoldTextOnceTermsFoldedAtLoad(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    std::string folded;
    for (auto _ : state) {
        // Folding the header sits inside the timed loop because it is paid once per message;
        // folded keeps its buffer between iterations.
        win1252::UpperInto(c.header, folded);
        int found = 0;
        for (const std::string& t : c.foldedTerms) found += PosEx(t, folded, 1, true) > 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.terms.size()));
}
BENCHMARK(BM_FoldTextOnceTermsFoldedAtLoad);

void BM_FoldTextOnceTermsFoldedPerSearch(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    std::string folded, term;
    for (auto _ : state) {
        win1252::UpperInto(c.header, folded);
        int found = 0;
        for (const std::string& t : c.terms) {
            // Folds every term again at each search, to show what folding at load saves.
            win1252::UpperInto(t, term);
            found += PosEx(term, folded, 1, true) > 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.terms.size()));
}
BENCHMARK(BM_FoldTextOnceTermsFoldedPerSearch);

void BM_PosExCaseSensitive(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        int found = 0;
        // Raw terms against raw text with no folding gives the time of the search alone; the
        // planted lower-cased terms may go unfound here, so found can differ from the other runs.
        for (const std::string& t : c.terms) found += PosEx(t, c.header, 1, true) > 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.terms.size()));
}
BENCHMARK(BM_PosExCaseSensitive);

}  // namespace
