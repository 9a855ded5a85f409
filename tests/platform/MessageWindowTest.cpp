/*
 * Tests messaging between processes through windows that are looked up by class and title. Peers
 * are child processes started with --child arguments; each first prints "ready <id>" and then logs
 * what it receives as lines that the test reads back. The tests cover synchronous sends, posts,
 * copy-data transfers, timeouts, dead peers and self-addressed sends. When this process serves the
 * window itself, a forked helper does the blocking socket exchange while PumpUntil drives
 * ProcessPending here. Each test has its own TempRoot in the fixture.
 */
#include "platform/MessageWindow.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/IdleHook.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowMessages.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

using platform::TSendStatus;
using platform::TWindowMessage;
using platform::TWindowRef;

// A child process serving a window of that class and title (see main.cpp).
struct ServedWindow {
    qbtest::ChildProcess Child;
    std::string Id;
    // Id stays empty unless the child's first line starts with "ready ". substr(6) drops that
    // prefix, and the tests assert a non-empty Id before using it.
    ServedWindow(const std::string& cls, const std::string& title) : Child({"--child", "serve-window", cls, title})
    {
        const std::string line = Child.ReadLine();
        if (line.rfind("ready ", 0) == 0) Id = line.substr(6);
    }
};

// Processes the window's messages until done() holds or ten seconds pass.
template <class F>
bool PumpUntil(platform::TMessageWindow& w, F done)
{
    // The deadline keeps a stuck exchange from hanging the test; false is returned once it passes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The poll waits at most 20 ms for the descriptor to become readable. Its result is
        // ignored because ProcessPending runs on each pass either way.
        pollfd p{w.Descriptor(), POLLIN, 0};
        ::poll(&p, 1, 20);
        w.ProcessPending();
    }
    return true;
}

class MessageWindowTest : public testing::Test {
protected:
    qbtest::TempRoot root_;
};

// Numbers come from names: the same name in another process gets the same number, names match
// regardless of case, and an empty name or one containing a newline yields 0.
TEST_F(MessageWindowTest, RegisteredNumbersAreSharedBetweenProcesses)
{
    const uint32_t a = platform::RegisterWindowMessage("KvMActivateApplication");
    const uint32_t b = platform::RegisterWindowMessage("TaskbarCreated");
    EXPECT_GE(a, platform::FirstRegisteredMessage);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::RegisterWindowMessage("kvmactivateapplication"), a);
    qbtest::ChildProcess child({"--child", "register", "TaskbarCreated"});
    EXPECT_EQ(child.ReadLine(), std::to_string(b));
    qbtest::ChildProcess other({"--child", "register", "SomethingNew"});
    const std::string n = other.ReadLine();
    EXPECT_EQ(platform::RegisterWindowMessage("SomethingNew"), static_cast<uint32_t>(std::stoul(n)));
    EXPECT_EQ(platform::RegisterWindowMessage(""), 0u);
    EXPECT_EQ(platform::RegisterWindowMessage("a\nb"), 0u);
}

TEST_F(MessageWindowTest, FindsWindowsByExactClassAndTitle)
{
    // Class and title must match exactly in case and spacing. An empty class or title matches any,
    // and the window id begins with the owner's pid before a '.'.
    ServedWindow one("TPUtilWindow", "Quellbox");
    ServedWindow two("TApplication", "Quellbox");
    ASSERT_FALSE(one.Id.empty());
    ASSERT_FALSE(two.Id.empty());
    EXPECT_EQ(platform::FindWindow("TPUtilWindow", "Quellbox").Id, one.Id);
    EXPECT_EQ(platform::FindWindow("TApplication", "").Id, two.Id);
    EXPECT_FALSE(platform::FindWindow("TPUtilWindow", "quellbox").Valid());
    EXPECT_FALSE(platform::FindWindow("TPUtilWindow", "Quellbox ").Valid());
    EXPECT_EQ(platform::FindWindows("", "Quellbox").size(), 2u);
    const TWindowRef ref = platform::FindWindow("", "Quellbox");
    EXPECT_EQ(ref.Id, one.Id);  // oldest first
    EXPECT_EQ(ref.Pid, std::stoi(one.Id.substr(0, one.Id.find('.'))));
    EXPECT_EQ(ref.ClassName, "TPUtilWindow");
}

