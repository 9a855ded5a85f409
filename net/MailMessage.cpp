#include "net/MailMessage.h"

#include "net/EncodedWords.h"
#include "net/MailDate.h"
#include "net/MailText.h"

void TMailMessage::Clear()
{
    headers_.Clear();
    body_.clear();
    From = TMailAddress();
    Recipients.clear();
    CCList.clear();
    ReplyTo.clear();
    Subject.clear();
    MsgId.clear();
    Date = 0;
}

void TMailMessage::Parse(const std::vector<std::string>& lines)
{
    Clear();
    const size_t bodyStart = headers_.Parse(lines, 0, Limits);
    body_.assign(lines.begin() + static_cast<std::ptrdiff_t>(bodyStart), lines.end());

    const std::vector<TMailAddress> from = ParseAddressList(headers_.Value("From"), 1);
    if (!from.empty()) From = from.front();
    Recipients = ParseAddressList(headers_.Value("To"));
    CCList = ParseAddressList(headers_.Value("Cc"));
    ReplyTo = ParseAddressList(headers_.Value("Reply-To"));
    Subject = std::string(mailtext::Trim(DecodeHeaderText(headers_.Value("Subject"))));
    MsgId = headers_.Value("Message-ID");
    Date = MailDateToDateTime(headers_.Value("Date"));
}

void TMailMessage::ParseText(std::string_view text) { Parse(SplitMailLines(text)); }
