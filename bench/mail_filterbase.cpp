// Saving and loading a large filter base: 18 word lists of 20,000 terms each, plus a few
// complex filters. The load must bring each list in with one sort, not term by term.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/BenchFolder.h"
#include "mail/qbFilters.h"

namespace {

constexpr int kTerms = 20000;

// A folder of the run's own with the prebuilt filters' folder in it.
struct Folder {
    Folder() { std::filesystem::create_directories(own.Path() + "program"); }
    qbbench::TBenchFolder own;
    const std::string& path = own.Path();
};

// Terms in no particular order, as users add them.
std::string termsText(int list)
{
    std::string text;
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(list);
    for (int i = 0; i < kTerms; ++i) {
        x = x * 1664525u + 1013904223u;
        text += "term" + std::to_string(x % 1000003u) + "-" + std::to_string(list) + "@example.org\r\n";
    }
    return text;
}

void fill(TqbFilters& filters)
{
    int list = 0;
    auto set = [&](TKvXSkinTFilterBase* f) { f->Data()->GetItem(0)->TextList()->SetText(termsText(list++)); };
    for (int i = 0; i < qbBuiltinFriendCount; ++i) set(filters.BuiltinFriendFilters(i));
    for (int i = 0; i < qbBuiltinSpamCount; ++i) {
        if (BuiltinSpamTable[i].WordListName) set(filters.BuiltinSpamFilters(i));
    }
    for (int i = 0; i < 20; ++i) {
        auto* f = new TKvXSkinTCustomFilterBase();
        f->FilterName = "Complex " + std::to_string(i);
        TKvXBTFilterItem* rule = f->Data()->Add();
        rule->SetTFAction(faSubjectContain);
        rule->YesAction = raDelete;
        rule->TextList()->SetText(termsText(100 + i).substr(0, 4000));
        filters.CustomFilters()->Add(f);
    }
}

void BM_SaveFilterBase(benchmark::State& state)
{
    Folder folder;
    TqbFilters filters;
    filters.PrebuiltFiltersFolder = folder.path + "program/";
    fill(filters);
    const std::string fileName = folder.path + "Filters.ini";
    for (auto _ : state) {
        if (!filters.SaveFilterBase(fileName, nullptr)) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(fileName));
}
BENCHMARK(BM_SaveFilterBase)->Unit(benchmark::kMillisecond);

void BM_LoadFilterBase(benchmark::State& state)
{
    Folder folder;
    const std::string fileName = folder.path + "Filters.ini";
    {
        TqbFilters filters;
        filters.PrebuiltFiltersFolder = folder.path + "program/";
        fill(filters);
        if (!filters.SaveFilterBase(fileName, nullptr)) state.SkipWithError("save failed");
    }
    TqbFilters filters;
    filters.PrebuiltFiltersFolder = folder.path + "program/";
    for (auto _ : state) {
        if (!filters.LoadFilterBase(fileName, nullptr)) state.SkipWithError("load failed");
    }
    state.counters["terms"] = static_cast<double>(filters.BuiltinSpamFilters(1)->Data()->GetItem(0)->TextList()->Count());
}
BENCHMARK(BM_LoadFilterBase)->Unit(benchmark::kMillisecond);

}  // namespace
