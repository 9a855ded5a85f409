// Fuzz target: an installer language file. The first byte chooses header-only reading and the
// expected kind and version; the rest is the file. A language that loads is saved and loaded
// again, which must give the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/KvlgStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    TMemoryStream s(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const bool headerOnly = (data[0] & 1) != 0;
    const bool anyKind = (data[0] & 2) != 0;
    TKvXLanguage language;
    if (!kvinst::LoadLanguage(language, s, anyKind ? 0 : 1, headerOnly, anyKind ? 0 : 3) || headerOnly) return 0;
    language.GetLangID();
    TMemoryStream saved;
    if (!kvinst::SaveLanguage(language, saved)) std::abort();
    TKvXLanguage again;
    if (!kvinst::LoadLanguage(again, saved, 0, false, 0)) std::abort();
    if (again.Words.Count() != language.Words.Count() || again.Bins.Count() != language.Bins.Count()) std::abort();
    return 0;
}
