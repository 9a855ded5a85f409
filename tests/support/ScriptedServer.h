// A scripted in-process server for the faults a real server will not produce: a connection
// dropped in mid-reply, an endless line, a stalled reply, garbage. It accepts one client on
// 127.0.0.1, plays its script (send bytes, read command lines, close, stall, flood) on a
// thread of its own, records every line the client sends (also after the script ends, until
// the client closes), and stops when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

class TScriptedServer {
public:
    TScriptedServer();
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    // The script, built before Start.
    TScriptedServer& Send(std::string bytes);
    // Reads count command lines from the client (they are recorded).
    TScriptedServer& Expect(int count = 1);
    // Closes the connection at once.
    TScriptedServer& Close();
    // Sends nothing more and waits until the client closes.
    TScriptedServer& Stall();
    // Sends chunk again and again until the client goes away.
    TScriptedServer& Flood(std::string chunk);
    // Goes on only once OpenGate was called (from the test's thread), or when stopped.
    TScriptedServer& Gate();
    void OpenGate();

    void Start();
    uint16_t Port() const { return port_; }
    // The lines the client sent so far, without line ends.
    std::vector<std::string> Received() const;
    // True once a command line was read while the client's next line had already come: the
    // client sent a command before the reply to the one before (pipelining). A client that
    // waits for every reply never sets it.
    bool SentAhead() const { return sentAhead_; }
    // Waits until the client has closed its end (or the script closed it); false after
    // timeoutMs.
    bool WaitForEnd(int timeoutMs);

private:
    enum class TKind { Send, Expect, Close, Stall, Flood, Gate };
    struct TStep {
        TKind Kind;
        std::string Bytes;
    };

    void Run();
    bool ReadLine(int fd, std::string& pending, std::string& line);
    void Finish();

    std::vector<TStep> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sentAhead_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool gateOpen_ = false;
    std::vector<std::string> received_;
};

}  // namespace qbtest
