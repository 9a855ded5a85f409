/*
 * Tests TSocket against a loopback peer that runs on a thread, and the idle hook that blocking
 * calls run. TPeer binds port 0 so the system picks a free port, then accepts one connection and
 * hands it to a test function together with a stop flag. Its destructor sets the flag and joins,
 * so every peer function must check the flag or finish on its own. ReadLine strips line ends, and
 * its time limit covers the whole line while the wait is split by SliceMs with hook calls in
 * between. Closing the socket from the hook aborts the pending call and every later one.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "platform/IdleHook.h"
#include "platform/Socket.h"

namespace {

// A peer on 127.0.0.1 that accepts one connection and runs a function with it on a thread.
class TPeer {
public:
    explicit TPeer(std::function<void(int fd, const std::atomic<bool>& stop)> play)
    {
        // addr keeps sin_port zero from its value-initialization, so bind takes any free port and
        // getsockname reads it back. Socket call results go unchecked.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, play] {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms poll lets the thread notice stop_ even when nobody connects. A blocking
            // accept would hang the join in the destructor.
            while (!stop_ && ::poll(&p, 1, 20) <= 0) {
            }
            // A peer destroyed before any connection returns without calling play.
            if (stop_) return;
            const int fd = ::accept(listener_, nullptr, nullptr);
            play(fd, stop_);
            ::close(fd);
        });
    }
    ~TPeer()
    {
        // The flag must be set before the join, or the accept loop would never end.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// MSG_NOSIGNAL keeps a send to a closed connection from raising SIGPIPE; the result is ignored.
void SendAll(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Waits until the client closes (or the test ends).
void WaitForClose(int fd, const std::atomic<bool>& stop)
{
    char c;
    pollfd p{fd, POLLIN, 0};
    while (!stop) {
        // recv returning 0 (orderly close) or an error ends the wait.
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, &c, 1, 0) <= 0) return;
    }
}

TEST(Socket, ReadsLinesAndSeesThePeerClose)
{
    // "one\r\n" must come back as "one", so a CR before the LF is stripped as well.
    TPeer peer([](int fd, const std::atomic<bool>&) { SendAll(fd, "one\r\ntwo\nthree"); });
    platform::TSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), 5000), platform::TSocket::psOk) << s.ErrorText();
    std::string line;
    ASSERT_EQ(s.ReadLine(line, 100, 5000), platform::TSocket::psOk);
    EXPECT_EQ(line, "one");
    ASSERT_EQ(s.ReadLine(line, 100, 5000), platform::TSocket::psOk);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(s.ReadLine(line, 100, 5000), platform::TSocket::psClosed) << "a last line without line end is dropped";
}

TEST(Socket, RefusedConnection)
{
    uint16_t port = 0;
    {
        // Leaving this scope closes the listener, so the port it had now refuses connections.
        TPeer closed([](int, const std::atomic<bool>&) {});
        port = closed.Port();
    }
    platform::TSocket s;
    EXPECT_EQ(s.Connect("127.0.0.1", port, 5000), platform::TSocket::psSystemError);
    EXPECT_EQ(s.ErrorNumber(), ECONNREFUSED);
    EXPECT_FALSE(s.IsOpen());
    // An empty host fails at name resolution, before any connect.
    EXPECT_EQ(s.Connect("", port, 5000), platform::TSocket::psResolveFailed);
}

TEST(Socket, TimeOutCoversTheWholeLineAndRunsTheHook)
{
    // The peer trickles a byte every few milliseconds and never ends the line.
    TPeer peer([](int fd, const std::atomic<bool>& stop) {
        while (!stop && ::send(fd, "x", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    int idles = 0;
    platform::TIdleHookScope hook([&idles] { ++idles; });
    platform::TSocket s;
    // Short slices let the hook run between waits.
    s.SliceMs = 10;
    ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), 5000), platform::TSocket::psOk);
    std::string line;
    // The trickled bytes keep arriving, so a limit that restarted on each byte would never run
    // out. psTimedOut shows that the limit counts for the whole line.
    EXPECT_EQ(s.ReadLine(line, 1 << 20, 200), platform::TSocket::psTimedOut);
    EXPECT_EQ(s.ErrorNumber(), ETIMEDOUT);
    EXPECT_GT(idles, 0);
}

TEST(Socket, CloseFromTheHookAbortsTheWait)
{
    TPeer peer(WaitForClose);
    platform::TSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), 5000), platform::TSocket::psOk);
    // The hook closes the socket on its first run, turning the 60 s wait into psAborted. Later
    // reads and writes on the closed socket report the same.
    platform::TIdleHookScope hook([&s] { s.Close(); });
    std::string line;
    EXPECT_EQ(s.ReadLine(line, 100, 60'000), platform::TSocket::psAborted);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.ReadLine(line, 100, 1000), platform::TSocket::psAborted);
    EXPECT_EQ(s.Write("x", 1000), platform::TSocket::psAborted);
}

TEST(Socket, OverlongLine)
{
    TPeer peer([](int fd, const std::atomic<bool>& stop) {
        SendAll(fd, std::string(5000, 'x'));
        // The peer keeps its end open, so the result cannot come from the peer closing. It can
        // only come from the 5000 bytes passing the 1000-byte limit.
        WaitForClose(fd, stop);
    });
    platform::TSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), 5000), platform::TSocket::psOk);
    std::string line;
    EXPECT_EQ(s.ReadLine(line, 1000, 5000), platform::TSocket::psLineTooLong);
}

TEST(IdleHook, HookIsNotReentered)
{
    int depth = 0;
    int calls = 0;
    platform::TIdleHookScope hook([&] {
        ++calls;
        ++depth;
        EXPECT_EQ(depth, 1);
        // The depth check shows that the nested call returns without running the hook again, so
        // two outer calls count exactly two.
        platform::CallIdleHook();  // a blocking call inside the hook waits without running it again
        --depth;
    });
    platform::CallIdleHook();
    platform::CallIdleHook();
    EXPECT_EQ(calls, 2);
}

}  // namespace
