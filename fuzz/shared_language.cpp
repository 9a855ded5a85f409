// Fuzz target: a language's word table and binary item. The first byte chooses the reader;
// the rest is the input. Every key found is looked up again and the table saved and reloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/KvXLang.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    TMemoryStream s(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TKvXLanguage language;
    try {
        if (data[0] & 1) {
            language.LoadBinItem(s, true);
            TMemoryStream out;
            language.Bins.GetItem(0)->WriteToStream(out);
            return 0;
        }
        language.LoadWords(s, true);
    } catch (const Exception&) {
        return 0;  // input cut short: the reader's error
    }
    for (int i = 0; i < language.Words.Count() && i < 16; ++i)
        language.GetWord(language.Words[i].substr(0, language.Words[i].find('=')));
    language.GetLangID();
    TMemoryStream saved;
    language.SaveWords(saved);
    TKvXLanguage again;
    again.LoadWords(saved, true);
    return 0;
}
