// The accounts object (TqbAccounts, the global Accounts): the user's mail accounts, the
// accounts file "Accounts.ini", and the engine that checks one account (CheckAccount: log in
// to the POP3 server, list every message by its headers, delete the messages the user
// confirmed, judge the others with the filter base, delete or mark spam by the account's
// filtering mode, quit, split the result into kept and deleted messages, and send the queued
// auto-replies to the senders of the deleted ones over SMTP). The run reports its steps
// through five events that all carry the account (Current) as sender.
//
// Deletions: a message counts as deleted only when the server confirmed its DELE and then
// the QUIT that commits the deletions. A run that ends any other way (a failure, an abort)
// closes the connection without QUIT, so the server keeps every message, and reports no
// message as deleted.
//
// Failure: CheckAccount never raises; the outcome is the account's CheckStatus, Status and
// the process-wide error object (codes 1001 connection or login failed, 1002 socket error
// with the error number, 1020 error reply of the server, 1021 secure password login failed,
// 1022 already connected). Auto-replies that cannot be sent never fail the run. LoadFromFile
// and SaveToFile answer false and set XError. No password is ever put into an error text.
//
// Ownership: the object owns the account collection, its header object, the address lists
// and the POP3 and SMTP clients; Filters is a reference. Thread: the GUI thread. Network
// calls wait in short slices and run the anti-freeze hook (platform/IdleHook.h), from which
// AbortCheck may be called; a handler must not destroy this object or Current during a run.
// The hook may change the filters: each account is judged against the active spam set as
// it was when its filtering began, less the filters deleted since.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XComponent.h"
#include "foundation/XProgress.h"
#include "foundation/XTypes.h"
#include "mail/qbDataFiles.h"
#include "mail/qbAccount.h"
#include "mail/qbAccountTypes.h"
#include "mail/qbPasswordKeeper.h"

class TKvPOP3;
class TMailMessage;
class TSmtpClient;
class TStringList;
class TqbFilters;
class TqbMailLogItem;
class TKvXSkinTFilterBase;
class TqbRunFilters;
struct TMailError;

// OnWorkingStart: a step of count units begins.
using TqbWorkingStartEvent = std::function<void(TObject* sender, int32_t count)>;

// The engine's codes in the process-wide error object.
enum : int32_t {
    qbeConnectFailed = 1001,  // connection or login failed
    qbeSocket = 1002,         // socket error; parameter: the error number
    qbeServerReply = 1020,    // error reply of the server; parameter: the reply code
    qbeApopFailed = 1021,     // secure password login failed
    qbeAlreadyConnected = 1022,
};

class TqbAccounts : public TComponent {
    QB_DECLARE_CLASS(TqbAccounts)
public:
    TqbAccounts() : TqbAccounts(nullptr) {}
    explicit TqbAccounts(TComponent* owner);
    ~TqbAccounts() override;

    // --- The accounts ---
    TqbAccountCollection* Items() const { return items_.get(); }
    TqbAccountIni* AccountIni() const { return ini_.get(); }
    // Sender addresses an auto-accept password must not befriend (sorted, no duplicates,
    // case-insensitive); filled by the run controller before each run.
    TStringList* BlockedAddresses() const { return blocked_.get(); }
    // The auto-reply queue.
    TStringList* ReplyAddresses() const { return replyAddresses_.get(); }
    TStringList* ReplySubjects() const { return replySubjects_.get(); }

