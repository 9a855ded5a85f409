// The minute tick of timed checking asks here whether a due run may start now. While a
// modal window is open it may not: the dialog stays usable during the run's network waits,
// and its OK could change filters or passwords in use, or it holds items of the message
// lists the run refills. The run stays due and starts at the first tick with none open.
// GUI thread.
#pragma once

// True when no modal window is open.
bool TimedRunMayStart();
