// What the auto-reply window does without a window: the six boxes of an account's reply
// settings, their derivation from and storage into the account, what a click on the main
// switch or on "automatically deleted" ticks, which boxes are enabled, the warning an account
// without sender data gets, and the text of the reply preview. Pure; GUI thread for the
// account. Nothing here fails.
#pragma once

#include <string>
#include <string_view>

class TqbAccountItem;

struct TAutoReplyBoxes {
    bool AutoReply = false;   // send replies at all
    bool Auto = false;        // senders of automatically deleted messages (derived)
    bool Aggressive = false;  // deleted by an always-delete filter
    bool Normal = false;      // deleted by a spam filter
    bool Shangrila = false;   // deleted as unidentified content
    bool Manual = false;      // deleted by the user

    bool operator==(const TAutoReplyBoxes&) const = default;
};

// Which boxes take clicks (each label follows its box).
struct TAutoReplyEnabled {
    bool AutoReply = false;
    bool Auto = false;
    bool Aggressive = false;
    bool Normal = false;
    bool Shangrila = false;
    bool Manual = false;

    bool operator==(const TAutoReplyEnabled&) const = default;
};

// The account's switch and four reasons; Auto is ticked when any automatic reason is.
TAutoReplyBoxes AutoReplyBoxes(const TqbAccountItem& account);
// The switch and the four reasons into the account (Auto is not stored).
void StoreAutoReplyBoxes(const TAutoReplyBoxes& boxes, TqbAccountItem& account);
// The switch on and Manual and Auto with it; the three automatic reasons with Auto.
TAutoReplyEnabled AutoReplyEnabledStates(const TAutoReplyBoxes& boxes);
// The switch was clicked to its new state: on ticks Auto and Shangrila, off clears every box.
void AutoReplySwitchClicked(TAutoReplyBoxes& boxes);
// Auto was clicked to its new state: on ticks Shangrila, off clears the three automatic
// reasons (Manual stays).
void AutoReplyAutoClicked(TAutoReplyBoxes& boxes);
// True when replies are on but the account lacks its address, SMTP server or sender name,
// without which no reply goes out.
bool AutoReplyNeedsSenderData(const TqbAccountItem& account);

// The preview: the header template with both placeholders emptied, the message and the
// footer, as three lines.
std::string AutoReplyPreviewText(std::string_view headerTemplate, std::string_view message, std::string_view footer);
