/*
 * Creates the process-wide filter base and accounts object and loads their files from the working
 * folder, collecting unreadable files into the caller's lists. CreateEngineObjects must come
 * before FilterBase and FilterSettings, which dereference Filters unchecked, and
 * SetEngineFileNames must come before the loads.
 */
#include "app/qbEngineData.h"

#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"

void CreateEngineObjects(TComponent* owner)
{
    CreateFilters(owner);
    // The accounts object is made after the filter base and is handed it.
    CreateAccountsObject(owner, Filters);
}

TqbFilters& FilterBase() { return *Filters; }

TqbFilterIni& FilterSettings() { return *Filters->FilterIni(); }

void SetEngineFileNames(const std::string& dataDir)
{
    // dataDir is joined without a separator, so it must end with one: "/home/u/data/" gives
    // "/home/u/data/Filters.ini".
    FiltersFileName = dataDir + "Filters.ini";
    FilterLogFileName = dataDir + "Filters.log";
    AccountsFileName = dataDir + "Accounts.ini";
}

namespace {

// A load that failed: the copy kept aside, or the file that could not even be copied.
void NoteFailedLoad(const TDamagedFileGuard& guard, std::vector<std::string>& keptAside,
                    std::vector<std::string>& unreadable)
{
    // The guard may report a kept-aside copy, an uncopied file, both or neither.
    if (!guard.KeptAside().empty()) keptAside.push_back(guard.KeptAside());
    if (!guard.NotKeptAside().empty()) unreadable.push_back(guard.NotKeptAside());
}

}  // namespace

void LoadFilterData(std::vector<std::string>& keptAside, std::vector<std::string>& unreadable)
{
    // Without the engine objects nothing is loaded and the lists stay as they are.
    if (!Filters) return;
    if (!Filters->LoadFilterBase(FiltersFileName, nullptr)) NoteFailedLoad(Filters->DamagedFile(), keptAside, unreadable);
    (void)Filters->LoadFilterLog(FilterLogFileName, nullptr);
}

void LoadAccountData(std::vector<std::string>& keptAside, std::vector<std::string>& unreadable)
{
    if (!Accounts) return;
    if (!Accounts->LoadFromFile(AccountsFileName, nullptr)) NoteFailedLoad(Accounts->DamagedFile(), keptAside, unreadable);
}

// False when the accounts object does not exist.
bool AnyCheckableAccount() { return Accounts && Accounts->AnyAccountCheckable(); }
