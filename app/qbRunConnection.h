// The Internet connection as the checking run sees it: dial, the connected-state test and
// hang-up. The run calls only through this interface; the program uses the system's (which
// "dials" only when a connection is up already and hangs up nothing), tests put a recording
// fake in its place. GUI thread.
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

// The system's connection (platform/Connection.h).
std::shared_ptr<IRunConnection> SystemRunConnection();
