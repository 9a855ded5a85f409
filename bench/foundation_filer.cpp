// Loading a message log of 100,000 records through the container filer: every record, and
// only one account's records through the group's text filter (a hash set of the wanted
// account names, so the test per record does not grow with the filter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/XFilerIO.h"
#include "foundation/XQStream.h"
#include "foundation/XRStreamFiler.h"

namespace {

// Messages in the log file, and the accounts they cycle through: message i belongs to account i %
// 10.
constexpr int RecordCount = 100000;
constexpr int AccountCount = 10;

// A message of the benchmark log: Publish names six fields; MHeader is not among them and goes
// through TBmLogGroup's item data methods instead.
class TBmMsg : public TXCollectionItem {
    QB_DECLARE_CLASS(TBmMsg)
public:
    std::string Account;
    std::string From;
    std::string Subject;
    double MDate = 0;
    int32_t MBytes = 0;
    bool Deleted = false;
    std::string MHeader;
    static void Publish(TPublisher<TBmMsg>& p)
    {
        p.String("Account", &TBmMsg::Account);
        p.String("From", &TBmMsg::From);
        p.String("Subject", &TBmMsg::Subject);
        p.Float("MDate", &TBmMsg::MDate);
        p.Integer("MBytes", &TBmMsg::MBytes);
        p.Boolean("Deleted", &TBmMsg::Deleted);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TBmMsg, TXCollectionItem)

struct TBmLog : public TObject {
    // The collection makes TBmMsg items, so Add's result can be cast to TBmMsg.
    TXCollection Msgs{nullptr, TBmMsg::StaticClass()};
};

class TBmLogGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TBmLogGroup)
public:
    // Records of kind 2002 with three entries per item; ReadItemData takes the header from entry
    // 2.
    TBmLogGroup()
    {
        RecordKind = 2002;
        ItemEntries = 3;
        ReadParts = 0;
        WriteParts = 0;
    }
    // Writes MHeader as a text entry and passes on the container's result.
    bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem*) override
    {
        return container.WriteEntryString(etText, static_cast<TBmMsg*>(item)->MHeader, nullptr, DefaultRaise);
    }
    bool ReadItemData(TObject* item, TXRStream& container, int r, const TXEntrySelection& sel, TXProgressItem*) override
    {
        // The header is read only when entry 2 is selected; otherwise MHeader stays empty and the
        // item still counts as read.
        if (IsEntrySelected(2, sel))
            container.ReadEntryString(Name, r, 2, static_cast<TBmMsg*>(item)->MHeader, nullptr, DefaultRaise);
        return true;
    }
};
QB_IMPLEMENT_CLASS(TBmLogGroup, TXRStreamFilerGroup)

class TBmLogFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TBmLogFiler)
public:
    // Files are written and read through the TKvQStream container with this header.
    TBmLogFiler()
    {
        ContainerClass = &TKvQStream::StaticClass();
        FileHeader = {1, 8000, 2000, 500, 0, "Message Log"};
    }
    // The group is added after the base Attach and binds the "Message Log" group to the log's
    // collection; Load reaches its text filter as group 0 after attaching.
    void Attach(TObject* data) override
    {
        TXRStreamFiler::Attach(data);
        Groups.AddGroup<TBmLogGroup>(this, "Message Log", nullptr, &static_cast<TBmLog*>(data)->Msgs);
    }
};
QB_IMPLEMENT_CLASS(TBmLogFiler, TXRStreamFiler)

std::string Account(int i) { return "account" + std::to_string(i % AccountCount) + "@example.org"; }

// The log file, written once per process.
const std::string& LogFile()
{
    // Built on the first call only: 100,000 messages saved to one file in the temp folder; a
    // failed save aborts, as every benchmark reads this file.
    static const std::string file = [] {
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("qb-bench-filer-" + std::to_string(::getpid()) + ".log"))
                                     .string();
        TBmLog log;
        for (int i = 0; i < RecordCount; ++i) {
            auto* m = static_cast<TBmMsg*>(log.Msgs.Add());
            // Text carries the account as well; the names Load puts in the text filter are account
            // names, so this is the value they are compared with.
            m->Account = m->Text = Account(i);
            m->From = "sender" + std::to_string(i) + "@example.com";
            m->Subject = "Message number " + std::to_string(i) + " about something";
            // Dates rise by 0.001 per message, from 46000.5 to just under 46100.5.
            m->MDate = 46000.5 + i / 1000.0;
            m->MBytes = 1000 + i;
            m->MHeader = "From: " + m->From + "\r\nSubject: " + m->Subject + "\r\nX-Spam: no\r\n";
        }
        if (!SaveObjectToFile(name, TBmLogFiler::StaticClass(), &log, nullptr, false)) std::abort();
        // Registered inside the initializer, so only after the file was written; calling LogFile
        // at exit returns the already initialized name.
        std::atexit([] { std::remove(LogFile().c_str()); });
        return name;
    }();
    return file;
}

// filterNames 0 loads every record; 1 only account 3's, 10,000 of the 100,000; 1000 the same
// account plus 999 names that match nothing, which shows whether the test per record grows with
// the filter.
void Load(benchmark::State& state, int filterNames)
{
    const std::string& file = LogFile();
    int loaded = 0;
    for (auto _ : state) {
        TBmLog log;
        TBmLogFiler filer;
        filer.Attach(&log);
        // The wanted account first, then names that match nothing.
        for (int i = 0; i < filterNames; ++i)
            filer.Groups.Group(0)->TextFilter.Add(i == 0 ? Account(3) : "nobody" + std::to_string(i) + "@example.org");
        if (!filer.LoadFromFile(file, nullptr, false)) state.SkipWithError("load failed");
        // The count of the last iteration: 100,000 without a filter, else 10,000.
        loaded = log.Msgs.Count();
        benchmark::DoNotOptimize(log.Msgs.Count());
    }
    state.counters["items"] = loaded;
    // An iteration-invariant rate: RecordCount per iteration times the iterations, divided by the
    // time, so the records gone through per second whether the filter keeps them or not.
    state.counters["records/s"] = benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadMessageLog(benchmark::State& state) { Load(state, 0); }
void BM_LoadMessageLogOneAccount(benchmark::State& state) { Load(state, 1); }
void BM_LoadMessageLogOneOf1000Names(benchmark::State& state) { Load(state, 1000); }

BENCHMARK(BM_LoadMessageLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMessageLogOneAccount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMessageLogOneOf1000Names)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
