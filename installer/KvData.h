// The installer's data module TData: EngStream carries the built-in English language file
// (made at build time from installer/lang by kvlgmake), stored compressed. Creating TData loads
// it into CurrentLanguage with kind and version 0 (any), which re-texts every window: the
// installer speaks English until a language is chosen or the installed one is loaded.
//
// Both roles of the program create one TData at start and keep it for the whole run.
// GUI thread (CurrentLanguage). The built-in file is part of the program, so loading it does
// not fail; Loaded says whether it did.
#pragma once

#include <string>

#include "foundation/XComponent.h"
#include "shared/KvClasses.h"

namespace kvinst {

// The bytes of the built-in English language file.
const std::string& BuiltinEnglishLanguageFile();

class TData : public TComponent {
    QB_DECLARE_CLASS(TData)
public:
    explicit TData(TComponent* owner = nullptr);

    // Owned by this module (a component of it named "EngStream").
    TKvStoredStream* EngStream = nullptr;
    // Whether EngStream loaded into CurrentLanguage.
    bool Loaded = false;
};

}  // namespace kvinst
