// The texts the accounts and the checking run show or record, by translation key: reason
// texts written into a message's Filter field and the message asked when the accounts file
// cannot be saved. EngineTextLookup is where the language layer plugs in (it looks keys up
// in the current language); until it does, the built-in English texts below are used.
// GUI thread. A key without a text gives an empty text.
#pragma once

#include <functional>
#include <string>

namespace qbkey {
inline constexpr const char* ManualReason = "ycrikrioqhej";        // caption: marked by the user
inline constexpr const char* PasswordReason = "ycfckhkhotdq";      // caption: auto-accept password
inline constexpr const char* UnidentifiedReason = "yckgvfkikqax";  // caption: not recognised as friendly
inline constexpr const char* AccountsSaveFailed = "ymwqphmzypgm";  // message, %s = the file name
}  // namespace qbkey

// (kind letter, key) -> the text; kind is 'c' for captions and 'm' for messages.
using TqbTextLookup = std::function<std::string(char kind, const std::string& key)>;
extern TqbTextLookup EngineTextLookup;

// The built-in English text of one of the keys above.
std::string BuiltinEngineText(char kind, const std::string& key);
// EngineTextLookup, or the built-in text when none is set.
std::string EngineCaption(const std::string& key);
std::string EngineMessage(const std::string& key);
