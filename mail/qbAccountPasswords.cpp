// The accounts object's side of the password keeper: what a save hands it and removes from
// it, and what a load asks of it.
#include <algorithm>

#include "mail/qbAccounts.h"
#include "platform/PlatformFiles.h"

namespace {

bool Contains(const std::vector<TqbPasswordPlace>& places, const TqbPasswordPlace& place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

}  // namespace

std::string KeeperFolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    std::string real;
    if (platform::RealPathOf(folder, real)) return real;
    // Not there (yet): the folder as named, without its trailing "/".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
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
    // Only this folder's own places are ever removed: an earlier load may have been of
    // another folder, whose items that folder's file still names.
    if (written) {
        for (const TqbPasswordPlace& place : keptPlaces_)
            if (place.Folder == keeperFolder_ && !Contains(kept, place)) PasswordKeeper->Remove(place);
        keptPlaces_ = kept;
        return;
    }
    // The old file still names the old places: only what this save added goes.
    for (const TqbPasswordPlace& place : kept)
        if (!Contains(keptPlaces_, place)) PasswordKeeper->Remove(place);
}

bool TqbAccounts::fetchKept(const TqbPasswordPlace& place, std::string& password)
{
    if (Contains(keptPlaces_, place)) return false;
    if (PasswordKeeper->Fetch(place, password)) {
        keptPlaces_.push_back(place);
        return true;
    }
    // Where an earlier version kept it, for every folder alike: moved to this folder's own
    // place, and taken from the old one only once it is there.
    TqbPasswordPlace earlier = place;
    earlier.Folder.clear();
    if (!PasswordKeeper->Fetch(earlier, password)) return false;
    if (PasswordKeeper->Store(place, password)) {
        PasswordKeeper->Remove(earlier);
        keptPlaces_.push_back(place);
    }
    // Not stored: the password is this run's, and the next save keeps it in the file.
    return true;
}

void TqbAccounts::fetchKeptPasswordsOf(TqbAccountItem& account)
{
    const bool pop3 = account.RememberPassword && account.SessionPassword.empty();
    const bool smtp = account.SMTPRememberPassword && account.SMTPCPassword.empty();
    if (!(pop3 || smtp) || !PasswordKeeper || !PasswordKeeper->Available()) return;
    std::string password;
    if (pop3 && fetchKept(pop3Place(account), password)) account.SessionPassword = password;
    if (smtp && fetchKept(smtpPlace(account), password)) account.SMTPCPassword = password;
}

void TqbAccounts::fetchKeptPasswords()
{
    for (int i = 0; i < items_->Count(); ++i) fetchKeptPasswordsOf(*items_->GetItem(i));
}
