// A checking run over 1,000 messages on a local dovecot, beside a minimal client (Python's
// poplib) that sends the same commands: USER, PASS, STAT, TOP n 0 and LIST n for every
// message, QUIT. The run judges every message with the usual header filters in the marking
// mode, so it deletes nothing and every iteration sees the same mailbox. The Python client's
// time is measured inside Python (interpreter start-up excluded).
//
// The run goes pipelined (dovecot offers PIPELINING) and one command at a time, straight to
// dovecot and through a small relay that holds every chunk of bytes for 10 ms in each
// direction, as a distant server would: one command at a time then pays a round trip for
// each of the 2,000 commands of the header step.
//
// Needs root (dovecot hands the mailbox to "nobody") and /usr/bin/python3.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
constexpr int DelayMs = 10;

using TClock = std::chrono::steady_clock;

// Forwards the bytes read from one socket to another, each chunk DelayMs after it came; the
// chunks are not held back by each other, so the relay adds latency and no limit on rate.
class TDelayedPipe {
public:
    TDelayedPipe(int from, int to, std::atomic<bool>& stop) : from_(from), to_(to), stop_(stop)
    {
        reader_ = std::thread([this] { Read(); });
        writer_ = std::thread([this] { Write(); });
    }
    ~TDelayedPipe()
    {
        reader_.join();
        writer_.join();
    }

private:
    struct TChunk {
        TClock::time_point Due;
        std::string Bytes;  // empty: the sender closed
    };

    void Push(std::string bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chunks_.push_back({TClock::now() + std::chrono::milliseconds(DelayMs), std::move(bytes)});
        ready_.notify_one();
    }
    void Read()
    {
        char buffer[16384];
        for (;;) {
            pollfd p{from_, POLLIN, 0};
            if (stop_) break;
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(from_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            Push(std::string(buffer, static_cast<size_t>(n)));
        }
        Push(std::string());
    }
    void Write()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !chunks_.empty(); });
            TChunk chunk = std::move(chunks_.front());
            chunks_.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(chunk.Due);
            if (chunk.Bytes.empty()) break;
            for (size_t sent = 0; sent < chunk.Bytes.size();) {
                const ssize_t n = ::send(to_, chunk.Bytes.data() + sent, chunk.Bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += static_cast<size_t>(n);
            }
        }
        ::shutdown(to_, SHUT_WR);
    }

    int from_;
    int to_;
    std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TChunk> chunks_;
    std::thread reader_;
    std::thread writer_;
};

// A relay on 127.0.0.1 to a local port: every connection it accepts goes on to the target
// through two delayed pipes.
class TDelayRelay {
public:
    explicit TDelayRelay(uint16_t target) : target_(target)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        accepter_ = std::thread([this] { Accept(); });
    }
    ~TDelayRelay()
    {
        stop_ = true;
        if (accepter_.joinable()) accepter_.join();
        connections_.clear();
        for (int fd : fds_) ::close(fd);
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }

private:
    struct TConnection {
        std::unique_ptr<TDelayedPipe> Up;
        std::unique_ptr<TDelayedPipe> Down;
    };

    void Accept()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(target_);
            fds_.push_back(client);
            fds_.push_back(server);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::shutdown(client, SHUT_RDWR);
                continue;
            }
            TConnection& c = connections_.emplace_back();
            c.Up = std::make_unique<TDelayedPipe>(client, server, stop_);
            c.Down = std::make_unique<TDelayedPipe>(server, client, stop_);
        }
    }

    uint16_t target_;
    uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread accepter_;
    std::list<TConnection> connections_;
    std::list<int> fds_;
};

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

// Arguments: whether the relay delays the session, whether the run may pipeline.
void BM_CheckRun(benchmark::State& state)
{
    qbtest::TDovecotServer* server = Server();
    if (!server) return state.SkipWithError("dovecot did not start");
    std::unique_ptr<TDelayRelay> relay;
    if (state.range(0) != 0) {
        relay = std::make_unique<TDelayRelay>(server->Port());
        if (relay->Port() == 0) return state.SkipWithError("the relay could not listen");
    }
    TqbFilters filters;
    filters.BuiltinFriendFilters(2)->Data()->GetItem(0)->TextList()->Add("bob@friends.example");
    filters.BuiltinSpamFilters(13)->Data()->GetItem(0)->TextList()->Add("cheap meds");
    filters.ActiveFriendFilters()->Add(filters.BuiltinFriendFilters(2));
    filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(13));
    TqbAccounts accounts;
    accounts.Filters = &filters;
    accounts.Pipelining = state.range(1) != 0;
    TqbAccountItem& account = *accounts.Items()->Add();
    account.Name = "bench";
    account.POP3Server = "127.0.0.1";
    account.POP3Port = relay ? relay->Port() : server->Port();
    account.UserName = User;
    account.SessionPassword = Password;
    account.TimeOut = 30;
    account.FilteringMode = qbfmManual;
    accounts.Current = &account;
    for (auto _ : state) {
        accounts.CheckAccount(false);
        if (account.CheckStatus != crDone) return state.SkipWithError(XError.GetMessage().c_str());
        if (account.KeptCount != MessageCount) return state.SkipWithError("messages went missing");
        if (accounts.PipelinedSession() != accounts.Pipelining) return state.SkipWithError("pipelining was not used");
    }
    state.SetItemsProcessed(state.iterations() * MessageCount);
}
BENCHMARK(BM_CheckRun)->ArgNames({"delayed", "pipelined"})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckRun)->ArgNames({"delayed", "pipelined"})->Args({1, 1})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckRun)->ArgNames({"delayed", "pipelined"})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
