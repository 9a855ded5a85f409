// Pipelining in a checking run (RFC 2449): the DELE commands of the filtering step go out
// without waiting for each reply, at most TPop3Client::MaxAhead at once, and the replies are
// read in the order sent (a text fetch is sent behind them and reads them first). The run
// reports and decides exactly what it does one command at a time: a work step per unit as
// its reply arrives, a deletion kept only on its own "+OK", QUIT only after every reply was
// read. The header step's side is in qbCheckHeaders.cpp.
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "net/Pop3Reply.h"

void TqbAccounts::askCapabilities()
{
    pipelined_ = false;
    deletesSent_ = deletesAnswered_ = 0;
    unitDeleted_ = false;
    waitingUnits_.clear();
    if (!Pipelining) return;
    std::vector<std::string> capabilities;
    // A server that does not know CAPA refuses it and gets one command at a time.
    if (pop3_->Capa(capabilities))
        pipelined_ = Pop3HasCapability(capabilities, "PIPELINING");
    else if (!pop3_->Connected())
        sessionFailed("CAPA");
}

void TqbAccounts::requestDelete(int index)
{
    TqbMailLogCollection& server = *Current->ServerMessages();
    if (!pipelined_) {
        // Refused: the message stays on the server, marked for the user to see.
        if (!deleteOnServer(index)) {
            server.GetItem(index)->Deleted = false;
            server.GetItem(index)->Marked = true;
        }
        return;
    }
    while (pop3_->Unanswered() >= TPop3Client::MaxAhead)
        if (!pop3_->ReadAhead()) sessionFailed("DELE");
    const bool sent = pop3_->SendDeleteAhead(index + 1, [this, index](bool ok) {
        ++deletesAnswered_;
        TqbMailLogCollection& messages = *Current->ServerMessages();
        if (!ok && index < messages.Count()) {
            messages.GetItem(index)->Deleted = false;
            messages.GetItem(index)->Marked = true;
        }
        takeAnsweredSteps();
    });
    if (!sent) sessionFailed("DELE " + std::to_string(index + 1));
    ++deletesSent_;
    unitDeleted_ = true;
}

void TqbAccounts::unitDone()
{
    if (!pipelined_) {
        stepIt();
        return;
    }
    waitingUnits_.push_back(unitDeleted_ ? deletesSent_ : 0);
    unitDeleted_ = false;
    takeAnsweredSteps();
}

void TqbAccounts::takeAnsweredSteps()
{
    while (!waitingUnits_.empty() && waitingUnits_.front() <= deletesAnswered_) {
        waitingUnits_.pop_front();
        stepIt();
    }
}

void TqbAccounts::settleDeletions()
{
    if (pipelined_ && !pop3_->ReadAllAhead()) sessionFailed("DELE");
    takeAnsweredSteps();
}
