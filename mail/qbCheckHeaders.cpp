// The headers step of a checking run: every message on the server is listed by its header
// lines (TOP n 0) and size (LIST n) into the account's ServerMessages. When the session
// pipelines, the commands go out ahead of their replies (at most TPop3Client::MaxAhead).
#include <climits>
#include <deque>
#include <memory>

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
    // The header lines are copied as one update and replace whatever the record held before.
    lines.BeginUpdate();
    lines.Clear();
    lines.AddStrings(headers.Lines());
    lines.EndUpdate();
    item.MsgID = StoredMessageID(message);
    item.SetMSender(std::string(mailtext::Trim(message.From.Text())));
    item.SetMSubject(headers.Value("Subject"));
    item.SetMFrom(std::string(mailtext::Trim(message.From.Name)));
    item.SetEmail(std::string(mailtext::Trim(message.From.Address)));
    item.SetMTo(message.Recipients.empty() ? std::string() : message.Recipients.front().Text());
    item.SetMReplyTo(message.ReplyTo.empty() ? std::string() : message.ReplyTo.front().Text());
    // A message whose Date is 0 (none was parsed) is dated with the current time.
    item.MDate = message.Date != 0 ? message.Date : NowDateTime();
    item.SetMReturnPath(headers.Value("Return-Path"));
    item.SetAccount(account);
}

// One message of the header step: its header lines and size as their replies arrive. Shared
// with the reply handlers, so a handler never outlives what it fills.
struct THeaderSlot {
    std::vector<std::string> Lines;
    bool TopAnswered = false;
    bool TopOk = false;
    // ListAnswered true with ListOk false is a refused LIST, which fails the run.
    bool ListAnswered = false;
    bool ListOk = false;
    int64_t Octets = 0;
};

}  // namespace

// Without a Message-ID, the whole header text stands as the ID, so the marked-message step, which
// matches by MsgID, still tells messages apart by their headers.
std::string StoredMessageID(const TMailMessage& message)
{
    if (!message.MsgId.empty()) return message.MsgId;
    TStringList lines;
    lines.AddStrings(message.Headers().Lines());
    return lines.Text();
}

void TqbAccounts::retrieveHeadersAhead()
{
    TqbAccountItem& account = *Current;
    std::deque<std::shared_ptr<THeaderSlot>> slots;
    int32_t sent = 0;
    auto sendMore = [&] {
        // Each message costs two commands, TOP and LIST, so a message goes out only while both
        // still fit under MaxAhead unanswered commands.
        while (sent < MessageCount && pop3_->Unanswered() + 2 <= TPop3Client::MaxAhead) {
            const int32_t n = ++sent;
            auto slot = std::make_shared<THeaderSlot>();
            slots.push_back(slot);
            TPop3Receiver receiver;
            receiver.OnLine = [slot](const std::string& line, int64_t) { slot->Lines.push_back(line); };
            if (!pop3_->SendTopAhead(n, 0, std::move(receiver), [slot](bool ok) {
                    slot->TopAnswered = true;
                    slot->TopOk = ok;
                }))
                sessionFailed("TOP " + std::to_string(n) + " 0");
            if (!pop3_->SendListAhead(n, [slot](bool ok, int64_t octets) {
                    slot->ListAnswered = true;
                    slot->ListOk = ok;
                    slot->Octets = octets;
                }))
                sessionFailed("LIST " + std::to_string(n));
        }
    };
    // Slots are queued and taken in the order they were sent, and each pass tops up before it
    // takes one, so the front slot is message n.
    for (int32_t n = 1; n <= MessageCount; ++n) {
        sendMore();
        const std::shared_ptr<THeaderSlot> slot = slots.front();
        slots.pop_front();
        const std::string top = "TOP " + std::to_string(n) + " 0";
        // ReadAhead takes replies in send order and may fill later slots as well; a failed read
        // throws through sessionFailed.
        while (!slot->TopAnswered)
            if (!pop3_->ReadAhead()) sessionFailed(top);
        if (!slot->TopOk) sessionFailed(top);
        TMailMessage message;
        // The header is parsed as soon as TOP is answered, before the loop waits on LIST.
        message.Parse(slot->Lines);
        const std::string list = "LIST " + std::to_string(n);
        while (!slot->ListAnswered)
            if (!pop3_->ReadAhead()) sessionFailed(list);
        if (!slot->ListOk) sessionFailed(list);
        TqbMailLogItem& item = *account.ServerMessages()->Add();
        // The size is clamped to fit the record, so 3000000000 octets are stored as 2147483647.
        item.MBytes = slot->Octets > INT32_MAX ? INT32_MAX : static_cast<int32_t>(slot->Octets);
        fillFromHeader(item, message, account.Name);
        stepIt();
        // Abort is checked after the record is added, so the message just read is kept; replies
        // still owed are left unread.
        if (Aborted) break;
    }
}

void TqbAccounts::RetrieveHeaders()
{
    TqbAccountItem& account = *Current;
    workingStart(MessageCount);
    SetStatus(rsRetrievingHeaders);
    // pipelined_ is set by askCapabilities before this step; without it, each message takes two
    // round trips in the loop below.
    if (pipelined_) {
        retrieveHeadersAhead();
        workingEnd();
        return;
    }
    for (int32_t n = 1; n <= MessageCount; ++n) {
        TMailMessage message;
        // sessionFailed throws, so a refused TOP ends the run before any record for message n is
        // added.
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
