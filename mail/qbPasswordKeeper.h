// A keeper of remembered account passwords outside the accounts file: the desktop's keyring
// (app/qbKeyring.h). The accounts object hands it every remembered password when it writes
// the file and asks it for them when it reads the file (TqbAccounts::PasswordKeeper); a
// password the keeper holds is written to the file as an empty CPassword or SMTPCPassword.
//
// One password per place: the working folder whose accounts file names it, the account's
// name, the kind (the POP3 login or the SMTP login of auto-replies), the server and the user
// name. A changed name, server or user name is another place, and so is the same account in
// another working folder: one folder never reads, replaces or removes another folder's
// password. A place without a folder is where an earlier version kept the password of every
// folder; a load takes a password from there only when its own place has none, and moves it.
//
// Failures are answered by the Boolean results; a keeper reports no password anywhere.
// GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum TqbPasswordKind : uint8_t { pkPOP3, pkSMTP };

struct TqbPasswordPlace {
    TqbPasswordKind Kind = pkPOP3;
    std::string Account;
    std::string Server;
    std::string User;
    // The working folder's real path (KeeperFolderOf: absolute, no trailing "/"); empty: the
    // place of an earlier version.
    std::string Folder;
    bool operator==(const TqbPasswordPlace&) const = default;
};

class TqbPasswordKeeper {
public:
    virtual ~TqbPasswordKeeper() = default;
    // True when passwords can go to the keeper now. False makes the accounts object keep
    // them in the file, as without a keeper, and leave the keeper's own items alone. The
    // first call may ask the keeper; the accounts object calls it only when it has a password
    // to look up, hand over or remove.
    virtual bool Available() = 0;
    // As Available, from what the keeper answered so far and without asking it: true until it
    // failed (and before it was first asked). For a text shown before anything is asked.
    virtual bool AvailableSoFar() { return Available(); }
    // As Available, but asks the keeper again instead of trusting an earlier answer: whether
    // a password handed over now would be kept. For a text that tells the user where the
    // passwords go, shown while the keeper may have gone away since it last answered.
    virtual bool AvailableNow() { return Available(); }
    // Puts the password at place, replacing one there; false when it could not.
    virtual bool Store(const TqbPasswordPlace& place, const std::string& password) = 0;
    // The password at place; false when there is none or it could not be read.
    virtual bool Fetch(const TqbPasswordPlace& place, std::string& password) = 0;
    // Removes the password at place, if any.
    virtual void Remove(const TqbPasswordPlace& place) = 0;

    // Called when the keeper becomes available again by itself (a request it had given up
    // ended late with an answer), so that a text saying where passwords go can be redone.
    std::function<void()> OnAvailableAgain;
};
