// The stop signals reach the event loop through a pipe: a first SIGTERM, SIGINT or SIGHUP is
// only written there (the process goes on), a second one ends the process at once, and a
// signal ignored at the start stays ignored. Each case runs in a child process of its own,
// since the handlers are the whole process's; the child reports its steps through a pipe.
#include "platform/StopSignals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using namespace platform;

struct ChildResult {
    std::string steps;  // what the child reported
    bool killedBy = false;
    int signal = 0;
    int code = -1;
};

// Runs body in a child; body writes its steps (one character each) to the descriptor given.
template <class F>
ChildResult InChild(F body)
{
    ChildResult r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) == 1) r.steps += c;
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.killedBy = WIFSIGNALED(st);
    r.signal = r.killedBy ? WTERMSIG(st) : 0;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

void Step(int fd, bool ok) { (void)!::write(fd, ok ? "y" : "n", 1); }

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(StopSignals, FirstIsQueuedSecondEndsAtOnce)
{
    for (int first : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(first);
        const ChildResult r = InChild([first](int out) {
            const int fd = WatchStopSignals();
            Step(out, fd >= 0);
            Step(out, WatchStopSignals() == fd);
            Step(out, !Readable(fd) && TakeStopSignal() == 0);
            ::raise(first);
            // Still here: the signal waits in the pipe, once.
            Step(out, Readable(fd));
            Step(out, TakeStopSignal() == first);
            Step(out, TakeStopSignal() == 0);
            ::raise(SIGTERM);
            Step(out, false);  // never reached
        });
        EXPECT_EQ(r.steps, "yyyyyy");
        EXPECT_TRUE(r.killedBy);
        EXPECT_EQ(r.signal, SIGTERM);
    }
}

// A stop signal held back waits as pending: TakeStopSignal takes it from there, once; one
// still held when the signals are let through reaches the pipe then.
TEST(StopSignals, AHeldSignalWaitsUntilTakenOrLetThrough)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const ChildResult r = InChild([signal](int out) {
            const int fd = WatchStopSignals();
            HoldStopSignals();
            ::raise(signal);
            Step(out, !Readable(fd));
            Step(out, TakeStopSignal() == signal);
            Step(out, TakeStopSignal() == 0);
            ::raise(signal);
            ReleaseStopSignals();
            Step(out, Readable(fd));
            Step(out, TakeStopSignal() == signal && TakeStopSignal() == 0);
            ::_exit(4);
        });
        EXPECT_EQ(r.steps, "yyyyy");
        EXPECT_FALSE(r.killedBy);
        EXPECT_EQ(r.code, 4);
    }
}

// Held back before the handlers are there (as over a fresh start of the program): the signal
// comes through once WatchStopSignals watches for it, and ends nothing.
TEST(StopSignals, ASignalHeldBeforeTheHandlersComesThroughTheWatch)
{
    const ChildResult r = InChild([](int out) {
        HoldStopSignals();
        ::raise(SIGTERM);
        const int fd = WatchStopSignals();
        Step(out, Readable(fd));
        Step(out, TakeStopSignal() == SIGTERM);
        ::_exit(5);
    });
    EXPECT_EQ(r.steps, "yy");
    EXPECT_FALSE(r.killedBy);
    EXPECT_EQ(r.code, 5);
}

TEST(StopSignals, IgnoredHangUpStaysIgnored)
{
    const ChildResult r = InChild([](int out) {
        ::signal(SIGHUP, SIG_IGN);
        const int fd = WatchStopSignals();
        ::raise(SIGHUP);
        Step(out, TakeStopSignal() == 0);
        ::raise(SIGTERM);
        Step(out, TakeStopSignal() == SIGTERM && !Readable(fd));
        ::_exit(3);
    });
    EXPECT_EQ(r.steps, "yy");
    EXPECT_FALSE(r.killedBy);
    EXPECT_EQ(r.code, 3);
}

}  // namespace
