// The translation keys of the texts that the accounts and the checking run show or record:
// reason texts written into a message's Filter field (captions, Lg.Cap) and the message asked
// when the accounts file (or another file) cannot be saved (Lg.Msg, with the file name for
// "%s"), followed by the system's reason (Lg.Msg, the reason for "%s").
#pragma once

namespace qbkey {
inline constexpr const char* ManualReason = "ycrikrioqhej";        // caption: marked by the user
inline constexpr const char* PasswordReason = "ycfckhkhotdq";      // caption: auto-accept password
inline constexpr const char* UnidentifiedReason = "yckgvfkikqax";  // caption: not recognised as friendly
inline constexpr const char* AccountsSaveFailed = "ymwqphmzypgm";  // message: the accounts file cannot be saved
inline constexpr const char* SaveFailedReason = "ymsavereason";    // message: the system's reason of a failed save
}  // namespace qbkey
