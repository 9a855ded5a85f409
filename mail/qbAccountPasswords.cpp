// The accounts object's side of the password keeper: what a save hands it and removes from
// it, and what a load asks of it.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mail/qbAccounts.h"
#include "platform/PlatformFiles.h"

namespace {

bool Contains(const std::vector<TqbPasswordPlace>& places, const TqbPasswordPlace& place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

void AddOnce(std::vector<TqbPasswordPlace>& places, const TqbPasswordPlace& place)
{
    if (!Contains(places, place)) places.push_back(place);
}

// The account's auto-replies log in to the SMTP server with a remembered password of their
// own (not the POP3 login's).
bool OwnSMTPPasswordRemembered(const TqbAccountItem& account)
{
    return account.SMTPAuthentication && !account.SMTPSameSettings && account.SMTPRememberPassword;
}

// The account remembers an SMTP password that is not in memory.
bool SMTPPasswordWanted(const TqbAccountItem& account)
{
    return account.SMTPRememberPassword && account.SMTPCPassword.empty();
}

// After a load: the keeper may hold the SMTP password the file left empty, as an SMTP login
// of the account's own was set up (its own settings chosen, or a user name given), whether or
// not its auto-replies log in now. An account made with the editor's defaults (the same
// settings as the POP3 login, no user name) has none, and the keeper is never asked about it.
bool SMTPPasswordLeftToKeeper(const TqbAccountItem& account)
{
    return SMTPPasswordWanted(account) && (!account.SMTPSameSettings || !account.SMTPUserName.empty());
}

}  // namespace

std::string KeeperFolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    std::string real;
    if (platform::RealPathOf(folder, real)) return real;
    // Not there (yet): the folder as named, made absolute, without its trailing "/". (Only
    // a name: what counts is that it begins with "/", as every real path does.)
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (!error) folder = absolute.string();
    if (folder.empty() || folder[0] != '/') folder = "/" + folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

TqbAccounts* AccountsOf(const TqbAccountItem& account)
{
    const TCollection* collection = account.Collection();
    return collection ? dynamic_cast<TqbAccounts*>(collection->GetOwner()) : nullptr;
}

TqbPasswordPlace TqbAccounts::pop3Place(const TqbAccountItem& account) const
{
    return {pkPOP3, account.Name, account.POP3Server, account.UserName, keeperFolder_};
}

TqbPasswordPlace TqbAccounts::smtpPlace(const TqbAccountItem& account) const
{
    return {pkSMTP, account.Name, account.SMTPServer, account.SMTPUserName, keeperFolder_};
}

bool TqbAccounts::anyPasswordToKeep() const
{
    for (int i = 0; i < items_->Count(); ++i) {
        const TqbAccountItem& account = *items_->GetItem(i);
        if ((account.RememberPassword && !account.SessionPassword.empty()) ||
            (account.SMTPRememberPassword && !account.SMTPCPassword.empty()))
            return true;
    }
    return false;
}

bool TqbAccounts::holdsUnreadPassword(const TqbAccountItem& account) const
{
    return account.UnreadSMTPPassword && SMTPPasswordWanted(account) && smtpPlace(account) == *account.UnreadSMTPPassword;
}

bool TqbAccounts::movesUnreadPassword(const TqbAccountItem& account) const
{
    return account.UnreadSMTPPassword && SMTPPasswordWanted(account) && smtpPlace(account) != *account.UnreadSMTPPassword;
}

bool TqbAccounts::keeperHasWork() const
{
    if (anyPasswordToKeep() || !keptPlaces_.empty()) return true;
    // An unread password to move, or an unread item that no account holds any more.
    std::vector<TqbPasswordPlace> held;
    for (int i = 0; i < items_->Count(); ++i) {
        const TqbAccountItem& account = *items_->GetItem(i);
        if (movesUnreadPassword(account)) return true;
        if (holdsUnreadPassword(account)) held.push_back(*account.UnreadSMTPPassword);
    }
    return std::any_of(unreadPlaces_.begin(), unreadPlaces_.end(),
                       [&held](const TqbPasswordPlace& place) { return !Contains(held, place); });
}

void TqbAccounts::readMovingPasswords()
{
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        if (!account.UnreadSMTPPassword || holdsUnreadPassword(account)) continue;
        // A password the keeper did not give as it stopped answering stays where it is, for a
        // later save; one that is not there is not looked for again.
        if (movesUnreadPassword(account) && !readSMTPPassword(account, *account.UnreadSMTPPassword) &&
            !PasswordKeeper->AvailableSoFar())
            continue;
        account.UnreadSMTPPassword.reset();
    }
}

