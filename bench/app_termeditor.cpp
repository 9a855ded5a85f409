// The term editor with 100,000 terms on each page: filling and showing it (both lists in one
// batch each), and storing both lists with OK (one bulk add per filter, then the filter base
// written to "Filters.ini"). Times in ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <random>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/EditFilterF.h"
#include "foundation/XComponent.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"

namespace {

// Terms on each page, and the count BM_StoreTermsWithOk expects the normal list to keep after OK.
constexpr int kTerms = 100000;

QApplication& app()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// kTerms terms of three syllables, a space and the index, e.g. "kalomi 0"; the index makes every
// term distinct, so a list that ignores duplicates has nothing to drop.
std::vector<std::string> terms(uint32_t seed)
{
    static const char* syl[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "pe", "xa", "qu"};
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    for (int i = 0; i < kTerms; ++i) {
        std::string w;
        for (int s = 0; s < 3; ++s) w += syl[rng() % 12];
        v.push_back(w + " " + std::to_string(i));
    }
    return v;
}

// Built once per benchmark: the filters owned by owner, the first item of filters 13 and 14 filled
// from seeds 1 and 2, and the editor given both filters.
struct TEditorRig {
    TEditorRig()
    {
        app();
        filters = CreateFilters(&owner);
        folder = std::filesystem::temp_directory_path() / ("qbbench-editor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The file the OK writes goes into the rig's own folder, which the destructor removes.
        FiltersFileName = (folder / "Filters.ini").string();
        normal = filters->BuiltinSpamFilters(13);
        aggressive = filters->BuiltinSpamFilters(14);
        normal->Data()->GetItem(0)->TextList()->AddStrings(terms(1));
        aggressive->Data()->GetItem(0)->TextList()->AddStrings(terms(2));
        editor = TXForm::Create<TEditFilterForm>();
        editor->SetFilters(normal, aggressive);
    }
    ~TEditorRig()
    {
        // The rig owns the editor: made in the constructor, deleted here before its folder goes.
        delete editor;
        std::filesystem::remove_all(folder);
    }
    void Show()
    {
        // Both lists are filled from the filters' current terms on every call, so after OK the
        // next Show starts from the stored lists.
        editor->WordList->Fill(*normal->Data()->GetItem(0)->TextList());
        editor->dWordList->Fill(*aggressive->Data()->GetItem(0)->TextList());
        editor->show();
        // Lets the events the show queued run inside the timed part.
        QApplication::processEvents();
    }

    TComponent owner;
    TqbFilters* filters = nullptr;
    TKvXSkinTFilterBase* normal = nullptr;
    TKvXSkinTFilterBase* aggressive = nullptr;
    TEditFilterForm* editor = nullptr;
    std::filesystem::path folder;
};

void BM_ShowTermEditor(benchmark::State& state)
{
    TEditorRig rig;
    for (auto _ : state) {
        rig.Show();
        // Hiding is not timed, so each iteration measures only the filling and showing.
        state.PauseTiming();
        rig.editor->hide();
        state.ResumeTiming();
    }
}

void BM_StoreTermsWithOk(benchmark::State& state)
{
    TEditorRig rig;
    for (auto _ : state) {
        // Filling and showing are not timed here; only the OK is.
        state.PauseTiming();
        rig.Show();
        state.ResumeTiming();
        rig.editor->OKBtnClick();
        state.PauseTiming();
        // The count check is not timed; fewer than kTerms terms means the OK lost some.
        if (rig.normal->Data()->GetItem(0)->TextList()->Count() != kTerms) state.SkipWithError("terms lost");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ShowTermEditor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreTermsWithOk)->Unit(benchmark::kMillisecond)->Iterations(3);
