// The message log through its filer: loading logs of 1,000 to 100,000 messages (written by
// appends of at most 10,000), with and without the header lines (items_per_second:
// messages); the first load in a fresh process, as a program start makes it, with that
// process's peak memory; and one append of 50 messages (open, write, close) to each of them,
// as the first append of a session and after an earlier one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "foundation/XQStream.h"
#include "foundation/XStreams.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"

namespace {

constexpr int kPerRun = 10000;

void fillLog(TqbMailLogCollection& log, int first, int count)
{
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        TqbMailLogItem* m = log.Add();
        m->SetAccount(n % 3 == 0 ? "work" : "home");
        m->MDate = 46000 + n / 1000.0;
        m->LogDate = m->MDate + 0.01;
        m->SetMSender("Sender " + std::to_string(n) + " <s" + std::to_string(n) + "@example.org>");
        m->SetMSubject("A subject line of message " + std::to_string(n));
        m->SetEmail("s" + std::to_string(n) + "@example.org");
        m->MsgID = "<" + std::to_string(n) + ".msg@example.org>";
        m->MBytes = 2000 + n % 50000;
        m->Filter = "Spam subjects";
        m->FilterAction = faSubjectContain;
        m->FilterTerm = "subject";
        m->MHeader()->SetText("Received: from mx.example.org by pop.example.org\r\nFrom: s" + std::to_string(n) +
                              "@example.org\r\nSubject: A subject line\r\n" + "Message-ID: <" + std::to_string(n) +
                              ".msg@example.org>\r\n");
    }
}

struct LogFile {
    explicit LogFile(int messages) : fileName(own.Path() + "quellbox.log")
    {
        for (int done = 0; done < messages; done += kPerRun) {
            TqbMailLogCollection log;
            fillLog(log, done, std::min(kPerRun, messages - done));
            TqbMailLogFiler filer;
            filer.Attach(&log);
            if (!filer.AppendToFile(fileName, nullptr, DefaultRaise)) throw std::runtime_error("append failed");
        }
    }
    qbbench::TBenchFolder own;
    std::string fileName;
};

const LogFile& logFile(int messages)
{
    static std::map<int, std::unique_ptr<LogFile>> files;
    auto& f = files[messages];
    if (!f) f = std::make_unique<LogFile>(messages);
    return *f;
}

void BM_ReadMailLog(benchmark::State& state)
{
    const LogFile& file = logFile(static_cast<int>(state.range(0)));
    const bool headers = state.range(1) != 0;
    int count = 0;
    for (auto _ : state) {
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!headers) filer.Group()->EntrySelection = TXEntrySelection{1};
        if (!filer.LoadFromFile(file.fileName, nullptr, DefaultRaise)) state.SkipWithError("load failed");
        count = log.Count();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["messages"] = count;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.fileName));
}
BENCHMARK(BM_ReadMailLog)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->ArgNames({"messages", "headers"})
    ->Unit(benchmark::kMillisecond);

// The first load in a process: this program started again with the log's name in
// kFreshReadVar runs only the load (with the header lines, as a program start makes it) and
// writes to descriptor kFreshReadOut: the load's time and processor time in nanoseconds,
// the message count, the process's peak resident memory in kilobytes (its own, from the
// system's table: the one a spawned process reports in its usage can be its parent's) and
// the page faults of the load.
constexpr const char* kFreshReadVar = "QB_BENCH_FRESH_READ";
constexpr const char* kFreshReadName = "FreshReadChild";
constexpr int kFreshReadOut = 3;

long long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

long long nanoseconds(const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

void freshReadChild(benchmark::State& state)
{
    for (auto _ : state) {
    }
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    TqbMailLogCollection log;
    TqbMailLogFiler filer;
    filer.Attach(&log);
    const bool ok = filer.LoadFromFile(::getenv(kFreshReadVar), nullptr, DefaultRaise);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    ::getrusage(RUSAGE_SELF, &after);
    const long long cpu = nanoseconds(after.ru_utime) + nanoseconds(after.ru_stime) - nanoseconds(before.ru_utime) -
                          nanoseconds(before.ru_stime);
    const long long faults = after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt;
    const std::string reply = std::to_string(ns.count()) + " " + std::to_string(cpu) + " " +
                              std::to_string(ok ? log.Count() : -1) + " " + std::to_string(peakResidentKb()) + " " +
                              std::to_string(faults) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(kFreshReadOut, reply.data(), reply.size());
    ::_exit(ok ? 0 : 1);
}

[[maybe_unused]] const bool kFreshReadRegistered = [] {
    if (::getenv(kFreshReadVar) == nullptr) return false;
    benchmark::RegisterBenchmark(kFreshReadName, freshReadChild)->Iterations(1);
    return true;
}();

struct TFreshRead {
    double Seconds = 0, CpuSeconds = 0, PeakKb = 0, Faults = 0;
    int Messages = 0;
};

// Runs the load in a fresh process; false when it failed.
bool readInFreshProcess(const std::string& fileName, TFreshRead& result)
{
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);  // first: it may be kFreshReadOut
    posix_spawn_file_actions_adddup2(&actions, out[1], kFreshReadOut);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kFreshReadVar) + "=" + fileName);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    std::string filter = std::string("--benchmark_filter=^") + kFreshReadName;
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    if (spawned != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    long long ns = 0, cpu = 0, peak = 0, faults = 0;
    if (std::sscanf(reply.c_str(), "%lld %lld %d %lld %lld", &ns, &cpu, &result.Messages, &peak, &faults) != 5)
        return false;
    result.Seconds = static_cast<double>(ns) / 1e9;
    result.CpuSeconds = static_cast<double>(cpu) / 1e9;
    result.PeakKb = static_cast<double>(peak);
    result.Faults = static_cast<double>(faults);
    return true;
}

