// The enumerations of accounts and checking runs: how an account treats spam
// (TqbFilteringMode), the steps of a run (TqbRunStatus) and the outcome of an account's last
// run (TqbCheckResult), with their names for stored text. TqbFilteringMode and TqbCheckResult
// are one byte; the numbers are the stored values and must not change. Plain values.
#pragma once

#include <cstdint>

#include "foundation/XRtti.h"

enum TqbFilteringMode : uint8_t {
    qbfmNone,             // check only: messages are listed, no spam filter runs
    qbfmManual,           // spam is marked for the user; always-delete filters still delete
    qbfmAuto,             // spam is deleted
    qbfmShangrilaManual,  // friendly content only: what is not recognised as friendly is marked
    qbfmShangrilaAuto,    // friendly content only: what is not recognised as friendly is deleted
};
constexpr int qbFilteringModeCount = qbfmShangrilaAuto + 1;

// The step a checking run is in (values 1 to 10).
enum TqbRunStatus : uint8_t {
    rsConnecting = 1,
    rsConnected,
    rsRetrievingHeaders,
    rsFiltering,
    rsDisconnecting,
    rsDisconnected,
    rsSendingReplies,
    rsFinished,
    rsFailed,
    rsAborted,
};

enum TqbCheckResult : uint8_t {
    crNone,     // not processed
    crDone,
    crFailed,
    crAborted,  // also when no password was supplied
};

// Why the last run of an account failed (or was aborted for want of a password); what the
// windows tell the user. Run-time only, never stored.
enum TqbFailReason : uint8_t {
    frNone,
    frBadPort,            // the POP3 port is outside 1 to 65535; nothing was tried
    frNoPassword,         // no password stored and none given (the run is aborted)
    frUnreachable,        // the server's name not found, or no route to it or its network
    frConnectionRefused,  // nothing answers on the server's port
    frTimedOut,           // the server did not answer in time
    frNetwork,            // another socket error (FailNumber: the error number)
    frLoginRefused,       // the server turned the user name or password down
    frApopRefused,        // the server turned the secure password login down
    frServerError,        // an error reply of the server (the greeting, or after the login)
    frConnectionLost,     // the connection closed during the session
    frProtocol,           // a reply that breaks the protocol, or a login method the server lacks
    frOther,
};

extern const TEnumInfo FilteringModeInfo;
extern const TEnumInfo CheckResultInfo;
