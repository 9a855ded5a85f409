// The signals that ask the program to end (SIGTERM, as a desktop logout or a service manager
// sends it; SIGINT; SIGHUP) become bytes on a pipe that the event loop watches: the handler
// only writes the signal's number there, and the program ends in its own time. Once one has
// come, a second one ends the process at once (its default action). A signal that was
// ignored when the program started (SIGINT or SIGHUP of a program started in the background
// or with nohup) stays ignored.
//
// WatchStopSignals is called once, from the main thread, before the event loop runs.
#pragma once

namespace platform {

// Installs the handlers (once) and lets the stop signals through (a signal held back before,
// also by the program this one started as, comes now). The pipe's reading end, which never
// blocks; -1 when it could not be made (the signals then keep their default action).
int WatchStopSignals();
// The number of the next signal waiting in the pipe or held back (see below), or 0 when
// there is none.
int TakeStopSignal();
// Holds the stop signals back for this thread and the threads it starts from now on: one that
// comes waits (also across a fresh start of the program, StartAgain) until WatchStopSignals or
// ReleaseStopSignals lets it through, or TakeStopSignal takes it.
void HoldStopSignals();
void ReleaseStopSignals();

}  // namespace platform