TEST_F(MessageWindowTest, SendPostAndCopyDataReachAnotherProcess)
{
    ServedWindow peer("TPUtilWindow", "Peer");
    const TWindowRef w = platform::FindWindow("TPUtilWindow", "Peer");
    ASSERT_TRUE(w.Valid());
    int64_t result = 0;
    // The peer answers 0x401 with WParam + 1, so 41 comes back as 42.
    ASSERT_EQ(platform::SendWindowMessage(w, 0x401, 41, 0, 5000, result), TSendStatus::ssOk);
    EXPECT_EQ(result, 42);

    // The four bytes include the trailing NUL, as the logged length 4 shows.
    const std::string abc("abc\0", 4);
    ASSERT_EQ(platform::SendCopyData(w, 0, 9, &abc, 5000, result), TSendStatus::ssOk);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(peer.Child.ReadLine(), "copy 1 9 4 [abc]");
    // A null data pointer sends a record of zero bytes, which the peer logs as length 0.
    ASSERT_EQ(platform::SendCopyData(w, 0, 0, nullptr, 5000, result), TSendStatus::ssOk);
    EXPECT_EQ(peer.Child.ReadLine(), "copy 0 0 0 []");

    // Posting does not wait for the handler, so the child's log line is the only proof of
    // delivery.
    ASSERT_EQ(platform::PostWindowMessage(w, 0x403, 77, 0), TSendStatus::ssOk);
    EXPECT_EQ(peer.Child.ReadLine(), "posted 77");
}

TEST_F(MessageWindowTest, AHungWindowTimesOutAndTheIdleHookRunsMeanwhile)
{
    ServedWindow peer("TPUtilWindow", "Hung");
    const TWindowRef w = platform::FindWindow("TPUtilWindow", "Hung");
    ASSERT_TRUE(w.Valid());
    int idles = 0;
    platform::TIdleHookScope hook([&] { ++idles; });
    int64_t result = -1;
    // The peer's 0x402 handler blocks until it reads "go". The 300 ms send times out, result is
    // reset to 0, and the idle hook keeps running while the send waits.
    EXPECT_EQ(platform::SendWindowMessage(w, 0x402, 0, 0, 300, result), TSendStatus::ssTimedOut);
    EXPECT_GT(idles, 0);
    EXPECT_EQ(result, 0);
    peer.Child.WriteLine("go");  // lets the hung handler finish
    ASSERT_EQ(platform::SendWindowMessage(w, 0x401, 1, 0, 5000, result), TSendStatus::ssOk);
    EXPECT_EQ(result, 2);
}

TEST_F(MessageWindowTest, AKilledPeersWindowIsCleanedAndSendsToItFail)
{
    TWindowRef w;
    {
        ServedWindow peer("TPUtilWindow", "Doomed");
        w = platform::FindWindow("TPUtilWindow", "Doomed");
        ASSERT_TRUE(w.Valid());
        // Killed before it can remove its files, so the send has to discover the dead peer itself.
        // It must report ssNoWindow within the 2 s timeout and leave no .sock or .info file
        // behind.
        peer.Child.Kill();
        peer.Child.Wait();
    }
    int64_t result = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::SendWindowMessage(w, 0x401, 1, 0, 2000, result), TSendStatus::ssNoWindow);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(platform::FindWindow("TPUtilWindow", "Doomed").Valid());
    EXPECT_FALSE(platform::IsWindow(w));
    EXPECT_FALSE(std::filesystem::exists(platform::WindowFolder() + w.Id + ".sock"));
    EXPECT_FALSE(std::filesystem::exists(platform::WindowFolder() + w.Id + ".info"));
}

