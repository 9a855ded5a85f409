// The schedule of the online checks as a server sends it: TXPing (interval, start and
// expiry dates, and the time stamp of the data last loaded) and the tag group that reads and
// writes it as one "ping" element:
//
//   <ping>
//   <interval>7</interval>
//   <start>0</start>            (or the date as dd.mm.yyyy)
//   <expires>0</expires>
//   </ping>
//
// every line ended by CR LF. Dates are written and read under the tag-text date settings
// (XTagDates.h) only. GUI thread; failures as the tag filer reports them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XTagFiler.h"

inline constexpr int32_t DefaultPingInterval = 7;

class TXPing : public TXObject {
    QB_DECLARE_CLASS(TXPing)
public:
    // Published in this order, none with a default (so the interval is always stored).
    TDateTime TimeStamp = 0;  // date of the server data last loaded; not written to tag text
    int32_t PingInterval = DefaultPingInterval;
    TDateTime PingStart = 0;
    TDateTime Expires = 0;

    void Reset() override;
    // Copies the four fields, then the inherited fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXPing>& p);
};

// No group element, header tag "ping", no items.
class TXPingTagFilerGroup : public TXTagFilerGroup {
    QB_DECLARE_CLASS(TXPingTagFilerGroup)
public:
    TXPingTagFilerGroup();
    // "interval", "start" and "expires", CR LF between them.
    bool GetHeaderText(bool raise, std::string& text) override;
    // The time stamp from the tag filer; the interval (7 when missing or not a number) and
    // the dates (0 when they do not read) from text. Code 13.
    bool ReadHeaderText(const std::string& text, TXProgressItem* progress, bool raise) override;
};
