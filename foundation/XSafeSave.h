// Saving a file so that a failure never costs the old one: the new content goes into a
// temporary file beside the target, created exclusively under a name of the program's own
// pattern (platform/SaveTemp.h: ".<target name>.~save-<random>.tmp"), is flushed to the disk
// and then renamed over the target in one step. Nothing is ever written through a link: a
// link at the target is replaced by the new file, and the file it pointed to keeps its
// bytes. Any failure removes the temporary file and leaves the target as it was; a success
// also removes the temporaries of that pattern that saves of the same target interrupted by
// a crash left behind, and nothing else. GUI thread (XError).
#pragma once

#include <functional>
#include <string>

#include "foundation/XStreams.h"

// A fresh name of the temporary pattern for fileName, in its folder (not created: a save
// creates its own temporary exclusively, under a name of its own).
std::string SafeSaveTempName(const std::string& fileName);

// Creates the temporary file with the given permission bits, lets write fill it (from
// position 0; false or an exception means failure), flushes it and renames it over fileName.
// Failure: false, and XError keeps the system's reason (XErrorReason) wherever the system gave
// one: code 3 with the system error number as parameter and fileName as text when the
// temporary file cannot be created or renamed; when a write or the flush fails, code 14 with
// the system error number of the stream's failure as parameter (unless write recorded a write
// failure with its reason) and fileName as text (unless write recorded one). A code write
// recorded stays only when the stream gave no system error. A failure recorded before the call
// stays the first one (clear XError first to learn this save's).
bool SaveFileThroughTemp(const std::string& fileName, unsigned permissions,
                         const std::function<bool(TStream&)>& write);
