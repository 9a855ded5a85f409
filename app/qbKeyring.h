// The desktop's keyring (the Secret Service of GNOME Keyring or KWallet, through QtKeychain)
// as the keeper of the accounts' remembered passwords (mail/qbPasswordKeeper.h).
//
// One keyring item per working folder, account and kind: its label is "Quellbox POP3
// password: <account>" (or SMTP), its user attribute "<user name>@<server> in <folder>" with
// the working folder's real path as text; a path that is not valid UTF-8 is written as
// "(not UTF-8) " and its bytes, those outside UTF-8 as "\xHH", so that two folders never
// share an item. An item of an earlier version has the user attribute "<user name>@<server>"
// alone, or the folder's bytes read as Windows-1252 (which differs from the text only for a
// folder with letters outside ASCII), or for a path that is not valid UTF-8 its text with
// U+FFFD in place of each byte outside UTF-8 (shared by every folder that differs from it
// only there); Fetch finds it there, and the next Store of the place removes it. The names
// are fixed, not language texts: they are how the item is found again.
//
// Nothing is asked of the keyring until a password is to be stored, read or removed, or the
// account editor asks where a password would go (AvailableNow); the first of these looks the
// keyring up with a read of the probe item, which neither writes nor opens a locked keyring.
// The probe item is never kept: one that an earlier run wrote too late to remove it (the
// keyring answered only after the run ended) is removed by this first request.
//
// Absent keyring: no session bus (DBUS_SESSION_BUS_ADDRESS empty), no Secret Service on it,
// or a request refused (a locked keyring the user did not open): then it counts as absent for
// the rest of the program run, so the passwords stay in the file. A request unanswered within
// TimeoutMs is given up, and until it ends the keyring counts as absent too, so nothing waits
// again; when it ends late with an answer (a stopped daemon continued, an unlock prompt
// answered late) the keyring is available again for the requests after it (OnAvailableAgain).
// In portable mode (CardModeActive) it is never used: the passwords travel with the program
// in its file.
//
// Each request runs on the Qt event loop; the caller waits in a local event loop that takes
// no user input, at most TimeoutMs. A request given up goes on in the keyring (QtKeychain
// cannot withdraw it, nor a prompt the keyring shows for it): a password it reads then is
// dropped, and the probe item of AvailableNow that it writes then is removed at once (the
// end of the program waits, at most TimeoutMs, for a probe item's late write or removal). A
// request asked for while another is waited for (by an event the wait lets through) is not
// made: it fails, and the keyring's state stays as it was. No password reaches a log or an
// error text. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mail/qbPasswordKeeper.h"

#include <QString>

class QEventLoop;
class QObject;

namespace QKeychain {
class Job;
}

class TqbKeyring : public TqbPasswordKeeper {
public:
    TqbKeyring();
    // Waits, at most TimeoutMs, for the late write or removal of a probe item and for the
    // removal of one that a late answer left.
    ~TqbKeyring() override;
    TqbKeyring(const TqbKeyring&) = delete;
    TqbKeyring& operator=(const TqbKeyring&) = delete;

    bool Available() override;
    bool AvailableSoFar() override;
    bool Store(const TqbPasswordPlace& place, const std::string& password) override;
    bool Fetch(const TqbPasswordPlace& place, std::string& password) override;
    void Remove(const TqbPasswordPlace& place) override;
    // Writes and removes a probe item: false when the keyring does not keep it, e.g. it went
    // away, or came back locked, since it last answered. A locked keyring shows its unlock
    // prompt here; one answered after TimeoutMs makes the keyring available again then.
    bool AvailableNow() override;

    // The longest one request may hold the program: at start the main window waits for the
    // load of the accounts, and a save of the accounts holds its window.
    static constexpr int DefaultTimeoutMs = 1500;
    int TimeoutMs = DefaultTimeoutMs;
    // How many requests were given up because they did not end within TimeoutMs.
    int TimedOut() const { return timedOut_; }
    // Requests given up that have not ended yet, with the removals of late probe items.
    int Outstanding() const { return outstanding_; }

    // The item's label (QtKeychain's service) and user attribute (its key) for place.
    static std::string ItemLabel(const TqbPasswordPlace& place);
    static QString ItemKey(const TqbPasswordPlace& place);
    // The user attributes earlier versions wrote for place, newest first, each unlike
    // ItemKey: for a path that is not valid UTF-8 its text with U+FFFD for the other bytes,
    // and the folder's bytes read as Windows-1252 (none for a folder of ASCII letters).
    static std::vector<QString> EarlierItemKeys(const TqbPasswordPlace& place);

private:
    // Unknown: not asked yet. Late: a request given up has not ended.
    enum class TState { Unknown, Answering, Late, Absent };
    // Runs job and waits for it; false when it failed, or did not end in time (the keyring
    // then counts as absent until job ends, and job frees itself then). A missing item
    // (notFound) is no failure of the keyring. probe: job writes the probe item, which a
    // late end removes again, or removes it; the end of the program waits for it.
    bool run(std::unique_ptr<QKeychain::Job>& job, bool* notFound = nullptr, bool probe = false);
    void giveUp(std::unique_ptr<QKeychain::Job> job, bool probe);
    // probeThere: the request that ended leaves a probe item in the keyring (it wrote one, or
    // found one), which is removed now.
    void endedLate(bool answered, bool probeThere);
    // Starts the removal of the probe item without waiting for it.
    void removeProbeLater();
    // A late probe write or its removal ended.
    void probeEnded();
    // Writes data into the item (label, key); false as run.
    bool writeItem(const QString& label, const QString& key, const QString& data, bool probe = false);
    // Reads the item (label, key) into data; false when it is not there or as run.
    bool readItem(const QString& label, const QString& key, QString& data);
    // Removes the item (label, key); an item that is not there is no failure. probe: as run.
    void removeItem(const QString& label, const QString& key, bool probe = false);
    // Removes the earlier item Fetch found for place (labelled label), if any.
    void removeEarlierItem(const TqbPasswordPlace& place, const QString& label);
    TState state_ = TState::Unknown;
    int timedOut_ = 0;
    int outstanding_ = 0;
    int probesOutstanding_ = 0;  // late probe writes and removals among them
    bool waiting_ = false;       // a request is being waited for
    // Places whose item Fetch found under one of EarlierItemKeys only, with that key.
    std::vector<std::pair<TqbPasswordPlace, QString>> earlierKeys_;
    QEventLoop* drain_ = nullptr;  // the destructor's wait for the late probe items
    // The receiver of late ends: gone with this object, so a late end after it is dropped.
    std::unique_ptr<QObject> lateEnds_;
};

// Attaches keyring to the accounts object Accounts (nullptr detaches it).
void UseKeyringForPasswords(TqbKeyring* keyring);
// The note the account window shows beside "Remember Password" when a remembered password
// is kept in the accounts file (portable mode, or no keyring answers); empty when the
// keyring keeps it. With askKeyring the keyring is asked anew (AvailableNow), so that the
// note holds for a keyring that went away since it last answered; without, what it answered
// so far counts and nothing is asked.
std::string RememberedPasswordNote(bool askKeyring);
// changed runs whenever the keyring of the accounts becomes available again by itself (a
// request given up ended late with an answer); it replaces the one set before.
void WhenKeyringIsBack(std::function<void()> changed);
