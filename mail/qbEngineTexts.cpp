/*
 * Resolves engine texts by key: an installed EngineTextLookup is asked first, and the built-in
 * English table answers when no lookup is set or it returns an empty text.
 */
#include "mail/qbEngineTexts.h"

TqbTextLookup EngineTextLookup;

// The kind is ignored, and a key missing from the table, such as SaveFailedReason, gives an empty
// string.
std::string BuiltinEngineText(char, const std::string& key)
{
    struct TText {
        const char* Key;
        const char* Text;
    };
    static const TText texts[] = {
        {qbkey::ManualReason, "Marked by the user"},
        {qbkey::PasswordReason, "Auto-accept password"},
        {qbkey::UnidentifiedReason, "Not recognised as friendly"},
        {qbkey::AccountsSaveFailed, "Unable to save the accounts file %s"},
    };
    for (const TText& t : texts)
        if (key == t.Key) return t.Text;
    return std::string();
}

namespace {

std::string lookup(char kind, const std::string& key)
{
    if (EngineTextLookup) {
        std::string text = EngineTextLookup(kind, key);
        if (!text.empty()) return text;
    }
    return BuiltinEngineText(kind, key);
}

}  // namespace

std::string EngineCaption(const std::string& key) { return lookup('c', key); }
std::string EngineMessage(const std::string& key) { return lookup('m', key); }
