// The frame of a checking run: the client's life, the session (connect, STAT, headers,
// filtering, QUIT), and the ends of a run that fails or is aborted. The steps themselves are
// in qbCheckHeaders.cpp, qbCheckFilter.cpp and qbCheckFinish.cpp.
#include <cerrno>
#include <climits>
#include <utility>

#include "foundation/XErrors.h"
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"

template <class Call>
void TqbAccounts::notify(Call&& call)
{
    if (!committed_) {
        call();
        return;
    }
    // Once the server has confirmed QUIT the deletions have happened: a handler that throws
    // must not stop them from being recorded.
    try {
        call();
    } catch (...) {
    }
}

void TqbAccounts::SetStatus(TqbRunStatus status)
{
    status_ = status;
    if (OnStatusChanged) notify([&] { OnStatusChanged(Current); });
}

void TqbAccounts::workingStart(int32_t count)
{
    if (OnWorkingStart) notify([&] { OnWorkingStart(Current, count); });
}

void TqbAccounts::stepIt()
{
    if (OnWorkingStepIt) notify([&] { OnWorkingStepIt(Current); });
}

void TqbAccounts::workingEnd()
{
    if (OnWorkingEnd) notify([&] { OnWorkingEnd(Current); });
}

void TqbAccounts::newClient()
{
    freeClient();
    pop3_ = std::make_unique<TKvPOP3>();
    pop3_->OnStatus = [this](TMailStatus s) {
        switch (s) {
        case TMailStatus::msResolving:
        case TMailStatus::msConnecting:
            SetStatus(rsConnecting);
            break;
        case TMailStatus::msConnected:
            SetStatus(rsConnected);
            break;
        case TMailStatus::msDisconnecting:
            SetStatus(rsDisconnecting);
            break;
        case TMailStatus::msDisconnected:
            SetStatus(rsDisconnected);
            break;
        }
    };
}

void TqbAccounts::freeClient()
{
    if (!pop3_) return;
    // Closing reports nothing any more once the client is on its way out.
    pop3_->OnStatus = nullptr;
    pop3_.reset();
}

void MapMailError(const TMailError& error, bool apop, bool loginRefused, int32_t& code, int32_t& param)
{
    param = 0;
    switch (error.Kind) {
    case TMailErrorKind::mekSocket:
        code = qbeSocket;
        param = error.Number;
        return;
    case TMailErrorKind::mekServerReply:
        if (loginRefused) break;
        code = qbeServerReply;
        param = error.Number;
        return;
    case TMailErrorKind::mekAlreadyConnected:
        code = qbeAlreadyConnected;
        return;
    default:
        break;
    }
    code = apop ? qbeApopFailed : qbeConnectFailed;
}

namespace {

// The reason the user reads for a failed session step.
TqbFailReason FailReasonOf(const TMailError& error, bool apop, bool loginRefused)
{
    switch (error.Kind) {
    case TMailErrorKind::mekSocket:
        switch (error.Number) {
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ENETDOWN:
            return frUnreachable;
        case ECONNREFUSED:
            return frConnectionRefused;
        case ETIMEDOUT:
            return frTimedOut;
        default:
            return frNetwork;
        }
    case TMailErrorKind::mekServerReply:
        if (!loginRefused) return frServerError;
        return apop ? frApopRefused : frLoginRefused;
    case TMailErrorKind::mekConnectionClosed:
    case TMailErrorKind::mekAborted:
        return frConnectionLost;
    case TMailErrorKind::mekProtocol:
        return frProtocol;
    default:
        return frOther;
    }
}

}  // namespace

void TqbAccounts::sessionFailed(const std::string& step)
{
    const TMailError& error = pop3_->LastError();
    const bool connecting = step == "connect";
    // A refusal after the greeting is the server turning the login down.
    const bool loginRefused = connecting && error.Kind == TMailErrorKind::mekServerReply && pop3_->Greeted();
    int32_t code = 0;
    int32_t param = 0;
    // Only the connect step logs in: a later failure is no failed secure password login.
    MapMailError(error, connecting && pop3_->UseAPOP, loginRefused, code, param);
    failReason_ = FailReasonOf(error, connecting && pop3_->UseAPOP, loginRefused);
    failNumber_ = error.Kind == TMailErrorKind::mekSocket ? error.Number : 0;
    XError.SetFirstError(code, param, Current->Name + ": " + step + ": " + error.Text, DefaultRaise);
    throw ERunFailed();
}

