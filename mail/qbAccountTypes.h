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

extern const TEnumInfo FilteringModeInfo;
extern const TEnumInfo CheckResultInfo;
