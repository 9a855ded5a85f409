// What the windows tell the user about an account whose last run failed (or was aborted for
// want of a password): the reason in the current language, and the notice at the end of a
// run with failed accounts, which says that there is no Internet connection only when the
// failures were of the network and the system has no connection.
// GUI thread (the language table). Nothing here fails.
#pragma once

#include <string>

class TqbAccountCollection;
class TqbAccountItem;

// The reason of the account's last run; empty when it has none (done, stopped, skipped).
std::string AccountFailReasonText(const TqbAccountItem& account);
// True when some account failed and every failed account failed for a reason that a missing
// connection explains (the server not reached, no answer in time).
bool NetworkFailuresOnly(const TqbAccountCollection& accounts);
// The notice of a run in which accounts failed. connected: the system has a connection now.
std::string FailedRunNoticeText(const TqbAccountCollection& accounts, bool connected);
