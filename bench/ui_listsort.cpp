// Sorting the list view: 100,000 rows by a text column, descending, then back to insertion
// order (the rows carry collection items, as the message lists' rows do).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <random>
#include <stdlib.h>

#include "foundation/XCollection.h"
#include "ui/XListView.h"

namespace {

void BM_ListSortTextDescendingAndBack(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Created once for the whole process; the offscreen platform set above lets it start without a
    // display.
    static QApplication app(argc, argv);

    const int rows = static_cast<int>(state.range(0));
    TCollection items;
    TXCustomListView list;
    list.AddColumn("Subject", 200);
    list.SetColumnSort(true);
    list.SortRoutines().Add(CompareColumnText);
    std::mt19937 random(1);
    for (int i = 0; i < rows; ++i) {
        TXListItem* item = list.AddItem();
        // Keys are drawn from 1,000,000 values with a fixed seed, so each run gets the same
        // captions, some of them repeated.
        item->SetCaption("Subject " + std::to_string(random() % 1000000));
        item->Data = items.Add();
    }
    double ms = 0;
    for (auto _ : state) {
        // Also timed by hand, to report the mean time of a single sort.
        const auto start = std::chrono::steady_clock::now();
        // Each iteration does two sorts, so items processed and ms_per_sort count each sort
        // separately: for example, 3 iterations give 6 sorts.
        list.SortBy(0, 2);
        list.SortBy(0, 0);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["ms_per_sort"] = ms / static_cast<double>(state.iterations() * 2);
}
BENCHMARK(BM_ListSortTextDescendingAndBack)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
