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

// Installs the handlers (once). The pipe's reading end, which never blocks; -1 when it could
// not be made (the signals then keep their default action).
int WatchStopSignals();
// The number of the next signal waiting in the pipe, or 0 when there is none.
int TakeStopSignal();

}  // namespace platform
