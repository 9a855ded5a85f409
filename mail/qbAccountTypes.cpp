/*
 * Gives the stored-text names of the filtering modes and check results, in enumeration order.
 */
#include "mail/qbAccountTypes.h"

const TEnumInfo FilteringModeInfo{
    "TqbFilteringMode", {"qbfmNone", "qbfmManual", "qbfmAuto", "qbfmShangrilaManual", "qbfmShangrilaAuto"}};

const TEnumInfo CheckResultInfo{"TqbCheckResult", {"crNone", "crDone", "crFailed", "crAborted"}};
