/*
 * Adds message records to an account's kept or deleted lists and reads a record's subject, passing
 * records as TObject so callers never name the message-log type.
 */
#include "tests/app/MessageRows.h"

#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"

TObject* AddKeptMessage(TqbAccountItem& account, const std::string& subject)
{
    TqbMailLogItem* m = account.RemainingMessages()->Add();
    m->SetMSubject(subject);
    return m;
}

std::string MessageSubject(const TObject* message)
{
    // A record of another type makes the reference cast throw std::bad_cast.
    return dynamic_cast<const TqbMailLogItem&>(*message).MSubject();
}

void QueueFilteredReply(TqbAccounts& accounts, TqbAccountItem& account, const std::string& from,
                        const std::string& subject)
{
    TqbMailLogItem* m = account.DeletedMessages()->Add();
    m->DeleteReason = drFilter;
    m->SetEmail(from);
    m->SetMSubject(subject);
    // Queued only after the reason, sender and subject are set on the record.
    accounts.QueueAutoReply(m);
}
