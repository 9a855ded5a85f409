/*
 * Loads and saves the accounts file for TqbAccounts and creates the global Accounts object. A load
 * empties the accounts and lists, reads the file through TqbAccountFiler, records the result in
 * the damaged-file guard, then fetches kept passwords for the file's folder. A save with an
 * available keeper that has work reads moving SMTP passwords, hands passwords over, writes, then
 * settles the keeper's items by whether the write succeeded.
 */
#include "mail/qbAccounts.h"

#include "foundation/XErrors.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/KvPOP3.h"
#include "net/SmtpClient.h"
#include "mail/qbAccountFiler.h"
#include "mail/qbDataFiles.h"
#include "foundation/XLanguage.h"
#include "mail/qbEngineTexts.h"

QB_IMPLEMENT_CLASS(TqbAccounts, TComponent)

TqbAccounts* Accounts = nullptr;
bool AccountsModified = false;
std::string AccountsFileName;
std::string AutoReplyHeader;
std::string AutoReplyMessage;
std::string AutoReplyFooter;

TqbAccounts::TqbAccounts(TComponent* owner)
    : TComponent(owner),
      items_(std::make_unique<TqbAccountCollection>(this)),
      ini_(std::make_unique<TqbAccountIni>()),
      blocked_(std::make_unique<TStringList>(true, TDuplicates::dupIgnore)),
      replyAddresses_(std::make_unique<TStringList>()),
      replySubjects_(std::make_unique<TStringList>()),
      scratch_(std::make_unique<TStringList>())
{
    damaged_.CopyModeMask = 0600;  // the file holds passwords
}

TqbAccounts::~TqbAccounts()
{
    // Only clears the global when it points at this object, so destroying another instance leaves
    // Accounts alone.
    if (Accounts == this) Accounts = nullptr;
    freeClient();
}

bool TqbAccounts::LoadFromFile(const std::string& fileName, TXProgressItem* progress)
{
    items_->Clear();
    blocked_->Clear();
    replyAddresses_->Clear();
    replySubjects_->Clear();
    // The guard's record of an earlier load is dropped so only this load's outcome is kept.
    damaged_.Reset();
    bool ok = true;
    if (FileOrDirExists(fileName)) {
        TqbAccountFiler filer;
        filer.Attach(this);
        ok = filer.LoadFromFile(fileName, progress, DefaultRaise);
        damaged_.AfterLoad(ok, fileName);
    }
    // Places from an earlier load are forgotten and the keeper folder follows the new file, so
    // look-ups use this file's places even when the file was missing.
    keptPlaces_.clear();
    keeperFolder_ = KeeperFolderOf(fileName);
    fetchKeptPasswords();
    ProgressDone(progress);
    return ok;
}

bool TqbAccounts::SaveToFile(const std::string& fileName, TXProgressItem* progress)
{
    // The guard refuses a save over a file the last load could neither read whole nor keep aside.
    if (!damaged_.BeforeSave(fileName)) return false;
    if (!PasswordKeeper) return writeFile(fileName, progress);
    keeperFolder_ = KeeperFolderOf(fileName);
    // The keeper is asked only with a password to hand over or an item to settle.
    if (!keeperHasWork() || !PasswordKeeper->Available()) return writeFile(fileName, progress);
    // Unread SMTP passwords are read from their old places before keepPasswords hands them over;
    // settling waits for the write, since a failed write removes only the new items.
    readMovingPasswords();
    const std::vector<TqbPasswordPlace> kept = keepPasswords();
    const bool written = writeFile(fileName, progress);
    settleKeptPlaces(kept, written);
    return written;
}

bool TqbAccounts::SaveToFileWithPasswords(const std::string& fileName, TXProgressItem* progress)
{
    // The SMTP passwords the keeper holds unread travel too.
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        // A password that cannot be read is simply not written.
        if (account.UnreadSMTPPassword) (void)readSMTPPassword(account, *account.UnreadSMTPPassword);
    }
    return writeFile(fileName, progress);
}

bool TqbAccounts::writeFile(const std::string& fileName, TXProgressItem* progress)
{
    TqbAccountFiler filer;
    filer.Attach(this);
    const bool ok = filer.SaveToFile(fileName, progress, DefaultRaise);
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem* account = items_->GetItem(i);
        // Cleared whether or not the write succeeded.
        account->PasswordKept = account->SMTPPasswordKept = false;
    }
    return ok;
}

bool TqbAccounts::AnyAccountCheckable() const
{
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->GetItem(i)->IsCheckable()) return true;
    return false;
}

TqbAccounts* CreateAccountsObject(TComponent* owner, TqbFilters* filters)
{
    Accounts = new TqbAccounts(owner);
    Accounts->Filters = filters;
    return Accounts;
}

bool SaveAccountsIfModified()
{
    // Each Retry saves again; Cancel, any other answer, or no Accounts object returns false with
    // the flag still set.
    while (AccountsModified) {
        if (!Accounts) return false;
        if (Accounts->SaveToFile(AccountsFileName, nullptr)) {
            AccountsModified = false;
            return true;
        }
        const std::string text = SaveFailureText(AccountsFileName);
        if (XMessageDialog(text, std::string(), miWarning, 0, MsgButtonsRetryCancel) != mrRetry) return false;
    }
    return true;
}
