// The desktop's keyring (the Secret Service of GNOME Keyring or KWallet, through QtKeychain)
// as the keeper of the accounts' remembered passwords (mail/qbPasswordKeeper.h).
//
// One keyring item per working folder, account and kind: its label is "Quellbox POP3
// password: <account>" (or SMTP), its user attribute "<user name>@<server> in <folder>" with
// the working folder's real path. An item of an earlier version has the user attribute
// "<user name>@<server>" alone. The names are fixed, not language texts: they are how the
// item is found again.
//
// Absent keyring: no session bus (DBUS_SESSION_BUS_ADDRESS empty), no Secret Service on it,
// a request refused (a locked keyring the user did not open) or unanswered within TimeoutMs.
// After one such failure the keyring counts as absent for the rest of the program run, so
// the passwords stay in the file and nothing waits again. In portable mode (CardModeActive)
// it is never used: the passwords travel with the program in its file.
//
// Each request runs on the Qt event loop; the caller waits in a local event loop that takes
// no user input, at most TimeoutMs. A request given up goes on in the keyring (QtKeychain
// cannot withdraw it, nor a prompt the keyring shows for it) and its answer is dropped. A
// request asked for while another is waited for (by an event the wait lets through) is not
// made: it fails, and the keyring's state stays as it was. No password reaches a log or an
// error text. GUI thread.
#pragma once

#include <memory>
#include <string>

#include "mail/qbPasswordKeeper.h"

class QString;

namespace QKeychain {
class Job;
}

class TqbKeyring : public TqbPasswordKeeper {
public:
    bool Available() override;
    bool Store(const TqbPasswordPlace& place, const std::string& password) override;
    bool Fetch(const TqbPasswordPlace& place, std::string& password) override;
    void Remove(const TqbPasswordPlace& place) override;
    // Writes and removes a probe item: false (and absent from then on) when the keyring does
    // not keep it, e.g. it went away, or came back locked, since it last answered.
    bool AvailableNow() override;

    // The longest one request may hold the program: at start the main window waits for the
    // load of the accounts, and a save of the accounts holds its window.
    static constexpr int DefaultTimeoutMs = 1500;
    int TimeoutMs = DefaultTimeoutMs;
    // How many requests were given up because they did not end within TimeoutMs.
    int TimedOut() const { return timedOut_; }

    // The item's label (QtKeychain's service) and user attribute (its key) for place.
    static std::string ItemLabel(const TqbPasswordPlace& place);
    static std::string ItemKey(const TqbPasswordPlace& place);

private:
    enum class TState { Unknown, Answering, Absent };
    // Runs job and waits for it; false when it failed, or did not end in time (the keyring
    // is then absent, and job is let go: it frees itself once it ends). A missing item
    // (notFound) is no failure of the keyring.
    bool run(std::unique_ptr<QKeychain::Job>& job, bool* notFound = nullptr);
    // Writes data into the item (label, key); false as run.
    bool writeItem(const QString& label, const QString& key, const QString& data);
    // Removes the item (label, key); an item that is not there is no failure.
    void removeItem(const QString& label, const QString& key);
    TState state_ = TState::Unknown;
    int timedOut_ = 0;
    bool waiting_ = false;  // a request is being waited for
};

// Attaches keyring to the accounts object Accounts (nullptr detaches it).
void UseKeyringForPasswords(TqbKeyring* keyring);
// The note the account window shows beside "Remember Password" when a remembered password
// is kept in the accounts file (portable mode, or no keyring answers); empty when the
// keyring keeps it. With askKeyring the keyring is asked anew (AvailableNow), so that the
// note holds for a keyring that went away since it last answered; without, its last answer
// counts.
std::string RememberedPasswordNote(bool askKeyring);
