#include "tests/app/EngineFixture.h"

#include "app/qbAdvFilterState.h"
#include "foundation/XComponent.h"
#include "mail/qbAccount.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbAccounts.h"

bool WriteCheckableAccountsFile(const std::string& fileName)
{
    TqbAccounts accounts;
    TqbAccountItem* account = accounts.Items()->Add();
    account->Name = "home";
    account->POP3Server = "127.0.0.1";
    account->UserName = "user";
    account->Active = true;
    return accounts.SaveToFile(fileName, nullptr);
}

bool WriteFilterBaseWithComplexFilters(const std::string& fileName, const std::vector<std::string>& names)
{
    TComponent owner;
    TqbFilters filters(&owner);
    for (const std::string& name : names) {
        TqbAdvFilterState state;
        state.Name = name;
        state.Lists[0].Rows = {"offer"};
        auto* filter = new TKvXSkinTCustomFilterBase();
        filter->FilterActive = true;
        BuildFilter(state, *filter);
        filters.CustomFilters()->Add(filter);
    }
    return filters.SaveFilterBase(fileName, nullptr);
}
