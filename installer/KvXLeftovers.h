// The guard of the uninstaller's leftover offer: which of the folders a log names may be
// offered for deletion, and whether a path is reached through a link.
//
// A folder is never offered when deleting it would take a folder of the user or the system
// with it: "/", the file-system root of this run, the home folder, a special folder
// (documents, desktop, start menu, program files, application data, temp, ...) or any
// folder that holds one of these. These are compared by their text, by their real path (links
// resolved) and by device and inode, so neither a link, nor "..", nor a bind mount leads to
// them. Nor is a folder offered when it, or a folder on the way to it, is a link, when
// something is mounted on it (what a disk or a bound folder shows there is not the
// installation's), when its path holds "." or "..", or when it cannot be resolved (missing,
// unreadable, or holding more than the walk of its sub-folders looks at).
// Paths use "/"; a trailing "/" is ignored. GUI thread; nothing fails.
#pragma once

#include <string>
#include <vector>

namespace kvinst {

// The folders that are never deleted as leftovers, each with a trailing "/".
std::vector<std::string> ProtectedFolders();

// True when the path is absolute, lies below from (a folder with its "/") and some folder on
// the way from there to it (the path itself not counted) is a link.
bool ReachedThroughLink(const std::string& path, const std::string& from = "/");

// The walk that looks for protected folders inside a candidate reads at most this many
// entries, this many folders deep; a folder that holds more is not offered.
inline constexpr int kOfferWalkEntries = 100000;
inline constexpr int kOfferWalkDepth = 64;

// True when the folder may be offered and deleted with its contents: an existing folder whose
// absolute path holds no "." or ".." and equals its real path (no link on the way, the folder
// itself no link), on which nothing is mounted, neither protected nor holding a protected
// folder (by text, real path, or device and inode, also inside it within the walk's bound).
// maxEntries and maxDepth bound the walk inside it.
bool IsOfferableFolder(const std::string& folder, int maxEntries = kOfferWalkEntries,
                       int maxDepth = kOfferWalkDepth);

}  // namespace kvinst
