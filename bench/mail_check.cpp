// A checking run over 1,000 messages on a local dovecot, beside a minimal client (Python's
// poplib) that sends the same commands: USER, PASS, STAT, TOP n 0 and LIST n for every
// message, QUIT. The run judges every message with the usual header filters in the marking
// mode, so it deletes nothing and every iteration sees the same mailbox. The Python client's
// time is measured inside Python (interpreter start-up excluded).
//
// Needs root (dovecot hands the mailbox to "nobody") and /usr/bin/python3.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "TestServers.h"
#include "foundation/XErrors.h"
#include "foundation/XStringList.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilters.h"

namespace {

constexpr int MessageCount = 1000;
const char User[] = "bench";
const char Password[] = "bench-pw";

std::string Message(int i)
{
    static const char* const senders[] = {"Bob Friend <bob@friends.example>", "\"Pharmacy Deals\" <deals@pharma.example>",
                                          "Carol's Shop <news@shop.example>", "noreply@service.example"};
    static const char* const subjects[] = {"Lunch on Friday?", "Cheap meds without prescription!!!",
                                           "Your weekly newsletter", "Your invoice"};
    std::string text = "Return-Path: <bounce@relay.example>\n"
                       "Received: from relay.example (relay.example [192.0.2.7]) by mx.home.example\n"
                       "From: " + std::string(senders[i % 4]) + "\n"
                       "To: Ann <ann@home.example>\n"
                       "Subject: " + subjects[i % 4] + " #" + std::to_string(i) + "\n"
                       "Date: Tue, 4 Jun 2019 09:15:00 +0200\n"
                       "Message-ID: <m" + std::to_string(i) + "@relay.example>\n"
                       "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n";
    for (int line = 0; line < 20; ++line) text += "Body line " + std::to_string(line) + " of an ordinary message.\n";
    return text;
}

qbtest::TDovecotServer* Server()
{
    static std::unique_ptr<qbtest::TDovecotServer> server = [] {
        auto s = std::make_unique<qbtest::TDovecotServer>();
        s->AddUser(User, Password);
        if (!s->Start()) {
            std::fprintf(stderr, "dovecot: %s\n", s->Error().c_str());
            return std::unique_ptr<qbtest::TDovecotServer>();
        }
        for (int i = 0; i < MessageCount; ++i) s->AddMessage(User, Message(i));
        return s;
    }();
    return server.get();
}

void BM_CheckRun(benchmark::State& state)
{
    qbtest::TDovecotServer* server = Server();
    if (!server) return state.SkipWithError("dovecot did not start");
    TqbFilters filters;
    filters.BuiltinFriendFilters(2)->Data()->GetItem(0)->TextList()->Add("bob@friends.example");
    filters.BuiltinSpamFilters(13)->Data()->GetItem(0)->TextList()->Add("cheap meds");
    filters.ActiveFriendFilters()->Add(filters.BuiltinFriendFilters(2));
    filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(13));
    TqbAccounts accounts;
    accounts.Filters = &filters;
    TqbAccountItem& account = *accounts.Items()->Add();
    account.Name = "bench";
    account.POP3Server = "127.0.0.1";
    account.POP3Port = server->Port();
    account.UserName = User;
    account.SessionPassword = Password;
    account.TimeOut = 30;
    account.FilteringMode = qbfmManual;
    accounts.Current = &account;
    for (auto _ : state) {
        accounts.CheckAccount(false);
        if (account.CheckStatus != crDone) return state.SkipWithError(XError.GetMessage().c_str());
        if (account.KeptCount != MessageCount) return state.SkipWithError("messages went missing");
    }
    state.SetItemsProcessed(state.iterations() * MessageCount);
}
BENCHMARK(BM_CheckRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same commands from poplib; the script prints the seconds its session took.
void BM_PoplibSameCommands(benchmark::State& state)
{
    qbtest::TDovecotServer* server = Server();
    if (!server) return state.SkipWithError("dovecot did not start");
    const std::string script =
        "import poplib, time\n"
        "t = time.perf_counter()\n"
        "p = poplib.POP3('127.0.0.1', " + std::to_string(server->Port()) + ")\n"
        "p.user('" + User + "'); p.pass_('" + Password + "')\n"
        "n = p.stat()[0]\n"
        "for i in range(1, n + 1):\n"
        "    p.top(i, 0); p.list(i)\n"
        "p.quit()\n"
        "print(time.perf_counter() - t)\n";
    const std::string command = "/usr/bin/python3 -c \"$QB_BENCH_SCRIPT\"";
    ::setenv("QB_BENCH_SCRIPT", script.c_str(), 1);
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return state.SkipWithError("python3 could not be started");
        std::array<char, 64> out{};
        const bool read = std::fgets(out.data(), out.size(), pipe) != nullptr;
        if (::pclose(pipe) != 0 || !read) return state.SkipWithError("the poplib session failed");
        state.SetIterationTime(std::strtod(out.data(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * MessageCount);
}
BENCHMARK(BM_PoplibSameCommands)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
