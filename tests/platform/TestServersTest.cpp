// The test servers (support/TestServers.h) among other processes that bind ports at the same
// time: a server counts as started only on a port where a socket of its own listens, and is
// started again elsewhere when the port it was asked for is taken; a port held for "nobody
// listens here" stays so while it is held.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestServers.h"

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// Whether something waits to be read on fd (a connection, on a listening socket).
bool Pending(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// A socket connected to 127.0.0.1:port, closed at the end.
class TConnection {
public:
    explicit TConnection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in addr = Loopback(port);
        error_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
    }
    ~TConnection() { ::close(fd_); }
    // 0 when connected, else why not.
    int Error() const { return error_; }
    // What the peer sends within a minute, until it closes or a line ends with "\n".
    std::string Answer(const std::string& request = "")
    {
        if (!request.empty() && ::write(fd_, request.data(), request.size()) < 0) return "";
        std::string answer;
        char c;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 60'000) == 1 && ::read(fd_, &c, 1) == 1) {
            answer += c;
            if (c == '\n') break;
        }
        return answer;
    }
    // Whether the peer has sent anything by now.
    bool Answered() const { return Pending(fd_); }

private:
    int fd_;
    int error_ = 0;
};

// The error of binding 127.0.0.1:port with SO_REUSEADDR, as a server does; 0 when it binds.
int BindError(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in addr = Loopback(port);
    const int error = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A socket of this process listening on 127.0.0.1, whose queue tells whether anybody called.
class TListener {
public:
    TListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in addr = Loopback(0);
        socklen_t length = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~TListener() { ::close(fd_); }
    uint16_t Port() const { return port_; }
    // A connection waits in the queue.
    bool Called() const { return Pending(fd_); }

private:
    int fd_;
    uint16_t port_ = 0;
};

// Waits until done holds (false after a minute: a bound on a hang only).
bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(HeldPortTest, NobodyElseTakesTheHeldPortAndItAnswersAsItsKindSays)
{
    {
        const qbtest::THeldPort dead;
        ASSERT_NE(dead.Port(), 0);
        EXPECT_EQ(TConnection(dead.Port()).Error(), ECONNREFUSED);
        EXPECT_EQ(BindError(dead.Port()), EADDRINUSE);
        // Still so for the next connection.
        EXPECT_EQ(TConnection(dead.Port()).Error(), ECONNREFUSED);
    }
    const qbtest::THeldPort silent(qbtest::THeldPort::hpSilent);
    ASSERT_NE(silent.Port(), 0);
    TConnection connection(silent.Port());
    ASSERT_EQ(connection.Error(), 0);
    EXPECT_FALSE(connection.Answered());
    EXPECT_EQ(BindError(silent.Port()), EADDRINUSE);
}

TEST(ListensOnTest, OnlyASocketOfTheProcessOrOfOneItStartedCounts)
{
    const std::string listen =
        "import socket,sys,time\n"
        "s=socket.socket()\ns.bind(('127.0.0.1',int(sys.argv[1])))\ns.listen()\ntime.sleep(600)\n";
    struct TCase {
        const char* name;
        bool throughShell;  // the listener is a process the child started
    };
    for (const TCase& c : {TCase{"the child itself", false}, TCase{"a process the child started", true}}) {
        SCOPED_TRACE(c.name);
        const uint16_t port = qbtest::FreeLocalPort();
        qbtest::TChildProcess child;
        const std::vector<std::string> python = {"/usr/bin/python3", "-c", listen, std::to_string(port)};
        ASSERT_TRUE(child.Start(c.throughShell ? std::vector<std::string>{"/bin/sh", "-c", "trap 'kill $!' TERM; \"$@\" & wait", "sh",
                                                                          python[0], python[1], python[2], python[3]}
                                               : python,
                                "/dev/null"));
        EXPECT_TRUE(Eventually([&] { return qbtest::ListensOn(child.Pid(), port); }));
        EXPECT_EQ(TConnection(port).Error(), 0);
    }

    // A listener of this process is not the child's, nor is a port where nobody listens.
    const qbtest::THeldPort mine(qbtest::THeldPort::hpSilent);
    qbtest::TChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "exec sleep 600"}, "/dev/null"));
    EXPECT_FALSE(qbtest::ListensOn(child.Pid(), mine.Port()));
    EXPECT_TRUE(qbtest::ListensOn(::getpid(), mine.Port()));
    const qbtest::THeldPort dead;
    EXPECT_FALSE(qbtest::ListensOn(::getpid(), dead.Port()));
}

// The ports taken, in order, then free ones.
std::function<uint16_t()> TakenFirst(std::vector<uint16_t> taken, bool always = false)
{
    return [taken, always, next = size_t{0}]() mutable {
        if (next < taken.size()) return taken[next++];
        if (always) return taken.back();
        return qbtest::FreeLocalPort();
    };
}

// A server asked for a port that another process holds (listening or only bound) is started
// again on another; its own greeting answers there, and the holder saw no connection (a
// wait for "something accepts on the port" would have connected to the holder).
class PickedPortTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "dovecot" && ::geteuid() != 0) GTEST_SKIP() << "dovecot tests need root";
    }
    // Starts the server kind on the ports of pick; its port, 0 when it did not start.
    uint16_t Start(std::function<uint16_t()> pick, std::string& error)
    {
        if (GetParam() == "tinyproxy") {
            proxy_.PickPort = std::move(pick);
            const bool ok = proxy_.Start();
            error = proxy_.Error();
            return ok ? proxy_.Port() : 0;
        }
        pop_.AddUser("ann", "pw");
        pop_.PickPort = std::move(pick);
        const bool ok = pop_.Start();
        error = pop_.Error();
        return ok ? pop_.Port() : 0;
    }
    // What the server says first.
    std::string Greeting(uint16_t port)
    {
        TConnection c(port);
        return GetParam() == "tinyproxy" ? c.Answer("GET / HTTP/1.0\r\n\r\n") : c.Answer();
    }
    std::string Expected() const { return GetParam() == "tinyproxy" ? "HTTP/1.0 400" : "+OK"; }

    qbtest::TTinyProxy proxy_;
    qbtest::TDovecotServer pop_;
};

TEST_P(PickedPortTest, APortHeldByAnotherProcessIsNotTaken)
{
    const TListener listening;
    const qbtest::THeldPort bound;
    std::string error;
    const uint16_t port = Start(TakenFirst({listening.Port(), bound.Port()}), error);
    ASSERT_NE(port, 0) << error;
    EXPECT_NE(port, listening.Port());
    EXPECT_NE(port, bound.Port());
    EXPECT_FALSE(listening.Called());
    EXPECT_EQ(Greeting(port).rfind(Expected(), 0), 0u);
    EXPECT_EQ(TConnection(bound.Port()).Error(), ECONNREFUSED);
}

TEST_P(PickedPortTest, AServerThatNeverGetsAPortOfItsOwnFailsAndSaysSo)
{
    const TListener listening;
    std::string error;
    const uint16_t port = Start(TakenFirst({listening.Port()}, true), error);
    EXPECT_EQ(port, 0);
    EXPECT_FALSE(listening.Called());
    EXPECT_NE(error.find("port of its own"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Servers, PickedPortTest, testing::Values("tinyproxy", "dovecot"));

}  // namespace