    // Empties the accounts and the three address lists, then reads the accounts file when it
    // exists (a missing file gives true and no accounts). A file that cannot be read whole
    // gives false: what could be read is kept, and the file is copied aside (KeptAsideFileName)
    // before anything can be written over it. The progress item is ended.
    bool LoadFromFile(const std::string& fileName, TXProgressItem* progress);
    // Writes the accounts through a temporary file beside the target (mode 0600), then
    // renames it over the target. False (XError set) when anything fails; the old file stays.
    bool SaveToFile(const std::string& fileName, TXProgressItem* progress);
    // Where remembered passwords go besides the file (not owned; nullptr: the file alone).
    // It is asked only when there is a password to look up, hand over or remove, and a
    // password is looked up only where a login will use it. While it is Available, a load
    // fetches the POP3 passwords the file left empty (into SessionPassword); a run of an
    // account whose remembered POP3 password is still missing looks it up again (the keeper
    // may have come back since), as does the header viewer (LookUpPassword). The SMTP password
    // the file left empty is looked up (into SMTPCPassword) only when auto-replies are to be
    // sent with an SMTP login of the account's own (SMTPAuthentication, not SMTPSameSettings);
    // the load only notes where it lies (UnreadSMTPPassword). A save first hands the keeper
    // every remembered password (those still in the file too, and an unread SMTP password whose
    // place changed, read for that) and writes the file without those it took; once the file
    // is written, the items of this object's earlier loads and saves that are no longer wanted
    // (account renamed, deleted, server or user changed, "remember" unticked, password emptied,
    // the SMTP login no longer its own) are removed; a failed write removes only the new ones.
    TqbPasswordKeeper* PasswordKeeper = nullptr;
    // Writes the accounts to fileName with every remembered password in the file, as without
    // a keeper (the copy that travels with a portable program); the keeper is asked only for
    // the SMTP passwords not read yet.
    bool SaveToFileWithPasswords(const std::string& fileName, TXProgressItem* progress);
    // The account's remembered POP3 password, into SessionPassword, when neither the file nor
    // an earlier look-up gave it: the keeper is asked only then. For a login about to use it.
    void LookUpPassword(TqbAccountItem& account);
    // The copy of the last accounts file that could not be read whole; empty when none.
    const std::string& KeptAsideFileName() const { return damaged_.KeptAside(); }
    // What the last load kept aside, or could not (the file itself then stays unwritten).
    const TDamagedFileGuard& DamagedFile() const { return damaged_; }
    bool AnyAccountCheckable() const;

    // --- The checking run ---
    TqbFilters* Filters = nullptr;       // the filter base (not owned)
    TqbAccountItem* Current = nullptr;   // the account of the run, set by the caller
    TqbRunStatus Status() const { return status_; }
    int32_t MessageCount = 0;            // from STAT
    bool DeleteMarked = false;           // this run deletes the messages the user marked
    bool Aborted = false;                // the run is being aborted
    // When the server lists PIPELINING in its CAPA answer (RFC 2449), the run sends the
    // commands of the header step, the text fetches and the DELE commands without waiting for
    // each reply (at most TPop3Client::MaxAhead at once) and reads the replies in order;
    // what it reports and decides stays the same. False: no CAPA, one command at a time.
    bool Pipelining = true;
    // Whether the current or last session sent commands ahead.
    bool PipelinedSession() const { return pipelined_; }
    // The POP3 client of the current or last run; nullptr before the first run and after a
    // run that failed or was aborted. OnAuthenticationNeeded puts the password into it.
    TKvPOP3* POP3() const { return pop3_.get(); }
    bool Running() const { return running_; }

    TqbWorkingStartEvent OnWorkingStart;
    TNotifyEvent OnWorkingStepIt;
    TNotifyEvent OnWorkingEnd;
    TNotifyEvent OnStatusChanged;         // after Status changed
    TNotifyEvent OnAuthenticationNeeded;  // the account has no password for this run

    // The run of Current. deleteMarked: first delete the messages of Current's
    // RemainingMessages that the user marked. Does nothing without Current or while a run is
    // in progress.
    void CheckAccount(bool deleteMarked);
    // While a run is in progress and before it filters: sets Aborted, closes the connection
    // (without QUIT) and returns true. Otherwise false and nothing changes.
    bool AbortCheck();
    // Status := status, then OnStatusChanged.
    void SetStatus(TqbRunStatus status);