TEST_F(MessageWindowTest, OwnWindowsAreCalledDirectlyAndDestroyedWindowsVanish)
{
    platform::TMessageWindow window;
    std::string error;
    ASSERT_TRUE(window.Create("TApplication", "Me", error)) << error;
    window.OnMessage = [](TWindowMessage& m) { return static_cast<int64_t>(m.WParam) * 3; };
    const TWindowRef w = platform::FindWindow("TApplication", "Me");
    ASSERT_EQ(w.Id, window.Ref().Id);
    // With the third argument true, the window owned by this process is not found.
    EXPECT_FALSE(platform::FindWindow("TApplication", "Me", true).Valid());
    int64_t result = 0;
    ASSERT_EQ(platform::SendWindowMessage(w, 0x401, 5, 0, 1000, result), TSendStatus::ssOk);
    EXPECT_EQ(result, 15);
    ASSERT_TRUE(window.SetTitle("Renamed", error));
    EXPECT_FALSE(platform::FindWindow("TApplication", "Me").Valid());
    EXPECT_TRUE(platform::FindWindow("TApplication", "Renamed").Valid());
    window.Destroy();
    EXPECT_FALSE(platform::IsWindow(w));
    // No windows may remain at all, which also requires the peers from earlier tests to have gone.
    EXPECT_TRUE(platform::FindWindows("", "").empty());
}

// Connects to the window's socket directly and writes bytes: 1 when an answer came back, 0
// when the window closed the connection without one, 2 when it could not connect at all.
int RawExchange(const TWindowRef& w, const std::string& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::WindowFolder() + w.Id + ".sock";
    // Copies at most one byte less than sun_path; the zero-initialised addr supplies the
    // terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return 2;
    }
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char c;
    pollfd p{fd, POLLIN, 0};
    // Waits up to 10 s for a single answer byte. A closed connection makes recv return 0, which
    // counts as no answer.
    const bool answered = ::poll(&p, 1, 10000) > 0 && ::recv(fd, &c, 1, 0) == 1;
    ::close(fd);
    return answered ? 1 : 0;
}

TEST_F(MessageWindowTest, MalformedOrOversizedRecordsNeverReachTheHandler)
{
    platform::TMessageWindow window;
    std::string error;
    ASSERT_TRUE(window.Create("TPUtilWindow", "Guarded", error)) << error;
    int calls = 0;
    window.OnMessage = [&](TWindowMessage&) { return ++calls; };
    const TWindowRef w = window.Ref();
    platform::TWireRecord big;
    // The largest payload allowed is built first; one length byte is then raised past the limit.
    big.Msg = platform::WM_COPYDATA;
    big.HasData = true;
    big.Data.assign(platform::MaxWireData, 'x');
    std::string oversized = platform::WriteWireRecord(big);
    oversized[36 + 2] = 0x11;  // claims more than 1 MiB
    // Garbage and the oversized record must both be dropped: the helper must exit with 0, meaning
    // the window closed the connection without answering.
    for (const std::string& bytes : {std::string("hello world, no record here......................"), oversized}) {
        // The exchange blocks, so a forked helper writes while this process serves the window.
        const pid_t pid = ::fork();
        // The child's exit status carries RawExchange's code back to the waitpid below.
        if (pid == 0) ::_exit(RawExchange(w, bytes));
        int status = -1;
        ASSERT_TRUE(PumpUntil(window, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(MessageWindowTest, APeerOfAnotherUserIsRefused)
{
    // Switching to another user id in the forked child requires root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    platform::TMessageWindow window;
    std::string error;
    ASSERT_TRUE(window.Create("TPUtilWindow", "Private", error)) << error;
    int calls = 0;
    window.OnMessage = [&](TWindowMessage&) { return ++calls; };
    // Open the folders as a careless setup might, so only the peer check stands in the way.
    for (std::string f : {root_.Path(), platform::RuntimeFolder(), platform::WindowFolder()}) ::chmod(f.c_str(), 0777);
    ::chmod((platform::WindowFolder() + window.Ref().Id + ".sock").c_str(), 0777);
    platform::TWireRecord r;
    r.Msg = 0x401;
    const std::string bytes = platform::WriteWireRecord(r);
    const TWindowRef w = window.Ref();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit code 3 marks a failed switch of user, distinct from RawExchange's 0, 1 and 2, so
        // the expectation of 0 catches it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(RawExchange(w, bytes));
    }
    int status = -1;
    ASSERT_TRUE(PumpUntil(window, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // connected, but never answered
    EXPECT_EQ(calls, 0);
}

}  // namespace
