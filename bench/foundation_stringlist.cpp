// Loading a 20,000-term list into a sorted, case-insensitive string list that ignores
// duplicates: the whole text at once (sorted once and merged) against one Add per line, with
// the lines in random order and in the sorted order a saved list has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XStringList.h"

namespace {

std::vector<std::string> Terms(bool sorted)
{
    std::mt19937 rng(11);
    std::vector<std::string> t;
    for (int i = 0; i < 20000; ++i) {
        std::string w(4 + rng() % 10, ' ');
        for (char& c : w) c = static_cast<char>('a' + rng() % 26);
        t.push_back(w);
    }
    if (sorted) std::sort(t.begin(), t.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return t;
}

std::string Text(const std::vector<std::string>& terms)
{
    std::string s;
    for (const std::string& t : terms) s += t + "\r\n";
    return s;
}

void BM_LoadText(benchmark::State& state)
{
    const std::string text = Text(Terms(state.range(0) != 0));
    for (auto _ : state) {
        TStringList l(true, TDuplicates::dupIgnore);
        l.SetText(text);
        benchmark::DoNotOptimize(l.Count());
    }
}
BENCHMARK(BM_LoadText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AddOneByOne(benchmark::State& state)
{
    const std::vector<std::string> terms = Terms(state.range(0) != 0);
    for (auto _ : state) {
        TStringList l(true, TDuplicates::dupIgnore);
        for (const std::string& t : terms) l.Add(t);
        benchmark::DoNotOptimize(l.Count());
    }
}
BENCHMARK(BM_AddOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
