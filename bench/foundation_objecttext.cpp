// Writing and reading object text for many small objects: every log entry and filter of
// the program goes through this path.
#include <benchmark/benchmark.h>

#include "foundation/XClasses.h"
#include "foundation/XObjectText.h"

namespace {

// Each item's text holds the four fields published below plus the Name it inherits, which fill
// sets.
class TBenchItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TBenchItem)
public:
    std::string Account;
    int32_t Size = 0;
    double Date = 0;
    bool Deleted = false;
    static void Publish(TPublisher<TBenchItem>& p)
    {
        p.String("Account", &TBenchItem::Account);
        p.Integer("Size", &TBenchItem::Size);
        p.Float("Date", &TBenchItem::Date);
        p.Boolean("Deleted", &TBenchItem::Deleted);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TBenchItem, TXCollectionItem)

class TBenchHolder : public TXComponent {
    QB_DECLARE_CLASS(TBenchHolder)
public:
    // Items is created with the holder as owner and TBenchItem as its item class, so Add hands
    // back TBenchItem objects (the cast in fill depends on this); the destructor deletes it.
    TBenchHolder() : Items(new TXCollection(this, TBenchItem::StaticClass())) {}
    ~TBenchHolder() override { delete Items; }
    TXCollection* Items;
    static void Publish(TPublisher<TBenchHolder>& p) { p.Object("Items", &TBenchHolder::Items); }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TBenchHolder, TXComponent)

constexpr int Objects = 50000;

void fill(TBenchHolder& h)
{
    for (int i = 0; i < Objects; ++i) {
        auto* item = static_cast<TBenchItem*>(h.Items->Add());
        item->Name = "Subject line number " + std::to_string(i);
        item->Account = "user@example.com";
        // Every item differs: item 3 gets Size 1003, Date 45003.25 and Deleted true.
        item->Size = 1000 + i;
        item->Date = 45000.25 + i;
        item->Deleted = (i & 1) != 0;
    }
}

void BM_WriteObjects(benchmark::State& state)
{
    TBenchHolder h;
    fill(h);
    std::string text;
    for (auto _ : state) {
        ComponentToString(h, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * Objects);
    // The holder never changes between iterations, so the size of the last text is the size of
    // every one.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WriteObjects)->Unit(benchmark::kMillisecond);

void BM_ParseAndApplyObjects(benchmark::State& state)
{
    TBenchHolder h;
    fill(h);
    std::string text;
    // The text is written once before the loop, so only reading it back is timed.
    ComponentToString(h, text);
    for (auto _ : state) {
        // A fresh holder each iteration makes every read build all 50,000 items into an empty
        // collection; its construction and destruction are timed too.
        TBenchHolder back;
        StringToComponent(text, &back);
        benchmark::DoNotOptimize(back.Items->Count());
    }
    state.SetItemsProcessed(state.iterations() * Objects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndApplyObjects)->Unit(benchmark::kMillisecond);

}  // namespace
