// The auto-replies of a checking run: the queue filled while the run finishes, and the
// sending of it over one SMTP connection at the end of the run (composition and sending of
// each reply: qbAutoReply.h). Sending never fails the run.
#include <exception>

#include "foundation/XStringList.h"
#include "net/SmtpClient.h"
#include "mail/qbAccounts.h"
#include "mail/qbAutoReply.h"
#include "mail/qbMailLog.h"

namespace {

// The switch of the account that answers deletions of that reason; none for drNone.
bool replyWanted(const TqbAccountItem& account, TqbDeleteReason reason)
{
    switch (reason) {
    case drAlwaysDelete:
        return account.AutoReplyAggressive;
    case drFilter:
        return account.AutoReplyNormal;
    case drUnidentified:
        return account.AutoReplyShangrila;
    case drManual:
        return account.AutoReplyManual;
    default:
        return false;
    }
}

}  // namespace

void TqbAccounts::QueueAutoReply(TqbMailLogItem* message)
{
    if (!Current || !message || !Current->AutoReply) return;
    if (!replyWanted(*Current, message->DeleteReason)) return;
    const std::string& address = message->MReplyTo().empty() ? message->Email() : message->MReplyTo();
    if (address.empty()) return;
    replyAddresses_->AddObject(address, message);
    replySubjects_->Add(AutoReplySubject(message->MSubject()));
}

void TqbAccounts::SendAutoReplies()
{
    if (!Current || !Current->AutoReply || replyAddresses_->Count() == 0) return;
    if (Current->SMTPServer.empty() || Current->EMail.empty() || Current->RealName.empty()) return;
    SetStatus(rsSendingReplies);
    workingStart(replyAddresses_->Count());
    bool ok = false;
    try {
        smtp_ = std::make_unique<TSmtpClient>();
        smtp_->Host = Current->SMTPServer;
        if (Current->SMTPPort > 0 && Current->SMTPPort <= 65535) {
            smtp_->Port = static_cast<uint16_t>(Current->SMTPPort);
            smtp_->ReadTimeoutMs = AccountReadTimeoutMs(Current->TimeOut);
            smtp_->Username = Current->UserName;
            if (Current->SMTPAuthentication) {
                // Logging in is the account's choice: with the POP3 login, or one of its own,
                // whose remembered password the keeper may hold.
                smtp_->AuthType = TSmtpAuthType::satAuto;
                if (!Current->SMTPSameSettings) {
                    smtp_->Username = Current->SMTPUserName;
                    lookUpSMTPPassword(*Current);
                }
                smtp_->Password = Current->SMTPSameSettings ? Current->SessionPassword : Current->SMTPCPassword;
            }
            if (smtp_->Connect()) {
                SendQueuedReplies();
                ok = smtp_->Quit();
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) smtp_.reset();
    workingEnd();
}

void TqbAccounts::SendQueuedReplies()
{
    if (!smtp_ || !Current) return;
    TqbAutoReplySender sender;
    sender.EMail = Current->EMail;
    sender.RealName = Current->RealName;
    sender.ReplyTo = !Current->Reply.empty();
    sender.CustomMessage = Current->CustomMessage;
    sender.HeaderTemplate = AutoReplyHeader;
    sender.Footer = AutoReplyFooter;
    TqbAutoReplyEvents events;
    events.Sent = [this](int index) {
        // Only a message still in the run's deleted list is marked.
        TObject* queued = replyAddresses_->GetObject(index);
        TqbMailLogCollection& deleted = *Current->DeletedMessages();
        for (int i = 0; i < deleted.Count(); ++i)
            if (deleted.GetItem(i) == queued) deleted.GetItem(i)->AutoReply = true;
    };
    events.StepIt = [this] { stepIt(); };
    SendAutoReplyQueue(*smtp_, sender, replyAddresses_->ToVector(), replySubjects_->ToVector(), events);
}
