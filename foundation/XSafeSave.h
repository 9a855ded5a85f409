// Saving a file so that a failure never costs the old one: the new content goes into a
// temporary file beside the target (the target's name with the extension ".tmp", or with
// 1, 2, ... before ".tmp" when that name is taken), is flushed to the disk and then renamed
// over the target in one step. Any failure removes the temporary file and leaves the target
// as it was; a success also removes the temporary files of that naming that earlier saves
// interrupted by a crash left behind. GUI thread (XError).
#pragma once

#include <functional>
#include <string>

#include "foundation/XStreams.h"

// The temporary name that a safe save of fileName would use now.
std::string SafeSaveTempName(const std::string& fileName);

// Creates the temporary file with the given permission bits, lets write fill it (from
// position 0; false or an exception means failure), flushes it and renames it over fileName.
// Failure: false; code 3 with errno as parameter when the temporary file cannot be created
// or renamed, code 14 when the flush fails, else the code write recorded.
bool SaveFileThroughTemp(const std::string& fileName, unsigned permissions,
                         const std::function<bool(TStream&)>& write);
