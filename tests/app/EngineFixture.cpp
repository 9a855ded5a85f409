/*
 * Writes the accounts and filter-base files that the main window tests start from, and reads the
 * engine's global Accounts. Each writer fills a fresh object in memory and returns whether its
 * SaveToFile or SaveFilterBase call succeeded. When there are no global accounts, or the object is
 * not an account, the readers return null, zero or an empty name.
 */
#include "tests/app/EngineFixture.h"

#include "app/qbAdvFilterState.h"
#include "foundation/XComponent.h"
#include "mail/qbAccount.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbAccounts.h"

// Delegates to the list form with the single name "home".
bool WriteCheckableAccountsFile(const std::string& fileName) { return WriteCheckableAccountsFile(fileName, {"home"}); }

bool WriteCheckableAccountsFile(const std::string& fileName, const std::vector<std::string>& names)
{
    TqbAccounts accounts;
    for (const std::string& name : names) {
        TqbAccountItem* account = accounts.Items()->Add();
        account->Name = name;
        account->POP3Server = "127.0.0.1";
        account->UserName = "user";
        account->Active = true;
    }
    return accounts.SaveToFile(fileName, nullptr);
}

bool WriteFilterBaseWithSettings(const std::string& fileName, const std::string& spFilters,
                                 const std::string& frFilters, bool deleteSize50, int deleteSizeKB)
{
    TComponent owner;
    TqbFilters filters(&owner);
    TqbFilterIni& ini = *filters.FilterIni();
    ini.SpFilters = spFilters;
    ini.FrFilters = frFilters;
    ini.DeleteSize50 = deleteSize50;
    ini.DeleteSizeKB = deleteSizeKB;
    return filters.SaveFilterBase(fileName, nullptr);
}

bool WriteFilterBaseWithComplexFilters(const std::string& fileName, const std::vector<std::string>& names)
{
    TComponent owner;
    TqbFilters filters(&owner);
    for (const std::string& name : names) {
        TqbAdvFilterState state;
        state.Name = name;
        // The first list of each filter holds the single row "offer". BuildFilter turns that state
        // into the filter's rules before it is added.
        state.Lists[0].Rows = {"offer"};
        auto* filter = new TKvXSkinTCustomFilterBase();
        filter->FilterActive = true;
        BuildFilter(state, *filter);
        filters.CustomFilters()->Add(filter);
    }
    return filters.SaveFilterBase(fileName, nullptr);
}

bool SaveEngineFiles()
{
    // Both saves are made before the results are combined, so the accounts are written even when
    // the filter base fails. A global that is missing counts as a failure.
    const bool filters = Filters && Filters->SaveFilterBase(FiltersFileName, nullptr);
    const bool accounts = Accounts && Accounts->SaveToFile(AccountsFileName, nullptr);
    return filters && accounts;
}

TqbAccountItem* AccountAt(int index) { return Accounts ? Accounts->Items()->GetItem(index) : nullptr; }

TObject* AccountObject(int index) { return AccountAt(index); }

int AccountCount() { return Accounts ? Accounts->Items()->Count() : 0; }

std::string AccountName(const TObject* account)
{
    // The dynamic_cast gives null for any other TObject, so the name comes back empty.
    const auto* a = dynamic_cast<const TqbAccountItem*>(account);
    return a ? a->Name : std::string();
}

std::string AccountName(const TqbAccountItem* account) { return account ? account->Name : std::string(); }
