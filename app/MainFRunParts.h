// The checking run's helpers shared by its stage files (MainFRun*.cpp). GUI thread.
#pragma once

#include <string>

class TMainForm;

// AutoCleanTimer runs exactly when AutoClean is set.
void RunSetMinuteTimer(TMainForm& f);
// Status bar panel 0.
void RunSetStatus(TMainForm& f, const std::string& text);
// The progress window's caption.
void RunSetCaption(TMainForm& f, const std::string& text);
void RunHideProgress(TMainForm& f);
// The main window's and the progress window's gauges.
void RunSetGauge(TMainForm& f, int max, int position);
// The pop-up notice with text and the new-mail or failure sound.
void RunShowNotice(TMainForm& f, const std::string& text, bool failed);
// A run has ended: the gauges are emptied, and a close asked for during it comes now, from
// the event loop.
void RunFinished(TMainForm& f);
// The user's ticks in the left-on-server list into its messages (Marked).
void RunTakeTicks(TMainForm& f);
// True when some row of the left-on-server list is ticked.
bool RunAnyTicked(const TMainForm& f);
// The accounts' BlockedAddresses := the terms of the spam lists of "sender e-mail is".
void RunSetBlockedAddresses();
