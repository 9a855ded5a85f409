// Small file primitives of the platform layer: a bounded whole-file read, an atomic
// replace-by-rename write, folder creation with a given mode, and the writability probe.
// Stateless; callable from any thread. Failures are reported by a false result and a text
// in `error` (system message and path); nothing throws.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Reads the whole file into `data`. Fails (false) when the file cannot be opened or read, or
// when it is larger than maxSize bytes (nothing of it is returned then). `missing` is set
// when the failure is that the file does not exist.
[[nodiscard]] bool ReadFileBounded(const std::string& path, int64_t maxSize, std::string& data,
                                   std::string& error, bool* missing = nullptr);

// Replaces `path` by a file holding `data`: writes a temporary file beside it (SaveTemp.h)
// with the given permission bits, flushes it to the disk, renames it over `path` and flushes
// the folder. On failure the old file is untouched and the temporary file removed, `error`
// names `path` (never the temporary) with the system's reason, and errorNumber (when given)
// receives the system error number. After a success, the temporary
// files that interrupted saves of `path` left behind are removed.
[[nodiscard]] bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode,
                                   std::string& error, int* errorNumber = nullptr);

// Creates the folder and every missing parent, new ones with `mode` (before the umask).
// True when the folder exists afterwards. On failure errorNumber (when given) receives the
// system error number: ENOTDIR where a file stands on the way, EEXIST where one stands at path.
[[nodiscard]] bool MakeFolders(const std::string& path, unsigned mode, std::string& error,
                               int* errorNumber = nullptr);

// Copies the regular file `from` over `to` (replacing it) through a temporary file beside
// `to` (SaveTemp.h) that is flushed and renamed, keeping the source's permission bits and
// modification time. On failure `to` is untouched, err holds the system error number and error a text.
// modeMask narrows the copy's permission bits (0600: a copy of a file that holds passwords).
[[nodiscard]] bool CopyFileReplacing(const std::string& from, const std::string& to, int& err, std::string& error,
                                     unsigned modeMask = 07777);

// The same into the file name of the folder open by its handle: the copy lands in that
// folder, whatever its path leads to meanwhile.
[[nodiscard]] bool CopyFileInto(const std::string& from, int folder, const std::string& name, int& err,
                                std::string& error);

// Whether a new file can be made in the folder (which must exist): creates a file of this
// program's own probe pattern (".~probe-<12 random characters>.tmp") exclusively and without
// following a link, closes it and removes it. Nothing else in the folder decides the answer:
// a file or a link of any name (dangling or not) is never opened, and a name taken by chance
// takes another. False when the file cannot be made or closed.
[[nodiscard]] bool IsFolderWritable(const std::string& folder);

// The text of a system error number, with the path it concerns: "<path>: <message>".
std::string SystemErrorText(const std::string& path, int err);
// The system's text of an error number alone ("No space left on device").
std::string SystemErrorMessage(int err);

// The absolute path of an existing file or folder with every link on the way resolved and no
// "." or ".." left (realpath); folders without a trailing "/" ("/" itself stays "/"). False
// when the path does not exist or cannot be resolved.
[[nodiscard]] bool RealPathOf(const std::string& path, std::string& real);

// Whether this process may make entries in the folder, as the system would decide (its rights
// and a read-only mount counted), without making anything there. False when the folder is
// missing.
[[nodiscard]] bool MayWriteIn(const std::string& folder);

// A write beyond the process's file-size limit (RLIMIT_FSIZE) fails with EFBIG ("File too
// large"), which the save that made it reports, instead of ending the process by SIGXFSZ:
// ignores that signal. Each program calls it first thing in main; programs it starts get the
// signal's default action back (Shell.h).
void LetWritesFailBeyondTheFileSizeLimit();

}  // namespace platform
