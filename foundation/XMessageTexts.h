// The language keys of the message dialog's texts, with the English each falls back to when
// the current language has no text for it.
#pragma once

struct TXLanguageText {
    const char* Key;
    const char* English;
};

inline constexpr TXLanguageText CapButtonOK = {"ycbuttonokxx", "OK"};
inline constexpr TXLanguageText CapButtonYes = {"ycbuttonyesx", "&Yes"};
inline constexpr TXLanguageText CapButtonNo = {"ycbuttonnoxx", "&No"};
inline constexpr TXLanguageText CapButtonRetry = {"ycbuttonretr", "&Retry"};
inline constexpr TXLanguageText CapButtonCancel = {"ycbuttoncanc", "Cancel"};
// The setting asked for cannot be changed in portable mode.
inline constexpr TXLanguageText MsgCardMode = {
    "ymcardmodenx",
    "This setting is not available while Quellbox runs from a removable drive."};
