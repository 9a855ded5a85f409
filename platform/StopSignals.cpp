#include "platform/StopSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The signals that ask the program to end.
constexpr int StopSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t signalled = 0;

// Only what is safe in a handler: a flag, a write, and for a second signal the default
// action, which comes as soon as the handler returns (the signal is blocked until then).
void OnStopSignal(int number)
{
    const int saved = errno;
    if (signalled) {
        ::signal(number, SIG_DFL);
        ::raise(number);
    } else {
        signalled = 1;
        const unsigned char byte = static_cast<unsigned char>(number);
        (void)!::write(pipeFds[1], &byte, 1);
    }
    errno = saved;
}

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : StopSignalNumbers) sigaddset(&set, number);
    return set;
}

void MaskStopSignals(int how)
{
    const sigset_t set = StopSet();
    (void)::pthread_sigmask(how, &set, nullptr);
}

}  // namespace

void HoldStopSignals() { MaskStopSignals(SIG_BLOCK); }

void ReleaseStopSignals() { MaskStopSignals(SIG_UNBLOCK); }

int WatchStopSignals()
{
    if (pipeFds[0] >= 0) return pipeFds[0];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        ReleaseStopSignals();
        return -1;
    }
    for (int number : StopSignalNumbers) {
        struct sigaction old {};
        if (number != SIGTERM && ::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        (void)::sigaction(number, &action, nullptr);
    }
    ReleaseStopSignals();
    return pipeFds[0];
}

int TakeStopSignal()
{
    unsigned char byte = 0;
    if (pipeFds[0] >= 0 && ::read(pipeFds[0], &byte, 1) == 1) return byte;
    // One held back waits as pending: taking it ends its wait.
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    const sigset_t set = StopSet();
    for (int number : StopSignalNumbers) {
        if (!sigismember(&pending, number)) continue;
        const struct timespec now {};
        const int taken = ::sigtimedwait(&set, nullptr, &now);
        if (taken > 0) return taken;
    }
    return 0;
}

}  // namespace platform
