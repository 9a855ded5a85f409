// The guard of the uninstaller's leftover offer: which of the folders a log names may be
// offered for deletion, and whether a path is reached through a link.
//
// A folder is never offered when deleting it would take a folder of the user or the system
// with it: "/", the file-system root of this run, the home folder, a special folder
// (documents, desktop, start menu, program files, application data, temp, ...) or any
// folder that holds one of these; nor when it, or a folder on the way to it, is a link.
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

// True when the folder may be offered and deleted with its contents: absolute, not a link,
// not reached through a link, neither protected nor holding a protected folder.
bool IsOfferableFolder(const std::string& folder);

}  // namespace kvinst
