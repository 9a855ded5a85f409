// Fuzz target: the word table of a language file. Loads the bytes as lines and looks every
// key of the first lines up through every kind letter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TXW words;
    TMemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
    words.LoadFromStream(s);
    for (int list = 0; list < TXW::wlCount; ++list) {
        const TStringList& l = words.List(list);
        for (int i = 0; i < l.Count() && i < 8; ++i) {
            const std::string key = l[i].substr(0, l[i].find('='));
            for (char kind : std::string("ctwmkfuhnoxyq")) words.Lookup(kind, key);
        }
    }
    return 0;
}
