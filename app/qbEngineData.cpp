#include "app/qbEngineData.h"

#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"

void CreateEngineObjects(TComponent* owner)
{
    CreateFilters(owner);
    CreateAccountsObject(owner, Filters);
}

TqbFilters& FilterBase() { return *Filters; }

TqbFilterIni& FilterSettings() { return *Filters->FilterIni(); }

void SetEngineFileNames(const std::string& dataDir)
{
    FiltersFileName = dataDir + "Filters.ini";
    FilterLogFileName = dataDir + "Filters.log";
    AccountsFileName = dataDir + "Accounts.ini";
}

void LoadFilterData(std::vector<std::string>& keptAside)
{
    if (!Filters) return;
    if (!Filters->LoadFilterBase(FiltersFileName, nullptr) && !Filters->KeptAsideFile().empty())
        keptAside.push_back(Filters->KeptAsideFile());
    (void)Filters->LoadFilterLog(FilterLogFileName, nullptr);
}

void LoadAccountData(std::vector<std::string>& keptAside)
{
    if (!Accounts) return;
    if (!Accounts->LoadFromFile(AccountsFileName, nullptr) && !Accounts->KeptAsideFileName().empty())
        keptAside.push_back(Accounts->KeptAsideFileName());
}

bool AnyCheckableAccount() { return Accounts && Accounts->AnyAccountCheckable(); }
