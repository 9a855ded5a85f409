// Taking over accounts: an account file of the program's version 4 ("Accounts/*.ini", object
// text of a TKvTMailAccountItem) and the accounts file of another copy ("Accounts.ini"). Both
// merge into this collection; a name clash is settled by the user (AskImportClash) and a file
// that cannot be read is reported (ShowImportFailure). Neither saves.
#include <exception>
#include <filesystem>
#include <memory>

#include "foundation/XComponent.h"
#include "foundation/XPropPath.h"
#include "foundation/XSysUtils.h"
#include "mail/qbAccounts.h"
#include "mail/qbImportQuestions.h"
#include "mail/qbOldAccount.h"

void TqbAccountCollection::ImportOldAccount(const std::string& fileName, TqbFilteringMode mode)
{
    try {
        auto old = std::make_unique<TKvTMailAccountItem>();
        const std::string stem = std::filesystem::path(fileName).stem().string();
        if (IsValidIdent(stem)) old->SetName(stem);
        if (!old->LoadFromFile(fileName)) {
            ShowImportFailure(qbkey::AccountImportFailed, fileName);
            return;
        }
        TqbAccountItem* target = nullptr;
        std::string name = old->AccountName;
        const int index = IndexOfName(name);
        if (index >= 0) {
            switch (AskImportClash(qbkey::AccountClash, name)) {
            case TqbClashAnswer::caReplace:
                target = GetItem(index);
                break;
            case TqbClashAnswer::caAdd:
                // Beside it under a name of its own, as a copy made in the accounts window.
                UniqueName(old->AccountName, name);
                break;
            case TqbClashAnswer::caSkip:
                return;
            }
        }
        if (!target) target = Add();
        target->Name = name;
        CopyProperties(target, old.get(), OldAccountProperties());
        // The version-4 program had one filtering mode for all its accounts.
        target->FilteringMode = mode;
        target->SessionPassword = target->CPassword;
    } catch (const std::exception&) {
        ShowImportFailure(qbkey::AccountImportFailed, fileName);
    }
}

void TqbAccountCollection::ImportAccountBase(const std::string& fileName)
{
    std::unique_ptr<TqbAccounts> source;
    try {
        source = std::make_unique<TqbAccounts>(nullptr);
        // A missing file would load as no accounts; it is a file that cannot be read.
        if (!FileOrDirExists(fileName) || !source->LoadFromFile(fileName, nullptr)) {
            ShowImportFailure(qbkey::AccountImportFailed, fileName);
            return;
        }
    } catch (const std::exception&) {
        ShowImportFailure(qbkey::AccountImportFailed, fileName);
        return;
    }
    const TqbAccountCollection& imported = *source->Items();
    for (int i = 0; i < imported.Count(); ++i) {
        const TqbAccountItem* account = imported.GetItem(i);
        TqbAccountItem* target = FindByName(account->Name);
        std::string name = account->Name;
        if (target) {
            const TqbClashAnswer answer = AskImportClash(qbkey::AccountClash, account->Name);
            if (answer == TqbClashAnswer::caSkip) continue;
            if (answer == TqbClashAnswer::caAdd) {
                target = nullptr;
                UniqueName(account->Name, name);
            }
        }
        if (!target) target = Add();
        target->Assign(account);
        target->Name = name;
        target->SessionPassword = target->CPassword;
    }
}