std::vector<TqbPasswordPlace> TqbAccounts::keepPasswords()
{
    std::vector<TqbPasswordPlace> kept;
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        account.PasswordKept = account.SMTPPasswordKept = false;
        if (account.RememberPassword && !account.SessionPassword.empty()) {
            const TqbPasswordPlace place = pop3Place(account);
            // Two accounts of one name share a place; the first one's password stays there
            // and the second keeps its own in the file.
            if (!Contains(kept, place) && PasswordKeeper->Store(place, account.SessionPassword)) {
                account.PasswordKept = true;
                kept.push_back(place);
            }
        }
        if (account.SMTPRememberPassword && !account.SMTPCPassword.empty()) {
            const TqbPasswordPlace place = smtpPlace(account);
            if (!Contains(kept, place) && PasswordKeeper->Store(place, account.SMTPCPassword)) {
                account.SMTPPasswordKept = true;
                kept.push_back(place);
            }
        }
    }
    return kept;
}

void TqbAccounts::settleKeptPlaces(const std::vector<TqbPasswordPlace>& kept, bool written)
{
    // The unread passwords still where they are (a password that could not be read to move
    // it among them): their items stay.
    std::vector<TqbPasswordPlace> held;
    for (int i = 0; i < items_->Count(); ++i) {
        const TqbAccountItem& account = *items_->GetItem(i);
        if (account.UnreadSMTPPassword && !Contains(kept, *account.UnreadSMTPPassword))
            AddOnce(held, *account.UnreadSMTPPassword);
    }
    // Only this folder's own places are ever removed: an earlier load may have been of
    // another folder, whose items that folder's file still names.
    if (written) {
        for (const std::vector<TqbPasswordPlace>* known : {&keptPlaces_, &unreadPlaces_})
            for (const TqbPasswordPlace& place : *known)
                if (place.Folder == keeperFolder_ && !Contains(kept, place) && !Contains(held, place))
                    PasswordKeeper->Remove(place);
        keptPlaces_ = kept;
        unreadPlaces_ = held;
        return;
    }
    // The old file still names the old places: only what this save added goes.
    for (const TqbPasswordPlace& place : kept)
        if (!Contains(keptPlaces_, place) && !Contains(unreadPlaces_, place)) PasswordKeeper->Remove(place);
}

void TqbAccounts::noteKept(const TqbPasswordPlace& place)
{
    AddOnce(keptPlaces_, place);
    unreadPlaces_.erase(std::remove(unreadPlaces_.begin(), unreadPlaces_.end(), place), unreadPlaces_.end());
}

bool TqbAccounts::fetchKept(const TqbPasswordPlace& place, std::string& password)
{
    if (Contains(keptPlaces_, place)) return false;
    return readKept(place, password);
}

bool TqbAccounts::readKept(const TqbPasswordPlace& place, std::string& password)
{
    if (PasswordKeeper->Fetch(place, password)) {
        noteKept(place);
        return true;
    }
    // Where an earlier version kept it, for every folder alike: moved to this folder's own
    // place, and taken from the old one only once it is there.
    TqbPasswordPlace earlier = place;
    earlier.Folder.clear();
    if (!PasswordKeeper->Fetch(earlier, password)) return false;
    if (PasswordKeeper->Store(place, password)) {
        PasswordKeeper->Remove(earlier);
        noteKept(place);
    }
    // Not stored: the password is this run's, and the next save keeps it in the file.
    return true;
}

void TqbAccounts::LookUpPassword(TqbAccountItem& account)
{
    if (!account.RememberPassword || !account.SessionPassword.empty() || !PasswordKeeper ||
        !PasswordKeeper->Available())
        return;
    std::string password;
    if (fetchKept(pop3Place(account), password)) account.SessionPassword = password;
}

void TqbAccounts::lookUpSMTPPassword(TqbAccountItem& account)
{
    // Where the load found it left, else (the login made its own since) at its own place.
    if (OwnSMTPPasswordRemembered(account))
        (void)readSMTPPassword(account, account.UnreadSMTPPassword.value_or(smtpPlace(account)));
}

bool TqbAccounts::readSMTPPassword(TqbAccountItem& account, const TqbPasswordPlace& place)
{
    if (!SMTPPasswordWanted(account) || !PasswordKeeper || !PasswordKeeper->Available()) return false;
    std::string password;
    if (!readKept(place, password)) return false;
    account.SMTPCPassword = password;
    account.UnreadSMTPPassword.reset();
    return true;
}

void TqbAccounts::fetchKeptPasswords()
{
    unreadPlaces_.clear();
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        LookUpPassword(account);
        account.UnreadSMTPPassword.reset();
        if (!PasswordKeeper || !SMTPPasswordLeftToKeeper(account)) continue;
        account.UnreadSMTPPassword = smtpPlace(account);
        AddOnce(unreadPlaces_, *account.UnreadSMTPPassword);
    }
}
