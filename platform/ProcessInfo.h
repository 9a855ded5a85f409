// Facts about the running process: its id, the path of its program file and its command line
// (read from /proc on each call). Callable from any thread. Failures give empty results.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The id of the running process.
int ProcessId();
// True when the process runs with the rights of the system's administrator (effective user
// root).
bool IsSuperUser();

// The absolute path of the running program's file; empty when it cannot be read.
std::string ProgramPath();

// The command line: element 0 the program as started, then each parameter. At most 1 MiB
// of command line is read (the system's own limit is lower).
std::vector<std::string> CommandLineArgs();

// Replaces the running program by a fresh start of its own file with these arguments (argv as
// main received it, ending in a null pointer); the process keeps its id, so whoever waits for
// it goes on waiting. Returns only when the start fails.
void StartAgain(char** argv);

}  // namespace platform
