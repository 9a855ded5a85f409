/*
 * Fills a TMailMessage from the lines of a received message: the header section goes to headers_,
 * the rest to body_, and the named fields come from the first header of each name. Charset is read
 * first because every address list and the subject are decoded with it.
 */
#include "net/MailMessage.h"

#include <algorithm>

#include "net/EncodedWords.h"
#include "net/MailDate.h"
#include "net/MailText.h"
#include "foundation/Win1252.h"

namespace {

// The charset parameter of a Content-Type value ("text/plain; charset=\"koi8-r\""), or "".
// Parameters are read one after the other, so a ";" inside a quoted value ends nothing.
std::string ContentTypeCharset(std::string_view value)
{
    // Example "text/plain; format=flowed; charset=koi8-r": format's value runs to the next ";",
    // the loop restarts at that ";", and "koi8-r" is returned.
    size_t semicolon = value.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view rest = value.substr(semicolon + 1);
        const size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return std::string();
        const std::string_view name = mailtext::Trim(rest.substr(0, eq));
        rest = mailtext::Trim(rest.substr(eq + 1));
        std::string text;
        // A quoted value runs to the next quote, or to the end when the quote is unclosed.
        if (!rest.empty() && rest.front() == '"') {
            const size_t close = rest.find('"', 1);
            text = std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        } else {
            const size_t end = std::min(rest.find(';'), rest.size());
            text = std::string(mailtext::Trim(rest.substr(0, end)));
            rest = rest.substr(end);
        }
        if (AnsiSameText(name, "charset")) return text;
        const size_t next = rest.find(';');
        if (next == std::string_view::npos) return std::string();
        value = rest;
        semicolon = next;
    }
    return std::string();
}

}  // namespace

void TMailMessage::Clear()
{
    headers_.Clear();
    body_.clear();
    From = TMailAddress();
    Recipients.clear();
    CCList.clear();
    ReplyTo.clear();
    Subject.clear();
    Charset.clear();
    MsgId.clear();
    Date = 0;
}

void TMailMessage::Parse(const std::vector<std::string>& lines)
{
    // Clearing first means a field the message lacks comes out empty instead of keeping the
    // previous message's value.
    Clear();
    const size_t bodyStart = headers_.Parse(lines, 0, Limits);
    body_.assign(lines.begin() + static_cast<std::ptrdiff_t>(bodyStart), lines.end());

    Charset = ContentTypeCharset(headers_.Value("Content-Type"));
    // From yields at most one address; the other lists stop at 1000.
    const std::vector<TMailAddress> from = ParseAddressList(headers_.Value("From"), 1, Charset);
    if (!from.empty()) From = from.front();
    Recipients = ParseAddressList(headers_.Value("To"), 1000, Charset);
    CCList = ParseAddressList(headers_.Value("Cc"), 1000, Charset);
    ReplyTo = ParseAddressList(headers_.Value("Reply-To"), 1000, Charset);
    Subject = std::string(mailtext::Trim(DecodeHeaderText(headers_.Value("Subject"), Charset)));
    MsgId = headers_.Value("Message-ID");
    Date = MailDateToDateTime(headers_.Value("Date"));
}

void TMailMessage::ParseText(std::string_view text) { Parse(SplitMailLines(text)); }
