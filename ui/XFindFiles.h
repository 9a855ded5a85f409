// The recursive file search of the imports of older data, and the rename helper of windows
// that may exist more than once: names over the foundation's walk (XSysUtils.h) and its
// unique-name routine (XComponent.h). No Qt.
#pragma once

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XSysUtils.h"

// Appends folder/name of every file below folder that matches mask; with recurse the files
// of the sub-folders come first, depth first. Links to folders are not followed (a link
// to a parent folder would never end); a link to a file is listed like a file; folders
// whose name matches the mask are not listed. ListFiles (XSysUtils.h) clears the list first.
inline void FindFiles(const std::string& folder, const std::string& mask, TStrings& list, bool recurse)
{
    ListFilesIn(folder, mask, list, recurse);
}

// The first of newName, newName1, newName2, ... that the rename check of the component's
// owner (without an owner, of the component itself) accepts; false (name empty) when none.
inline bool ValidateComponentRename(TComponent* component, const std::string& newName, std::string& name)
{
    return UniqueComponentName(component, newName, name);
}
