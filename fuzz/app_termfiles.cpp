// Fuzz target: the input read as each kind of term file, with and without taking addresses.
// Reading must never crash; whatever is read comes out of the list without empty terms from
// the address split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/qbTermFiles.h"
#include "foundation/XStringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (TqbTermFileKind kind : {TqbTermFileKind::tfText, TqbTermFileKind::tfWordList}) {
        for (bool split : {false, true}) {
            TStringList list(true, TDuplicates::dupIgnore);
            const bool ok = ReadTermsFromBytes(bytes, kind, split, list);
            if (!ok && list.Count() != 0) std::abort();
            if (split && kind == TqbTermFileKind::tfText) {
                for (int i = 0; i < list.Count(); ++i) {
                    if (list.Get(i).find('@') == std::string::npos) std::abort();
                }
            }
        }
    }
    return 0;
}