int AccountReadTimeoutMs(int32_t seconds)
{
    if (seconds <= 0) return 0;
    const int64_t ms = int64_t{seconds} * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void TqbAccounts::runSession()
{
    TKvPOP3& client = *pop3_;
    if (!client.Connect()) sessionFailed("connect");
    askCapabilities();
    int64_t octets = 0;
    if (!client.Stat(MessageCount, octets)) sessionFailed("STAT");
    if (!Aborted) RetrieveHeaders();
    if (!Aborted) FilterMessages();
    // An aborted session is closed without QUIT (endAborted), so nothing is deleted.
    if (Aborted) return;
    // Only a confirmed QUIT makes the server remove what was deleted.
    if (!client.Quit()) sessionFailed("QUIT");
    committed_ = true;
    FinishCheck();
    SendAutoReplies();
    SetStatus(rsFinished);
}

namespace {

// Closes the client's connection without QUIT. A status handler that throws is dropped and
// the connection closed all the same, without reporting.
void closeQuietly(TKvPOP3* client)
{
    if (!client) return;
    try {
        client->Disconnect();
    } catch (...) {
        auto report = std::move(client->OnStatus);
        client->OnStatus = nullptr;
        client->Disconnect();
        client->OnStatus = std::move(report);
    }
}

}  // namespace

void TqbAccounts::endFailed()
{
    Current->ClearRunResults(crFailed, failReason_ == frNone ? frOther : failReason_, failNumber_);
    freeClient();
    try {
        SetStatus(rsFailed);
    } catch (...) {
    }
}

void TqbAccounts::endAborted()
{
    closeQuietly(pop3_.get());
    // Stopped or skipped: no reason to tell; only the missing password is one.
    Current->ClearRunResults(crAborted, failReason_ == frNoPassword ? frNoPassword : frNone);
    freeClient();
    try {
        SetStatus(rsAborted);
    } catch (...) {
    }
}

void TqbAccounts::CheckAccount(bool deleteMarked)
{
    if (running_ || !Current) return;
    running_ = true;
    struct TRunning {
        bool& flag;
        ~TRunning() { flag = false; }
    } running{running_};

    bool failed = false;
    committed_ = false;
    failReason_ = frNone;
    failNumber_ = 0;
    Current->FailReason = frNone;
    Current->FailNumber = 0;
    try {
        newClient();
        MessageCount = 0;
        Aborted = false;
        SetStatus(rsConnecting);
        DeleteMarked = deleteMarked;
        Current->DeletedMessages()->Clear();
        Current->ServerMessages()->Clear();
        replyAddresses_->Clear();
        replySubjects_->Clear();
        XError.Clear();

        TKvPOP3& client = *pop3_;
        client.UseAPOP = Current->UseAPOP;
        client.Host = Current->POP3Server;
        client.Username = Current->UserName;
        client.ReadTimeoutMs = AccountReadTimeoutMs(Current->TimeOut);
        if (Current->POP3Port < 1 || Current->POP3Port > 65535) {
            failReason_ = frBadPort;
            XError.SetFirstError(qbeConnectFailed, 0, Current->Name + ": the POP3 port is not between 1 and 65535",
                                 DefaultRaise);
            throw ERunFailed();
        }
        client.Port = static_cast<uint16_t>(Current->POP3Port);

        // A remembered password the keeper could not give at the load (it did not answer in
        // time then) may be there by now.
        LookUpPassword(*Current);
        if (!Current->SessionPassword.empty())
            client.Password = Current->SessionPassword;
        else if (OnAuthenticationNeeded)
            OnAuthenticationNeeded(Current);
        if (!pop3_ || pop3_->Password.empty()) {
            Aborted = true;
            failReason_ = frNoPassword;
        }

        if (!Aborted) runSession();
    } catch (...) {  // whatever a step or an event handler throws fails the run
        failed = true;
    }
    if (failed && committed_) {
        // Only something other than a handler (memory) can fail after the confirmed QUIT: the
        // results gathered so far stand, the client goes.
        freeClient();
        failed = false;
    }
    committed_ = false;
    if (failed) endFailed();
    if (Aborted) endAborted();
}

bool TqbAccounts::AbortCheck()
{
    if (!running_ || status_ >= rsFiltering) return false;
    Aborted = true;
    closeQuietly(pop3_.get());
    return true;
}
