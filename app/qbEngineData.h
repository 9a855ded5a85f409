// The engine's data files of the working folder as the main window loads them: the file
// names of the filter base, the filter log and the accounts, and their loading. Kept apart
// from the window files so that those need no engine header (whose names would meet the
// window layer's). GUI thread; failures are told by the files kept aside.
#pragma once

#include <string>
#include <vector>

class TComponent;
class TqbFilterIni;
class TqbFilters;

// The process-wide filter base and accounts object, owned by owner.
void CreateEngineObjects(TComponent* owner);
// The process-wide filter base (made by CreateEngineObjects).
TqbFilters& FilterBase();
// The filter base's settings (the size filter, friendly boxes, passwords, ignored words).
TqbFilterIni& FilterSettings();
// FiltersFileName, FilterLogFileName and AccountsFileName below the working folder.
void SetEngineFileNames(const std::string& dataDir);
// Loads the filter base and the filter log (LoadSettings step 3's file side), and appends
// the copy of a filter base that could not be read whole to keptAside, or the file itself to
// unreadable when it could not even be copied (a folder in its place).
void LoadFilterData(std::vector<std::string>& keptAside, std::vector<std::string>& unreadable);
// Loads the accounts; the copy or the file is appended as for the filter base.
void LoadAccountData(std::vector<std::string>& keptAside, std::vector<std::string>& unreadable);
// True when some account is active with a server and a user name.
bool AnyCheckableAccount();
