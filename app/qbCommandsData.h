// The engine's side of the main window's menu commands, kept apart from the window files
// (whose names would meet the engine's): the account counters of Reset Counters and the
// auto-accept passwords the password window shows. GUI thread; nothing here fails.
#pragma once

#include <string>
#include <vector>

// The auto-reply templates from the language items "message", "header" and "footer",
// each read whole.
void LoadAutoReplyTemplates();
// Every account's deleted totals of this program run back to 0 (TotalDeletedMB, TotalDeleted).
void ResetAccountCounters();
// The auto-accept passwords of the filter settings as the password window lists them: the
// non-empty lines, in order.
std::vector<std::string> FriendPasswordLines();
