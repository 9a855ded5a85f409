// One mail account (TqbAccountItem): its 26 published settings, which are what the accounts
// file "Accounts.ini" holds, and the results of its last checking run with the message lists
// of that run; the owned collection of accounts (TqbAccountCollection) and the header object
// of the accounts file (TqbAccountIni, without properties).
//
// Passwords: CPassword is the stored password and holds a value only between StorePassword
// and the write of the file when RememberPassword is set; SessionPassword is the one in use.
// Neither is ever put into a log or an error text. A password the accounts object has handed
// to its keeper (mail/qbPasswordKeeper.h) is written as an empty CPassword or SMTPCPassword.
//
// Ownership: an item owns its three message collections; a collection owns its items. GUI
// thread only. Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/XCollection.h"
#include "foundation/XTypes.h"
#include "mail/qbAccountTypes.h"
#include "mail/qbPasswordKeeper.h"

class TqbMailLogCollection;

class TqbAccountItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TqbAccountItem)
public:
    TqbAccountItem();
    ~TqbAccountItem() override;

    // --- Published, in stored order (after the inherited Name) ---
    std::string RealName;       // the user's name; sender name of auto-replies
    std::string UserName;       // POP3 login name (also handed to the SMTP client)
    std::string EMail;          // the account's address
    std::string CPassword;      // the stored password (see StorePassword)
    std::string POP3Server;
    std::string SMTPServer;     // SMTP host for auto-replies
    bool RememberPassword = false;
    bool UseAPOP = false;       // log in with APOP
    bool Active = false;        // take part in checking runs
    int32_t POP3Port = 0;
    int32_t SMTPPort = 0;
    int32_t TimeOut = 0;        // read time-out in seconds
    std::string CustomMessage;  // this account's auto-reply text
    bool AutoReply = false;
    bool AutoReplyAggressive = false;  // reply to senders of drAlwaysDelete deletions
    bool AutoReplyNormal = false;      // ... of drFilter deletions
    bool AutoReplyShangrila = false;   // ... of drUnidentified deletions
    bool AutoReplyManual = false;      // ... of drManual deletions
    TqbFilteringMode FilteringMode = qbfmNone;
    // The SMTP login of auto-replies: with SMTPAuthentication the replies are sent after
    // logging in, with UserName and SessionPassword when SMTPSameSettings, else with
    // SMTPUserName and SMTPCPassword. SMTPRememberPassword and SMTPUseAPOP are kept for the
    // SMTP settings dialog.
    bool SMTPAuthentication = false;
    bool SMTPSameSettings = false;
    bool SMTPRememberPassword = false;
    bool SMTPUseAPOP = false;
    std::string SMTPUserName;
    std::string SMTPCPassword;
    std::string Reply;          // not empty: auto-replies carry a Reply-To of the account

    // --- Run-time fields, neither published nor stored ---
    std::string SessionPassword;  // the password of this program run
    // Set by the accounts object while it writes the file: the keeper holds the POP3 or the
    // SMTP password, so the file gets none.
    bool PasswordKept = false;
    bool SMTPPasswordKept = false;
    // Set by the accounts object's load when the file leaves a remembered SMTP password of
    // an SMTP login of the account's own to its keeper: the place where the keeper holds it.
    // It is not read until a login uses it (an auto-reply that logs in with it), the password
    // moves (a save after a rename; Assign passes the place on, so a copy reads it from there
    // too) or travels (the portable copy). Empty once it is read, or no longer wanted.
    std::optional<TqbPasswordPlace> UnreadSMTPPassword;
    uint8_t HasNewResults = 0;    // 1 once a run of the account completed; never cleared
    TDateTime LastCheck = 0;      // end of the last run
    double DeletedBytes = 0;      // octets deleted in the last run
    double KeptBytes = 0;         // octets left on the server after the last run
    int32_t DeletedCount = 0;
    int32_t KeptCount = 0;
    TqbCheckResult CheckStatus = crNone;
    // Why the last run failed or was aborted for want of a password (frNone otherwise), with
    // the socket error's number for frNetwork.
    TqbFailReason FailReason = frNone;
    int32_t FailNumber = 0;
    double TotalDeletedMB = 0;    // megabytes deleted by all runs of this program run
    double TotalDeleted = 0;      // messages deleted by all runs of this program run
    // The messages found on the server in the last run, those kept (the list in which the
    // user marks spam) and those deleted.
    TqbMailLogCollection* ServerMessages() const { return serverMessages_.get(); }
    TqbMailLogCollection* RemainingMessages() const { return remainingMessages_.get(); }
    TqbMailLogCollection* DeletedMessages() const { return deletedMessages_.get(); }

    // True when the account takes part in runs and names a server and a user.
    bool IsCheckable() const;
    // Before the item is written: CPassword := SessionPassword when RememberPassword and the
    // keeper does not hold it (PasswordKept), else empty.
    void StorePassword();
    // After the item is read: SessionPassword := CPassword.
    void RestorePassword();
    // The end of a run that did not complete: the three lists emptied, LastCheck := now, the
    // run's statistics zero, CheckStatus := result, FailReason := reason (FailNumber := number).
    // The lifetime totals stay.
    void ClearRunResults(TqbCheckResult result, TqbFailReason reason = frNone, int32_t number = 0);

    // From another account: the settings, SessionPassword, the run results and totals, then
    // Name and the other inherited fields; the message lists are not copied.
    void Assign(const TPersistent* source) override;

    static void Publish(TPublisher<TqbAccountItem>& p);

private:
    std::unique_ptr<TqbMailLogCollection> serverMessages_;
    std::unique_ptr<TqbMailLogCollection> remainingMessages_;
    std::unique_ptr<TqbMailLogCollection> deletedMessages_;
};

class TqbAccountCollection : public TXCollection {
    QB_DECLARE_CLASS(TqbAccountCollection)
public:
    TqbAccountCollection() : TXCollection(nullptr, TqbAccountItem::StaticClass()) {}
    explicit TqbAccountCollection(TPersistent* owner) : TXCollection(owner, TqbAccountItem::StaticClass()) {}

    TqbAccountItem* GetItem(int index) const { return ItemsAs<TqbAccountItem>(index); }
    TqbAccountItem* Add() { return static_cast<TqbAccountItem*>(TCollection::Add()); }
    // The first account whose Name equals name exactly (case-sensitive); nullptr when none.
    // (IndexOfName keeps ignoring case.)
    TqbAccountItem* FindByName(const std::string& name) const;

    // Imports (qbAccountImport.cpp); neither saves nor raises. A name clash asks the user
    // (replace, add beside it, or leave out); a file that cannot be read is reported in a
    // message box and nothing of it is merged.
    // An account file of the version-4 program (object text): its name (clashes ignore
    // case), its 18 settings (OldAccountProperties), mode as its filtering mode, and its
    // stored password as the session password.
    void ImportOldAccount(const std::string& fileName, TqbFilteringMode mode);
    // Another copy's accounts file: every account with all its settings and run results
    // (clashes compare names exactly); a remembered password becomes the session password.
    void ImportAccountBase(const std::string& fileName);
};

// The header object of the accounts file; it has no properties.
class TqbAccountIni : public TPersistent {
    QB_DECLARE_CLASS(TqbAccountIni)
public:
    void Assign(const TPersistent* source) override;
};
