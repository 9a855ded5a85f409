// The accounts object's side of the password keeper: what a save hands it and removes from
// it, and what a load asks of it.
#include <algorithm>

#include "mail/qbAccounts.h"

namespace {

TqbPasswordPlace POP3Place(const TqbAccountItem& account)
{
    return {pkPOP3, account.Name, account.POP3Server, account.UserName};
}

TqbPasswordPlace SMTPPlace(const TqbAccountItem& account)
{
    return {pkSMTP, account.Name, account.SMTPServer, account.SMTPUserName};
}

bool Contains(const std::vector<TqbPasswordPlace>& places, const TqbPasswordPlace& place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

}  // namespace

std::vector<TqbPasswordPlace> TqbAccounts::keepPasswords()
{
    std::vector<TqbPasswordPlace> kept;
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        account.PasswordKept = account.SMTPPasswordKept = false;
        if (account.RememberPassword && !account.SessionPassword.empty()) {
            const TqbPasswordPlace place = POP3Place(account);
            // Two accounts of one name share a place; the first one's password stays there
            // and the second keeps its own in the file.
            if (!Contains(kept, place) && PasswordKeeper->Store(place, account.SessionPassword)) {
                account.PasswordKept = true;
                kept.push_back(place);
            }
        }
        if (account.SMTPRememberPassword && !account.SMTPCPassword.empty()) {
            const TqbPasswordPlace place = SMTPPlace(account);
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
    if (written) {
        for (const TqbPasswordPlace& place : keptPlaces_)
            if (!Contains(kept, place)) PasswordKeeper->Remove(place);
        keptPlaces_ = kept;
        return;
    }
    // The old file still names the old places: only what this save added goes.
    for (const TqbPasswordPlace& place : kept)
        if (!Contains(keptPlaces_, place)) PasswordKeeper->Remove(place);
}

void TqbAccounts::fetchKeptPasswords()
{
    for (int i = 0; i < items_->Count(); ++i) {
        TqbAccountItem& account = *items_->GetItem(i);
        std::string password;
        if (account.RememberPassword && account.CPassword.empty()) {
            const TqbPasswordPlace place = POP3Place(account);
            if (!Contains(keptPlaces_, place) && PasswordKeeper->Fetch(place, password)) {
                account.SessionPassword = password;
                keptPlaces_.push_back(place);
            }
        }
        if (account.SMTPRememberPassword && account.SMTPCPassword.empty()) {
            const TqbPasswordPlace place = SMTPPlace(account);
            if (!Contains(keptPlaces_, place) && PasswordKeeper->Fetch(place, password)) {
                account.SMTPCPassword = password;
                keptPlaces_.push_back(place);
            }
        }
    }
}
