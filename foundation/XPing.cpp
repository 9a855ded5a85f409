/*
 * Implements TXPing and its tag group. The group writes the interval and both dates as tag lines
 * after the base header. It reads them back under one try block and gives a single result through
 * XError.
 */
#include "foundation/XPing.h"

#include "foundation/XConsts.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagDates.h"
#include "foundation/XTagHelpers.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXPing, TXObject)
QB_IMPLEMENT_CLASS(TXPingTagFilerGroup, TXTagFilerGroup)

void TXPing::Publish(TPublisher<TXPing>& p)
{
    p.Float("TimeStamp", &TXPing::TimeStamp);
    p.Integer("PingInterval", &TXPing::PingInterval);
    p.Float("PingStart", &TXPing::PingStart);
    p.Float("Expires", &TXPing::Expires);
}

void TXPing::Reset()
{
    TXObject::Reset();
    TimeStamp = 0;
    PingInterval = DefaultPingInterval;
    PingStart = 0;
    Expires = 0;
}

void TXPing::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXPing*>(source)) {
        TimeStamp = src->TimeStamp;
        PingInterval = src->PingInterval;
        PingStart = src->PingStart;
        Expires = src->Expires;
    }
    TXObject::Assign(source);
}

namespace {

// A date of 0 is written as "0" and not as a formatted date, and reading "0" back gives 0 by the
// Def fallback.
std::string PingDate(TDateTime date) { return date == 0 ? std::string("0") : TagDateToStr(date); }

}  // namespace

TXPingTagFilerGroup::TXPingTagFilerGroup() { HeaderTag = xc::TagPing; }

bool TXPingTagFilerGroup::GetHeaderText(bool raise, std::string& text)
{
    // The base must succeed first. The ping lines then replace its text entirely.
    if (!TXTagFilerGroup::GetHeaderText(raise, text)) return false;
    auto* ping = dynamic_cast<TXPing*>(HeaderObject);
    // When the header object is not a ping, the base text is kept as it is.
    if (!ping) return true;
    text = MakeTagText(xc::TagInterval, std::to_string(ping->PingInterval), false) + CRLF +
           MakeTagText(xc::TagStart, PingDate(ping->PingStart), false) + CRLF +
           MakeTagText(xc::TagExpires, PingDate(ping->Expires), false);
    return true;
}

bool TXPingTagFilerGroup::ReadHeaderText(const std::string& text, TXProgressItem* progress, bool raise)
{
    bool ok = false;
    try {
        ok = TXTagFilerGroup::ReadHeaderText(text, progress, InnerRaise);
        if (auto* ping = dynamic_cast<TXPing*>(HeaderObject); ok && ping) {
            if (TXTagFiler* filer = TagFiler()) ping->TimeStamp = filer->TimeStamp;
            // A missing or non-numeric interval, such as "abc", falls back to 7.
            ping->PingInterval = StrToIntDef(ReadTagText(xc::TagInterval, text, 1), DefaultPingInterval);
            ping->PingStart = TagStrToDateTimeDef(ReadTagText(xc::TagStart, text, 1), 0);
            ping->Expires = TagStrToDateTimeDef(ReadTagText(xc::TagExpires, text, 1), 0);
        }
    } catch (const std::exception&) {
        ok = false;
    }
    // Failure and success are both reported through XError, and raise decides whether a failure
    // also throws.
    XError.SetResult(ok, xeRead, 0, ok ? std::string() : "The ping does not read", raise);
    return ok;
}