    // --- Auto-replies of the run (qbCheckReplies.cpp) ---
    // Queues a reply to the sender of message, a deleted message of Current's
    // DeletedMessages, when Current answers deletions of its reason (never drNone) and the
    // message names a Reply-To or From address (Reply-To preferred).
    void QueueAutoReply(TqbMailLogItem* message);
    // Sends the queue over one SMTP connection (rsSendingReplies, one work step per reply)
    // when Current has AutoReply, SMTPServer, EMail and RealName. Failures are not passed on:
    // a reply that fails keeps the message's AutoReply false.
    void SendAutoReplies();
    // Sends every queued reply over the open SMTP connection and sets AutoReply on each
    // message whose reply the server took.
    void SendQueuedReplies();
    // The SMTP client of the last sending; nullptr before and after one that failed.
    TSmtpClient* SMTP() const { return smtp_.get(); }

protected:
    // The steps of CheckAccount. Each raises ERunFailed (after recording the error) when
    // the session fails.
    void RetrieveHeaders();
    void FilterMessages();
    void DeleteMarkedMessages(std::vector<bool>& handled);
    void FinishCheck();

private:
    // Ends the protected part of a run; the error is in XError already.
    class ERunFailed : public std::exception {
    public:
        const char* what() const noexcept override { return "the checking run failed"; }
    };
    // The keeper's side of a save and a load (qbAccountPasswords.cpp).
    std::vector<TqbPasswordPlace> keepPasswords();
    bool anyPasswordToKeep() const;
    // Whether a save has anything to do with the keeper: a password to hand over, or an item
    // that may have to be moved or removed.
    bool keeperHasWork() const;
    void settleKeptPlaces(const std::vector<TqbPasswordPlace>& kept, bool written);
    // The load: the POP3 passwords looked up, the places of the SMTP ones noted.
    void fetchKeptPasswords();
    // The account's SMTP password, into SMTPCPassword, when its SMTP login is its own and
    // remembered and neither the file nor an earlier look-up gave it: for a login about to use
    // it.
    void lookUpSMTPPassword(TqbAccountItem& account);
    // The account's remembered SMTP password that is not in memory, read from place; false
    // when it was not read.
    bool readSMTPPassword(TqbAccountItem& account, const TqbPasswordPlace& place);
    // An account whose unread SMTP password still lies where it is wanted.
    bool holdsUnreadPassword(const TqbAccountItem& account) const;
    // An account whose unread SMTP password is still wanted, at another place now.
    bool movesUnreadPassword(const TqbAccountItem& account) const;
    // A save's first step: the unread SMTP passwords that move are read, those no longer
    // wanted forgotten (their items go with the save).
    void readMovingPasswords();
    // The password at place, or else at the place an earlier version kept it (then moved to
    // place); false when neither holds one or place was taken already.
    bool fetchKept(const TqbPasswordPlace& place, std::string& password);
    // As fetchKept, also for a place taken already.
    bool readKept(const TqbPasswordPlace& place, std::string& password);
    void noteKept(const TqbPasswordPlace& place);
    TqbPasswordPlace pop3Place(const TqbAccountItem& account) const;
    TqbPasswordPlace smtpPlace(const TqbAccountItem& account) const;
    bool writeFile(const std::string& fileName, TXProgressItem* progress);
    void newClient();
    void freeClient();
    void runSession();
    // The ends of a run that did not complete (step results emptied, status reported).
    void endFailed();
    void endAborted();
    // Records a failure of the client (first error kept) and raises ERunFailed.
    [[noreturn]] void sessionFailed(const std::string& step);
    // One message: the steps of FilterMessages after the marked messages.
    void judgeMessage(TqbMailLogItem& m, int index, bool doFilter, bool autoDelete, const TqbRunFilters& run);
    void applyPasswords(TqbMailLogItem& m);
    void applyFriendFilters(TqbMailLogItem& m);
    void applySpamFilters(TqbMailLogItem& m, int index, bool autoDelete, const TqbRunFilters& run);
    // Fetches the text a body filter needs; failures are remembered on the message.
    void fetchText(TqbMailLogItem& m, int index, const TKvXSkinTFilterBase& filter);
    // DELE; false when the server did not confirm (the session still works).
    bool deleteOnServer(int index);
    // --- Pipelining (qbCheckPipeline.cpp) ---
    // Asks CAPA when Pipelining is set; pipelined_ tells whether the server offers it.
    void askCapabilities();
    // The header step with the TOP n 0 and LIST n commands sent ahead.
    void retrieveHeadersAhead();
    // DELE of ServerMessages[index], which is Deleted. A refusal leaves the message on the
    // server, marked. Pipelined, the command goes out at once and its reply is read later.
    void requestDelete(int index);
    // The work step of the unit (a marked message, a judged message) just finished: at once,
    // or pipelined once the replies of its DELE and of every earlier one have come.
    void unitDone();
    // Reads every reply still outstanding and takes the steps that waited for them.
    void settleDeletions();
    void takeAnsweredSteps();
    // Calls an event handler; after a confirmed QUIT, whatever it throws is dropped.
    template <class Call>
    void notify(Call&& call);
    void workingStart(int32_t count);
    void stepIt();
    void workingEnd();

