#include "mail/qbAutoReply.h"

#include "foundation/XStrUtils.h"
#include "net/MailAddress.h"
#include "net/SmtpClient.h"

std::string UnfoldedHeaderText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') continue;
        out += b < 32 || b == 0x7f ? ' ' : c;
    }
    return out;
}

std::string AutoReplySubject(std::string_view subject) { return "RE: " + UnfoldedHeaderText(subject); }

bool AutoReplyRecipient(std::string_view text, TMailAddress& recipient)
{
    recipient = TMailAddress();
    // The address parser is tolerant and would pick a mailbox out of broken text; a line
    // break or other control character means the text is no address of a header at all.
    // A tab is folding white space (what unfolding leaves of a folded Reply-To), not that.
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 0x7f) return false;
    // Two are enough to tell one address from a list.
    std::vector<TMailAddress> list = ParseAddressList(text, 2);
    if (list.size() != 1 || !IsMailboxAddress(list[0].Address)) return false;
    recipient = std::move(list[0]);
    return true;
}

std::string FillAutoReplyHeader(std::string_view headerTemplate, std::string_view email, std::string_view subject)
{
    const std::string withEmail = ReplaceText(AutoReplyEmailTag, email, headerTemplate, false);
    return ReplaceText(AutoReplySubjectTag, subject, withEmail, false);
}

bool ComposeAutoReply(const TqbAutoReplySender& sender, std::string_view recipient, std::string_view subject,
                      TDateTime date, TOutgoingMail& mail, std::string& error)
{
    mail = TOutgoingMail();
    error.clear();
    TMailAddress to;
    if (!AutoReplyRecipient(recipient, to)) {
        error = "the recipient is not one plain mail address";
        return false;
    }
    mail.From = {sender.RealName, sender.EMail};
    if (sender.ReplyTo) mail.ReplyTo.push_back(mail.From);
    mail.To.push_back(std::move(to));
    mail.Subject = UnfoldedHeaderText(subject);
    // The subject comes from the header of the message answered, encoded words and all.
    mail.SubjectIsHeaderText = true;
    mail.Date = date;
    mail.MailAgent = AutoReplyMailAgent;
    mail.Body = {FillAutoReplyHeader(sender.HeaderTemplate, sender.EMail, mail.Subject), sender.CustomMessage,
                 sender.Footer};
    return true;
}

int SendAutoReplyQueue(TSmtpClient& client, const TqbAutoReplySender& sender,
                       const std::vector<std::string>& recipients, const std::vector<std::string>& subjects,
                       const TqbAutoReplyEvents& events)
{
    int sent = 0;
    for (size_t i = 0; i < recipients.size(); ++i) {
        const int index = static_cast<int>(i);
        TOutgoingMail mail;
        std::string error;
        bool ok = false;
        if (i >= subjects.size()) {
            error = "no subject for this reply";
        } else if (ComposeAutoReply(sender, recipients[i], subjects[i], 0, mail, error)) {
            ok = client.Send(mail);
            if (!ok) error = client.LastError().Text;
        }
        if (ok) {
            ++sent;
            if (events.Sent) events.Sent(index);
        } else if (events.Failed) {
            events.Failed(index, error);
        }
        if (events.StepIt) events.StepIt();
    }
    return sent;
}