// The time is the load's in the fresh process. Counters: cpu_ms (its processor time, what a
// loaded machine changes least), peak_rss_MB (that process's peak resident memory, program
// and mapped file included), page_faults (of the load), messages.
void BM_ReadMailLogFreshProcess(benchmark::State& state)
{
    const LogFile& file = logFile(static_cast<int>(state.range(0)));
    double peakKb = 0, faults = 0, cpu = 0;
    int messages = 0;
    for (auto _ : state) {
        TFreshRead read;
        if (!readInFreshProcess(file.fileName, read)) {
            state.SkipWithError("the load in a fresh process failed");
            break;
        }
        state.SetIterationTime(read.Seconds);
        peakKb = std::max(peakKb, read.PeakKb);
        faults += read.Faults;
        cpu += read.CpuSeconds;
        messages = read.Messages;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peakKb / 1024.0;
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["messages"] = messages;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.fileName));
}
BENCHMARK(BM_ReadMailLogFreshProcess)
    ->Arg(1000)
    ->Arg(100000)
    ->ArgNames({"messages"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Cuts the working copy of a log back to its size, with the end marker that an append wrote
// over.
void restoreWork(const std::string& work, uintmax_t size)
{
    std::filesystem::resize_file(work, size);
    TFileStream f(work, fmOpenReadWrite);
    f.SetPosition(static_cast<int64_t>(size) - 16);
    f.WriteString(std::string("KvEQ") + std::string(12, '\0'));
}

// One run's append of 50 messages to a copy of the log, cut back to its size after each.
void BM_AppendMailLog50(benchmark::State& state)
{
    const LogFile& file = logFile(static_cast<int>(state.range(0)));
    const std::string work = file.fileName + ".work";
    std::filesystem::copy_file(file.fileName, work, std::filesystem::copy_options::overwrite_existing);
    const auto size = std::filesystem::file_size(work);
    TqbMailLogCollection log;
    fillLog(log, 0, 50);
    for (auto _ : state) {
        state.PauseTiming();
        restoreWork(work, size);
        state.ResumeTiming();
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!filer.AppendToFile(work, nullptr, DefaultRaise)) state.SkipWithError("append failed");
    }
    std::filesystem::remove(work);
}
BENCHMARK(BM_AppendMailLog50)->Arg(1000)->Arg(10000)->Arg(100000)->ArgNames({"messages"})->Unit(benchmark::kMillisecond);

// The append of 50 messages to a log that an earlier append, with nothing to add, left as it
// is; newProcess: that append was the previous session's, so this process keeps no end of its
// own and the open takes the end stored with the file; else the open takes the end it kept.
void appendAfterAnEarlierAppend(benchmark::State& state, bool newProcess)
{
    const LogFile& file = logFile(static_cast<int>(state.range(0)));
    const std::string work = file.fileName + ".work";
    std::filesystem::copy_file(file.fileName, work, std::filesystem::copy_options::overwrite_existing);
    const auto size = std::filesystem::file_size(work);
    TqbMailLogCollection log;
    fillLog(log, 0, 50);
    const TXQStream::TChainEndCounts before = TXQStream::ChainEndCounts();
    for (auto _ : state) {
        state.PauseTiming();
        restoreWork(work, size);
        {
            TKvQStream earlier;
            earlier.OpenFileAppend(xrmOpenOrCreate | xrmRead | xrmWrite, work, 0, nullptr, DefaultRaise);
            earlier.Close();
        }
        if (newProcess) TXQStream::ForgetKeptChainEnds();
        state.ResumeTiming();
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!filer.AppendToFile(work, nullptr, DefaultRaise)) state.SkipWithError("append failed");
    }
    const TXQStream::TChainEndCounts after = TXQStream::ChainEndCounts();
    const auto perRun = [&](uint64_t n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
    state.counters["kept_end_taken"] = perRun(after.Taken - before.Taken);
    state.counters["stored_end_taken"] = perRun(after.Stored - before.Stored);
    std::filesystem::remove(work);
}

// The first append of a session to the log that the previous session appended to last, with
// nothing touching it since.
void BM_AppendMailLog50NextSession(benchmark::State& state) { appendAfterAnEarlierAppend(state, true); }
BENCHMARK(BM_AppendMailLog50NextSession)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgNames({"messages"})
    ->Unit(benchmark::kMillisecond);

// The same append when this process appended to the log before and nothing has touched it
// since (the log during a session of checks).
void BM_AppendMailLog50Again(benchmark::State& state) { appendAfterAnEarlierAppend(state, false); }
BENCHMARK(BM_AppendMailLog50Again)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgNames({"messages"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
