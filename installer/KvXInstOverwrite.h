// The overwrite decision: what a file object does with an existing target, by its mode
// (replace, keep, ask, replace when newer, ask when not newer, ask with the choice to give
// the new file another name). Questions go through MessageDialog, the new name through
// InputQuery (KvMessageBox.h); texts come from the current language. Also the copy and
// rename steps that ask it (the single-file objects and the objects acting on masks).
//
// Newer: when both versions are non-zero (major or minor set), the new one compared with
// CompareVersions (major, then minor, each as a whole number, then build; release not
// compared) is at least the old one; otherwise, when both dates are non-zero, the new date
// is at least the old one; otherwise true.
// GUI thread; nothing fails: the answer is go ahead or not.
#pragma once

#include <cstdint>
#include <string>

#include "shared/KvString.h"

namespace kvinst {

enum TKvXOverwriteMode : uint8_t {
    omReplace = 0,    // replace an existing file
    omKeep = 1,       // keep it (the action is skipped)
    omAsk = 2,        // ask the user
    omNewer = 3,      // replace when the new file is newer
    omNewerAsk = 4,   // as omNewer, but ask when it is not newer
    omAskRename = 5,  // ask, with the choice to give the new file another name
};

// Whether the new file (version, local date) counts as newer than the existing one.
bool IsNewerFile(const TKvVersion& newVersion, double newDate, const TKvVersion& oldVersion, double oldDate);

// The decision on target for a new file of that version text and date. True: go ahead
// (an existing target has been made writable); target may then name another file of the
// same folder when the user chose a new name. False: leave the target alone. With folder (the
// handle of the target's folder) the target is made writable through that handle.
bool OverwriteDecision(uint8_t mode, std::string& target, const std::string& newVersion, double newDate,
                       int folder = -1);

// How a file step that asks the decision ended.
enum class TFileStep { Done, Skipped, Failed };
// The decision on target with the source's version and date, then the source copied over
// target (through a temporary file, keeping the source's mode and date). A failed copy gives
// the system error number in err (when given).
// With folder (the handle of target's folder) the copy is written into that folder, whatever
// its path leads to meanwhile (a link swapped in is never written through).
TFileStep CopyFileWithDecision(uint8_t mode, const std::string& source, std::string& target, int* err = nullptr,
                               int folder = -1);
// The same, then the source renamed to target. The rename replaces an existing target in one
// step, so a rename that fails keeps it, and a rename onto itself keeps the file. With folder
// (the handle of the folder that holds both) the rename is made inside that folder.
TFileStep RenameFileWithDecision(uint8_t mode, const std::string& source, std::string& target, int folder = -1);

}  // namespace kvinst
