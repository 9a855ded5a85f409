// Reading a message log of 100,000 messages (written by ten appends of 10,000), with and
// without the header lines.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kPerRun = 10000;

struct LogFile {
    LogFile()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = tmpl + "/";
        fileName = folder + "quellbox.log";
        for (int run = 0; run < kMessages / kPerRun; ++run) {
            TqbMailLogCollection log;
            for (int i = 0; i < kPerRun; ++i) {
                const int n = run * kPerRun + i;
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
                m->MHeader()->SetText("Received: from mx.example.org by pop.example.org\r\nFrom: s" +
                                      std::to_string(n) + "@example.org\r\nSubject: A subject line\r\n" +
                                      "Message-ID: <" + std::to_string(n) + ".msg@example.org>\r\n");
            }
            TqbMailLogFiler filer;
            filer.Attach(&log);
            if (!filer.AppendToFile(fileName, nullptr, DefaultRaise)) throw std::runtime_error("append failed");
        }
    }
    ~LogFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder, fileName;
};

const LogFile& logFile()
{
    static const LogFile file;
    return file;
}

void BM_ReadMailLog(benchmark::State& state)
{
    const LogFile& file = logFile();
    const bool headers = state.range(0) != 0;
    int count = 0;
    for (auto _ : state) {
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!headers) filer.Group()->EntrySelection = TXEntrySelection{1};
        if (!filer.LoadFromFile(file.fileName, nullptr, DefaultRaise)) state.SkipWithError("load failed");
        count = log.Count();
    }
    state.counters["messages"] = count;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.fileName));
}
BENCHMARK(BM_ReadMailLog)->Arg(1)->Arg(0)->ArgNames({"headers"})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
