// Fuzz target: a language file. The bytes are read as a language with the header filer (as
// the wizard lists files), and when they are listed, the program switches to them: the
// language loads, or the built-in English takes its place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XLanguageWizard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TXLgWizard wizard(LgQuellboxAppID, LgQuellboxAppVer);
    if (!wizard.AddLanguageStream(BuiltinEnglishStream())) std::abort();
    TMemoryStream file(std::string(reinterpret_cast<const char*>(data), size));
    if (wizard.AddLanguageStream(file)) {
        // English is listed first; the file's language follows it.
        if (!wizard.SwitchLanguage(1)) std::abort();
        if (LanguageNotifySuspended()) std::abort();
    }
    return 0;
}
