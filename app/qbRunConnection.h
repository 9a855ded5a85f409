// The Internet connection as the checking run sees it: dial, the connected-state test and
// hang-up. The run calls only through this interface; the program uses the system's, tests
// put a recording fake in its place. GUI thread.
#pragma once

#include <memory>

class IRunConnection {
public:
    virtual ~IRunConnection() = default;
    // Starts the system's automatic dial-up; false when it failed.
    virtual bool Dial() = 0;
    virtual bool Connected() = 0;
    virtual void HangUp() = 0;
};

// The system's connection (platform/Connection.h). Connected: a default route exists, or the
// machine has a route to the POP3 server of some checkable account (a server on this machine
// or on a local network needs no default route). There is no dial-up: dialling succeeds
// exactly when connected, and hanging up does nothing.
std::shared_ptr<IRunConnection> SystemRunConnection();
