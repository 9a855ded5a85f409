/*
 * Moves an account's auto-reply flags into the window's boxes and back, and computes the ticks and
 * enabled states after the switch or Auto is clicked.
 */
#include "app/qbAutoReplyEdit.h"

#include "mail/qbAccount.h"
#include "mail/qbAutoReply.h"

TAutoReplyBoxes AutoReplyBoxes(const TqbAccountItem& a)
{
    TAutoReplyBoxes b;
    b.AutoReply = a.AutoReply;
    b.Aggressive = a.AutoReplyAggressive;
    b.Normal = a.AutoReplyNormal;
    b.Shangrila = a.AutoReplyShangrila;
    b.Manual = a.AutoReplyManual;
    // Auto is derived and never stored; it is ticked when any of the three automatic reasons is,
    // and Manual does not count.
    b.Auto = b.Aggressive || b.Normal || b.Shangrila;
    return b;
}

void StoreAutoReplyBoxes(const TAutoReplyBoxes& b, TqbAccountItem& a)
{
    a.AutoReply = b.AutoReply;
    a.AutoReplyAggressive = b.Aggressive;
    a.AutoReplyNormal = b.Normal;
    a.AutoReplyShangrila = b.Shangrila;
    a.AutoReplyManual = b.Manual;
}

TAutoReplyEnabled AutoReplyEnabledStates(const TAutoReplyBoxes& b)
{
    TAutoReplyEnabled e;
    e.AutoReply = true;
    e.Auto = e.Manual = b.AutoReply;
    // The main switch always takes clicks; Auto and Manual follow the switch, and the three
    // reasons follow Auto.
    e.Aggressive = e.Normal = e.Shangrila = b.Auto;
    return e;
}

void AutoReplySwitchClicked(TAutoReplyBoxes& b)
{
    // Switching on ticks only Auto and Shangrila, while Aggressive, Normal and Manual keep their
    // current state.
    if (b.AutoReply) {
        b.Auto = true;
        b.Shangrila = true;
    } else {
        b.Auto = b.Aggressive = b.Normal = b.Shangrila = b.Manual = false;
    }
}

void AutoReplyAutoClicked(TAutoReplyBoxes& b)
{
    if (b.Auto)
        b.Shangrila = true;
    else
        b.Aggressive = b.Normal = b.Shangrila = false;
}

bool AutoReplyNeedsSenderData(const TqbAccountItem& a)
{
    return a.AutoReply && (a.EMail.empty() || a.SMTPServer.empty() || a.RealName.empty());
}

std::string AutoReplyPreviewText(std::string_view headerTemplate, std::string_view message, std::string_view footer)
{
    // Both header placeholders get empty strings, and the parts are joined with CR LF, with none
    // at the end.
    std::string text = FillAutoReplyHeader(headerTemplate, "", "");
    text += "\r\n";
    text += message;
    text += "\r\n";
    text += footer;
    return text;
}
