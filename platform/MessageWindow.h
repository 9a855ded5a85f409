// Message windows between processes of one user: each window is a Unix socket in the folder
// RuntimeFolder() + "windows/" (mode 0700), with a small description file beside it that
// names its class and title. Another process finds a window by class and title and sends it
// a message (waiting for the result, with a time-out), posts one (not waiting), or sends it
// copied data (WM_COPYDATA). The wire format is WindowWire.h.
//
// Receiving: a TMessageWindow owns its socket and connections. Descriptor() becomes readable
// when something waits; the owner (a QSocketNotifier in the GUI layer) then calls
// ProcessPending, which accepts, reads and hands each complete message to OnMessage, whose
// return value is the result sent back. A peer of another user is refused at once; a
// malformed record, or one whose data exceeds the bound, ends its connection without reaching
// OnMessage. OnMessage may run a nested event loop, and may destroy the window.
//
// Sending waits in short slices and runs the anti-freeze hook (IdleHook.h) between them. A
// message sent to a window of this process is handed to it directly. A window whose process
// has ended (or that no longer listens) is removed when it is found or sent to.
//
// GUI thread only. Failures: Create answers false with a text; sends answer a status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowWire.h"

namespace platform {

// A window as others see it. Id is "<pid>.<serial>", unique while the process runs.
struct TWindowRef {
    std::string Id;
    int Pid = 0;
    std::string ClassName;
    std::string Title;
    bool Valid() const { return !Id.empty(); }
    bool operator==(const TWindowRef& o) const { return Id == o.Id; }
};

// One message as a window receives it.
struct TWindowMessage {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    bool HasData = false;   // copied data with a data pointer (even of length 0)
    uint64_t DataTag = 0;   // dwData of copied data
    std::string Data;       // the copied bytes
    bool Posted = false;    // nobody waits for the result
};

class TMessageWindow {
public:
    using THandler = std::function<int64_t(TWindowMessage& message)>;

    TMessageWindow();
    ~TMessageWindow();
    TMessageWindow(const TMessageWindow&) = delete;
    TMessageWindow& operator=(const TMessageWindow&) = delete;

    // Creates the socket and the description. A window created before is destroyed first.
    [[nodiscard]] bool Create(const std::string& className, const std::string& title, std::string& error);
    // Removes the socket and its description; pending connections are closed unanswered.
    void Destroy();
    bool Created() const { return listenFd_ >= 0; }
    // Changes the title others find the window by.
    [[nodiscard]] bool SetTitle(const std::string& title, std::string& error);
    const TWindowRef& Ref() const { return ref_; }

    // Readable while connections or messages wait; -1 before Create.
    int Descriptor() const { return pollFd_; }
    // Handles whatever is pending now, without waiting.
    void ProcessPending();
    // Hands one message to OnMessage (0 without a handler): what a sender of this process gets.
    int64_t Dispatch(TWindowMessage& message);

    THandler OnMessage;
    // At most this many connections wait at once; a further one closes the oldest.
    size_t MaxConnections = 32;
    uint32_t MaxData = MaxWireData;

private:
    struct TConnection;
    void Accept();
    void ReadFrom(int fd);
    void Drop(int fd);
    [[nodiscard]] bool WriteDescription(std::string& error);

    int listenFd_ = -1;
    int pollFd_ = -1;
    TWindowRef ref_;
    std::vector<std::unique_ptr<TConnection>> connections_;
    std::shared_ptr<bool> alive_;
};

// The folder of the window sockets, with a trailing "/".
std::string WindowFolder();

// Every window of this user whose class and title equal the given ones exactly (an empty
// class or title matches any), in creation order. Stale windows are removed on the way.
std::vector<TWindowRef> FindWindows(const std::string& className, const std::string& title);
// The first of them (an invalid ref when none); skipOwn leaves this process's windows out.
TWindowRef FindWindow(const std::string& className, const std::string& title, bool skipOwn = false);
// True when the window still exists.
bool IsWindow(const TWindowRef& window);

enum class TSendStatus {
    ssOk,
    ssNoWindow,  // the window does not exist (any more); it is cleaned up
    ssTimedOut,  // no answer within the time-out
    ssRefused,   // the peer belongs to another user, or it dropped the message
    ssFailed,    // a system call failed
};

// Sends a message and waits up to timeoutMs for its result.
[[nodiscard]] TSendStatus SendWindowMessage(const TWindowRef& window, uint32_t msg, uint64_t wParam,
                                            int64_t lParam, int timeoutMs, int64_t& result);
// WM_COPYDATA: data nullptr sends no data pointer; otherwise its bytes (at most MaxWireData).
[[nodiscard]] TSendStatus SendCopyData(const TWindowRef& window, uint64_t wParam, uint64_t dataTag,
                                       const std::string* data, int timeoutMs, int64_t& result);
// Delivers a message without waiting for its result (the delivery itself may wait up to
// timeoutMs while the peer's queue is full).
[[nodiscard]] TSendStatus PostWindowMessage(const TWindowRef& window, uint32_t msg, uint64_t wParam, int64_t lParam,
                                            int timeoutMs = 5000);

}  // namespace platform
