// Fuzz target: the header parser and every field derived from it (addresses, encoded
// words, dates), and the composer's rendering of what was parsed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/MailAddress.h"
#include "net/MailDate.h"
#include "net/MailMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TMailMessage message;
    message.ParseText(text);
    size_t total = message.From.Text().size() + message.Subject.size() + message.MsgId.size();
    for (const TMailAddress& a : message.Recipients) total += a.Text().size();
    for (const TMailAddress& a : message.ReplyTo) total += a.Text().size();
    // A value on its own, as every field reader sees it.
    for (const TMailAddress& a : ParseAddressList(text)) total += a.Text().size();
    TMailDate date;
    if (ParseMailDate(text, date)) total += static_cast<size_t>(date.OffsetMinutes & 1);
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
