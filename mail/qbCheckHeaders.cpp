// The headers step of a checking run: every message on the server is listed by its header
// lines (TOP n 0) and size (LIST n) into the account's ServerMessages.
#include <climits>

#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "net/MailDate.h"
#include "net/MailMessage.h"
#include "net/MailText.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"

namespace {

// The fields of a message record from the parsed header of one message.
void fillFromHeader(TqbMailLogItem& item, const TMailMessage& message, const std::string& account)
{
    const TMailHeaders& headers = message.Headers();
    TStringList& lines = *item.MHeader();
    lines.BeginUpdate();
    lines.Clear();
    lines.AddStrings(headers.Lines());
    lines.EndUpdate();
    item.MsgID = message.MsgId.empty() ? lines.Text() : message.MsgId;
    item.SetMSender(std::string(mailtext::Trim(message.From.Text())));
    item.SetMSubject(headers.Value("Subject"));
    item.SetMFrom(std::string(mailtext::Trim(message.From.Name)));
    item.SetEmail(std::string(mailtext::Trim(message.From.Address)));
    item.SetMTo(message.Recipients.empty() ? std::string() : message.Recipients.front().Text());
    item.SetMReplyTo(message.ReplyTo.empty() ? std::string() : message.ReplyTo.front().Text());
    item.MDate = message.Date != 0 ? message.Date : NowDateTime();
    item.SetMReturnPath(headers.Value("Return-Path"));
    item.SetAccount(account);
}

}  // namespace

void TqbAccounts::RetrieveHeaders()
{
    TqbAccountItem& account = *Current;
    workingStart(MessageCount);
    SetStatus(rsRetrievingHeaders);
    for (int32_t n = 1; n <= MessageCount; ++n) {
        TMailMessage message;
        if (!pop3_->RetrieveHeader(n, message)) sessionFailed("TOP " + std::to_string(n) + " 0");
        TqbMailLogItem& item = *account.ServerMessages()->Add();
        int64_t octets = 0;
        if (!pop3_->List(n, octets)) sessionFailed("LIST " + std::to_string(n));
        item.MBytes = octets > INT32_MAX ? INT32_MAX : static_cast<int32_t>(octets);
        fillFromHeader(item, message, account.Name);
        stepIt();
        if (Aborted) break;
    }
    workingEnd();
}
