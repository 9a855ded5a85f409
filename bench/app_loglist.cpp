// The main window's message lists off screen: the deleted-messages log rebuilt from a file of
// 100,000 entries (the whole file shown), beside reading that file alone (the view's own
// share is the difference, "view_ms" of the rebuild); those 100,000 rows sorted by subject,
// both ways, and back to the order they were added in; 10,000 rows added to the
// left-on-server list, then sorted the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdlib.h>
#include <time.h>
#include <string>

#include "app/ListRowsBatch.h"
#include "app/MainF.h"
#include "foundation/gui/XApplication.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "ui/XListView.h"
#include "ui/XTrayHost.h"

namespace {

class QuietTray : public TXTrayHost {
public:
    bool Add(const QIcon&, const std::string&) override { return true; }
    void ChangeIcon(const QIcon&) override {}
    void ChangeTip(const std::string&) override {}
    void Delete() override {}
};

void EnsureApplication()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static TXApplication app(argc, argv);
}

std::string Subject(std::mt19937& random) { return "Subject " + std::to_string(random() % 1000000); }

void FillMessage(TqbMailLogItem& m, std::mt19937& random, int i)
{
    m.SetAccount("Home");
    m.SetMSubject(Subject(random));
    m.SetMFrom("Sender " + std::to_string(i % 977));
    m.SetEmail("sender" + std::to_string(i % 977) + "@example.org");
    m.MDate = 45000 + (random() % 100000) / 1000.0;
    m.LogDate = m.MDate;
    m.MBytes = static_cast<int32_t>(random() % 100000);
    m.Filter = "Subject Filter";
    m.FilterTerm = "term";
    m.MHeader()->Add("Subject: " + m.MSubject());
    m.MHeader()->Add("From: " + m.MFrom() + " <" + m.Email() + ">");
}

// A log file of count entries in a folder of its own.
std::string WriteLog(int count)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qb-bench-loglist-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "quellbox.log").string();
    TqbMailLogCollection log;
    std::mt19937 random(1);
    for (int i = 0; i < count; ++i) FillMessage(*log.Add(), random, i);
    TqbMailLogFiler filer;
    filer.Attach(&log);
    if (!filer.SaveToFile(file, nullptr, false)) return {};
    return file;
}

// The counters are the CPU time of this thread in milliseconds, which a busy machine bends
// less than the time on the clock.
double CpuNow()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Ms(double start) { return CpuNow() - start; }

// A main window shown off screen whose log view shows the whole file.
std::unique_ptr<TMainForm> FormShowingTheWholeLog(const std::string& file)
{
    std::unique_ptr<TMainForm> form(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
    form->qbIni->Reset();
    form->qbIni->ShowFullLog = true;
    form->logFileName = file;
    form->show();
    return form;
}

void BM_ReadLogFileAlone(benchmark::State& state)
{
    EnsureApplication();
    const std::string file = WriteLog(static_cast<int>(state.range(0)));
    if (file.empty()) state.SkipWithError("the log could not be written");
    double ms = 0;
    for (auto _ : state) {
        const auto start = CpuNow();
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!filer.LoadFromFile(file, nullptr, false)) state.SkipWithError("the log could not be read");
        ms += Ms(start);
    }
    state.counters["ms"] = ms / static_cast<double>(state.iterations());
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_ReadLogFileAlone)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReloadLogShowingTheWholeFile(benchmark::State& state)
{
    EnsureApplication();
    const std::string file = WriteLog(static_cast<int>(state.range(0)));
    if (file.empty()) state.SkipWithError("the log could not be written");
    std::unique_ptr<TMainForm> form = FormShowingTheWholeLog(file);
    double ms = 0;
    for (auto _ : state) {
        const auto start = CpuNow();
        form->ReloadLog(true);
        ms += Ms(start);
    }
    if (form->LogList->ItemCount() != state.range(0)) state.SkipWithError("rows missing");
    state.counters["ms"] = ms / static_cast<double>(state.iterations());
    // The same file read alone, in the same run: what the view adds to the read.
    double readMs = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = CpuNow();
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        filer.LoadFromFile(file, nullptr, false);
        readMs += Ms(start);
    }
    state.counters["view_ms"] = state.counters["ms"] - readMs / 3;
    form.reset();
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_ReloadLogShowingTheWholeFile)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeletedLogSortBySubjectAndBack(benchmark::State& state)
{
    EnsureApplication();
    const std::string file = WriteLog(static_cast<int>(state.range(0)));
    if (file.empty()) state.SkipWithError("the log could not be written");
    std::unique_ptr<TMainForm> form = FormShowingTheWholeLog(file);
    form->ReloadLog(true);
    if (form->LogList->ItemCount() != state.range(0)) state.SkipWithError("rows missing");
    double sortMs = 0, backMs = 0;
    for (auto _ : state) {
        auto start = CpuNow();
        form->LogListColumnClick(4);  // subject, ascending
        form->LogListColumnClick(4);  // descending
        sortMs += Ms(start);
        start = CpuNow();
        form->LogListColumnClick(4);  // the order the rows were added in
        backMs += Ms(start);
    }
    state.counters["ms_per_sort"] = sortMs / static_cast<double>(state.iterations() * 2);
    state.counters["ms_back"] = backMs / static_cast<double>(state.iterations());
    form.reset();
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_DeletedLogSortBySubjectAndBack)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ManualRowsAddAndSortBySubjectAndBack(benchmark::State& state)
{
    EnsureApplication();
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<TMainForm> form(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
    form->qbIni->Reset();
    form->show();
    TqbMailLogCollection messages;
    std::mt19937 random(2);
    for (int i = 0; i < count; ++i) FillMessage(*messages.Add(), random, i);
    double addMs = 0, sortMs = 0;
    for (auto _ : state) {
        form->ManualLog->ClearItems();
        auto start = CpuNow();
        {
            TListRowsBatch batch(form->ManualLog);
            for (int i = 0; i < count; ++i) {
                TqbMailLogItem* m = messages.GetItem(i);
                m->RowIndex = i;
                form->AddMailRow(form->ManualLog, m);
            }
        }
        addMs += Ms(start);
        start = CpuNow();
        form->ManualLogColumnClick(4);  // subject, ascending
        form->ManualLogColumnClick(4);  // descending
        form->ManualLogColumnClick(4);  // the order the rows were added in
        sortMs += Ms(start);
    }
    state.counters["add_ms"] = addMs / static_cast<double>(state.iterations());
    state.counters["ms_per_sort"] = sortMs / static_cast<double>(state.iterations() * 3);
}
BENCHMARK(BM_ManualRowsAddAndSortBySubjectAndBack)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