    std::unique_ptr<TqbAccountCollection> items_;
    std::unique_ptr<TqbAccountIni> ini_;
    std::unique_ptr<TStringList> blocked_;
    std::unique_ptr<TStringList> replyAddresses_;
    std::unique_ptr<TStringList> replySubjects_;
    std::unique_ptr<TKvPOP3> pop3_;
    std::unique_ptr<TSmtpClient> smtp_;
    std::unique_ptr<TStringList> scratch_;
    TqbRunStatus status_ = TqbRunStatus(0);
    bool running_ = false;
    bool committed_ = false;  // the server confirmed QUIT: deletions have happened
    // Why the current account's run failed or was aborted (frNone until known).
    TqbFailReason failReason_ = frNone;
    int32_t failNumber_ = 0;
    bool pipelined_ = false;  // this session sends commands ahead
    // Pipelined filtering step: DELE commands sent and answered, whether the current unit sent
    // one, and for each unit not yet stepped the count of DELE replies it waits for.
    int64_t deletesSent_ = 0;
    int64_t deletesAnswered_ = 0;
    bool unitDeleted_ = false;
    std::deque<int64_t> waitingUnits_;
    TDamagedFileGuard damaged_;
    // The keeper's items this object fetched or stored and has not removed since.
    std::vector<TqbPasswordPlace> keptPlaces_;
    // The keeper's items that hold SMTP passwords this object's load left unread (see
    // UnreadSMTPPassword), not among keptPlaces_.
    std::vector<TqbPasswordPlace> unreadPlaces_;
    // The folder of the accounts file last loaded or saved with the keeper (KeeperFolderOf).
    std::string keeperFolder_;
};

// The folder a keeper's places of the accounts file fileName belong to: the real path of the
// file's folder (links resolved), so that one folder has one name however it is reached; a
// folder that is not there is named by its absolute path.
std::string KeeperFolderOf(const std::string& fileName);
// The accounts object whose collection holds account; nullptr when none does.
TqbAccounts* AccountsOf(const TqbAccountItem& account);

// How a mode treats spam: whether spam filters run and whether their hits are deleted (else
// marked). Always-delete hits are deleted in every mode that filters.
struct TqbModeSwitches {
    bool DoFilter = false;
    bool AutoDelete = false;
};
TqbModeSwitches ModeSwitches(TqbFilteringMode mode);

// What a spam filter does with a message in a mode: -1 the message is unidentified (deleted
// without judging), 0 the filter is skipped, 1 it judges, 2 it judges and, as the last filter
// without a hit, leaves the message unidentified.
int SpamFilterDecision(TqbFilteringMode mode, bool isFriend, bool doubleCheckFriends, bool alwaysDelete,
                       bool hasBodyRules);

// The engine's code and parameter for a failed client call (connect, STAT, ...):
// socket 1002 (errno), refused login 1021 with APOP else 1001, other server refusal 1020
// (reply code), already connected 1022, anything else 1021 with APOP else 1001. The run
// passes apop only for the connect step (the login).
void MapMailError(const TMailError& error, bool apop, bool loginRefused, int32_t& code, int32_t& param);

// What a message record keeps as its Message-ID: the parsed Message-ID, or the whole header
// text (each line followed by CR LF) when the message has none. The checking run stores it
// and the header viewer compares a message on the server with it.
std::string StoredMessageID(const TMailMessage& message);

// An account's time-out in seconds as a client's read time-out in milliseconds (0 or less:
// the client's default).
int AccountReadTimeoutMs(int32_t seconds);

// --- Unit-level state ---
extern TqbAccounts* Accounts;        // the accounts object; see CreateAccountsObject
extern bool AccountsModified;        // the accounts differ from their file
extern std::string AccountsFileName; // working folder + "Accounts.ini"
extern std::string AutoReplyHeader;  // auto-reply templates
extern std::string AutoReplyMessage;
extern std::string AutoReplyFooter;

// Creates Accounts owned by owner with its filter base; done once at start-up, after the
// filter base. Accounts is cleared again when the object is destroyed.
TqbAccounts* CreateAccountsObject(TComponent* owner, TqbFilters* filters);
// While AccountsModified: SaveToFile(AccountsFileName); on success the flag is cleared;
// on failure XMessageDialog asks Retry or Cancel (Cancel keeps the flag). True when nothing
// was left unsaved.
bool SaveAccountsIfModified();
