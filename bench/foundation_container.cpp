// The chunked container on a message log: open and read every entry of logs of 1,000 to
// 100,000 records (items_per_second: records), and append to logs of 1,000 to 100,000
// records: the open of a file unchanged since this process appended to it (which takes the
// chain end it kept), the 50 records alone, open, no records or 50, and close of a file
// changed since (whose open walks the whole chain), and the same of a file that a previous
// session appended to last (whose open takes the end stored with the file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "bench/BenchFolder.h"
#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XStreams.h"

namespace {

namespace fs = std::filesystem;

// A record of the message log: the account, then the message's object text.
std::string ObjectText(int i)
{
    return "object TqbMailLogItem\n  Subject = 'Special offer number " + std::to_string(i) +
           "'\n  From = 'sender" + std::to_string(i % 977) + "@example.com'\n  Size = " +
           std::to_string(1000 + i % 5000) + "\n  DeleteReason = drFilter\nend\n";
}

void WriteRecord(TXRStream& c, int i)
{
    c.AddRecord("Message Log", 2002, 2, nullptr, DefaultRaise);
    c.WriteEntryString(-1, "account" + std::to_string(i % 3), nullptr, DefaultRaise);
    c.WriteEntryString(-4, ObjectText(i), nullptr, DefaultRaise);
    c.EndRecord(nullptr, DefaultRaise);
}

// The log file of n records, written once per run into the run's own folder.
const std::string& LogFile(int n)
{
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it != files.end()) return it->second;
    static const qbbench::TBenchFolder folder;
    const std::string name = folder.Path() + "log" + std::to_string(n) + ".dat";
    TKvQStream c;
    c.SetHeader({1, 8000, 2000, 500, 0, "Message Log"});
    c.OpenFile(xrmCreate | xrmWrite, name, 0, nullptr, DefaultRaise);
    c.AddGroup("Message Log", "", nullptr, DefaultRaise);
    for (int i = 0; i < n; ++i) WriteRecord(c, i);
    c.Close();
    return files.emplace(n, name).first->second;
}

void BM_OpenAndReadEveryEntry(benchmark::State& state)
{
    const std::string& name = LogFile(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        TKvQStream c;
        c.OpenFile(xrmRead, name, 0, nullptr, DefaultRaise);
        const TXRGroupObject* g = c.Groups().FindByName("Message Log");
        for (int r = 0; r < g->Records.Count(); ++r) {
            for (int e = 0; e < 2; ++e) {
                std::string text;
                c.GetEntryBuffer(*g->Records.Record(r), e, text, nullptr);
                bytes += static_cast<int64_t>(text.size());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["file_MB"] = static_cast<double>(fs::file_size(name)) / 1e6;
}

// A working copy of the n-record log; Restore puts it back to exactly n records (cut after
// the last of them and end it with an end marker again).
struct WorkLog {
    explicit WorkLog(int n) : name(LogFile(n) + ".work"), size(static_cast<int64_t>(fs::file_size(LogFile(n))))
    {
        fs::copy_file(LogFile(n), name, fs::copy_options::overwrite_existing);
    }
    ~WorkLog() { fs::remove(name); }
    void Restore() const
    {
        TFileStream f(name, fmOpenReadWrite);
        f.SetSize(size - 16);
        f.Seek(0, TSeekOrigin::soEnd);
        f.WriteString(std::string("KvEQ") + std::string(12, '\0'));
    }
    std::string name;
    int64_t size;
};

void BM_OpenForAppend(benchmark::State& state)
{
    const WorkLog log(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TKvQStream c;
        c.OpenFileAppend(14, log.name, 0, nullptr, DefaultRaise);
        c.Close();
    }
}

// The 50 records alone: the open before and the close after are not timed.
void BM_Append50Records(benchmark::State& state)
{
    const WorkLog log(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Restore();
        TKvQStream c;
        c.OpenFileAppend(14, log.name, 0, nullptr, DefaultRaise);
        state.ResumeTiming();
        c.AddGroup("Message Log", "", nullptr, DefaultRaise);
        for (int k = 0; k < 50; ++k) WriteRecord(c, i++);
        state.PauseTiming();
        c.Close();
        state.ResumeTiming();
    }
}

// Open for appending, records numbered from i on, close.
void AppendRecords(const std::string& name, int records, int& i)
{
    TKvQStream c;
    c.OpenFileAppend(14, name, 0, nullptr, DefaultRaise);
    if (records > 0) c.AddGroup("Message Log", "", nullptr, DefaultRaise);
    for (int k = 0; k < records; ++k) WriteRecord(c, i++);
    c.Close();
}

// Everything: open for appending, no records or 50, close. The file was changed since this
// process last appended to it (its end marker written anew), so the open walks the whole
// chain, as the first append of a session does.
void BM_OpenAppendClose(benchmark::State& state)
{
    const WorkLog log(static_cast<int>(state.range(0)));
    const int records = static_cast<int>(state.range(1));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Restore();
        state.ResumeTiming();
        AppendRecords(log.name, records, i);
    }
}

// The same when the last append to the file was the previous session's and nothing touched the
// file since: the process starts without a kept end (as a new one does), and the open takes
// the end that the previous append stored with the file.
void BM_OpenAppendCloseNextSession(benchmark::State& state)
{
    const WorkLog log(static_cast<int>(state.range(0)));
    const int records = static_cast<int>(state.range(1));
    const uint64_t storedBefore = TXQStream::ChainEndCounts().Stored;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Restore();
        AppendRecords(log.name, 0, i);  // the previous session's last append, with nothing to add
        TXQStream::ForgetKeptChainEnds();
        state.ResumeTiming();
        AppendRecords(log.name, records, i);
    }
    state.counters["stored_end_taken"] = static_cast<double>(TXQStream::ChainEndCounts().Stored - storedBefore) /
                                         static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_OpenAndReadEveryEntry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenForAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append50Records)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAppendClose)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 50}})
    ->ArgNames({"records", "append"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAppendCloseNextSession)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 50}})
    ->ArgNames({"records", "append"})
    ->Unit(benchmark::kMillisecond);
