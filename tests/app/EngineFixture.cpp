#include "tests/app/EngineFixture.h"

#include "mail/qbAccount.h"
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
